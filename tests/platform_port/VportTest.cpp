/*
 * Exercises the port layers on real channels: a pseudo terminal that stands in for a serial line,
 * and TCP sockets on the loopback. In the pty tests COM7 is mapped to the slave side, a Vport
 * opens it by its text, and the test or a helper program plays the device on the master side. An
 * XMODEM layer is pushed on top of an open port and is closed before it. The device mapping and
 * the trace folder outlive a single port, so whoever sets them also clears them.
 */
#include "platform/port/PexaPort.h"
#include "platform/port/PortOpenText.h"
#include "platform/port/TraceChannel.h"
#include "platform/port/Vport.h"
#include "tests/support/PtyPair.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <atomic>
#include <functional>
#include <future>
#include <thread>

namespace {

class VportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Valid());
        SetComPortDevice(7, pty.SlavePath);
    }
    // The mapping does not belong to a port object, so without this a later test would still find
    // COM7 pointing at a terminal that is gone.
    void TearDown() override { SetComPortDevice(7, {}); }
    TPtyPair pty;
};

// Starts an lrzsz program in folder with the pty's master as its terminal. lrzsz takes only
// names without a folder (its restricted mode).
pid_t StartOnMaster(const TPtyPair& pty, const QString& folder, const QStringList& arguments)
{
    const QByteArray workDir = folder.toLocal8Bit();
    std::vector<QByteArray> args;
    for (const QString& a : arguments)
        args.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    // The pointers lead into the arrays held by args, so args must not change from here on.
    // Everything is prepared before the fork, which leaves the child little to do before it runs
    // the program.
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    // The child leaves through _exit so that it never runs the test program's own exit handlers.
    // The non-blocking flag belongs to the open terminal that both processes share, so clearing it
    // in the child changes the parent's master too.
    if (pid == 0) {
        if (::chdir(workDir.constData()) != 0)
            ::_exit(126);
        ::fcntl(pty.Master(), F_SETFL, ::fcntl(pty.Master(), F_GETFL) & ~O_NONBLOCK);
        ::dup2(pty.Master(), 0);
        ::dup2(pty.Master(), 1);
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 2);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// The program's exit code, or -1 when it had to be stopped after waitMs.
int FinishChild(pid_t pid, int waitMs)
{
    int status = 0;
    QElapsedTimer timer;
    timer.start();
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        // After the kill a blocking wait collects the child, so no zombie stays behind. With a
        // wait of 0 a child that still runs is stopped almost at once.
        if (timer.elapsed() > waitMs) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        QThread::msleep(5);
    }
    // A program that was ended by a signal has no exit code and also counts as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST_F(VportTest, SerialLineCarriesBytesBothWaysAndReadsEndAtTheirTimeOut)
{
    Vport port;
    ASSERT_GE(port.Vopen("ASYNC/COM:7,SPEED=9600,FLOW=NONE"), 0);
    EXPECT_EQ(port.Vopen("ASYNC/COM:7"), -1) << "a second open on a held handle";
    const int handle = port.Handle();
    // The refused second open must leave the first connection and its handle as they were.
    EXPECT_EQ(port.Handle(), handle);

    EXPECT_EQ(port.Vsetpar("FRAME=7E2,SPEED=19200"), PortOk);
    EXPECT_EQ(port.Vsetpar("DTR=ON,RTS=ON"), PortOk);
    // A speed that is no standard line rate is refused with a negative code.
    EXPECT_LT(port.Vsetpar("SPEED=12345"), 0);

    EXPECT_EQ(port.Vwrite("S0001\r", 6), 6);
    EXPECT_EQ(pty.Read(5000, "\r"), "S0001\r");

    pty.Write("*00\r");
    port.Vctl(PortCtlReadTimeout, 5000);
    port.Vctl(PortCtlReadAll, 1);
    char buffer[16] = {};
    EXPECT_EQ(port.Vread(buffer, 4), 4);
    EXPECT_EQ(QByteArray(buffer, 4), "*00\r");

    // Nothing comes: the read ends at its time-out with nothing.
    port.Vctl(PortCtlReadTimeout, 100);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(port.Vread(buffer, 4), 0);
    // The lower bound leaves 10 ms below the time-out of 100 ms for coarse timers; the upper one
    // is generous for a busy machine.
    EXPECT_GE(timer.elapsed(), 90);
    EXPECT_LT(timer.elapsed(), 10000) << "the read ends at its own time-out, not later";

    pty.Write("junk");
    // The result is a set of event bits, so the wanted one is picked out.
    EXPECT_TRUE(port.Vwait(PortEventCanRead, 5000) & PortEventCanRead);
    // The four waiting bytes are "junk"; they are counted without being read, and the discard then
    // drops them.
    EXPECT_EQ(port.Vstat(PortStatWaiting), 4);
    port.Vctl(PortCtlDiscardInput, 0);
    EXPECT_EQ(port.Vstat(PortStatWaiting), 0);
    EXPECT_EQ(port.Vstat(PortStatLink) & 1, 1);

    EXPECT_EQ(port.Vclose(), PortOk);
    EXPECT_EQ(port.Handle(), -1);
    EXPECT_LT(port.Vclose(), 0);
    EXPECT_EQ(port.Handle(), -1) << "closing a closed port still leaves no handle";
}

TEST_F(VportTest, CancelEndsAWaitingReadAtOnce)
{
    // The port keeps the address of this flag, so the flag is declared first and is destroyed
    // after the port.
    std::atomic<bool> cancel{false};
    Vport port;
    port.SetCancelFlag(&cancel);
    ASSERT_GE(port.Vopen("ASYNC/COM:7"), 0);
    port.Vctl(PortCtlReadTimeout, 20000);
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        cancel = true;
    });
    QElapsedTimer timer;
    timer.start();
    char buffer[4];
    // The two checks before the join do not leave the test when they fail: a thread that is
    // destroyed without being joined would end the whole program.
    EXPECT_EQ(port.Vread(buffer, 4), PortAborted);
    EXPECT_LT(timer.elapsed(), 10000) << "long before the read's time-out of 20 s";
    canceller.join();
    port.Vclose();
}

