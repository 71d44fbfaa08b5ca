/*
 * Plays whole manual communication runs over a pseudo terminal, with a simulated logger, modem or
 * central station at the far end. Run drives the code under test with a recording owner in place
 * of the communication window. The tests then look at the owner's texts, the captured messages,
 * the commands the peer received, the rows in the raw pool and who holds the port. Modes that open
 * a window on the link get it played by a second thread, which posts work to the session and has
 * to close it. Clock, port owner, question sink and debug mode are global, so whatever a test
 * changes is put back before the next one.
 */
#include "comm/link/ComPortOwners.h"
#include "comm/link/KomObj.h"
#include "comm/manual/LinkSession.h"
#include "comm/manual/ManualCommRun.h"
#include "comm/manual/ValueReading.h"
#include "comm/smalllogger/SmallLoggerMemory.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "intake/raw/RawFileIndex.h"
#include "platform/dbase/DbfFile.h"
#include "tests/comm_link/LinkFixture.h"
#include "tests/comm_link/RawFileBlock.h"
#include "tests/comm_link/SimulatedCentral.h"
#include "tests/comm_link/SimulatedLogger.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <thread>

namespace {

// A saved memory image of a Brontal logger with two days in its ring (two bytes of write address,
// then the memory: station and sensor at addresses 0-13, the day pointers before the ring).
QByteArray BrontalDump()
{
    // An address in the logger's memory lies two bytes further on in the image, because the write
    // address comes first. The helper word() takes image positions, so its callers add the 2
    // themselves.
    const TSmallLoggerRing ring = SmallLoggerRingOf(SmallLoggerBrontal);
    QByteArray image(ring.Size + 2, '\0');
    // The text is exactly 14 characters long, so the replacement does not shift the bytes behind
    // it.
    image.replace(2, 14, "AB12345678s001");
    const int oldest = 100;
    // The first day takes 13 bytes from address 101, so its last byte is at 100 + 1 + 12 = 113.
    // Both day pointers name the byte before a day: 100 for the day at 101, and 113 for the day at
    // 114.
    const int day1End = oldest + 1 + 12;
    const auto word = [&image](int address, int value) {
        image[address] = char(value >> 8);
        image[address + 1] = char(value);
    };
    QByteArray days;
    for (int value : {24, 5, 1, 0, 0, day1End >> 8, day1End & 0xFF, 11, 0, 254, 0, 7, 255, 24, 5, 2, 0, 0, 0, 0, 11, 0,
                      254, 0, 7})
        days += char(value);
    image.replace(oldest + 1 + 2, days.size(), days);
    // The two days are 25 bytes together, so the write address becomes 100 + 1 + 25 = 126, the
    // first address behind them.
    word(0, oldest + 1 + int(days.size()));
    word(ring.RingStart - 4 + 2, day1End);
    word(ring.RingStart - 2 + 2, oldest);
    return image;
}

// The communication window as the run sees it, with a window on the link played by a thread of
// the test.
class TManualOwner : public TRecordingOwnerOf<IManualCommOwner> {
public:
    bool OpenLinkWindow(TLinkWindow kind, TLinkSession& session) override
    {
        opened = kind;
        window = std::thread([this, &session] { Window(session); });
        return true;
    }
    // Calling it while empty would throw inside the thread and end the test program.
    std::function<void(TLinkSession&)> Window;
    std::thread window;
    std::optional<TLinkWindow> opened;
};

class ManualRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Valid());
        SetComPortDevice(Com, pty.SlavePath);
        // The clock is a member of the fixture. The one it replaces is kept so that TearDown can
        // install it again before this one is destroyed.
        previousClock = InstallLinkClock(&clock);
        logger.StationNumber = "0000000001";
        logger.AddStoredData("0001", QDate(2026, 3, 1), 2, 24);
        logger.AddStoredData("0002", QDate(2026, 3, 1), 1, 24);
        params.WorkspaceDir = fixture.WorkspaceFolder();
        // Assigning a delivered path replaces every field, so port and baud rate have to be set
        // after it; tests that switch to a modem path repeat both lines.
        params.Path = DeliveredCommPaths()[pkDirect];
        params.Path.COMNR = Com;
        params.Path.BAUDRATE = 9600;
        params.StationNumber = "0000000001";
        params.AllSensors = true;
        params.AllData = true;
    }
    void TearDown() override
    {
        logger.Stop();
        // Tests without a window never start the thread, and some tests have joined it already,
        // hence the check.
        if (owner.window.joinable())
            owner.window.join();
        InstallLinkClock(previousClock);
        SetComPortDevice(Com, {});
        // Also clears an owner that a test entered itself, as the busy port test does.
        SetComPortOwner(Com, ComPortFree);
        ProgramOptions.Immediate_Rawdata_Transfer = false;
    }
    // Gives 0 while no index file exists, which is the state after a run that stored nothing in a
    // new workspace.
    int PoolRows() const
    {
        const QString index = DefaultRawFolder(fixture.WorkspaceFolder()) + RawIndexFileName;
        return QFile::exists(index) ? TDbfFile(index).RecordCount() : 0;
    }
    bool Run() { return RunManualComm(owner, TWorkspaceFixture::Workspace, params); }
    // Runs on the link's real clock, cancels once waiting() holds, and checks that the run ends
    // (its waits would last minutes more) with the port free and nothing shown.
    void ExpectCancelEndsTheRunWhile(const std::function<bool()>& waiting)
    {
        // With no clock installed the waits take their real length, so a run that ends soon after
        // the cancel shows that the wait itself was broken off. The logger is started here, and
        // callers only configure it beforehand.
        InstallLinkClock(nullptr);
        logger.Start();
        std::atomic<bool> done{false};
        std::thread run([&] {
            Run();
            done = true;
        });
        // A failed wait must not leave the function, because the thread would then be destroyed
        // while joinable. EXPECT goes on, so the cancel is still given and join is reached.
        EXPECT_TRUE(WaitUntil(waiting));
        owner.cancel = true;
        EXPECT_TRUE(WaitUntil([&] { return done.load(); }));
        run.join();
        EXPECT_EQ(ComPortOwner(Com), ComPortFree);
        EXPECT_TRUE(messages.Messages().isEmpty()) << messages.Messages().join('\n').toStdString();
    }

    static constexpr int Com = LinkTestCom;
    TWorkspaceFixture fixture;
    TPtyPair pty;
    TSimulatedLogger logger{pty};
    TFastLinkClock clock{20};
    const TLinkClock* previousClock = nullptr;
    TManualOwner owner;
    TMessageCapture messages;
    TKomParameter params;
};

