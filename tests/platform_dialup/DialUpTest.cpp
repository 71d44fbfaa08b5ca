/*
 * Runs the dial-up service against small shell scripts that stand in for the system's dial-up
 * commands. Each test puts its scripts into a TDialUpCommands, hands that to a TDialUp and looks
 * at what comes back through callbacks, return values or files the scripts leave. Callbacks arrive
 * through the event loop, so the tests keep it running while they wait; the last test deliberately
 * does not. Several scripts sleep past a shortened time limit to show that the service ends them.
 */
#include "platform/dialup/DialUp.h"

#include "tests/support/EventLoopProbe.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

// An executable shell script in folder, as the command that runs it.
QString Script(const QTemporaryDir& folder, const QString& name, const QByteArray& body)
{
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body);
    // The file has to be closed before it is run: the text may still be buffered, and Linux
    // refuses to execute a file that is open for writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return file.fileName();
}

// Waits for the dial's outcome, processing the events that deliver it.
std::pair<int, int> DialOutcome(TDialUp& dialUp, const QString& entry, const QString& password)
{
    // The state -1 means that no outcome has come yet. If none comes within 30 s, the pair is
    // returned as it is and the caller's comparison fails.
    std::pair<int, int> outcome{-1, -1};
    const int started = dialUp.Dial(entry, QStringLiteral("user"), password, [&](int state, int error) {
        outcome = {state, error};
    });
    // Zero says only that the command was started; whether the dial succeeded is told later
    // through the callback.
    EXPECT_EQ(started, 0);
    QElapsedTimer waited;
    waited.start();
    while (outcome.first < 0 && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return outcome;
}

} // namespace

TEST(DialUpTest, PasswordGoesToStandardInputAndTheOutcomeComesBackAsAState)
{
    QTemporaryDir folder;
    TDialUpCommands commands;
    // Connects only when the entry is an argument and the password line arrives on its input.
    commands.Connect =
        Script(folder, QStringLiteral("dial"),
               "read line\n"
               "test \"$1:$line\" = 'Home:gsm.password:s3 cret' || { echo refused; exit 7; }\n") +
        QStringLiteral(" %ENTRY%");
    // For the right password the script compares "Home:gsm.password:s3 cret" with itself and ends
    // with 0. For another one it prints "refused" and ends with 7, and that exit code comes back
    // as the error.
    TDialUp dialUp(commands);
    EXPECT_EQ(DialOutcome(dialUp, QStringLiteral("Home"), QStringLiteral("s3 cret")),
              std::make_pair(DialStateConnected, 0));
    EXPECT_EQ(DialOutcome(dialUp, QStringLiteral("Home"), QStringLiteral("wrong")),
              std::make_pair(DialStateDisconnected, 7));
    // The text for a command's own exit code is what the command printed, without the line end.
    EXPECT_EQ(dialUp.ErrorText(7), "refused");
    // Arguments of a running process can be seen in the process list, so the password must not be
    // among them.
    for (const QString& argument :
         DialUpArguments(commands.Connect, QStringLiteral("Home"), QStringLiteral("user")))
        EXPECT_FALSE(argument.contains(QStringLiteral("s3 cret"))) << argument.toStdString();
}

TEST(DialUpTest, ActiveConnectionsAreFoundWithoutRegardToCaseAndAMissingToolListsNone)
{
    QTemporaryDir folder;
    TDialUpCommands commands;
    // The tool prints one name per line, so a name with a space stays whole.
    commands.ListActive = Script(folder, QStringLiteral("list"), "echo Home\necho 'Office Modem'\n");
    TDialUp dialUp(commands);
    std::optional<QStringList> names;
    std::optional<bool> officeModem;
    std::optional<bool> office;
    dialUp.ListActiveConnections([&](const QStringList& listed) { names = listed; });
    dialUp.AskConnectionActive(QStringLiteral("office modem"), [&](bool active) { officeModem = active; });
    // "Office" is just the beginning of a listed name and must not count as active: the whole name
    // is compared.
    dialUp.AskConnectionActive(QStringLiteral("Office"), [&](bool active) { office = active; });
    ASSERT_TRUE(PumpUntil([&] { return names && officeModem && office; }));
    EXPECT_EQ(*names, (QStringList{"Home", "Office Modem"}));
    EXPECT_TRUE(*officeModem);
    EXPECT_FALSE(*office);

    commands.ListActive = QStringLiteral("/nonexistent/dial-tool list");
    commands.Connect = QStringLiteral("/nonexistent/dial-tool up");
    TDialUp missing(commands);
    // Without the reset the wait below would end at once on the first service's answer.
    names.reset();
    missing.ListActiveConnections([&](const QStringList& listed) { names = listed; });
    ASSERT_TRUE(PumpUntil([&] { return names.has_value(); }));
    EXPECT_TRUE(names->isEmpty());
    // A command that cannot be started is reported by the return value, so no callback is needed
    // here.
    EXPECT_EQ(missing.Dial(QStringLiteral("Home"), QString(), QString(), {}), TDialUp::ErrorCannotStart);
}

