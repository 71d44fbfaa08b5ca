/*
 * Drives a THeartbeat by hand, tick by tick, and checks what it asks of the services around it.
 * Fakes registered through TService record the calls, and a clock owned by the fixture moves 5 s
 * per tick, so minutes of running time pass without waiting. Message checks and sends run in a
 * worker, so the tests call Stop to join it before they read what it left behind. Options,
 * services and flags such as ScriptRunning are program-wide, which is why the fixture resets them
 * after a test.
 */
#include "shell/Heartbeat.h"

#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "core/stations/WorkspaceLoader.h"
#include "shell/DialUpSession.h"
#include "shell/ShellState.h"
#include "tests/shell/DialUpFakes.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Keeps the three arguments the tests look at and drops the rest. Entries stay in call order, so
// back() is the latest alarm.
struct TFakeAlarmList : IAlarmListService {
    struct TEntry {
        int workspace;
        QString message;
        int store;
    };
    std::vector<TEntry> entries;
    void AddAlarmListEntry(int, int, double, int workspace, const QString&, const QString&,
                           const QString& message, int, int, int store) override
    {
        entries.push_back({workspace, message, store});
    }
};

// Never delivers an answer to an alive query: a successful open records the host and nothing more,
// so a peer's attempts run out. With openFails set the host is still recorded before the open is
// refused.
struct TFakeSocket : ICommandSocketService {
    QStringList asked;
    QStringList scripts;
    bool openFails = false;
    bool OpenServer(int) override { return true; }
    void CloseServer() override {}
    bool OpenAliveQuery(const QString& host, int port) override
    {
        EXPECT_EQ(port, CommandPort);
        asked << host;
        return !openFails;
    }
    bool CloseAliveQuery() override { return true; }
    void RunAliveScript(const QString& file, int peer) override
    {
        // Drops the folder, so a test can compare a text such as Dead.txt:1 wherever the scripts
        // lie.
        scripts << QStringLiteral("%1:%2").arg(QFileInfo(file).fileName()).arg(peer);
    }
};

struct TFakeScheduler : IJobSchedulerService {
    int ticks = 0;
    std::vector<int> conversions;
    std::function<void(int)> onConvert;
    void LoadJobs() override {}
    void Tick() override { ++ticks; }
    bool AllJobsIdle() override { return true; }
    void Shutdown() override {}
    void RunRawDataConversion(int workspace, bool hidden) override
    {
        EXPECT_TRUE(hidden);
        conversions.push_back(workspace);
        // Runs inside the conversion, so a test can raise a workspace's flag again while the
        // heartbeat is still busy with it.
        if (onConvert)
            onConvert(workspace);
    }
};

struct TFakeQueue : IMessageQueueService {
    // Atomic because the worker counts here while the test thread may be reading.
    std::atomic<int> checks{0};
    std::vector<int> sent;
    std::mutex mutex;
    bool mailWaits = true;
    bool smsWaits = false;
    void ResetMessageProcessFlags(const QString&) override {}
    void CheckPendingMessages(const QString&, bool& mail, bool& sms) override
    {
        ++checks;
        mail = mailWaits;
        sms = smsWaits;
    }
    void SendQueuedMessages(const QString&, int type) override
    {
        std::lock_guard lock(mutex);
        // Throws before the type is recorded, so a failed send leaves sent as it was.
        if (sendFails)
            throw std::runtime_error("modem does not answer");
        sent.push_back(type);
    }
    bool sendFails = false;
    void QueueMessageForRecipient(int, const QString&, const QString&) override {}
    bool retryDue = false;
    bool RetryDue() override { return retryDue; }
};

class HeartbeatTest : public ::testing::Test {
protected:
    // No message queue is registered here; tests that need one register their own.
    void SetUp() override
    {
        ProgramOptions = TProgramOptions();
        TService<IAlarmListService>::Register(&alarms);
        TService<ICommandSocketService>::Register(&socket);
        TService<IJobSchedulerService>::Register(&scheduler);
        heartbeat.SetClock([this] { return now; });
    }
    void TearDown() override
    {
        // Stopping comes first: a worker still running could otherwise meet services that are
        // already unregistered.
        heartbeat.Stop();
        TService<IAlarmListService>::Register(nullptr);
        TService<ICommandSocketService>::Register(nullptr);
        TService<IJobSchedulerService>::Register(nullptr);
        TService<IMessageQueueService>::Register(nullptr);
        ScriptRunning = false;
        ProgramOptions = TProgramOptions();
    }
    // One tick 5 s after the previous one.
    void Tick()
    {
        // The clock counts in days, so 5 s is 5/86400 of one and twelve ticks make a minute.
        now += 5.0 / 86400.0;
        heartbeat.Tick();
    }