TEST_F(ManualRunTest, StoredDataAreReadIntoThePoolAndConvertedAtOnce)
{
    // TearDown switches this option off again, so the other tests run without it.
    ProgramOptions.Immediate_Rawdata_Transfer = true;
    logger.Start();
    params.RunMode = rmStoredData;
    EXPECT_TRUE(Run());
    EXPECT_EQ(PoolRows(), 3);  // two sensors and the event log
    EXPECT_EQ(ComPortOwner(Com), ComPortFree);
    EXPECT_EQ(owner.StatusText(), "");
    EXPECT_TRUE(messages.Messages().isEmpty()) << messages.Messages().join('\n').toStdString();

    // An empty result means the conversion had nothing to report. Converted files leave the index,
    // so the count falls below the 3 rows the run stored.
    EXPECT_EQ(ConvertManualReads(TWorkspaceFixture::Workspace), "");
    EXPECT_LT(PoolRows(), 3);
}

TEST_F(ManualRunTest, BusyPortIsShownAsThePortMessageOnly)
{
    // The port is given a foreign owner before the run. The run must name that owner in one port
    // message and, having never got the port, must leave the owner entry as it is; TearDown frees
    // it.
    SetComPortOwner(Com, ComPortPollingBase + 4);
    params.RunMode = rmStoredData;
    EXPECT_FALSE(Run());
    ASSERT_EQ(owner.portMessages.size(), 1);
    EXPECT_TRUE(owner.portMessages[0].contains(ComPortOwnerText(ComPortPollingBase + 4)));
    EXPECT_TRUE(messages.Messages().isEmpty());
    EXPECT_EQ(ComPortOwner(Com), ComPortPollingBase + 4);
}

