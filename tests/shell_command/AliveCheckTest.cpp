#include "core/base/ProgramFolder.h"
#include "core/base/Services.h"
#include "shell/Heartbeat.h"
#include "shell/command/AliveCheck.h"
#include "shell/command/AliveClient.h"
#include "shell/command/CommandSocketService.h"
#include "tests/shell_command/CommandPeer.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

class TRecordingScripts : public ICommandScriptService {
public:
    void RunRemoteScript(const QString&, QString&, QStringList&) override {}
    void RunAliveScript(const QString& file, const TScriptVariableList& variables) override
    {
        // Only the name is kept, because the temporary folder's path differs from run to run.
        Files << QFileInfo(file).fileName();
        // Each run overwrites the variables of the one before, while Files grows, so its size
        // counts the runs.
        Variables = variables;
    }
    QStringList Files;
    TScriptVariableList Variables;
};

class TRecordingNotices : public IAlarmListService {
public:
    void AddAlarmListEntry(int, int, double, int, const QString&, const QString&, const QString& message, int, int,
                           int) override
    {
        Messages << message;
    }
    QStringList Messages;
};

// A failed ASSERT_TRUE leaves only this helper, so the calling test would go on. The file is
// closed on return, so its text is on disk before a reader opens it.
void WriteFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

class AliveCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TService<ICommandScriptService>::Register(&scripts);
        TService<ICommandSocketService>::Register(&service);
        TService<IAlarmListService>::Register(&notices);
        // The section numbers skip 2, and the first section has no ATTEMPTS, so both the closing
        // of gaps and the default can be checked.
        WriteFile(folder.filePath("AliveCheck.txt"),
                  "[1]\r\nIP=127.0.0.1\r\nAUTOSTART=0\r\n[3]\r\nIP=192.0.2.9\r\nAUTOSTART=1\r\nATTEMPTS=3\r\n");
        ReadAliveCheckFile(folder.filePath("AliveCheck.txt"), heartbeat);
    }
    void TearDown() override
    {
        TService<IAlarmListService>::Register(nullptr);
        TService<ICommandSocketService>::Register(nullptr);
        TService<ICommandScriptService>::Register(nullptr);
    }

    QTemporaryDir folder;
    // Initialised from folder's path, so it must be declared after folder.
    TProgramDirScope programDir{folder.path()};
    THeartbeat heartbeat;
    // Takes the heartbeat on construction, so heartbeat must be declared before it.
    TCommandSocketService service{heartbeat};
    TRecordingScripts scripts;
    TRecordingNotices notices;
};

}  // namespace

TEST_F(AliveCheckTest, SectionsBecomePeersWithoutGaps)
{
    ASSERT_EQ(heartbeat.AlivePeerCount, 2);
    EXPECT_EQ(heartbeat.CurrentAlivePeer, 2);  // the first query goes to peer 1
    EXPECT_EQ(heartbeat.AlivePeers[0].Host, "127.0.0.1");
    EXPECT_FALSE(heartbeat.AlivePeers[0].Autostart);
    EXPECT_EQ(heartbeat.AlivePeers[0].Attempts, 1);
    EXPECT_EQ(heartbeat.AlivePeers[1].Host, "192.0.2.9");
    EXPECT_TRUE(heartbeat.AlivePeers[1].Autostart);
    EXPECT_EQ(heartbeat.AlivePeers[1].Attempts, 3);
    EXPECT_EQ(AlivePeerHosts(heartbeat), QStringList({"127.0.0.1", "192.0.2.9"}));
}

TEST_F(AliveCheckTest, AnswerOfADeadPeerRunsAliveScriptWithThePeersVariables)
{
    WriteFile(folder.filePath("Alive.txt"), "begin end.");
    TCommandServer peer;
    ASSERT_TRUE(peer.Listen(0));
    // Peer numbers count from 1, so peer 1 is AlivePeers[0]. A dead state and one failure let the
    // test see both change when the answer comes.
    heartbeat.CurrentAlivePeer = 1;
    heartbeat.AlivePeers[0].State = 2;
    heartbeat.AlivePeers[0].Failures = 1;
    heartbeat.AliveQueryStart = 1;
    ASSERT_TRUE(service.OpenAliveQuery(QStringLiteral("127.0.0.1"), peer.Port()));
    // The start time is nonzero while a query is open; its return to 0 marks the answer as
    // handled.
    ASSERT_TRUE(PumpUntil([&] { return heartbeat.AliveQueryStart == 0; }));
    EXPECT_EQ(heartbeat.AlivePeers[0].State, 1);
    EXPECT_EQ(heartbeat.AlivePeers[0].Failures, 0);
    EXPECT_EQ(scripts.Files, QStringList({"Alive.txt"}));
    // Peer 1 already reads ALIVE, so the state changes before the variables are built; peer 2 was
    // never queried and reads UNKNOWN.
    const TScriptVariableList expected{{"_CHECKCOUNT", 2},           {"_CHECKINDEX", 1},
                                       {"_CHECKIP1", "127.0.0.1"},   {"_CHECKSTATE1", "ALIVE"},
                                       {"_CHECKIP2", "192.0.2.9"},   {"_CHECKSTATE2", "UNKNOWN"}};
    EXPECT_EQ(scripts.Variables, expected);

    // A second answer of a peer already alive runs nothing.
    heartbeat.AliveQueryStart = 1;
    ASSERT_TRUE(service.OpenAliveQuery(QStringLiteral("127.0.0.1"), peer.Port()));
    ASSERT_TRUE(PumpUntil([&] { return heartbeat.AliveQueryStart == 0; }));
    EXPECT_EQ(scripts.Files.size(), 1);
    EXPECT_TRUE(notices.Messages.isEmpty()) << notices.Messages.join('|').toStdString();
}

