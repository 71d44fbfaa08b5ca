/*
 * Runs the polling worker against a simulated logger on a serial line and checks what it leaves
 * behind: due bits, read marks, protocol, printer lines, raw file pool and the values given to the
 * sink. A test stores a configuration, makes a run with NewRun, marks entries due with StartRun
 * and lets RunAzaWork call the stations. Reads are made to fail by a protocol without stored data,
 * a dropped link, an unwritable file or a full disk. A failed entry keeps its due bits, from which
 * FinishRun derives a redial.
 */
#include "comm/polling/AzaRunObj.h"
#include "comm/polling/AzaWork.h"
#include "core/base/LangTexts.h"
#include "core/base/DateHelpers.h"
#include "intake/raw/RawFileIndex.h"
#include "shell/AlarmList.h"
#include "shell/ShellState.h"
#include "tests/comm_link/LinkFixture.h"
#include "tests/comm_link/MeanValueWorkspace.h"
#include "tests/comm_link/RawFileBlock.h"
#include "tests/comm_link/SimulatedLogger.h"
#include "tests/comm_polling/DroppingLoggerPeer.h"
#include "tests/support/FullDisk.h"

#include <QElapsedTimer>
#include <QFile>
#include <array>

namespace {

// Stations() picks the protocol by these numbers, and the reads of stored data succeed only for
// GoodStation.
constexpr char GoodStation[] = "0012345678";
constexpr char DeadStation[] = "0099999999";
constexpr char KvrStation[] = "0055555555";

// The other fields keep their defaults. Reading stored data is one of them, so a test that does
// not want it has to turn it off.
TAZAEntry Entry(int index, const QString& station, const QString& sensor)
{
    TAZAEntry e;
    e.Index = index;
    e.StationNumber = station;
    e.SensorNumber = sensor;
    return e;
}

// Adds to the serial link of LinkTest a simulated logger, a program data folder of its own and a
// controlled clock. Configuration 4 is the one used throughout.
class AzaWorkTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        savedDataDir = ProgramDataDir;
        ProgramDataDir = dataFolder.path();
        // The run's times are taken at a fixed quarter past ten, running on in real time: the
        // limit cycle falls at the full hour, so near it a redial would no longer fit in before.
        const QDate today = QDate::currentDate();
        const TDateTime start = EncodeDate(today.year(), today.month(), today.day()) + EncodeTime(10, 15, 0);
        QElapsedTimer sinceStart;
        // The timer must run before the function below takes its copy, because the copy carries
        // the start time with it and outlives this method.
        sinceStart.start();
        previousClock = SetNowSource([start, sinceStart] { return start + sinceStart.elapsed() / 86400000.0; });
        // The stored data begin yesterday, within the three days that an entry without a read mark
        // reads back.
        logger.AddStoredData("0001", today.addDays(-1), 2, 24);
        logger.Start();
    }
    void TearDown() override
    {
        // The logger stops first, while its line still exists; the base fixture goes last.
        logger.Stop();
        SetNowSource(previousClock);
        ProgramDataDir = savedDataDir;
        LinkTest::TearDown();
    }
    // Makes a run that opens the real test port, unlike a stubbed opener, so RunAzaWork talks to
    // whatever device stands behind Com. Init resets the job, which schedules it anew and gives
    // entries without a read mark one three days back. A configuration 4 must be in the table
    // before this is called.
    std::unique_ptr<TAzaRunObj> NewRun()
    {
        auto run = std::make_unique<TAzaRunObj>(1);
        run->SetPortOpener([](TKomObj& kom, int, int ownerCode) {
            kom.Params.Path = DeliveredCommPaths()[pkDirect];
            kom.Params.Path.COMNR = Com;
            kom.Params.Path.BAUDRATE = 9600;
            return kom.OpenPort(ownerCode);
        });
        run->SetNewValueSink([this](int ws, const QString& station, const QString& sensor, float value, double,
                                    bool instantaneous) {
            // One line per value: workspace, station, sensor, value and the instantaneous flag.
            // The time is left out, so whole lines can be compared.
            newValues << QStringLiteral("%1 %2 %3 %4 %5").arg(ws).arg(station, sensor).arg(value).arg(instantaneous);
        });
        run->Init(4, true);
        return run;
    }
    // A run started for one entry, the good station's sensor 0001.
    std::unique_ptr<TAzaRunObj> StartedRunOfTheGoodStation()
    {
        TAZAObj c;
        c.Params.Workspace = 1;
        c.Entries = {Entry(0, GoodStation, "0001")};
        WriteAzaConfig(c, 4);
        auto run = NewRun();
        // A fatal assertion cannot be used in a function that returns a value, so a failed start
        // is only recorded here and the run is returned all the same.
        EXPECT_EQ(run->StartRun(adStandardCycle), -1);
        return run;
    }
    TAzaStationSource Stations()
    {
        TAzaStationSource source;
        source.LoadStation = [](const QString& station, TKomParameter& k) {
            k.StationNumber = station;
            k.StationName = station == GoodStation ? "Pegel Nord" : "Pegel Tot";
            k.StationType = 0;
            // A protocol family without stored-data reads makes that station's read fail, the
            // KVR7000 family too (its driver is not on this system).
            k.Protocol = station == GoodStation ? 0 : station == KvrStation ? 5 : 3;
            return true;
        };
        source.LoadSensor = [](const QString&, TAZAEntry& e) {
            e.SensorName = "Wasserstand";
            e.Unit = "cm";
        };
        return source;
    }

    TSimulatedLogger logger{pty};
    QTemporaryDir dataFolder;
    QString savedDataDir;
    TNowSource previousClock;
    QStringList newValues;
};

}  // namespace

