// The file functions on a temporary folder: each case is a script and what it prints or the
// error that ends it; name parts and the path mapping as tables; the current folder of a run
// belongs to that run alone.

#include "script/engine/hostlib/HostPaths.h"
#include "tests/script_engine_hostlib/HostLibTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace {

// One file name and the parts expected from it. In each row Path and FileName put together give
// Name again, which a new row should keep to.
struct TPartCase {
    const char* Name;
    const char* Drive;
    const char* Dir;
    const char* FileName;
    const char* Path;
    const char* Ext;
};

} // namespace

TEST(FileNamePartsTest, TakeNamesApartByBackslashSlashAndColon)
{
    // Dir is Path without its last separator, except where that separator is the root: "C:\a.txt"
    // gives "C:\" and "/a" gives "/". For a network name the server and share together count as
    // the drive. The dot in "C:\dir.old\file" belongs to the folder, so that name has no
    // extension.
    const TPartCase cases[] = {
        {"C:\\data\\a.txt", "C:", "C:\\data", "a.txt", "C:\\data\\", ".txt"},
        {"C:\\a.txt", "C:", "C:\\", "a.txt", "C:\\", ".txt"},
        {"C:a.txt", "C:", "C:", "a.txt", "C:", ".txt"},
        {"C:\\dir.old\\file", "C:", "C:\\dir.old", "file", "C:\\dir.old\\", ""},
        {"\\\\server\\share\\a.txt", "\\\\server\\share", "\\\\server\\share", "a.txt", "\\\\server\\share\\", ".txt"},
        {"/home/anna/run.pas", "", "/home/anna", "run.pas", "/home/anna/", ".pas"},
        {"/a", "", "/", "a", "/", ""},
        {"a", "", "", "a", "", ""},
    };
    for (const TPartCase& c : cases) {
        const QString name = QString::fromUtf8(c.Name);
        EXPECT_EQ(ExtractFileDrive(name), c.Drive) << c.Name;
        EXPECT_EQ(ExtractFileDir(name), c.Dir) << c.Name;
        EXPECT_EQ(ExtractFileName(name), c.FileName) << c.Name;
        EXPECT_EQ(ExtractFilePath(name), c.Path) << c.Name;
        EXPECT_EQ(ExtractFileExt(name), c.Ext) << c.Name;
    }
    EXPECT_EQ(ChangeFileExt("a.txt", ".bak"), "a.bak");
    EXPECT_EQ(ChangeFileExt("a", ".bak"), "a.bak");
    // With no extension to replace, the new one is appended; cutting at the last dot of the whole
    // text would give "C:\dir.bak".
    EXPECT_EQ(ChangeFileExt("C:\\dir.old\\file", ".bak"), "C:\\dir.old\\file.bak");
}

TEST(FileNamePartsTest, ScriptNamesMapOntoThisSystemsPaths)
{
    // "/run" stands for the run's current folder, which relative names are joined to. A drive
    // letter is dropped when a separator follows it, but "C:a.txt" is relative to the drive and
    // lands in /run. ".." is resolved in the text, so "c:/data/../b.txt" becomes "/b.txt". An
    // empty name stays empty and does not turn into the folder itself.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\data\\a.txt", "/data/a.txt"}, {"c:/data/../b.txt", "/b.txt"},     {"C:a.txt", "/run/a.txt"},
        {"sub\\a.txt", "/run/sub/a.txt"},   {"/abs/x", "/abs/x"},                {"\\\\server\\share\\x", "/server/share/x"},
        {"", ""},
    };
    for (const auto& [name, path] : cases) {
        EXPECT_EQ(LocalFilePath(QString::fromUtf8(name), "/run"), path) << name;
    }
}

namespace {

// Output is compared for failing scripts too, so it holds whatever was printed before the error.
// An empty Error means that the run must end without any message.
struct TFileCase {
    const char* Script;
    const char* Output;      // what it prints
    const char* Error = "";  // part of the message that ends it
};

class FileFunctionsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const QString& name) const { return dir.filePath(name); }
    // Writes the bytes as they are, without a code page. A failed ASSERT leaves just this helper;
    // the calling test goes on.
    void Write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The marker "<missing>" keeps a file that cannot be opened apart from an empty one.
    QByteArray Read(const QString& name) const
    {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

} // namespace

