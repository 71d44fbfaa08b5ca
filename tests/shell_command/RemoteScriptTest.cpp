/*
 * Checks remote script calls from the caller's side, with real sockets on 127.0.0.1. The reply
 * reader is tested alone on fixed byte strings. Whole calls then go to a command server owned by
 * the fixture, to a closed port, to a peer that never ends its reply and to one sending a reply of
 * nearly the greatest length. The fixture's script service decides what the server answers, and
 * its notice recorder catches what a call reports besides its answer. The last test quits the
 * program in the middle of a call.
 */
#include "core/base/ProgramClosing.h"
#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "shell/command/CommandRequests.h"
#include "shell/command/CommandServer.h"
#include "shell/command/RemoteScript.h"
#include "tests/shell_command/CommandPeer.h"
#include "tests/support/EventLoopProbe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Echoes script code; "nested" tries a second remote call while the first one waits.
class TNestingScripts : public ICommandScriptService {
public:
    void RunRemoteScript(const QString& text, QString& result, QStringList& messages) override
    {
        // The outer call is still on the stack here, so the inner one is refused. Its kind and
        // text travel back inside the outer result, where the test can read them.
        if (text == QLatin1String("nested")) {
            const TRemoteScriptAnswer inner =
                ExecuteRemoteScript(QStringLiteral("x"), QStringLiteral("127.0.0.1"), Port, 1);
            result = QStringLiteral("inner %1 [%2]").arg(int(inner.Kind)).arg(inner.Text);
        } else if (text.startsWith(QLatin1String("bad"))) {
            // A message with an empty result is what reaches the caller as an Error answer
            // carrying the message's text.
            messages << QStringLiteral("Syntax Error");
        } else {
            result = QStringLiteral("ran ") + text;
        }
    }
    void RunAliveScript(const QString&, const TScriptVariableList&) override {}
    // Set by SetUp once the server listens; the nested call needs it to address the same server.
    int Port = 0;
};

class TRecordingNotices : public IAlarmListService {
public:
    void AddAlarmListEntry(int, int, double, int, const QString&, const QString&, const QString& message, int, int,
                           int) override
    {
        Messages << message;
    }
    // Grows through a whole test, so comparing the full list also catches an unexpected extra
    // notice.
    QStringList Messages;
};

class RemoteScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TService<ICommandScriptService>::Register(&scripts);
        TService<IAlarmListService>::Register(&notices);
        ASSERT_TRUE(server.Listen(0));
        scripts.Port = server.Port();
    }
    void TearDown() override
    {
        // The registered pointers refer to members of this fixture, which is destroyed after
        // TearDown, so they must be withdrawn first.
        TService<IAlarmListService>::Register(nullptr);
        TService<ICommandScriptService>::Register(nullptr);
    }
    void Call(const QString& script, int kind, const TRemoteScriptLimits& limits = {})
    {
        answer = ExecuteRemoteScript(script, QStringLiteral("127.0.0.1"), server.Port(), kind, limits);
    }

    TNestingScripts scripts;
    TRecordingNotices notices;
    // Declared after the two services, so it is destroyed before them.
    TCommandServer server;
    TRemoteScriptAnswer answer;
};

}  // namespace