// A read whose station stops answering says so in a message that closes itself after 5 s; no
// error box waits for OK.
TEST_F(ManualRunTest, AReadThatGetsNoAnswerShowsATimedMessageAndNoErrorBox)
{
    logger.Silent = true;
    logger.Start();
    params.RunMode = rmStoredData;
    QStringList timed;
    // The sink writes into the local list by reference, so the previous sink is put back right
    // after the run, while the list still exists. Each entry holds the seconds and the text, so
    // one comparison covers both.
    const TTimedMessageSink previous = SetTimedMessageSink([&timed](const QString&, const QString& text, int seconds) {
        timed << QStringLiteral("%1 %2").arg(seconds).arg(text);
    });
    EXPECT_FALSE(Run());
    SetTimedMessageSink(previous);
    EXPECT_EQ(timed, QStringList{"5 " + LangText(5349)});
    EXPECT_TRUE(messages.Messages().isEmpty()) << messages.Messages().join('\n').toStdString();
    EXPECT_EQ(ComPortOwner(Com), ComPortFree);
}

TEST_F(ManualRunTest, CancelEndsASilentRunAndReleasesThePort)
{
    logger.Silent = true;
    logger.Start();
    params.RunMode = rmStoredData;
    std::atomic<bool> done{false};
    // The run blocks its caller, so it needs a thread of its own; the test thread watches the
    // status texts and gives the cancel.
    std::thread run([&] {
        Run();
        done = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return owner.StatusCount() > 2; }));  // waking the logger
    owner.cancel = true;
    EXPECT_TRUE(WaitUntil([&] { return done.load(); }));
    run.join();
    EXPECT_EQ(ComPortOwner(Com), ComPortFree);
    EXPECT_TRUE(messages.Messages().isEmpty());
}

TEST_F(ManualRunTest, CancelEndsTheRunWhileAModemWaitsForItsConnection)
{
    // The dial command is the sign that the run has reached the wait for the connection, and only
    // then is the cancel given.
    logger.ModemInFront = true; // answers the dial with "OK", never with "CONNECT"
    params.RunMode = rmStoredData;
    params.Path = DeliveredCommPaths()[pkHayesModem];
    params.Path.COMNR = Com;
    params.Path.BAUDRATE = 9600;
    params.CallNumber = "0815";
    ExpectCancelEndsTheRunWhile([&] { return logger.Commands().contains("ATD0815"); });
}

TEST_F(ManualRunTest, CancelEndsTheRunWhileASlowLoggerSendsItsData)
{
    // The extra data and the low speed stretch the transfer, so the cancel falls into its middle.
    // More than three commands show that the run is past its first exchanges. The pool must stay
    // empty, since a partly received file is not stored.
    logger.AddStoredData("0001", QDate(2026, 3, 3), 60, 96);
    logger.BytesPerSecond = 200; // the data would take minutes
    params.RunMode = rmStoredData;
    ExpectCancelEndsTheRunWhile([&] { return logger.Commands().size() > 3; });
    EXPECT_EQ(PoolRows(), 0);
}

