/*
 * Tests the framing functions alone, then TModBusKomObj over a pseudo-terminal: login, refusals,
 * repeats, the speed scan and the trace. With the simulated sonde running, what the link reports
 * is compared with the requests the sonde noted. The last two tests leave the sonde unstarted and
 * feed the line through TSteppedClock, so that the gaps between bytes are exact. A clock is
 * declared before the link that uses it and so outlives it.
 */
#include "sonde/link/ModBusKomObj.h"
#include "platform/port/TraceChannel.h"
#include "tests/sonde_link/SondeFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <sys/ioctl.h>

TEST(SondeFrame, CrcAndFramesMatchTheModbusStandard)
{
    // 4B37 is the well-known check value of this CRC for these nine digits. In a frame the low
    // byte goes first, so 0xC011 ends the frame as 11 C0; 255 data bytes and 5 of framing give the
    // limit of 260.
    EXPECT_EQ(ModbusCrc16(QByteArray("123456789")), 0x4B37);
    EXPECT_EQ(BuildSondeFrame(1, 0x40, {}), QByteArray::fromHex("014000" "11C0"));
    EXPECT_EQ(ModbusCrc16(QByteArray::fromHex("014000")), 0xC011);
    EXPECT_EQ(BuildSondeFrame(0, 65, QByteArray(255, 'x')).size(), 260);
    EXPECT_EQ(BuildSondeFrame(0, 65, QByteArray(300, 'x')).size(), 260) << "the length byte cannot say more";
    EXPECT_TRUE(SondeFrameValid(QByteArray::fromHex("01400011C0")));
    EXPECT_FALSE(SondeFrameValid(QByteArray::fromHex("01400011C1")));
    EXPECT_FALSE(SondeFrameValid(QByteArray::fromHex("11C0")));
}

TEST(SondeFrame, ExceptionTexts)
{
    // 7 stands for a code without a text of its own, which keeps its number and gets a question
    // mark.
    const std::pair<int, const char*> cases[] = {{1, "1: Illegal Function"},   {2, "2: Illegal Data Address"},
                                                 {3, "3: Illegal Data Value"}, {128, "128: Security Violation"},
                                                 {129, "129: Invalid Password"}, {130, "130: Query Format Error"},
                                                 {131, "131: Calibration Error"}, {7, "7: ?"}};
    for (const auto& [code, text] : cases)
        EXPECT_EQ(SondeExceptionText(code), QLatin1String(text));
}

TEST_F(SondeFixture, LoginIdentifiesTheSondeAndHoldsThePortUntilLogout)
{
    sonde.Start();
    TModBusKomObj link;
    link.Port = SondeTestPort;
    int level = -1;
    EXPECT_EQ(link.Login(level, "4162-0"), "Fathomer / 0123");
    EXPECT_EQ(level, 3);
    EXPECT_EQ(link.Address, 7);
    EXPECT_EQ(link.Manufacturer, "Maker");
    EXPECT_EQ(link.SoftwareRevision, "3.21");
    EXPECT_EQ(link.FirstSlot, 4);
    EXPECT_EQ(ComPortOwner(SondeTestPort), SondeOwnerCode(SondeTestPort));
    // The sonde was found at address 0, then addressed by its own address.
    const QList<QByteArray> requests = sonde.Requests();
    ASSERT_GE(requests.size(), 3);
    EXPECT_EQ(requests.front().left(3), QByteArray::fromHex("004000"));
    EXPECT_EQ(std::uint8_t(requests.last()[0]), 7);
    // Function 65 with 9 data bytes: the six characters of the password are sent padded.
    EXPECT_EQ(requests.last().mid(1, 2), QByteArray::fromHex("4109"));
    link.Logout();
    EXPECT_FALSE(link.PortOpen());
    EXPECT_EQ(ComPortOwner(SondeTestPort), ComPortFree);
}