TEST(CommandReplyReaderTest, ResultBeforeErrorAndOnlyWhenCompleteInAnyPieces)
{
    // An unfinished reply reads as no error with empty text. An empty result is still complete, so
    // Complete() and not the text tells the two apart. "</RESULT" without its ">" closes nothing,
    // so the text there runs on to the first whole closing tag; a closing tag ahead of its opening
    // one does not count either.
    const struct {
        QByteArray buffer;
        bool complete, isError;
        QByteArray text;
    } cases[] = {
        {"ALIVE:20261215 140709<RESULT>42</RESULT>", true, false, "42"},
        {"ALIVE:20261215 140709<ERROR>bad</ERROR>", true, true, "bad"},
        {"ALIVE:20261215 140709<RESULT>4", false, false, ""},
        {"<RESULT>y</RESULT><ERROR>x</ERROR>", true, false, "y"},
        {"<RESULT></RESULT>", true, false, ""},
        {"<RESULT>a</RESULT<RESULT>b</RESULT>", true, false, "a</RESULT<RESULT>b"},
        {"<ERROR><CODE>e</CODE></ERROR>trailing", true, true, "<CODE>e</CODE>"},
        {"</RESULT><RESULT>", false, false, ""},
    };
    for (const auto& c : cases) {
        // Whole, and byte by byte so that every tag straddles two chunks.
        TCommandReplyReader whole;
        TCommandReplyReader bytes;
        whole.Append(c.buffer);
        // Feeding goes on after the reply is complete, so this also shows that later bytes leave a
        // finished reply unchanged.
        for (const char byte : c.buffer)
            bytes.Append(QByteArray(1, byte));
        for (const TCommandReplyReader* reader : {&whole, &bytes}) {
            EXPECT_EQ(reader->Complete(), c.complete) << c.buffer.constData();
            EXPECT_EQ(reader->IsError(), c.isError) << c.buffer.constData();
            EXPECT_EQ(reader->Text(), c.text) << c.buffer.constData();
        }
    }
    // Of two blocks complete in one chunk the result wins; an error complete first ends the reply.
    TCommandReplyReader both;
    both.Append("<ERROR>x</ERROR><RESULT>y</RESULT>");
    EXPECT_EQ(both.Text(), "y");
    TCommandReplyReader errorFirst;
    EXPECT_TRUE(errorFirst.Append("<ERROR>x</ERROR>"));
    // Append still returns true because the reply was already complete, not because of this
    // result.
    EXPECT_TRUE(errorFirst.Append("<RESULT>y</RESULT>"));
    EXPECT_TRUE(errorFirst.IsError());
    EXPECT_EQ(errorFirst.Text(), "x");
}

TEST_F(RemoteScriptTest, AnswersAndErrorsOfThePeer)
{
    Call("a:=1;", 1);
    EXPECT_EQ(answer.Kind, TRemoteScriptAnswer::Result);
    EXPECT_EQ(answer.Text, "ran a:=1;");
    Call("bad", 1);
    EXPECT_EQ(answer.Kind, TRemoteScriptAnswer::Error);
    EXPECT_EQ(answer.Text, "Syntax Error");
    Call("x", 7);  // no such kind: nothing is sent
    EXPECT_EQ(answer.Kind, TRemoteScriptAnswer::NotReached);
    EXPECT_EQ(answer.Text, "");
}

TEST_F(RemoteScriptTest, ASecondCallWhileOneWaitsIsRefusedAsBusy)
{
    Call("nested", 1);
    EXPECT_EQ(answer.Kind, TRemoteScriptAnswer::Result);
    EXPECT_EQ(answer.Text, QStringLiteral("inner %1 [Another remote script call is waiting for its answer; "
                                          "127.0.0.1 was not asked]")
                               .arg(int(TRemoteScriptAnswer::Busy)));
    Call("after", 1);  // the refusal left nothing behind
    EXPECT_EQ(answer.Text, "ran after");
}

TEST_F(RemoteScriptTest, ATimeOutIsToldApartFromAPeerThatCannotBeReached)
{
    // The limits are 300 ms and 1 MiB; the message gives the time in seconds, hence 0.3.
    Call("", 1, {300, 1 << 20});  // an empty script gets no reply: the time-out ends the wait
    EXPECT_EQ(answer.Kind, TRemoteScriptAnswer::TimedOut);
    EXPECT_EQ(answer.Text, "No answer from 127.0.0.1 within 0.3 s");

    // Listening briefly yields a port number that was free; after close() nothing listens there
    // and the connection is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const int port = closed.serverPort();
    closed.close();
    answer = ExecuteRemoteScript("x", QStringLiteral("127.0.0.1"), port, 1);
    EXPECT_EQ(answer.Kind, TRemoteScriptAnswer::NotReached);
    EXPECT_EQ(answer.Text, "");
    // The reason goes to the alarm list while the answer's text stays empty. The single entry also
    // proves that the time-out above added no notice.
    EXPECT_EQ(notices.Messages, QStringList({"ERROR: 10061 (connection refused)"}));
}