    // The fakes are declared before the heartbeat and are therefore destroyed after it.
    TFakeAlarmList alarms;
    TFakeSocket socket;
    TFakeScheduler scheduler;
    THeartbeat heartbeat;
    double now = 45000.0;
};

}  // namespace

TEST_F(HeartbeatTest, FirstTickAfterHalfASecondThenEveryFiveSeconds)
{
    heartbeat.Start();
    EXPECT_EQ(heartbeat.Interval(), FirstHeartbeatInterval);
    int raised = 0;
    heartbeat.BringScriptWindowsToFront = [&] { ++raised; };
    // 61 ticks go one past the wrap: the schedule counter is back at 0 after the 60th and at 1
    // after the 61st, while the scheduler has been ticked 61 times.
    for (int i = 0; i < 61; ++i)
        Tick();
    EXPECT_EQ(heartbeat.Interval(), HeartbeatInterval);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(heartbeat.ScheduleTickCounter, 1);  // wraps at 60
    EXPECT_EQ(scheduler.ticks, 61);
}

TEST_F(HeartbeatTest, NothingRunsWhileAScriptRuns)
{
    int imports = 0;
    heartbeat.AutoImportActive = true;
    heartbeat.RunAutoImport = [&] { ++imports; };
    // Under a script the first tick still counts as done, but the schedule counter and the
    // scheduler stand still.
    ScriptRunning = true;
    for (int i = 0; i < 24; ++i)
        Tick();
    EXPECT_TRUE(heartbeat.FirstTickDone);
    EXPECT_EQ(heartbeat.ScheduleTickCounter, 0);
    EXPECT_EQ(scheduler.ticks, 0);
    ScriptRunning = false;
    // 24 ticks of 5 s are 120 s, hence two imports. The two minutes spent under the script are not
    // made up for.
    for (int i = 0; i < 24; ++i)
        Tick();
    EXPECT_EQ(scheduler.ticks, 24);
    EXPECT_EQ(imports, 2);  // once a minute
}

TEST_F(HeartbeatTest, AutostartPeersAreAskedInTurnAndMarkedDeadAfterTheirAttempts)
{
    // Alpha starts alive (State 1) with two attempts, gamma unknown (State 0) with one, and beta
    // is not an autostart peer.
    heartbeat.AlivePeerCount = 3;
    heartbeat.AlivePeers[0] = {QStringLiteral("alpha"), true, 1, 0, 2, 0};
    heartbeat.AlivePeers[1] = {QStringLiteral("beta"), false, 0, 0, 1, 0};
    heartbeat.AlivePeers[2] = {QStringLiteral("gamma"), true, 0, 0, 1, 0};
    for (int i = 0; i < 24; ++i)
        Tick();
    // Two autostart peers: one every 6th tick, in turn, skipping beta; no answer ever comes.
    EXPECT_EQ(socket.asked, (QStringList{"alpha", "gamma", "alpha", "gamma"}));
    // gamma was unknown and becomes dead without a script; alpha needed two misses and was alive.
    EXPECT_EQ(heartbeat.AlivePeers[2].State, 2);
    EXPECT_EQ(heartbeat.AlivePeers[0].State, 2);
    // Peers are numbered from 1 for the script, so alpha at index 0 appears as 1.
    EXPECT_EQ(socket.scripts, QStringList{"Dead.txt:1"});
    EXPECT_EQ(heartbeat.AlivePeers[1].LastQuery, 0);

    // Six more ticks reach the next query, whose open is now refused. No start time is kept, so
    // nothing waits for an answer, and an alarm is entered instead.
    socket.openFails = true;
    for (int i = 0; i < 6; ++i)
        Tick();
    EXPECT_EQ(heartbeat.AliveQueryStart, 0);
    ASSERT_FALSE(alarms.entries.empty());
    EXPECT_EQ(alarms.entries.back().message, QStringLiteral("Alive Client Socket cannot be opened"));
}