TEST_F(VportTest, OpenFailuresNameTheirCause)
{
    struct TCase {
        QString text;
        int code;
        QString part;
    };
    // The first three fail because a layer is not available here, the others because of a bad port
    // number, a device that does not exist, a missing port layer and an unknown name.
    const TCase cases[] = {
        {"X.75/CAPI:*", PortErrorNotAvailable, "not available on this system"},
        {"TAPI:*,DEVICENAME='x'", PortErrorNotAvailable, "not available on this system"},
        {"TCP:80/RAS,PHONENO='1'", PortErrorNotAvailable, "RAS is not available"},
        {"ASYNC/COM:0", PortErrorText, "COM port"},
        {"ASYNC/COM:8,DEVICE='/nonexistent/tty'", PortErrorOpen, "COM8 cannot be opened"},
        {"ASYNC", PortErrorText, "no port"},
        {"BOGUS/COM:7", PortErrorText, "unknown layer"},
    };
    for (const TCase& c : cases) {
        Vport port;
        EXPECT_EQ(port.Vopen(c.text), -1) << c.text.toStdString();
        EXPECT_EQ(port.Handle(), -1);
        QString text;
        // The error can still be asked for after the failed open, although there is no handle.
        EXPECT_EQ(port.Verror(text), c.code) << c.text.toStdString();
        EXPECT_TRUE(text.contains(c.part)) << text.toStdString();
    }
}