// A peer that opens a result and then sends without end, never closing it: the call stops once
// the reply is longer than the longest one taken, long before its time-out, holding no more.
TEST_F(RemoteScriptTest, AReplyThatNeverClosesStopsAtItsLengthBound)
{
    QTcpServer endless;
    ASSERT_TRUE(endless.listen(QHostAddress::LocalHost, 0));
    int chunksSent = 0;
    QObject::connect(&endless, &QTcpServer::newConnection, [&] {
        QTcpSocket* peer = endless.nextPendingConnection();
        peer->write("ALIVE:20261215 140709<RESULT>");
        // Child of the socket, so the timer ends with it. At interval 0 it fires on each pass of
        // the event loop, which here runs inside the waiting call.
        auto* pump = new QTimer(peer);
        QObject::connect(pump, &QTimer::timeout, peer, [peer, &chunksSent] {
            // Bounded: far more than the bound needs, and only while little waits to be sent.
            if (chunksSent < 4096 && peer->bytesToWrite() < (1 << 16)) {
                peer->write(QByteArray(1 << 14, 'x'));
                ++chunksSent;
            }
        });
        pump->start(0);
    });
    // 256 KiB is 16 chunks of 16 KiB, while the pump could send 4096 chunks, or 64 MiB. Stopping
    // below 4096 shows that the call ended the exchange, not the pump running dry.
    const qsizetype bound = 1 << 18;
    answer = ExecuteRemoteScript("x", QStringLiteral("127.0.0.1"), endless.serverPort(), 1, {60000, bound});
    EXPECT_EQ(answer.Kind, TRemoteScriptAnswer::TooLong);
    EXPECT_EQ(answer.Text, QStringLiteral("The answer of 127.0.0.1 is longer than %1 bytes").arg(bound));
    EXPECT_LT(chunksSent, 4096);
}

TEST(RemoteScriptLimits, TheSettingsGiveTheLimitsWithinBounds)
{
    // The options are global, so they are put back at the end for other tests. The checks in the
    // loop are EXPECT, which never return early past that.
    const TProgramOptions kept = ProgramOptions;
    const struct {
        int seconds, megabytes;
        int timeoutMs;
        qsizetype replyBytes;
    } cases[] = {
        {30, 16, 30000, qsizetype(16) << 20},
        {0, 0, 1000, qsizetype(1) << 20},
        {-5, 100000, 1000, qsizetype(1024) << 20},
        {10000000, 2, 24 * 3600 * 1000, qsizetype(2) << 20},
    };
    for (const auto& c : cases) {
        ProgramOptions.Remote_Script_TimeOut = c.seconds;
        ProgramOptions.Remote_Script_Max_Reply_MB = c.megabytes;
        const TRemoteScriptLimits limits = RemoteScriptLimitsOfSettings();
        EXPECT_EQ(limits.TimeoutMs, c.timeoutMs) << c.seconds;
        EXPECT_EQ(limits.MaxReplyBytes, c.replyBytes) << c.megabytes;
    }
    ProgramOptions = kept;
}