TEST_F(AzaWorkTest, FailingStationDoesNotStopTheNextAndValuesReachTheNewValueRoad)
{
    TAZAObj c;
    c.Params.Workspace = 1;
    // The failing station comes first, so the good one is reached only if the work goes on after a
    // failure.
    c.Entries = {Entry(0, DeadStation, "0001"), Entry(1, GoodStation, "0001"), Entry(2, GoodStation, "0002")};
    c.Entries[2].ReadStoredData = false;
    c.Entries[2].ReadLastStoredValue = true;
    c.Entries[2].LimitKind = 1;
    // The logger's last value 12.345 lies above this limit, so the entry must trigger.
    c.Entries[2].LimitThreshold = 10;
    WriteAzaConfig(c, 4);

    auto run = NewRun();
    ASSERT_EQ(run->StartRun(adStandardCycle), -1);
    // Taken after StartRun, so a read mark at or past this time can only come from the work
    // itself.
    const TDateTime before = NowDateTime();
    RunAzaWork(*run, Stations(), workspace.path() + '/');
    const TAZAObj& done = run->Config();

    EXPECT_NE(done.Entries[0].DueBits, 0) << "the failed station stays due";
    EXPECT_EQ(done.Entries[1].DueBits, 0);
    EXPECT_EQ(done.Entries[2].DueBits, 0);
    EXPECT_GE(done.Entries[1].StoredReadOkUntil, before);
    EXPECT_LT(done.Entries[0].StoredReadOkUntil, before) << "a failed read never moves the read mark";
    EXPECT_TRUE(done.RawDataStored);
    EXPECT_TRUE(QFile::exists(DefaultRawFolder(workspace.path() + '/')));
    // There is exactly one line: the last stored value of sensor 0002. The stored data read for
    // sensor 0001 go to the raw files and not to this sink.
    EXPECT_EQ(newValues, QStringList{"1 0012345678 0002 12.345 0"});
    // The work itself raises the limit state of the whole job, before FinishRun is called.
    EXPECT_EQ(done.LimitTriggered, 1);
    EXPECT_EQ(done.RunTexts.LimitStatusText, LangText(5590));
    EXPECT_FALSE(run->Kom().PortOpen);

    QFile protocol(done.Params.ProtocolFile);
    ASSERT_TRUE(protocol.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(protocol.readAll());
    // The failure text is a template; the second text goes in where the ~ stands.
    QString failed = LangText(5352);
    failed.replace('~', LangText(5570));
    EXPECT_TRUE(text.contains(QStringLiteral("0099999999/0001")));
    EXPECT_TRUE(text.contains(failed));
    EXPECT_TRUE(text.contains(QStringLiteral("12.345 cm")));

    // The state reached the table row by row.
    TAZAObj stored;
    // FinishRun has not run yet, so what the table holds here was written during the work.
    ReadAzaConfig(stored, 4);
    EXPECT_EQ(stored.Entries[1].DueBits, 0);
    EXPECT_DOUBLE_EQ(stored.Entries[1].StoredReadOkUntil, done.Entries[1].StoredReadOkUntil);

    // The dead station's entry is still due, which is enough for a redial although the other
    // station was read in full.
    const auto finish = run->FinishRun(false, false);
    EXPECT_TRUE(finish.RedialPending);
}

TEST_F(AzaWorkTest, StationGroupsFollowTheirOwnFamilyAndACalledStationLeavesNothingDue)
{
    TAZAObj c;
    c.Params.Workspace = 1;
    c.Entries = {Entry(0, KvrStation, "0001"), Entry(1, GoodStation, "0001"), Entry(2, GoodStation, "0002"),
                 Entry(3, GoodStation, "0003")};
    c.Entries[2].ReadStoredData = false;
    c.Entries[2].ReadLastStoredValue = true;
    c.Entries[3].ReadStoredData = false;  // reads nothing
    WriteAzaConfig(c, 4);

    auto run = NewRun();
    ASSERT_EQ(run->StartRun(adStandardCycle), -1);
    // Entry 3 is due at the start like the others, so the zero checked at the end is the work's
    // doing.
    ASSERT_NE(run->Config().Entries[3].DueBits, 0);
    RunAzaWork(*run, Stations(), workspace.path() + '/');
    const TAZAObj& done = run->Config();

    // The KVR7000 station before it does not split the next station's entries: one call, one
    // identification.
    const QList<QByteArray> commands = logger.Commands();
    // The logger answers one identification per call. A second F0000 would mean that the entries
    // of one station were split over two calls.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "F0000"), 1) << QByteArrayList(commands).join(' ').constData();
    EXPECT_NE(done.Entries[0].DueBits, 0) << "the failed KVR7000 read stays due";
    EXPECT_EQ(done.Entries[1].DueBits, 0);
    EXPECT_EQ(done.Entries[2].DueBits, 0);
    EXPECT_EQ(done.Entries[3].DueBits, 0) << "its station was called: nothing is left for a redial";
}

TEST_F(AzaWorkTest, MeanValueSensorsAreReadAsMeans)
{
    // This workspace lies on disk, and the run below reads station and sensors from it through
    // WorkspaceStationSource instead of the made-up Stations().
    TMeanValueWorkspace ws;
    TAZAObj c;
    c.Params.Workspace = TWorkspaceFixture::Workspace;
    c.Entries = {Entry(0, TMeanValueWorkspace::Station, TMeanValueWorkspace::MeanSensor),
                 Entry(1, TMeanValueWorkspace::Station, "0001")};
    WriteAzaConfig(c, 4);

    auto run = NewRun();
    ASSERT_EQ(run->StartRun(adStandardCycle), -1);
    RunAzaWork(*run, WorkspaceStationSource(ws.WorkspaceFolder(), TWorkspaceFixture::Workspace), ws.WorkspaceFolder());

    const QList<QByteArray> commands = logger.Commands();
    // The mean sensor is asked for with M1 at the end of the command, the plain sensor without it.
    EXPECT_TRUE(commands.contains("F0001G0003M1")) << QByteArrayList(commands).join(' ').constData();
    EXPECT_TRUE(commands.contains("F0001G0001"));
    // The name comes from the workspace and shows that the sensor's record was loaded into the
    // entry.
    EXPECT_EQ(run->Config().Entries[0].SensorName, "Abfluss Mittel");
}

// A serial device server whose line drops in the middle of a read: the read fails, and the
// program goes on (a closed socket must not end the process).
TEST_F(AzaWorkTest, DroppedDeviceServerLinkFailsTheReadAndRedials)
{
    TDroppingLoggerPeer peer;
    ASSERT_TRUE(peer.Valid());
    // The port now leads to the dropping peer and no longer to the simulated logger. This has to
    // happen before RunAzaWork, and before StartRun opens the port.
    SetComPortDevice(Com, peer.Device());
    TAZAObj c;
    c.Params.Workspace = 1;
    c.Entries = {Entry(0, GoodStation, "0001")};
    c.Entries[0].StoredReadOkUntil = NowDateTime() - 2;
    WriteAzaConfig(c, 4);

    auto run = NewRun();
    ASSERT_EQ(run->StartRun(adStandardCycle), -1);
    // Read back from the run and not taken from the configuration above, because Init with reset
    // may change it.
    const TDateTime mark = run->Config().Entries[0].StoredReadOkUntil;
    RunAzaWork(*run, Stations(), workspace.path() + '/');
    const TAZAObj& done = run->Config();

    EXPECT_TRUE(peer.Dropped());
    EXPECT_NE(done.Entries[0].DueBits, 0);
    // The comparison is exact: a failed read must not touch the mark at all.
    EXPECT_EQ(done.Entries[0].StoredReadOkUntil, mark);
    EXPECT_FALSE(done.RawDataStored);
    EXPECT_TRUE(run->FinishRun(false, false).RedialPending);
}

TEST(AzaStoredDataRange, NewEntriesReadThreeDaysAndOldOnesAtMostTheLimit)
{
    // No Init is needed. The run only supplies the one-off range, and the rest comes from the
    // arguments.
    TAzaRunObj run(1);
    const TDateTime t0 = EncodeDate(2024, 3, 10) + EncodeTime(10, 0, 0);
    TAZAEntry e;
    TDateTime from = 0, to = 0;
    AzaStoredDataRange(run, e, t0, 40, from, to);
    // Without a read mark the range begins three days back: 10 March gives 7 March. Both ends are
    // whole days.
    EXPECT_EQ(from, EncodeDate(2024, 3, 7));
    EXPECT_EQ(to, EncodeDate(2024, 3, 10));
    e.StoredReadOkUntil = t0 - 100;
    AzaStoredDataRange(run, e, t0, 40, from, to);
    // The mark lies 100 days back, but the limit of 40 days stops the range at 30 January.
    EXPECT_EQ(from, EncodeDate(2024, 1, 30));
    e.StoredReadOkUntil = EncodeDate(2024, 3, 9) + EncodeTime(1, 0, 0);  // 1.5 h back is the day before
    AzaStoredDataRange(run, e, t0, 40, from, to);
    // 9 March 01:00 less 1.5 hours is 8 March 23:30, so the whole of 8 March is read again.
    EXPECT_EQ(from, EncodeDate(2024, 3, 8));
    run.SetOneOffRange(EncodeDate(2024, 2, 1) + 0.5, EncodeDate(2024, 1, 1));
    AzaStoredDataRange(run, e, t0, 40, from, to);
    EXPECT_EQ(from, EncodeDate(2024, 2, 1));
    // The one-off range replaces the read mark. Its noon is cut to the start of the day, and an
    // end before the beginning is raised to it, so both are 1 February.
    EXPECT_EQ(to, EncodeDate(2024, 2, 1));
}

// A polled KVR7000 station is asked under the address of its station record.
TEST(AzaStationSourceTest, KvrAddressComesFromTheStationRecord)
{
    TWorkspaceFixture ws;
    TMsParameter p;
    // The existing record is read first, so that writing it back changes only the three address
    // parts.
    ASSERT_TRUE(ReadStationParams(nullptr, ws.WorkspaceFolder(), "0000000001", TWorkspaceFixture::Workspace, p));
    p.KVR7000CountryCode = 5;
    p.KVR7000Commune = 0x123;
    p.KVR7000Receiver = 0x456;
    ASSERT_TRUE(WriteStationParams(ws.WorkspaceFolder(), "0000000001", p, TWorkspaceFixture::Workspace));
    TKomParameter k;
    ASSERT_TRUE(WorkspaceStationSource(ws.WorkspaceFolder(), TWorkspaceFixture::Workspace).LoadStation("0000000001", k));
    // The three parts differ and are compared in order, so a swapped pair would show.
    EXPECT_EQ((std::array{k.Kvr7000Setting1, k.Kvr7000Setting2, k.Kvr7000Setting3}), (std::array{5, 0x123, 0x456}));
}

// The job's read of stored data whose raw file cannot be written: the entry stays due, its read
// mark stays where it was, and the protocol says why.
TEST_F(AzaWorkTest, AJobReadWhoseFileCannotBeStoredLeavesTheEntryDue)
{
    const QString pool = DefaultRawFolder(workspace.path() + '/');
    // The block must be in place before the work starts, since it concerns the next file written
    // to the pool.
    BlockNextRawFile(pool);
    auto run = StartedRunOfTheGoodStation();
    const TDateTime mark = run->Config().Entries[0].StoredReadOkUntil;
    RunAzaWork(*run, Stations(), workspace.path() + '/');
    const TAZAObj& done = run->Config();

    EXPECT_NE(done.Entries[0].DueBits, 0);
    EXPECT_DOUBLE_EQ(done.Entries[0].StoredReadOkUntil, mark) << "the read mark never moves";
    EXPECT_FALSE(done.RawDataStored);
    // A file that was not written must not leave a row in the index either.
    EXPECT_EQ(RawIndexRows(pool), 0);
    QFile protocol(done.Params.ProtocolFile);
    ASSERT_TRUE(protocol.open(QIODevice::ReadOnly));
    QString failed = LangText(5352);
    failed.replace('~', LangText(5570));
    const QString text = QString::fromLatin1(protocol.readAll());
    // The bracket after the failure text opens the reason, so a bare failure line is not enough.
    EXPECT_TRUE(text.contains(failed + " (")) << text.toStdString();
    EXPECT_FALSE(text.contains(LangText(5573))) << "no line of data read: " << text.toStdString();
}

// The same on a full disk: the read mark stays, the protocol has no line of data read, and the
// pool's index stays whole for the next poll.
TEST_F(AzaWorkTest, AJobReadOnAFullDiskMovesNoMarkAndKeepsThePoolIndex)
{
    const QString pool = DefaultRawFolder(workspace.path() + '/');
    OpenRawIndex(pool); // the pool as it stands before the disk fills
    // The index is compared byte by byte later, so its content is kept from before the disk fills.
    QFile index(pool + RawIndexFileName);
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QByteArray indexBefore = index.readAll();
    index.close();
    auto run = StartedRunOfTheGoodStation();
    const TDateTime mark = run->Config().Entries[0].StoredReadOkUntil;
    // The work and its checks run inside the call, while the disk is full. The function hands back
    // the number of failed checks, or NoFullDiskHere where such a disk cannot be made.
    const int failed = OnAFullDisk(pool, [&] {
        RunAzaWork(*run, Stations(), workspace.path() + '/');
        const TAZAObj& done = run->Config();
        // Failures in here are counted and returned instead of being reported on the spot; the
        // comparison with 0 at the end turns them into a test failure.
        TChildChecks checks;
        checks.Check(done.Entries[0].StoredReadOkUntil == mark, "the read mark never moves");
        checks.Check(done.Entries[0].DueBits != 0, "the entry stays due");
        checks.Check(!done.RawDataStored, "nothing taken for stored");
        QFile protocol(done.Params.ProtocolFile);
        const QString text = protocol.open(QIODevice::ReadOnly) ? QString::fromLatin1(protocol.readAll()) : QString();
        checks.Check(!text.contains(LangText(5573)), "no line of data read in the protocol: " + text);
        QFile after(pool + RawIndexFileName);
        checks.Check(after.open(QIODevice::ReadOnly) && after.readAll() == indexBefore, "the pool's index is whole");
        return checks.Failed();
    });
    // Must come before the comparison with 0, or a system without the needed rights would count as
    // a failure.
    if (failed == NoFullDiskHere)
        GTEST_SKIP() << "no full disk can be made here (root only)";
    EXPECT_EQ(failed, 0);
}

// The failure lines of a station's reads go to the printer of the station's first entry, also
// for a later entry that prints nothing of its own.
TEST_F(AzaWorkTest, FailedReadsOfAStationPrintOnItsFirstEntrysPrinter)
{
    TAZAObj c;
    c.Params.Workspace = 1;
    c.Entries = {Entry(0, DeadStation, "0001"), Entry(1, DeadStation, "0002")};
    // Only the first entry prints, on printer 2. The second leaves its printer flag unset, and its
    // failure must still appear there.
    c.Entries[0].ProtocolPrinter = true;
    c.Entries[0].PrinterNumber = 2;
    WriteAzaConfig(c, 4);
    // The printer logs are global, so they are emptied before the run and again after it, once the
    // text has been copied out.
    ProtocolLogs = {};

    auto run = NewRun();
    ASSERT_EQ(run->StartRun(adStandardCycle), -1);
    RunAzaWork(*run, Stations(), workspace.path() + '/');

    // Logs are counted from 0, so printer 2 is at index 1.
    const QString printed = ProtocolLogs[1];
    ProtocolLogs = {};
    EXPECT_TRUE(printed.contains("0099999999/0001")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("0099999999/0002")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("INFO")) << "the information block's failure too: " << printed.toStdString();
}
