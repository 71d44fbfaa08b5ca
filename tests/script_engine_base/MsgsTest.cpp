/*
 * Checks the message list that collects what compiling and running a script reports. Source files
 * are registered first, positions then refer to them, and each added message is rendered as one
 * display line. Raising operations add their message and throw, and a replaceable hook can append
 * text to errors. The hook is set outside any message list, so the test that changes it has to put
 * the old one back.
 */
#include "script/engine/base/Msgs.h"

#include "script/engine/base/ScriptErrors.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

TScriptPos At(const TSourceFile* file, int pos, int line, int col)
{
    return TScriptPos{pos, line, col, file};
}

QString StationSuffix(const TProgram*)
{
    return QStringLiteral(" [0000012345/0001]");
}

} // namespace

TEST(MsgsTest, DisplayLinesHaveTheFixedFormats)
{
    TMsgs msgs;
    const TSourceFile* main = msgs.RegisterSourceFile(MainModuleName, "x");
    const TSourceFile* inc = msgs.RegisterSourceFile("/tmp/Lib/Include.INC", "y");
    msgs.AddSyntaxError(At(main, 7, 2, 3), "Invalid character (\"?\")");
    msgs.AddWarning(At(inc, 1, 1, 1), "Method \"M\" overlaps a virtual method");
    msgs.AddRuntimeError(NullPos, "Invalid object reference");
    msgs.AddInfo("done");
    msgs.AddError("Script compiled with errors. Can't execute!");
    // Positions in the main module carry no file part, while those in another source end with its
    // name. NullPos still prints its brackets, with -1 in each place, and messages added without a
    // position have none.
    EXPECT_EQ(
        msgs.DisplayLines(),
        QStringList({"Syntax Error: Invalid character (\"?\") [line: 2, column: 3, pos: 7]",
                     "Warning: Method \"M\" overlaps a virtual method [line: 1, column: 1, pos: 1, file: "
                     "/tmp/Lib/Include.INC]",
                     "Runtime Error: Invalid object reference [line: -1, column: -1, pos: -1]", "Info: done",
                     "Error: Script compiled with errors. Can't execute!"}));
    EXPECT_TRUE(msgs.HasSyntaxErrors());
    EXPECT_TRUE(msgs.HasRuntimeErrors());
    EXPECT_TRUE(msgs.HasErrors());
    msgs.Clear();
    EXPECT_EQ(msgs.Count(), 0);
    EXPECT_FALSE(msgs.HasSyntaxErrors() || msgs.HasRuntimeErrors() || msgs.HasErrors());
    EXPECT_EQ(msgs.FindSourceFile("/tmp/Lib/Include.INC"), inc); // sources survive Clear
}

TEST(MsgsTest, SourceNamesAreAbsoluteAndKeepTheirCase)
{
    TMsgs msgs;
    const TSourceFile* a = msgs.RegisterSourceFile("Lib.inc", "one");
    EXPECT_EQ(a->Name, QDir::current().absoluteFilePath("Lib.inc"));
    // A relative name is made absolute before the lookup, so both spellings with equal text yield
    // the same object.
    EXPECT_EQ(msgs.RegisterSourceFile(QDir::current().absoluteFilePath("Lib.inc"), "one"), a);
    // The same name with different text becomes a second source, and a search by name still finds
    // the first.
    const TSourceFile* b = msgs.RegisterSourceFile("Lib.inc", "two");
    EXPECT_NE(a, b);
    EXPECT_EQ(msgs.FindSourceFile("Lib.inc"), a);
    EXPECT_EQ(msgs.FindSourceFile("lib.inc"), nullptr);
}

TEST(MsgsTest, RaisingOperationsAddThenThrow)
{
    TMsgs msgs;
    EXPECT_THROW(msgs.RaiseSyntaxError(NullPos, "Name expected"), EScriptError);
    EXPECT_THROW(msgs.RaiseRuntimeError(NullPos, "x"), EScriptError);
    EXPECT_THROW(msgs.RaiseError("y"), EScriptError);
    // All three messages are in the list although each call threw, so a handler can still read
    // them.
    EXPECT_EQ(msgs.Count(), 3);
}

TEST(MsgsTest, ErrorSuffixHookAppliesToErrorsOnly)
{
    const TErrorSuffixHook previous = SetErrorSuffixHook(&StationSuffix);
    TMsgs msgs;
    msgs.AddRuntimeError(NullPos, "Sensor not found");
    msgs.AddWarning(NullPos, "w");
    msgs.AddInfo("i");
    // Restored before the checks. The error keeps its suffix, which shows that the text is added
    // when the message is, not when it is read.
    SetErrorSuffixHook(previous);
    EXPECT_EQ(msgs.GetMsg(0)->AsText(), "Sensor not found [0000012345/0001]");
    EXPECT_EQ(msgs.GetMsg(1)->AsText(), "w");
    EXPECT_EQ(msgs.GetMsg(2)->AsText(), "i");
}