TEST_F(AliveCheckTest, RefusedConnectionIsSilentAndLeavesTheQueryToTheTimeOut)
{
    // Listening on port 0 yields a free port; closing the listener again leaves a port that
    // refuses connections.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const int port = closed.serverPort();
    closed.close();
    heartbeat.CurrentAlivePeer = 1;
    heartbeat.AliveQueryStart = 1;
    TAliveClient client;
    bool answered = false;
    client.Answered = [&] { answered = true; };
    // Open succeeds even here, since the refusal arrives later through the event loop; only the
    // empty host below fails at once.
    ASSERT_TRUE(client.Open(QStringLiteral("127.0.0.1"), port));
    ASSERT_TRUE(PumpUntil([&] { return client.State() == QAbstractSocket::UnconnectedState; }));
    EXPECT_FALSE(answered);
    EXPECT_TRUE(notices.Messages.isEmpty()) << notices.Messages.join('|').toStdString();
    EXPECT_FALSE(client.Open(QString(), port));
}

TEST_F(AliveCheckTest, RunAliveScriptNeedsTheFile)
{
    // The file does not exist yet, so nothing may run; the same call after writing it must run the
    // script once.
    service.RunAliveScript(folder.filePath("Dead.txt"), 2);
    EXPECT_TRUE(scripts.Files.isEmpty());
    WriteFile(folder.filePath("Dead.txt"), "begin end.");
    service.RunAliveScript(folder.filePath("Dead.txt"), 2);
    EXPECT_EQ(scripts.Files, QStringList({"Dead.txt"}));
}

TEST_F(AliveCheckTest, StatusTextsAndColours)
{
    TAlivePeer& first = heartbeat.AlivePeers[0];
    TAlivePeer& second = heartbeat.AlivePeers[1];
    const QColor black(0, 0, 0), green(0, 128, 0), olive(128, 128, 0), red(255, 0, 0);
    struct TCase {
        bool autostart;
        int state, failures, attempts;
        double queryStart;
        QString text;
        QColor colour;
    };
    // Failures short of the limit keep a peer alive but show the count: 2 of 3 gives "ALIVE [2/3]"
    // in olive. An open query turns DEAD into CHECKING, yet the colour stays red, as it is chosen
    // from the peer alone.
    const TCase cases[] = {
        {false, 1, 0, 1, 0, "---", black},  // switched off: whatever its state
        {true, 0, 0, 1, 0, "---", black},
        {true, 1, 0, 3, 0, "ALIVE", green},
        {true, 1, 2, 3, 0, "ALIVE [2/3]", olive},
        {true, 2, 0, 1, 0, "DEAD", red},
        {true, 2, 0, 1, 5, "CHECKING", red},
    };
    heartbeat.CurrentAlivePeer = 2;
    for (const TCase& c : cases) {
        second.Autostart = c.autostart;
        second.State = c.state;
        second.Failures = c.failures;
        second.Attempts = c.attempts;
        heartbeat.AliveQueryStart = c.queryStart;
        EXPECT_EQ(AlivePeerStatusText(heartbeat, 2), c.text);
        EXPECT_EQ(AlivePeerStatusColor(second), c.colour) << c.text.toStdString();
    }
    // The last case left a query open. Peer 1 is switched on because a switched-off peer shows
    // "---" anyway, which would prove nothing about whose query it is.
    first.Autostart = true;
    EXPECT_EQ(AlivePeerStatusText(heartbeat, 1), "---");  // the open query is peer 2's
}

TEST_F(AliveCheckTest, APeerClosingBeforeItsGreetingIsReportedWithTheSystemsCodeInWords)
{
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&peer, &QTcpServer::newConnection, [&peer] {
        // One signal may stand for several waiting connections, so the queue is emptied until it
        // returns null. Closing without writing ends the connection before any greeting.
        while (QTcpSocket* connection = peer.nextPendingConnection()) {
            connection->close();
            connection->deleteLater();
        }
    });
    TAliveClient client;
    ASSERT_TRUE(client.Open(QStringLiteral("127.0.0.1"), peer.serverPort()));
    ASSERT_TRUE(PumpUntil([&] { return !notices.Messages.isEmpty(); }));
    // Comparing the whole list also proves that the loss is reported just once, unlike a refused
    // connection, which adds no entry.
    EXPECT_EQ(notices.Messages, QStringList{"Alive Client Socket Error: 10054 (connection closed by the peer)"});
}