TEST_F(HeartbeatTest, NewRawDataIsConvertedAtMostThreeTimesPerTick)
{
    ProgramOptions.AZA_Immediate_Rawdata_Transfer = true;
    WorkspaceHasNewRawData[4] = true;
    WorkspaceHasNewRawData[9] = true;
    // Five repeats last for both ticks: the first tick uses three and leaves two, the second uses
    // those, and its third conversion no longer raises the flag.
    int again = 5;  // a polling thread keeps setting workspace 4's flag during conversions
    scheduler.onConvert = [&](int workspace) {
        if (workspace == 4 && again-- > 0)
            WorkspaceHasNewRawData[4] = true;
    };
    Tick();
    // Workspace 4 stops at its third conversion so that 9 gets its turn. The flag raised during
    // that third run has to survive, which needs it cleared before the conversion and not after.
    EXPECT_EQ(scheduler.conversions, (std::vector<int>{4, 4, 4, 9}));
    EXPECT_TRUE(WorkspaceHasNewRawData[4]);
    Tick();
    // The four conversions so far and three more of workspace 4 make 7; workspace 9 had its flag
    // cleared and is not converted again.
    EXPECT_EQ(scheduler.conversions.size(), 7u);
    WorkspaceHasNewRawData[4] = false;

    ProgramOptions.AZA_Immediate_Rawdata_Transfer = false;
    WorkspaceHasNewRawData[5] = true;
    Tick();
    EXPECT_EQ(scheduler.conversions.size(), 7u);
    // The flags are program-wide and the fixture does not reset them.
    WorkspaceHasNewRawData[5] = false;
}

TEST_F(HeartbeatTest, QueuedMessagesAreCheckedInAWorkerWhenTheQueueChangedAndSentOnTheNextTick)
{
    QTemporaryDir folder;
    TFakeQueue queue;
    TService<IMessageQueueService>::Register(&queue);
    heartbeat.MessageQueueFolder = [&] { return folder.path(); };
    Tick();  // nothing configured: skipped
    ProgramOptions.Mailserver_address = QStringLiteral("smtp.example.org");
    Tick();  // no queue table yet: nothing changed
    EXPECT_EQ(queue.checks, 0);
    QFile table(folder.filePath(QStringLiteral("V3MSGOUT.DB")));
    // Creating the empty table is enough to count as a change; whether mail waits is decided by
    // the fake, not by the file's contents.
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.close();
    Tick();
    heartbeat.Stop();  // waits for the worker
    EXPECT_EQ(queue.checks, 1);
    EXPECT_TRUE(queue.sent.empty());
    EXPECT_TRUE(heartbeat.MailPending);
    Tick();
    heartbeat.Stop();
    EXPECT_EQ(queue.sent, std::vector<int>{1});
    EXPECT_FALSE(heartbeat.MailPending);
    // The fake still reports waiting mail, so it is the unchanged table alone that holds back
    // another check.
    Tick();  // unchanged queue: no new check
    heartbeat.Stop();
    EXPECT_EQ(queue.checks, 1);
}

// The fixture's queue table, changed so the next tick checks it.
class MessagingTest : public HeartbeatTest {
protected:
    void SetUp() override
    {
        HeartbeatTest::SetUp();
        TService<IMessageQueueService>::Register(&queue);
        TService<IComPortClaimService>::Register(&ports);
        heartbeat.MessageQueueFolder = [this] { return folder.path(); };
        QFile table(folder.filePath(QStringLiteral("V3MSGOUT.DB")));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    }
    void TearDown() override
    {
        // The base goes first because it stops the worker, which must not outlive the port service
        // or the fakes of this class.
        HeartbeatTest::TearDown();
        TService<IComPortClaimService>::Register(nullptr);
    }
    // Joins the worker after the tick, so a check and the send that follows from it fall on
    // separate calls, and results can be read without locking.
    void TickAndWait()
    {
        Tick();
        heartbeat.Stop();
    }

    QTemporaryDir folder;
    TFakeQueue queue;
    TFakePortClaims ports;
};

TEST_F(MessagingTest, SmsWaitsWhileItsPortIsBusyAndGivesThePortBackAfterSending)
{
    ProgramOptions.Send_SMS_Line_Type = 1;
    ProgramOptions.Send_SMS_Port = 3;
    queue.mailWaits = false;
    queue.smsWaits = true;
    ports.busy.insert(3);
    TickAndWait(); // checked
    TickAndWait(); // port busy
    EXPECT_TRUE(heartbeat.SmsRetryPending);
    EXPECT_TRUE(queue.sent.empty());
    ports.busy.clear();
    TickAndWait();
    EXPECT_FALSE(heartbeat.SmsRetryPending);
    EXPECT_EQ(queue.sent, std::vector<int>{2});
    // A single claim: the tick that met the busy port left none in the log, and the release
    // follows the send.
    EXPECT_EQ(ports.log, (QStringList{"claim 3:200", "release 3:200"}));
}

TEST_F(MessagingTest, AFailingSmsSendIsLoggedAndGivesThePortBack)
{
    ProgramOptions.Send_SMS_Line_Type = 1;
    ProgramOptions.Send_SMS_Port = 3;
    queue.mailWaits = false;
    queue.smsWaits = true;
    queue.sendFails = true;
    QStringList logLines;
    // The sink refers to the local logLines, so the previous one is put back before the list goes
    // out of scope, and after the worker has been joined.
    const TProgramLogSink previous = SetProgramLogSink([&](const QString& line) { logLines << line; });
    TickAndWait(); // checked
    TickAndWait(); // the send fails
    SetProgramLogSink(previous);
    // The exception must not skip the release, or the port would stay claimed.
    EXPECT_EQ(ports.log, (QStringList{"claim 3:200", "release 3:200"}));
    EXPECT_TRUE(ports.owners.empty());
    EXPECT_EQ(logLines.filter("modem does not answer").size(), 1) << logLines.join('\n').toStdString();
    EXPECT_TRUE(heartbeat.SmsPending); // still waiting: sent again later
}