TEST_F(VportTest, TraceLayerWritesTheTrafficIntoTheTraceFolder)
{
    QTemporaryDir dir;
    SetPortTraceFolder(dir.path());
    Vport port;
    // A folder in the trace name is ignored: traces stay in the trace folder.
    ASSERT_GE(port.Vopen("TRACE:C:\\V3KTrace7.LOG/ASYNC/COM:7"), 0);
    port.Vwrite("A\r", 2);
    pty.Write("*\r");
    port.Vctl(PortCtlReadTimeout, 500);
    char buffer[2];
    // The read may deliver one byte or both, so the check below looks just for the first one, 2A,
    // which is "*".
    port.Vread(buffer, 2);
    port.Vclose();
    // An empty folder takes the setting back before the temporary folder is removed.
    SetPortTraceFolder({});
    QFile trace(dir.path() + "/V3KTrace7.LOG");
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(trace.readAll());
    EXPECT_TRUE(text.contains("OPEN TRACE:")) << text.toStdString();
    // The bytes stand in hex and then as text, where the carriage return 0D shows as a dot.
    EXPECT_TRUE(text.contains("W 41 0D |A.|")) << text.toStdString();
    EXPECT_TRUE(text.contains("R 2A")) << text.toStdString();
}

// The access key of a select command stays out of the trace, whether the command goes out at
// once or a character at a time, and the trace file is its owner's alone.
TEST_F(VportTest, TraceHidesTheStationKeyAndIsReadableByItsOwnerOnly)
{
    QTemporaryDir dir;
    SetPortTraceFolder(dir.path());
    // The first command is 6 + 4 + 1 = 11 bytes long, so the piece of 11 holds it exactly, from
    // the S to the carriage return. The piece of 1 splits the key, so the trace has to remember
    // where in the command it is.
    for (const int piece : {11, 1}) {
        const QString name = QStringLiteral("V3KTrace%1.LOG").arg(piece);
        Vport port;
        ASSERT_GE(port.Vopen("TRACE:" + name + "/ASYNC/COM:7"), 0);
        const QByteArray sent = "S0001KAB12\rSABCD\rF0001G0001\r";
        for (qsizetype i = 0; i < sent.size(); i += piece)
            port.Vwrite(sent.constData() + i, int(qMin<qsizetype>(piece, sent.size() - i)));
        port.Vclose();
        QFile trace(dir.path() + '/' + name);
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther;
        EXPECT_EQ(trace.permissions() & others, QFileDevice::Permissions());
        ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(trace.readAll());
        // The key must be missing from both columns, the text and the hex one.
        EXPECT_FALSE(text.contains("AB12")) << text.toStdString();
        EXPECT_FALSE(text.contains("41 42 31 32")) << text.toStdString();
        EXPECT_EQ(pty.Read(5000, "F0001G0001\r"), sent) << "the line carries the key itself";
        if (piece > 1) {
            EXPECT_TRUE(text.contains("|S0001K****.|")) << text.toStdString();
        } else {
            // One line for each of the four key characters, and no more: the other bytes, such as
            // those of the select command without a K, are not starred.
            EXPECT_EQ(text.count("W 2A |*|"), 4) << text.toStdString();
        }
    }
    SetPortTraceFolder({});
}

TEST_F(VportTest, PexaPortBuffersAndEvents)
{
    TPexaPort port(0);
    ASSERT_GE(port.Vopen("ASYNC/COM:7"), 0);
    EXPECT_EQ(port.FlushTransmit(), 0) << "an empty buffer writes nothing";
    int data = 0, drained = 0, connects = 0;
    port.SetOnData([&] { ++data; });
    port.SetOnDrained([&] { ++drained; });
    port.OnConnect = [&] { ++connects; };
    // The callbacks run from inside Vwait, so the counters can be checked as soon as it returns.
    port.Vwait(PortEventConnect, 0);
    EXPECT_TRUE(port.Connected);
    EXPECT_EQ(connects, 1);
    port.Vwait(PortEventConnect, 0);
    EXPECT_EQ(connects, 1) << "connect is told once";
    pty.Write("K01");
    port.Vwait(PortEventCanRead, 5000);
    EXPECT_EQ(data, 1);
    EXPECT_EQ(drained, 1);
    // The event has already moved the bytes into the receive buffer; taking them empties it.
    EXPECT_EQ(port.TakeReceived(), "K01");
    EXPECT_TRUE(port.ReceiveBuffer.isEmpty());

    port.Send("F0000\r");
    // Send passes the bytes on at once, so nothing is left for a later flush.
    EXPECT_TRUE(port.TransmitBuffer.isEmpty());
    EXPECT_EQ(pty.Read(5000, "\r"), "F0000\r");

    port.ReceiveMode = 1;  // the owner reads itself: the event neither reads nor tells
    pty.Write("x");
    port.Vwait(PortEventCanRead, 5000);
    EXPECT_EQ(data, 1);
    // The byte is still waiting in the port and was not moved into the receive buffer.
    EXPECT_EQ(port.BytesWaiting(), 1);
    port.Vclose();
}