TEST_F(FileFunctionsTest, FunctionsWorkAndFailAsScriptsSeeThem)
{
    // The rows also fix how similar functions differ. RenameFile refuses an existing target, so
    // b.txt keeps its "2" and the script prints FalseTrue12, while CopyFile overwrites it.
    // SaveStringToFile creates a file but AppendStringToFile does not, and appending an empty text
    // to a missing file is no error. CreateDir makes missing parents, RemoveDir fails on a folder
    // that is not empty, and ChDir raises an error where SetCurrentDir returns False.
    const TFileCase cases[] = {
        {"SaveStringToFile('a.txt', ''); Print(FileExists('a.txt')); Print(LoadStringFromFile('a.txt') = '')",
         "TrueTrue"},
        {"SaveStringToFile('a.txt', 'ab'); AppendStringToFile('a.txt', 'cd'); Print(LoadStringFromFile('a.txt'))",
         "abcd"},
        {"AppendStringToFile('none.txt', ''); Print(FileExists('none.txt'))", "False"},
        {"AppendStringToFile('none.txt', 'x')", "", "Cannot open file none.txt"},
        {"Print(LoadStringFromFile('none.txt'))", "", "Cannot open file none.txt"},
        {"SaveStringToFile('no\\such\\a.txt', 'x')", "", "Cannot create file no\\such\\a.txt"},
        {"try LoadStringFromFile('none.txt') except Print('caught') end", "caught"},
        {"Print(FileExists('.')); Print(DirExists('.')); Print(DirExists('none'))", "FalseTrueFalse"},
        {"Print(CreateDir('sub\\a\\b\\')); Print(DirExists('sub\\a\\b')); Print(CreateDir('C:'))", "TrueTrueTrue"},
        {"CreateDir('')", "", "Unable to create directory"},
        {"SaveStringToFile('a.txt', '1'); SaveStringToFile('b.txt', '2'); Print(RenameFile('a.txt', 'b.txt'));"
         "Print(RenameFile('a.txt', 'c.txt')); Print(LoadStringFromFile('c.txt') + LoadStringFromFile('b.txt'))",
         "FalseTrue12"},
        {"SaveStringToFile('a.txt', 'new'); SaveStringToFile('b.txt', 'old'); Print(CopyFile('a.txt', 'b.txt'));"
         "Print(LoadStringFromFile('b.txt')); Print(CopyFile('none', 'c.txt')); Print(FileExists('c.txt'))",
         "TruenewFalseFalse"},
        {"SaveStringToFile('a.txt', ''); Print(DeleteFile('a.txt')); Print(DeleteFile('a.txt'))", "TrueFalse"},
        {"CreateDir('d\\e'); Print(RemoveDir('d')); Print(RemoveDir('d\\e')); Print(DirExists('d\\e'))",
         "FalseTrueFalse"},
        {"CreateDir('sub'); SaveStringToFile('sub\\x.txt', ''); Print(FileSearch('x.txt', 'nowhere;;sub'));"
         "Print(FileSearch('y.txt', 'sub') = ''); Print(FileSearch('x.txt', 'sub/'))",
         "sub/x.txtTruesub/x.txt"},
        {"CreateDir('sub'); ChDir('sub'); Print(ExtractFileName(GetCurrentDir)); SaveStringToFile('in.txt', '');"
         "Print(FileExists('..\\sub\\in.txt'))",
         "subTrue"},
        {"ChDir('none')", "", "File not found"},
        {"ChDir('none\\deeper')", "", "Invalid filename"},
        {"Print(SetCurrentDir('none')); Print(SetCurrentDir('.'))", "FalseTrue"},
    };
    for (const TFileCase& c : cases) {
        // A folder for each case, because many scripts use the same names: an a.txt left by one
        // row would change what FileExists or RenameFile answers in the next.
        QTemporaryDir caseDir;
        const TScriptOutcome outcome = RunScript(QString::fromUtf8(c.Script), caseDir.path());
        EXPECT_EQ(outcome.Output, QString::fromUtf8(c.Output)) << c.Script << "\n" << outcome.Messages.toStdString();
        if (*c.Error != '\0') {
            EXPECT_TRUE(outcome.Messages.contains(QString::fromUtf8(c.Error))) << c.Script << "\n"
                                                                               << outcome.Messages.toStdString();
        } else {
            EXPECT_EQ(outcome.Messages, "") << c.Script;
        }
    }
}