TEST_F(ManualRunTest, ValuesWindowReadsThroughTheRunsLink)
{
    logger.Start();
    params.RunMode = rmInstantaneousValues;
    params.AllSensors = false;
    // The selection is a row of four-digit sensor numbers without separators, here 0001 and 0002.
    params.Selection = "00010002";
    QList<TValueRow> rows(1);
    TValueRead first, second;
    owner.Window = [&](TLinkSession& session) {
        TValueReader reader(fixture.WorkspaceFolder(), "0000000001", TWorkspaceFixture::Workspace);
        std::atomic<int> reads{0};
        // Read is executed by the run on its own link object and not by the window thread. The
        // posted function refers to locals of the window function, so the wait for both reads
        // below has to come before that function returns.
        const auto read = [&](TValueRead& into) {
            session.Post([&](TKomObj& kom) {
                into = reader.Read(kom);
                // Narrows the selection to one sensor after the first read. The second read must
                // still bring two lines, which shows that the reader puts its first selection
                // back.
                kom.Params.Selection = "0002";  // a later read goes back to the first selection
                ++reads;
            });
        };
        read(first);
        read(second);
        WaitUntil([&] { return reads == 2; });
        // The link is closed by a last posted job, and only then is the session closed, after
        // which the run can end.
        session.Post(CloseValueLink);
        session.Close();
    };
    EXPECT_FALSE(Run());
    EXPECT_EQ(owner.opened, TLinkWindow::Values);
    // The results were written while the window thread was alive, so it is joined before they are
    // compared.
    owner.window.join();
    ASSERT_EQ(first.StoredError, 0);
    EXPECT_EQ(first.InstantError, 0);
    EXPECT_EQ(second.StoredLines.size(), 2);
    // The list starts with one blank row. Two stored lines make it grow to two, each labelled with
    // the sensor's number and its name from the workspace.
    ApplyValueRead(rows, second);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][0], "0001 / Pegel");
    EXPECT_EQ(rows[1][0], "0002 / Temperatur");
    EXPECT_FALSE(rows[0][1].trimmed().isEmpty());
    EXPECT_FALSE(rows[1][2].trimmed().isEmpty());
    EXPECT_EQ(ComPortOwner(Com), ComPortFree);
    EXPECT_TRUE(logger.Commands().contains("A"));
}

TEST_F(ManualRunTest, DialledPathIsReadOnceAndHungUpAtOnce)
{
    logger.ModemInFront = true;
    logger.Start();
    params.RunMode = rmInstantaneousValues;
    params.Path = DeliveredCommPaths()[pkHayesModem];
    params.Path.COMNR = Com;
    params.Path.BAUDRATE = 9600;
    params.Path.MDMVERBINDUNGOK = "OK";  // the simulated modem answers every command so
    params.CallNumber = "0815";
    TValueRead read;
    // Starts as true so that a read which never took place fails the check below instead of
    // passing it.
    bool portOpenAfterRead = true;
    owner.Window = [&](TLinkSession& session) {
        TValueReader reader(fixture.WorkspaceFolder(), "0000000001", TWorkspaceFixture::Workspace);
        std::atomic<bool> done{false};
        session.Post([&](TKomObj& kom) {
            read = reader.Read(kom);
            // Taken inside the posted job, straight after the read, to show that the read itself
            // hung up and closed the port, before the window closes the session.
            portOpenAfterRead = kom.PortOpen;
            done = true;
        });
        WaitUntil([&] { return done.load(); });
        session.Close();
    };
    Run();
    owner.window.join();
    EXPECT_EQ(read.StoredError, 0);
    EXPECT_TRUE(read.LinkClosed);
    EXPECT_FALSE(portOpenAfterRead);
    const QList<QByteArray> commands = logger.Commands();
    EXPECT_TRUE(commands.contains("ATD0815"));
    // The hang-up is looked for as a part of a command, so other characters around ATH do not
    // matter.
    EXPECT_TRUE(std::any_of(commands.begin(), commands.end(), [](const QByteArray& c) { return c.contains("ATH"); }));
    EXPECT_EQ(ComPortOwner(Com), ComPortFree);
}

TEST(ValueRowsTest, ReadsFillTheRowsTheyFit)
{
    QList<TValueRow> rows(1);
    TValueRead one;
    one.StoredLines = {"0001       1.5  12:00:00"};
    one.InstantError = 0;
    one.InstantLines = {"0001       1.7  12:01:00"};
    // The first four characters of a line are the sensor number and the rest goes into the column
    // unchanged, leading blanks included: "0001       1.7  12:01:00" gives "0001" in column 0 and
    // "       1.7  12:01:00" in column 1.
    ApplyValueRead(rows, one);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0], "0001");  // no station: number only, no unit
    EXPECT_EQ(rows[0][1], "       1.7  12:01:00");
    EXPECT_EQ(rows[0][3], "");

    // Only sensor 0002 has a name and a unit here, so its row becomes "0002 / Wind" with "m/s" in
    // column 3.
    TValueRead two;
    two.StoredLines = {"0001  2", "0002  3"};
    two.SensorNames["0002"] = "Wind";
    two.SensorUnits["0002"] = "m/s";
    ApplyValueRead(rows, two);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1][0], "0002 / Wind");
    EXPECT_EQ(rows[1][3], "m/s");

    // An instantaneous read of another length leaves its column as it was.
    rows[0][1] = "kept";
    // One instantaneous line against two rows cannot be matched, so column 1 is left alone
    // although the read reports no error.
    two.InstantError = 0;
    two.InstantLines = {"0001  9"};
    ApplyValueRead(rows, two);
    EXPECT_EQ(rows[0][1], "kept");
    // A failed read changes nothing.
    TValueRead failed;
    failed.StoredError = 9999;
    // The line would be visible in the rows if it were taken, so the comparison shows that the
    // error number alone stops it.
    failed.StoredLines = {"0009 x"};
    const QList<TValueRow> before = rows;
    ApplyValueRead(rows, failed);
    EXPECT_EQ(rows, before);
}