TEST_F(VportTest, XmodemReceivesFromLrzsz)
{
    QTemporaryDir dir;
    QByteArray file;
    // Since 7 is odd, i * 7 runs through all 256 byte values, control characters included, so the
    // transfer must not treat any data byte as special.
    for (int i = 0; i < 3000; ++i)
        file += char(i * 7);
    // The file is now 3003 bytes long, which is 23 * 128 + 59, so the sender has to pad its last
    // block. The comparison at the end is exact, so the reading side must have removed the
    // padding. The last letters differ from the pad byte.
    file += "END";
    QFile out(dir.path() + "/send.bin");
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();

    Vport port;
    ASSERT_GE(port.Vopen("ASYNC/COM:7"), 0);
    const pid_t sender = StartOnMaster(pty, dir.path(), {"sx", "-k", "-b", "-q", "send.bin"});
    Vport xmodem;
    // The layer uses the open port beneath it, so that port must stay open and alive until the
    // layer is closed.
    ASSERT_GE(xmodem.Vpush(&port, "XMODEM,DIRECTION=READ,OTIMEOUT=5000"), 0);
    xmodem.Vctl(PortCtlReadTimeout, 5000);
    xmodem.Vctl(PortCtlReadAll, 1);
    QByteArray received;
    // The buffer of 700 does not match XMODEM's blocks of 128 or 1024 bytes, so reads end in the
    // middle of a block and the rest must be kept for the next one.
    char buffer[700];
    int n;
    // The loop ends at 0 or at an error code; a transfer that broke off shows up as missing bytes
    // in the comparison.
    while ((n = xmodem.Vread(buffer, sizeof buffer)) > 0)
        received.append(buffer, n);
    xmodem.Vclose();
    port.Vclose();
    FinishChild(sender, 0);  // sx lingers on its terminal after the transfer
    EXPECT_EQ(received, file);
}