TEST_F(MessagingTest, MailDialsThenSendsThenHangsUpWhatItDialled)
{
    ProgramOptions.Mailserver_address = QStringLiteral("smtp.example.org");
    ProgramOptions.UseRasDialUp = true;
    ProgramOptions.RAS_Name = QStringLiteral("Modem");
    ProgramOptions.RAS_Port = 2;
    TFakeDialUpLink link;
    TDialUpSession session(link, {});
    heartbeat.DialUp = &session;
    TickAndWait(); // checked: mail waits
    EXPECT_TRUE(queue.sent.empty());
    // Changed while no worker runs. The mail already found waiting is still sent, and later checks
    // find nothing more.
    queue.mailWaits = false;
    TickAndWait(); // dialled and sent
    EXPECT_EQ(queue.sent, std::vector<int>{1});
    TickAndWait(); // nothing waits: hung up
    EXPECT_EQ(link.log, (QStringList{"dial Modem", "hang up Modem"}));
    EXPECT_EQ(ports.log, (QStringList{"claim 2:3", "release 2:3"}));
    // The session is a local and is gone before TearDown runs, so the heartbeat must not keep its
    // address.
    heartbeat.DialUp = nullptr;
}

// A message waiting for its retry while the dial fails: one dial, not one on every tick.
TEST_F(MessagingTest, AFailedDialIsNotStartedAgainOnEveryTickWhileARetryIsDue)
{
    ProgramOptions.Mailserver_address = QStringLiteral("smtp.example.org");
    ProgramOptions.UseRasDialUp = true;
    ProgramOptions.RAS_Name = QStringLiteral("Modem");
    TFakeDialUpLink link;
    link.dialError = 651;
    std::vector<QString> entries;
    TDialUpSession session(link, {.ShowStatus = {}, .AddAlarmEntry = [&](const QString& text) { entries.push_back(text); }});
    heartbeat.DialUp = &session;
    // Gives the ticks a reason to try again although the queue table no longer changes.
    queue.retryDue = true;
    for (int tick = 0; tick < 6; ++tick)
        TickAndWait();
    heartbeat.DialUp = nullptr;
    EXPECT_EQ(link.log.filter(QStringLiteral("dial ")).size(), 1) << link.log.join(' ').toStdString();
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_TRUE(queue.sent.empty());
}

TEST_F(HeartbeatTest, LostWorkspaceIsReportedOnceEachWay)
{
    QTemporaryDir folder;
    WorkspacePaths[7] = folder.path();
    WorkspaceNames[7] = QStringLiteral("Rhine");
    const QString marker = folder.filePath(QStringLiteral("ms_datei.db"));
    // Opening for writing creates the marker, and the temporary QFile closes it at once. With the
    // marker present the workspace counts as available.
    QFile(marker).open(QIODevice::WriteOnly);
    TMessageCapture messages;
    EXPECT_TRUE(CheckWorkspaceAvailable(7, true));
    QFile::remove(marker);
    // Two failing calls in a row lead to one message and one alarm entry between them.
    EXPECT_FALSE(CheckWorkspaceAvailable(7, false));
    EXPECT_FALSE(CheckWorkspaceAvailable(7, true));
    EXPECT_EQ(messages.Messages().size(), 1);
    QFile(marker).open(QIODevice::WriteOnly);
    EXPECT_TRUE(CheckWorkspaceAvailable(7, false));
    EXPECT_TRUE(CheckWorkspaceAvailable(7, false));
    // One entry for the loss and one for the return; the opening call, made with the marker
    // already there, adds none.
    ASSERT_EQ(alarms.entries.size(), 2u);
    EXPECT_TRUE(alarms.entries[0].message.contains(QStringLiteral("Rhine")));
    EXPECT_EQ(alarms.entries[0].store, 1);
    EXPECT_EQ(alarms.entries[0].workspace, 7);
    EXPECT_NE(alarms.entries[0].message, alarms.entries[1].message);
    EXPECT_TRUE(CheckWorkspaceAvailable(0, true));
    // Paths and names are program-wide and not reset by the fixture, so they would carry over into
    // later tests.
    WorkspacePaths[7].clear();
    WorkspaceNames[7].clear();
}