TEST_F(ManualRunTest, SmallLoggerOperationOpensItsWindowAndADumpOutsideItsRingIsNotStored)
{
    logger.Start();
    params.StationType = 80;
    params.RunMode = rmSmallLogger80;
    // The window only closes its session, which is enough to see which kind of window the run
    // asked for.
    owner.Window = [](TLinkSession& session) { session.Close(); };
    EXPECT_FALSE(Run());
    EXPECT_EQ(owner.opened, TLinkWindow::SmallLogger);
    // Joined before the second run, because the owner may put a new thread into this member.
    owner.window.join();
    EXPECT_TRUE(messages.Messages().isEmpty());

    QFile dump(fixture.ProgramFolder() + "/BRONTLOG.DAT");
    ASSERT_TRUE(dump.open(QIODevice::WriteOnly));
    // Every byte is 0xFF, so the leading write address reads 65535, while the whole image has only
    // 0x8800 = 34816 bytes. The run must answer with one message and store nothing.
    dump.write(QByteArray(0x8800, '\xff'));
    dump.close();
    CommDebugMode = true;
    // In debug mode the run asks whether to take the saved image. Only a question that starts with
    // the file's name gets a yes.
    const TQuestionSink previous = SetQuestionSink([](const QString& text) { return text.startsWith("BRONTLOG.DAT"); });
    EXPECT_FALSE(Run());
    SetQuestionSink(previous);
    CommDebugMode = false;
    EXPECT_EQ(messages.Messages(), QStringList({LangText(9571)}));
    EXPECT_EQ(PoolRows(), 0);
}

// The success text speaks the user's language.
TEST_F(ManualRunTest, SavedMemoryImageIsDecodedInPlaceOfTheLogger)
{
    // The name is in small letters here and in capitals in the test before; the image is found
    // under both spellings.
    QFile dump(fixture.ProgramFolder() + "/brontlog.dat");
    ASSERT_TRUE(dump.open(QIODevice::WriteOnly));
    dump.write(BrontalDump());
    dump.close();
    params.StationType = SmallLoggerBrontal;
    params.RunMode = rmStoredData;
    const int language = LanguageOffset();
    // The expected text is English, so the language is switched for the run and put back before
    // the checks, which could leave the test early.
    SetLanguageOffset(EnglishOffset);
    CommDebugMode = true;
    const TQuestionSink previous = SetQuestionSink([](const QString&) { return true; });
    // False is no failure here: the message reports success and the pool gets its row.
    EXPECT_FALSE(Run());
    SetQuestionSink(previous);
    CommDebugMode = false;
    SetLanguageOffset(language);
    ASSERT_EQ(messages.Messages().size(), 1);
    EXPECT_TRUE(messages.Messages()[0].startsWith("Successfully stored! AB12345678 / S001     "))
        << messages.Messages()[0].toStdString();
    // Both days of the image go into one raw file. The logger was never started and received no
    // command, so the data can only come from the image.
    EXPECT_EQ(PoolRows(), 1);
    EXPECT_TRUE(logger.Commands().isEmpty());
}

}  // namespace