TEST_F(VportTest, XmodemSendsToLrzsz)
{
    // rx gets a terminal of its own (it flushes it as it exits), linked to ours by socat.
    QTemporaryDir dir;
    const QString ours = dir.path() + "/ours", theirs = dir.path() + "/theirs";
    const pid_t socat = ::fork();
    if (socat == 0) {
        const QByteArray a = ("pty,raw,echo=0,link=" + ours).toLocal8Bit();
        const QByteArray b = ("pty,raw,echo=0,link=" + theirs).toLocal8Bit();
        ::execlp("socat", "socat", a.constData(), b.constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Both links are awaited for at least 2000 * 5 ms = 10 s, since socat creates them some time
    // after the fork.
    for (int i = 0; i < 2000 && !(QFile::exists(ours) && QFile::exists(theirs)); ++i)
        QThread::msleep(5);
    ASSERT_TRUE(QFile::exists(theirs)) << "socat did not start";

    QByteArray file;
    // The data are capital letters, so none of them can be mistaken for the pad byte 1A that is
    // removed at the end.
    for (int i = 0; i < 2100; ++i)
        file += char('A' + i % 26);
    const pid_t receiver = ::fork();
    if (receiver == 0) {
        if (::chdir(dir.path().toLocal8Bit().constData()) != 0)
            ::_exit(126);
        // The name is relative and works because of the chdir before it. O_NOCTTY keeps the
        // terminal from becoming the child's controlling terminal.
        const int tty = ::open("theirs", O_RDWR | O_NOCTTY);
        ::dup2(tty, 0);
        ::dup2(tty, 1);
        ::dup2(::open("/dev/null", O_WRONLY), 2);
        ::execlp("rx", "rx", "-c", "-b", "-q", "received.bin", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    Vport port;
    // The DEVICE option leads this port to socat's terminal although COM7 is mapped to the
    // fixture's pty.
    ASSERT_GE(port.Vopen("ASYNC/COM:7,DEVICE=" + QuotePortValue(ours)), 0);
    Vport xmodem;
    // rx may answer slowly on a busy machine: a block sent again after a short time-out is
    // acknowledged twice, and the spare ACK then confirms a later block or the EOT too early.
    ASSERT_GE(xmodem.Vpush(&port, "XMODEM,DIRECTION=WRITE,OTIMEOUT=3000"), 0);
    // The first write ends inside a block, as 1500 is 11 * 128 + 92, so the layer has to join the
    // rest with the 600 bytes of the second write.
    EXPECT_EQ(xmodem.Vwrite(file.constData(), 1500), 1500);
    EXPECT_EQ(xmodem.Vwrite(file.constData() + 1500, int(file.size()) - 1500), int(file.size()) - 1500);
    // rx acknowledges the EOT and exits at once, flushing its terminal, so now and then its
    // last ACK never reaches us: the sender then reports a time-out although rx has everything.
    const int closed = xmodem.Vclose();
    EXPECT_TRUE(closed == PortOk || closed == PortErrorTimeout) << closed;
    // Since a time-out is accepted above, this exit code and the file's contents are what prove
    // the transfer.
    EXPECT_EQ(FinishChild(receiver, 20000), 0);
    port.Vclose();
    ::kill(socat, SIGTERM);
    FinishChild(socat, 2000);
    QFile in(dir.path() + "/received.bin");
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray got = in.readAll();
    while (got.endsWith(char(0x1A)))
        got.chop(1);  // XMODEM pads the last block
    EXPECT_EQ(got, file);
}

// A peer that only ever repeats itself (a receiver asking for the first block again and again,
// one answering the end with noise, a sender resending a block it had acknowledged) ends the
// transfer with an error within its tries, never holds the line for ever.
TEST_F(VportTest, XmodemEndsWhenThePeerOnlyRepeatsItself)
{
    constexpr char Eot = 0x04, Ack = 0x06;
    // The size is 3 bytes of header, 128 of data and 2 of CRC. The header holds the start mark 01,
    // the block number and its complement: 01 + FE = FF.
    QByteArray block(133, 0);  // block 1, 128 bytes of zeros: its CRC is zero too
    block[0] = 0x01;
    block[1] = 0x01;
    block[2] = char(0xFE);
    struct TCase {
        const char* Name;
        const char* Direction;
        // What the peer sends after hearing these bytes (empty: nothing new heard yet).
        std::function<QByteArray(const QByteArray&)> Answer;
        // Runs the transfer and returns its last result, which has to be negative in each case.
        std::function<int(Vport&)> Transfer;
    };
    const TCase cases[] = {
        {"a receiver repeating its request", "WRITE", [](const QByteArray&) { return QByteArray("C"); },
         [](Vport& x) { return x.Vwrite(QByteArray(1024, 'a').constData(), 1024); }},
        {"noise after the end", "WRITE",
         [&, acked = false](const QByteArray& heard) mutable {
             // This test comes first because the bytes heard add up: once the block has arrived
             // the size condition below stays true, also when the end mark follows.
             if (heard.endsWith(Eot))
                 return QByteArray("x");
             if (heard.size() >= block.size() && !acked) {  // one ACK for the one block, however it came
                 acked = true;
                 return QByteArray(1, Ack);
             }
             return heard.isEmpty() ? QByteArray("C") : QByteArray();
         },
         [](Vport& x) { return x.Vwrite("abc", 3) == 3 ? x.Vclose() : -1; }},
        {"a sender resending its block", "READ",
         [&](const QByteArray& heard) { return heard.isEmpty() ? QByteArray() : block; },
         [](Vport& x) {
             // The repeated block may be delivered once as data, so the loop reads on until the
             // result is no longer positive.
             char buffer[256];
             int n;
             while ((n = x.Vread(buffer, sizeof buffer)) > 0) {
             }
             return n;
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::atomic<bool> stop{false};
        std::thread peer([&] {
            QByteArray heard;
            while (!stop) {
                const QByteArray now = pty.Read(20);
                heard += now;
                // The answer sees the whole history when something new has come and an empty array
                // when nothing has. That is how the second case can ask again with "C" during a
                // silence.
                if (const QByteArray answer = c.Answer(now.isEmpty() ? QByteArray() : heard); !answer.isEmpty())
                    pty.Write(answer);
            }
        });
        Vport port;
        ASSERT_GE(port.Vopen("ASYNC/COM:7"), 0);
        Vport xmodem;
        // The short time-out of 300 ms lets the layer use up its tries well within the 30 s
        // allowed below.
        ASSERT_GE(xmodem.Vpush(&port, QStringLiteral("XMODEM,DIRECTION=%1,OTIMEOUT=300").arg(c.Direction)), 0);
        xmodem.Vctl(PortCtlReadTimeout, 300);
        xmodem.Vctl(PortCtlReadAll, 1);
        // The transfer runs in a thread of its own so that the wait for it can have a limit.
        auto transfer = std::async(std::launch::async, [&] { return c.Transfer(xmodem); });
        const bool ended = transfer.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        stop = true;  // a transfer still waiting ends once the peer is quiet
        peer.join();
        EXPECT_TRUE(ended);
        // The result is fetched after the peer has stopped, because get blocks until the transfer
        // is over.
        EXPECT_LT(transfer.get(), 0);
        xmodem.Vclose();
        port.Vclose();
        pty.Read(50);  // what is left for the next case
    }
}

TEST(VportTcp, PortsReachAServerOnTheLoopback)
{
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port number stays 0, so the system picks a free one; getsockname reads it back for the
    // texts below.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
    ::listen(server, 2);
    const int port = ntohs(address.sin_port);
    // An echo peer for two connections.
    std::thread peer([server] {
        // Each connection gets one read and one echo and is then closed, which the checks on the
        // closed link rely on. The count of two matches the two texts opened below.
        for (int i = 0; i < 2; ++i) {
            const int client = ::accept(server, nullptr, nullptr);
            char buffer[64];
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n > 0)
                ::write(client, buffer, size_t(n));
            ::close(client);
        }
    });
    SetComPortDevice(12, QStringLiteral("tcp://127.0.0.1:%1").arg(port));
    // The same peer is reached in two ways, as a COM port mapped to a tcp address and as a TCP
    // layer with its host.
    for (const QString& text : {QStringLiteral("ASYNC/COM:12,SPEED=9600"), QStringLiteral("TCP:%1,HOST=127.0.0.1").arg(port)}) {
        Vport vport;
        ASSERT_GE(vport.Vopen(text), 0) << text.toStdString();
        EXPECT_EQ(vport.Vsetpar("FRAME=8N1,SPEED=19200"), PortOk) << "line settings pass over a socket";
        EXPECT_EQ(vport.Vwrite("F0000\r", 6), 6);
        vport.Vctl(PortCtlReadTimeout, 2000);
        vport.Vctl(PortCtlReadAll, 1);
        char buffer[6];
        EXPECT_EQ(vport.Vread(buffer, 6), 6);
        EXPECT_EQ(QByteArray(buffer, 6), "F0000\r");
        vport.Vctl(PortCtlReadTimeout, 200);
        // A closed connection reads as 0, just like a time-out; the link state on the next line
        // tells the two apart.
        EXPECT_EQ(vport.Vread(buffer, 1), 0) << "the peer closed";
        EXPECT_EQ(vport.Vstat(PortStatLink) & 0x10, 0x10) << "and the link reports it";
        vport.Vclose();
    }
    // The thread ends after its second connection, so the join comes after both opens and before
    // the listening socket is closed.
    peer.join();
    ::close(server);
    SetComPortDevice(12, {});
}
