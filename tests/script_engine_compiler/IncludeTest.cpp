/*
 * Compiles short script texts that pull in other files through {$I} and {$INCLUDE} and compares
 * the compiler's messages word for word. The fixture gives each test a fresh temporary folder and
 * makes it the script path, so a test first writes its include files there and then compiles a
 * text that names them. An empty message text means the compilation succeeded. The cases cover
 * scope, error positions, cycles, nesting depth, text from a handler and files in Windows-1252.
 */
#include "script/engine/compiler/Compiler.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class IncludeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Config.SetScriptPaths({Dir.path()});
    }

    // Uses EXPECT because ASSERT needs a void function; the file closes on return, so its text is
    // on disk before anything compiles.
    QString Write(const QString& name, const QByteArray& text)
    {
        QFile file(Dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return Dir.filePath(name);
    }

    std::string Messages(const QString& text)
    {
        TvsCompiler compiler;
        return compiler.Compile(text, Config)->Msgs().DisplayLines().join("\n").toStdString();
    }

    QTemporaryDir Dir;
    TConfiguration Config;
};

} // namespace

TEST_F(IncludeTest, IncludedDeclarationsJoinTheCurrentScope)
{
    Write("Lib.inc", "var LibVar: Integer;\nprocedure LibProc; begin LibVar := 2 end;");
    // The second include declares LibVar again, and the position counts inside Lib.inc: column 13
    // is where Integer starts.
    EXPECT_EQ(Messages("{$I 'Lib.inc'} LibVar := 1; {$INCLUDE 'Lib.inc'}"),
              "Syntax Error: Name \"LibVar\" already "
              "exists [line: 1, column: 13, pos: 13, file: " +
                  Dir.filePath("Lib.inc").toStdString() + "]");
    EXPECT_EQ(Messages("{$I 'Lib.inc'} LibVar := 1; LibProc"), "");
    // Back in the main text positions carry no file name: 14 characters and the line break come
    // first, so := in column 8 is at 23.
    EXPECT_EQ(Messages("{$I 'Lib.inc'}\nLibVar := 'x'"),
              "Syntax Error: Incompatible types: Cannot assign \"String\" to \"Integer\" [line: 2, column: "
              "8, pos: 23]");
}

TEST_F(IncludeTest, ErrorsNameTheFileWithItsCase)
{
    const QString path = Write("Mixed.Case.INC", "var a: Integer;\na := ;");
    EXPECT_EQ(Messages("{$I '" + path + "'}"),
              "Syntax Error: Expression expected [line: 2, column: 6, pos: 22, file: " + path.toStdString() +
                  "]");
}

TEST_F(IncludeTest, IncludeCyclesAndMissingFilesAreClearErrors)
{
    const QString self = Write("self.inc", "{$I 'self.inc'}");
    EXPECT_EQ(Messages("{$I 'self.inc'}"),
              "Syntax Error: File \"" + self.toStdString() +
                  "\" includes itself [line: 1, column: 3, pos: 3, file: " + self.toStdString() + "]");
    // The cycle closes through a second file: a.inc opens b.inc, which names a.inc while that is
    // still open.
    const QString a = Write("a.inc", "{$I 'b.inc'}");
    Write("b.inc", "{$I 'a.inc'}");
    EXPECT_NE(Messages("{$I 'a.inc'}").find("\"" + a.toStdString() + "\" includes itself"),
              std::string::npos);
    EXPECT_EQ(Messages("{$I 'missing.inc'}"),
              "Syntax Error: Couldn't find file \"missing.inc\" on input paths [line: 1, column: 3, pos: 3]");
    EXPECT_EQ(Messages("{$I x}"), "Syntax Error: Name of include file expected [line: 1, column: 5, pos: 5]");
    for (int i = 0; i < 20; ++i) {
        Write(QStringLiteral("n%1.inc").arg(i), QStringLiteral("{$I 'n%1.inc'}").arg(i + 1).toUtf8());
    }
    // The empty n20.inc ends the chain, so neither a cycle nor a missing file can be the error
    // here, just the depth.
    Write("n20.inc", "");
    EXPECT_NE(Messages("{$I 'n0.inc'}").find("Include files nested too deeply"), std::string::npos);
}

TEST_F(IncludeTest, HandlerTextAndWindows1252Files)
{
    Config.OnInclude = [](const QString& name, QString& source) {
        if (name == "virtual.inc") {
            source = "var FromHandler: String = 'x';";
        }
    };
    EXPECT_EQ(Messages("{$I 'virtual.inc'} FromHandler := FromHandler + 'y'"), "");
    Config.OnInclude = nullptr;

    Write("ansi.inc", "var s: String = 'Gr\xFC\xDF';"); // Windows-1252, not UTF-8
    TvsCompiler compiler;
    auto program = compiler.Compile("{$I 'ansi.inc'}", Config);
    EXPECT_EQ(program->Msgs().Count(), 0);
    EXPECT_NE(program->Msgs().FindSourceFile(Dir.filePath("ansi.inc")), nullptr);
    EXPECT_TRUE(
        program->Msgs().FindSourceFile(Dir.filePath("ansi.inc"))->Text.contains(QStringLiteral("Grüß")));
}