// A day read through a central station, as the window starts it.
class ManualCentralRunTest : public ManualRunTest {
protected:
    void SetUp() override
    {
        ManualRunTest::SetUp();
        // The clock replaced here is the base fixture's own. The one from before the test is still
        // held in previousClock, and the base TearDown installs that one.
        InstallLinkClock(&pacedClock);  // the fixture puts its own clock back
        params.Path = DeliveredCommPaths()[pkCentralStation];
        params.Path.COMNR = Com;
        params.Path.BAUDRATE = 9600;
        params.CallNumber = "4711";
        params.Protocol = 4;
        params.RunMode = rmStoredData;
        // A whole day without a time part, three days before today.
        params.DateTo = std::floor(NowDateTime()) - 3;
        central.Answer = "123456789" "001" "03C" "018" "002" "000" "000" "000" "000" "064065FFF";
    }
    void TearDown() override
    {
        central.Stop();
        ManualRunTest::TearDown();
    }
    TSimulatedCentral central{pty};
    // The clock asks the central whether it is answering, so the central has to be declared before
    // it: members are built in this order and destroyed in reverse.
    TPeerPacedLinkClock pacedClock{20, [this] { return central.Answering(); }};
};

TEST_F(ManualCentralRunTest, ACentralReadWhoseFileCannotBeStoredFails)
{
    // The obstacle has to be in the pool before the central starts to answer. The read itself then
    // works and only the storing fails, so the message must name the file and must not be the
    // success text.
    BlockNextRawFile(DefaultRawFolder(fixture.WorkspaceFolder()));
    central.Start();
    EXPECT_FALSE(Run());
    ASSERT_EQ(messages.Messages().size(), 1);
    EXPECT_NE(messages.Messages()[0], "Die Dateneinlesung war erfolgreich!");
    EXPECT_TRUE(messages.Messages()[0].contains("ED000")) << messages.Messages()[0].toStdString();
    EXPECT_EQ(PoolRows(), 0);
    EXPECT_EQ(ComPortOwner(Com), ComPortFree);
}

TEST_F(ManualCentralRunTest, ACentralReadOnAFullDiskTellsWhichFileAndStoresNothing)
{
    const QString pool = DefaultRawFolder(fixture.WorkspaceFolder());
    // Creates the index while there is still room, so that what fails later is the storing of the
    // read and not the setup of the pool.
    OpenRawIndex(pool); // the pool as it stands before the disk fills
    const int failed = OnAFullDisk(pool, [&] {
        central.Start();
        // The checks inside are collected and handed back as a number, which the test compares
        // with 0 outside; a special value says that no full disk could be made, and the test is
        // skipped.
        TChildChecks checks;
        checks.Check(!Run(), "the run fails");
        const QStringList shown = messages.Messages();
        checks.Check(shown.size() == 1 && shown[0].contains("ED000"), "one message names the file: " + shown.join('|'));
        checks.Check(!shown.contains("Die Dateneinlesung war erfolgreich!"), "no success text");
        checks.Check(PoolRows() == 0, "no index row");
        return checks.Failed();
    });
    if (failed == NoFullDiskHere)
        GTEST_SKIP() << "no full disk can be made here (root only)";
    EXPECT_EQ(failed, 0);
}

TEST_F(ManualCentralRunTest, CancelWhileWaitingForTheDayIsShown)
{
    // The central never delivers the day, so the run stays in its wait until it is cancelled.
    // Unlike a cancelled read from a directly connected logger, which shows nothing, this one ends
    // with exactly one message.
    central.NeverCalls = true;
    central.Start();
    std::atomic<bool> done{false};
    std::thread run([&] {
        Run();
        done = true;
    });
    // EXPECT lets the test go on to the cancel and the join even if the status text never appears.
    EXPECT_TRUE(WaitUntil([&] { return owner.StatusText().contains("Warte auf Daten"); }));
    owner.cancel = true;
    EXPECT_TRUE(WaitUntil([&] { return done.load(); }));
    run.join();
    EXPECT_EQ(messages.Messages(),
              QStringList{QString::fromUtf8("Übertragung abgebrochen! (Timeout oder Abbruch durch Benutzer)")});
    EXPECT_EQ(ComPortOwner(Com), ComPortFree);
}