TEST(DialUpTest, ASlowToolIsHeardWhenItEndsAndAStuckOneIsEnded)
{
    QTemporaryDir folder;
    const QString hungUp = folder.filePath(QStringLiteral("hung-up"));
    TDialUpCommands commands;
    commands.ListAll = Script(folder, QStringLiteral("list"), "sleep 1\necho Home\n");
    // With exec the sleep takes the shell's place, so ending the process ends the sleep too and
    // leaves no child behind.
    commands.ListActive = Script(folder, QStringLiteral("active"), "exec sleep 30\n");
    commands.HangUp = Script(folder, QStringLiteral("down"), "sleep 1\necho \"$1\" > \"$2\"\n") +
                      QStringLiteral(" %ENTRY% ") + hungUp;
    // The limit of 3 s lies between the two scripts: the list needs 1 s and is heard, the active
    // query would take 30 s and is cut off.
    commands.ShortCommandMilliseconds = 3000;
    TEventLoopProbe probe;
    std::optional<QStringList> all;
    std::optional<bool> active;
    {
        TDialUp dialUp(commands);
        dialUp.ListAllConnections([&](const QStringList& names) { all = names; });
        dialUp.AskConnectionActive(QStringLiteral("Home"), [&](bool up) { active = up; });
        ASSERT_TRUE(PumpUntil([&] { return all && active; }));
        // A hang-up goes on when the service is freed, as when the program closes.
        dialUp.HangUp(QStringLiteral("Home"));
    }
    // The shell creates the file before echo writes to it, so the size is checked, not the mere
    // existence.
    ASSERT_TRUE(PumpUntil([&] { return QFileInfo(hungUp).size() > 0; }));
    // The event loop was never held up for long, although the commands ran for seconds.
    EXPECT_LT(probe.LongestGapMs(), TestStallLimitMs);
    EXPECT_EQ(*all, QStringList{"Home"});
    EXPECT_FALSE(*active) << "a command that does not end in time lists nothing";
}

// A connect command that never answers is ended after its limit; the dial counts as failed and
// the next one starts instead of being refused as busy.
TEST(DialUpTest, StuckDialIsEndedAfterItsLimitSoTheNextDialCanStart)
{
    QTemporaryDir folder;
    TDialUpCommands commands;
    commands.Connect = Script(folder, QStringLiteral("dial"), "exec sleep 60\n");
    // The limit of 1000 ms is far below the script's 60 s and appears as "1 s" in the error text
    // below.
    commands.DialMilliseconds = 1000;
    TDialUp dialUp(commands);
    EXPECT_EQ(DialOutcome(dialUp, QStringLiteral("Home"), QStringLiteral("pw")),
              std::make_pair(DialStateDisconnected, TDialUp::ErrorTimedOut));
    EXPECT_EQ(dialUp.ErrorText(TDialUp::ErrorTimedOut), "No answer from the dial-up command within 1 s");
    // The start alone is checked; the service is freed while this second command still runs.
    EXPECT_EQ(dialUp.Dial(QStringLiteral("Home"), QString(), QString(), {}), 0);
}

namespace {

// Whether the process is gone or has ended and waits only to be reaped.
bool ProcessEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The name in parentheses may itself contain spaces or parentheses, so the search goes for the
    // last one. In "4711 (sleep) Z 1" it stands at 11, and the state letter at 13.
    const qsizetype state = line.lastIndexOf(')') + 2; // after the command's name
    return state < line.size() && (line[state] == 'Z' || line[state] == 'X');
}

// Polls condition without running an event loop, as the program's last steps do.
bool WithinMs(int limitMs, const std::function<bool()>& condition)
{
    QElapsedTimer waited;
    waited.start();
    // The condition is tested before the time, so one that already holds succeeds whatever the
    // limit.
    while (!condition()) {
        if (waited.elapsed() > limitMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

} // namespace

// The program closes: its event loop has ended when the hang-up starts, and the service goes.
TEST(DialUpTest, StuckHangUpStartedAsTheProgramClosesIsEndedAfterItsLimit)
{
    QTemporaryDir folder;
    const QString pidFile = folder.filePath(QStringLiteral("pid"));
    TDialUpCommands commands;
    // The number is written to a temporary file and then renamed, so the pid file is complete as
    // soon as it exists. Since exec keeps the process number, it is also the number of the sleep.
    commands.HangUp = Script(folder, QStringLiteral("down"),
                             "echo $$ > \"$1.tmp\"\nmv \"$1.tmp\" \"$1\"\nexec sleep 30\n") +
                      QLatin1Char(' ') + pidFile;
    commands.ShortCommandMilliseconds = 1000;
    {
        TDialUp dialUp(commands);
        dialUp.HangUp(QStringLiteral("Home"));
    }
    ASSERT_TRUE(WithinMs(10000, [&] { return QFileInfo::exists(pidFile); }));
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const qint64 pid = file.readAll().trimmed().toLongLong();
    // Text that is not a number converts to 0, which stops the test here.
    ASSERT_GT(pid, 0);
    // The wait of 10 s is shorter than the script's 30 s, so a sleep that ended by itself cannot
    // pass for one that was stopped. No event loop runs meanwhile, so the limit has to work
    // without one.
    EXPECT_TRUE(WithinMs(10000, [&] { return ProcessEnded(pid); })) << "the hang-up runs on";
}