TEST_F(FileFunctionsTest, TextsAreWrittenAndReadByteForByteInTheSystemsCodePage)
{
    // In Windows-1252 these bytes are äöü€ and a line break. 0x80 is the telling one, since
    // Latin-1 has a control character there and no euro sign. The script must see the decoded
    // characters, and saving them must give the same six bytes, with \r\n neither shortened nor
    // doubled.
    Write("in.txt", QByteArray("\xE4\xF6\xFC\x80\r\n", 6));
    const TScriptOutcome outcome =
        RunScript("SaveStringToFile('out.txt', LoadStringFromFile('in.txt')); Print(LoadStringFromFile('in.txt'))",
                  dir.path());
    EXPECT_EQ(outcome.Output, QString::fromUtf8("äöü€\r\n"));
    EXPECT_EQ(Read("out.txt"), QByteArray("\xE4\xF6\xFC\x80\r\n", 6));
}

TEST_F(FileFunctionsTest, ConstantFileNamePartsAreComputedAtCompilation)
{
    // A const needs its value while compiling. The name functions depend on their arguments alone,
    // so the compiler can work them out; GetCurrentDir depends on the run and is refused.
    EXPECT_EQ(RunScript("const N = ExtractFileName('C:\\dir\\a.txt'); Print(N + ExtractFileExt('b.pas'))").Output,
              "a.txt.pas");
    EXPECT_TRUE(RunScript("const D = GetCurrentDir; Print(D)").Messages.contains("Constant value expected"));
}

TEST_F(FileFunctionsTest, ChDirMovesOnlyItsOwnRun)
{
    const QString processFolder = QDir::currentPath();
    ASSERT_TRUE(QDir(dir.path()).mkpath("one") && QDir(dir.path()).mkpath("two"));
    // Each run changes into its folder, then keeps checking that it is still there while the
    // other does the same.
    auto script = [](const char* folder) {
        // The path '..\one' leads to the same place from either folder, so a folder shared between
        // the runs would raise no error in ChDir. It would show in mark.txt, which holds the name
        // of the run that wrote it, or in the last part of GetCurrentDir. arg replaces each %1 in
        // the text, so one call fills in the whole script.
        return QStringLiteral("var i: Integer; var ok: Boolean; ok := True; ChDir('%1');"
                              "for i := 1 to 200 do begin ChDir('..\\%1'); SaveStringToFile('mark.txt', '%1');"
                              "if LoadStringFromFile('mark.txt') <> '%1' then ok := False;"
                              "if ExtractFileName(GetCurrentDir) <> '%1' then ok := False end; Print(ok)")
            .arg(QLatin1String(folder));
    };
    TScriptOutcome one;
    TScriptOutcome two;
    // Registers in the test's own thread before the others start, so the same call inside
    // RunScript finds the work done.
    EnsureHostLibrary();
    // Each thread writes its own outcome, and both are read after the joins, so they need no lock.
    std::thread first([&] { one = RunScript(script("one"), dir.path()); });
    std::thread second([&] { two = RunScript(script("two"), dir.path()); });
    first.join();
    second.join();
    EXPECT_EQ(one.Output, "True") << one.Messages.toStdString();
    EXPECT_EQ(two.Output, "True") << two.Messages.toStdString();
    // The process's own folder must not have moved either, since other runs and the program itself
    // share it.
    EXPECT_EQ(QDir::currentPath(), processFolder);
}