// A peer in a thread of its own that answers the first request with a result of the given length,
// so that only the caller's reading runs in this thread.
class TLongReplyPeer {
public:
    // Port stays 0 and no thread starts if any socket step fails, so callers must check Port
    // first. The zeroed address asks the system for a free port, which getsockname then reads
    // back.
    explicit TLongReplyPeer(qsizetype resultBytes)
    {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener, 1) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        Port = ntohs(address.sin_port);
        thread = std::thread([this, resultBytes] { Serve(resultBytes); });
    }
    ~TLongReplyPeer()
    {
        // Shutting the listener down wakes an accept() still blocked when nobody connected;
        // otherwise join() would hang. The descriptor is closed only after the join, when the
        // thread can no longer use it.
        shutdown(listener, SHUT_RDWR);
        if (thread.joinable())
            thread.join();
        close(listener);
    }

    int Port = 0;

private:
    void Serve(qsizetype resultBytes)
    {
        const int peer = accept(listener, nullptr, nullptr);
        if (peer < 0)
            return;
        char request[256];
        if (recv(peer, request, sizeof request, 0) > 0) {
            const QByteArray reply =
                "ALIVE:20261215 140709<RESULT>" + QByteArray(resultBytes, 'x') + "</RESULT>";
            // send() may take only part of the data, so the loop goes on from what was sent.
            // MSG_NOSIGNAL makes a connection closed by the caller an error return instead of a
            // signal that ends the process.
            for (qsizetype sent = 0; sent < reply.size();) {
                const ssize_t n =
                    send(peer, reply.constData() + sent, size_t(reply.size() - sent), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
            // Waits until the caller closes. Closing with unread request bytes could reset the
            // connection and lose the end of the reply.
            while (recv(peer, request, sizeof request, 0) > 0) {
            }
        }
        close(peer);
    }

    int listener = -1;
    std::thread thread;
};

TEST_F(RemoteScriptTest, AReplyAtTheDefaultLengthBoundKeepsTheEventLoopGoing)
{
    const TRemoteScriptLimits limits;
    // The 64 bytes leave room for the wrapping: 29 before the text and 9 after it make 38, so the
    // whole reply is 26 bytes under the bound.
    const qsizetype resultBytes = limits.MaxReplyBytes - 64;
    TLongReplyPeer peer(resultBytes);
    ASSERT_NE(peer.Port, 0);
    TEventLoopProbe probe;
    answer = ExecuteRemoteScript("x", QStringLiteral("127.0.0.1"), peer.Port, 1, limits);
    probe.Stop();
    EXPECT_EQ(answer.Kind, TRemoteScriptAnswer::Result);
    EXPECT_EQ(answer.Text.size(), resultBytes);
    EXPECT_LT(probe.LongestGapMs(), TestStallLimitMs);
}

// The program quits while a script waits on a silent peer (an empty script gets no reply): the
// call returns at once instead of waiting out its time-out, and the worker it leaves behind ends
// well within the closing's bound.
TEST_F(RemoteScriptTest, ProgramClosingWhileAScriptWaitsOnASilentPeerReturnsAtOnce)
{
    QElapsedTimer sinceQuit;
    qint64 returnedAfterMs = -1;
    // Runs once exec() has started, since an exit() before that has no effect. The inner shot is
    // queued before the call blocks, so it fires from the event loop that the call itself runs.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            sinceQuit.start();
            QCoreApplication::exit(); // ends the call's loop too, as the program's end does
        });
        Call("", 1, {20000, 1 << 20});
        returnedAfterMs = sinceQuit.elapsed();
    });
    QCoreApplication::exec();
    // Still -1 if the call never returned. The 1000 ms limit is far below the 20 s time-out, so
    // waiting that out would fail.
    EXPECT_GE(returnedAfterMs, 0);
    EXPECT_LT(returnedAfterMs, 1000);
    EXPECT_EQ(answer.Kind, TRemoteScriptAnswer::NotReached);
    QElapsedTimer ending;
    ending.start();
    // The call has returned but its worker may still be ending, so events are served until no
    // conversation is left or the closing bound has passed.
    EXPECT_TRUE(ServeEventsUntil(RemoteConversationsEnded, QDeadlineTimer(ProgramClosingBoundMs)));
    EXPECT_LT(ending.elapsed(), 1000);
}
