// The window group's functions that need no window: month names, included text files, Execute's
// failures, Stop, and the window functions of a program without windows.

#include "tests/script_env_functions/FunctionScripts.h"

#include <QFile>
#include <QLocale>

namespace {

using WindowFunctionsTest = FunctionScriptTest;

TEST_F(WindowFunctionsTest, MonthNames)
{
    const QLocale locale = QLocale::system();
    RunTable({
        {"Print('[' + GetMonthName(0) + GetMonthName(13, 'LONG') + ']')", "[]"},
    });
    EXPECT_EQ(Run("Print(GetMonthName(1, 'long'))"), locale.monthName(1, QLocale::LongFormat).toStdString());
    EXPECT_EQ(Run("Print(GetMonthName(12))"), locale.monthName(12, QLocale::ShortFormat).toStdString());
}

TEST_F(WindowFunctionsTest, IncludeTextFileAppendsLinesWithCrLf)
{
    const QString path = workspace.WorkspaceFolder() + "/part.txt";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("one\ntwo");
    file.close();
    EXPECT_EQ(Run(QString("Print('<'); IncludeTextFile('%1'); Print('>')").arg(path)), "<one\r\ntwo\r\n>");
    const QString missing = workspace.WorkspaceFolder() + "/none.txt";
    EXPECT_EQ(Run(QString("IncludeTextFile('%1'); Print('on')").arg(missing)),
              ("on|Error: File not found: " + missing).toStdString());
}

TEST_F(WindowFunctionsTest, ExecuteReportsMissingFilesAndPaths)
{
    const QString folder = workspace.WorkspaceFolder();
    EXPECT_EQ(Run(QString("Execute('%1/none.exe')").arg(folder)), "|Error: The specified file was not found.");
    EXPECT_EQ(Run(QString("Execute('%1/nofolder/none.exe')").arg(folder)),
              "|Error: The specified path was not found.");
}

TEST_F(WindowFunctionsTest, StopEndsTheRunBeforeTheNextStatement)
{
    const std::string out = Run("var i: Integer; for i := 1 to 5 do begin Print(i); if i = 2 then Stop; end;");
    EXPECT_EQ(out.substr(0, 3), "12|") << out;
    EXPECT_NE(out.find("Script was stopped."), std::string::npos) << out;
}

TEST_F(WindowFunctionsTest, WindowFunctionsWithoutWindowsDoNothing)
{
    // No window service in this program: nothing opens, and the readers write no result.
    EXPECT_EQ(Run("CreateWindow('Main', 'x', 100, 100); AddEditField('E', 0, 0, 10, 10, 'a');"
                  "Print('[' + GetEditText('E') + ']')"),
              "[]");
    EXPECT_TRUE(context->Windows.IsEmpty());
    EXPECT_EQ(Run("CreateWindow('1 bad', 'x', 100, 100); Print('not reached')").find("not reached"),
              std::string::npos);
}

} // namespace