TEST_F(SondeFixture, RefusedPasswordGivesTheSondesTextAndKeepsThePortOpen)
{
    sonde.Start();
    TModBusKomObj link;
    link.Port = SondeTestPort;
    int level = -1;
    EXPECT_EQ(link.Login(level, "wrong"), "");
    EXPECT_EQ(link.LastErrorText, "129: Invalid Password");
    EXPECT_EQ(link.LastFunction, 65);
    EXPECT_EQ(link.LastExceptionCode, 129);
    // A refused login leaves the port with the link, so the test closes it to see the owner set
    // back to free.
    EXPECT_TRUE(link.PortOpen());
    link.ClosePort();
    EXPECT_EQ(ComPortOwner(SondeTestPort), ComPortFree);
}

TEST_F(SondeFixture, RevisionThatIsNoNumberIsAClearConnectFailure)
{
    sonde.Revision = "x.y";
    sonde.Start();
    TModBusKomObj link;
    link.Port = SondeTestPort;
    int level = -1;
    EXPECT_EQ(link.Login(level, "4162-0"), "");
    EXPECT_TRUE(link.LastErrorText.contains("x.y"));
    EXPECT_FALSE(link.PortOpen());
    EXPECT_EQ(ComPortOwner(SondeTestPort), ComPortFree);
}

TEST_F(SondeFixture, BadCrcIsAnsweredByTheSecondTry)
{
    sonde.DamageCrcOnce = 67;
    sonde.Start();
    TModBusKomObj link;
    link.Port = SondeTestPort;
    int level = -1;
    ASSERT_FALSE(link.Login(level, "4162-0").isEmpty());
    // Three passwords of 9 bytes and 5 of framing make 32. The damaged first reply must not be
    // handed on, and the count below shows one repeat.
    EXPECT_EQ(link.Transact(67).size(), 32);
    int asked = 0;
    for (const QByteArray& request : sonde.Requests())
        asked += std::uint8_t(request[1]) == 67;
    EXPECT_EQ(asked, 2);
}

TEST_F(SondeFixture, PortOwnedByAnotherUserIsNotOpened)
{
    sonde.Start();
    SetComPortOwner(SondeTestPort, ComPortPollingBase + 3);
    TModBusKomObj link;
    link.Port = SondeTestPort;
    EXPECT_EQ(link.Connect(), "");
    EXPECT_TRUE(sonde.Requests().isEmpty());
    EXPECT_EQ(ComPortOwner(SondeTestPort), ComPortPollingBase + 3);
}

TEST_F(SondeFixture, BaudScanTriesEachSpeedOnce)
{
    const TFastLinkClock fast(50);
    InstallLinkClock(&fast);
    sonde.Silent = true;
    sonde.Speed = 0;
    sonde.Start();
    const std::pair<const char*, QList<int>> cases[] = {
        {"4800", {4800, 19200, 9600}}, {"9600", {9600, 19200}}, {"19200", {19200, 9600}}};
    for (const auto& [start, expected] : cases) {
        TModBusKomObj link;
        link.Port = SondeTestPort;
        link.Speed = start;
        const qsizetype before = sonde.SpeedsOfRequests().size();
        EXPECT_EQ(link.Connect(), "");
        EXPECT_FALSE(link.PortOpen());
        // Each speed gets three identifications of two tries each.
        QThread::msleep(50);
        const QList<int> speeds = sonde.SpeedsOfRequests().mid(before);
        // Runs of one speed shrink to one entry, so 18 requests from 4800 become 4800, 19200,
        // 9600, and a speed returned to later would show up again.
        QList<int> order;
        for (const int speed : speeds)
            if (order.isEmpty() || order.last() != speed)
                order << speed;
        EXPECT_EQ(order, expected) << start;
        EXPECT_EQ(speeds.size(), 6 * expected.size()) << start;
        EXPECT_EQ(link.Speed, QString::number(expected.last()));
    }
}

