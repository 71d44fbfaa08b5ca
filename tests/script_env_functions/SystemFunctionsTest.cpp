// Files by pattern, separated fields, axis ranges, compact date-time texts, date-time texts with
// a default, random numbers and the time zone.

#include "script/engine/runtime/ProgramRun.h"
#include "script/env/ScriptRuns.h"
#include "tests/script_env_functions/FunctionScripts.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimeZone>

TEST_F(FunctionScriptTest, SmallSystemFunctions)
{
    RunTable({
        {"Print(GetFieldByIndex('a;b;;c', 2, ';') + GetFieldByIndex('a;b;;c', 4, ';') + '|' +"
         "GetFieldByIndex('a  b', 2, ' ') + GetFieldByIndex('a;b', 3, ';'))",
         "bc|b"},
        {"Print(DateTimeToANSIDateTime(EncodeDate(2024, 1, 31) + EncodeTime(13, 5, 9, 0)))",
         "20240131130509"},
        {"Print(DateTimeToStr(ANSIDateTimeToDateTime('20240131')) + '|' +"
         "DateTimeToStr(ANSIDateTimeToDateTime('20240131123x')))",
         "31.01.2024|31.01.2024 12:00:00"},
        {"Print(DateTimeToStr(StrToDateTimeDef('31.01.2024 13:05')) + '|' +"
         "DateTimeToStr(StrToDateTimeDef('no date', EncodeDate(2000, 1, 1))))",
         "31.01.2024 13:05:00|01.01.2000"},
        {"var r: Float; r := Random; Print((r >= 0) and (r < 1))", "True"},
        // An empty range is widened.
        {"var a, b: Float; a := 5; b := 5; CalcAxisRange(a, b); Print(b > a)", "True"},
        {"var a, b: Float; a := 3; b := 47; CalcAxisRange(a, b, 0); Print(a <= 3); Print(b >= 47)",
         "TrueTrue"},
    });
}

// A stop reaches a sleeping script: the run's time-out ends a long sleep, and the run with it.
TEST_F(FunctionScriptTest, ASleepEndsAtTheRunsTimeOut)
{
    QStringList messages;
    TScriptRunResult result;
    TScriptRunOptions options;
    options.Context = context;
    options.Timeout = std::chrono::milliseconds(200);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(RunScriptText({1, workspace.WorkspaceFolder(), nullptr}, "Sleep(20000); Print('after')", messages,
                               result, options));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(result.Stopped);
    EXPECT_TRUE(messages.join('|').contains("Script was stopped.")) << messages.join('|').toStdString();
    EXPECT_FALSE(result.Text.contains("after"));
}

// A finally block that a stop unwinds still runs and its sleeps still sleep, but only for the
// finally blocks' time after the stop: a page's finally that sleeps in a loop neither spins nor
// outlives its deadline by more than that.
TEST_F(FunctionScriptTest, AFinallyThatSleepsInALoopEndsSoonAfterTheRunsTimeOut)
{
    QStringList messages;
    TScriptRunResult result;
    TScriptRunOptions options;
    options.Context = context;
    options.Timeout = std::chrono::milliseconds(200);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(RunScriptText({1, workspace.WorkspaceFolder(), nullptr},
                               "var i: Integer; try Sleep(20000) finally for i := 1 to 100 do begin Sleep(100); "
                               "Print('.') end; Print('after') end",
                               messages, result, options));
    const qint64 finallyMs = TProgramRun::FinallyTimeAfterStop.count();
    EXPECT_LT(clock.elapsed(), 200 + finallyMs + 1500);
    EXPECT_GE(clock.elapsed(), 200 + finallyMs - 100) << "the finally block did not get its time";
    EXPECT_TRUE(result.Stopped);
    EXPECT_FALSE(result.Text.contains("after"));
    // Each sleep slept: no more rounds than the finally blocks' time holds.
    EXPECT_LE(result.Text.count('.'), finallyMs / 100 + 1) << result.Text.toStdString();
    EXPECT_GE(result.Text.count('.'), finallyMs / 100 / 2) << result.Text.toStdString();
}

TEST_F(FunctionScriptTest, DeleteMultipleFilesDeletesMatchingFilesOnly)
{
    const QString folder = workspace.WorkspaceFolder() + "del";
    QDir().mkpath(folder + "/keep.dat");
    for (const char* name : {"a.tmp", ".hidden.tmp", "b.txt"}) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(Run("Print(DeleteMultipleFiles('" + folder + "\\', '*.tmp')); Print(DeleteMultipleFiles('" +
                  folder + "', '*.none'))"),
              "TrueTrue");
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"b.txt", "keep.dat"}));
}

TEST_F(FunctionScriptTest, DeleteMultipleFilesKeepsAReadOnlyMatchAndReportsFalse)
{
    const QString folder = workspace.WorkspaceFolder() + "del2";
    QDir().mkpath(folder);
    for (const char* name : {"a.log", "locked.log", "c.log"}) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QFile::setPermissions(folder + "/locked.log", QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    EXPECT_EQ(Run("Print(DeleteMultipleFiles('" + folder + "/', '*.log'))"), "False");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"locked.log"}));
}

TEST_F(FunctionScriptTest, TimeZoneOfTheSystem)
{
    const QDateTime now = QDateTime::currentDateTime();
    const int offset = -QTimeZone::systemTimeZone().offsetFromUtc(now) / 60;
    const bool daylight = QTimeZone::systemTimeZone().isDaylightTime(now);
    EXPECT_EQ(Run("Print(GetUTCOffset); Print(IsDaylightSaving)"),
              (QString::number(offset) + (daylight ? "True" : "False")).toStdString());
}