TEST_F(SondeFixture, PasswordNeverReachesTheTrace)
{
    QTemporaryDir traces;
    SetPortTraceFolder(traces.path());
    CommDebugMode = true;
    sonde.Start();
    TModBusKomObj link;
    link.Port = SondeTestPort;
    int level = -1;
    ASSERT_FALSE(link.Login(level, "4162-0").isEmpty());
    link.Logout();
    QFile trace(traces.path() + "/V3KTrace5.LOG");
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QByteArray text = trace.readAll();
    // Shows that a trace was written; in an empty file the two checks that follow would pass
    // without proof.
    EXPECT_TRUE(text.contains("OPEN TRACE:V3KTrace5.LOG/ASYNC/COM:5"));
    EXPECT_FALSE(text.contains("4162-0"));
    EXPECT_FALSE(text.contains("34 31 36 32 2D 30"));
    EXPECT_TRUE(text.contains("not traced"));
}

// A clock whose polling steps let the test put bytes on the line at exact points: before a step
// waits, its chunk is written and the line holds it.
class TSteppedClock : public TLinkClock {
public:
    TSteppedClock(TPtyPair& pty, QMap<int, QByteArray> chunks) : pty(pty), chunks(std::move(chunks))
    {
        // A second handle on the slave, used just to ask how many bytes wait there; it reads none,
        // so the link gets them all.
        slave = ::open(pty.SlavePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    }
    ~TSteppedClock() override { ::close(slave); }
    // Each call is one polling step, counted from 1. Waits up to about a second (5000 times 200
    // microseconds) for the chunk to show on the slave side, then returns 1 ms whatever was asked,
    // so real time hardly matters.
    int ToRealMs(int) const override
    {
        const QByteArray chunk = chunks.value(++steps);
        if (!chunk.isEmpty()) {
            pty.Write(chunk);
            int waiting = 0;
            for (int i = 0; i < 5000 && waiting < chunk.size(); ++i) {
                ::ioctl(slave, FIONREAD, &waiting);
                if (waiting < chunk.size())
                    QThread::usleep(200);
            }
        }
        return 1;
    }
    mutable int steps = 0;

private:
    TPtyPair& pty;
    QMap<int, QByteArray> chunks;
    int slave = -1;
};

TEST_F(SondeFixture, FrameEndsAfterAGapOf120ms)
{
    const QByteArray reply = BuildSondeFrame(7, 67, QByteArray(27, 'p'));
    struct Case {
        const char* name;
        int gapSteps;
        bool oneFrame;
    };
    // A step stands for 20 ms. The 32-byte reply goes out in four chunks of 8, at steps 1, 4, 7,
    // 10 or 1, 8, 15, 22; in the second case the frame ends after 8 bytes and is refused as
    // incomplete.
    for (const Case& c : {Case{"gaps of 60 ms", 3, true}, Case{"gaps of 140 ms", 7, false}}) {
        QMap<int, QByteArray> chunks;
        for (int i = 0; i * 8 < reply.size(); ++i)
            chunks.insert(1 + i * c.gapSteps, reply.mid(i * 8, 8));
        const TSteppedClock clock(pty, chunks);
        InstallLinkClock(&clock);
        TModBusKomObj link;
        link.Port = SondeTestPort;
        ASSERT_TRUE(link.OpenPort(SondeOwnerCode(SondeTestPort)));
        EXPECT_EQ(link.ReceiveFrame(1500), c.oneFrame ? reply : QByteArray()) << c.name;
        link.ClosePort();
        InstallLinkClock(nullptr);
    }
}

TEST_F(SondeFixture, ThreeBytesThenSilenceWaitsTheWholeTimeOut)
{
    // The three bytes are a header that promises more data; the 120 ms gap does not end the wait
    // here.
    const TSteppedClock clock(pty, {{1, QByteArray::fromHex("074320")}});
    InstallLinkClock(&clock);
    TModBusKomObj link;
    link.Port = SondeTestPort;
    ASSERT_TRUE(link.OpenPort(SondeOwnerCode(SondeTestPort)));
    EXPECT_EQ(link.ReceiveFrame(0), QByteArray());
    // A time-out of 0 is taken as 1500 ms: 75 steps of 20 ms.
    EXPECT_EQ(clock.steps, 1500 / 20);
    link.ClosePort();
}
