/*
 * Runs whole station reads against a simulated logger on a pseudo-terminal and checks the commands
 * it heard, the raw files and the error left behind. The fixture gives the logger data for two
 * sensors; a test then sets its speed, type or faults, starts it and takes a connected link from
 * StoredDataLink. ReadStation drives a full read, while Transact checks a single exchange. Tests
 * that run several rounds stop the logger before they change it.
 */
#include "tests/comm_link/LinkFixture.h"
#include "tests/comm_link/MeanValueWorkspace.h"
#include "tests/comm_link/RawFileBlock.h"
#include "tests/comm_link/SimulatedLogger.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "intake/raw/RawFileIndex.h"
#include "platform/dbase/DbfFile.h"

#include <QDir>
#include <QFile>

namespace {

class ProtocolTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // Two times 48 values: the 96 K51 and two K30 entries that the tests count in the raw
        // file.
        logger.AddStoredData("0001", QDate(2026, 3, 1), 2, 48);
        logger.AddStoredData("0002", QDate(2026, 3, 1), 1, 24);
        InstallLinkClock(&pacedClock);  // the fixture puts its own clock back
    }
    void TearDown() override
    {
        // The logger works on the base fixture's pty, so it is stopped before that is torn down.
        logger.Stop();
        LinkTest::TearDown();
    }
    // A connected manual read of stored data, all sensors, all data.
    std::unique_ptr<TKomObj> StoredDataLink(int pathSpeed)
    {
        // The speed is that of the path only. A test may let the logger run at another one, which
        // the wake-up then has to find.
        auto kom = NewLink(pkDirect, pathSpeed);
        EXPECT_TRUE(kom->Connect());
        kom->Params.RunMode = rmStoredData;
        kom->Params.AllSensors = true;
        kom->Params.AllData = true;
        return kom;
    }
    // Raw files of the workspace: sensor -> content.
    QMap<QString, QByteArray> RawFiles()
    {
        QMap<QString, QByteArray> files;
        const QString folder = DefaultRawFolder(workspace.path() + '/');
        for (const QString& name : QDir(folder).entryList({"ED*"}, QDir::Files)) {
            // DBF tables in the same folder can match ED* as well and are no raw files.
            if (name.endsWith(".DBF", Qt::CaseInsensitive))
                continue;
            QFile file(folder + name);
            file.open(QIODevice::ReadOnly);
            const QByteArray content = file.readAll();
            // The sensor is the four characters after the first "K06 0000" that follows K80: "K06
            // 00000001" gives "0001". The 8 skips the text searched for.
            const QByteArray k06 = content.mid(content.indexOf("K06 0000", content.indexOf("K80")) + 8, 4);
            // A file with a K32 entry is kept under INFO instead. A later file with the same key
            // replaces the earlier one in the map.
            files[content.contains("K32") ? QString("INFO") : QString::fromLatin1(k06)] = content;
        }
        return files;
    }
    static qsizetype Count(const QList<QByteArray>& commands, const QByteArray& command)
    {
        return std::count(commands.begin(), commands.end(), command);
    }
    TSimulatedLogger logger{pty};
    // The link's waits for an answer count only once the logger's thread has answered.
    TPeerPacedLinkClock pacedClock{20, [this] { return logger.Answering(); }};
};

}  // namespace

TEST_F(ProtocolTest, ManualStoredDataReadFindsTheSpeedAndStoresRawFiles)
{
    logger.Speed = 9600;
    // Spoils the second block of the first read, once only, so that the repeat succeeds.
    logger.DamageBlockOnce = 1;
    logger.Start();
    auto kom = StoredDataLink(19200);  // the logger runs slower than the path says
    kom->ReadStation();
    EXPECT_EQ(kom->ErrorCode, 0) << kom->ErrorText.toStdString();
    EXPECT_FALSE(kom->Alive) << "a manual read ends with the station released";
    EXPECT_EQ(kom->Params.Path.BAUDRATE, 9600) << "the wake-up keeps the speed that answered";
    EXPECT_EQ(kom->Params.StationType, 0);

    const QList<QByteArray> commands = logger.Commands();
    const qsizetype select = commands.indexOf("S0001");
    ASSERT_GE(select, 0);
    // The station is selected and identified at the speed that answered; only then is it switched
    // up to the path's 19200, before the first data are read.
    EXPECT_EQ(commands.mid(select, 5),
              (QList<QByteArray>{"S0001", "F0000", "F0014", "F00070 19200", "F0001G0001"}));
    // Block 2 of sensor 0001 came damaged: it is asked for again once.
    const qsizetype read = commands.indexOf("F0001G0001");
    // The star accepts the first block, the question mark asks for the damaged one again, and the
    // second star accepts the repeat.
    EXPECT_EQ(commands.mid(read, 4), (QList<QByteArray>{"F0001G0001", "*", "?", "*"}));
    EXPECT_TRUE(commands.contains("F0001G0002"));
    EXPECT_TRUE(commands.contains("F0012"));
    // The speed goes back to 9600 before the station is released.
    EXPECT_EQ(commands.mid(commands.size() - 2), (QList<QByteArray>{"F00070 09600", "A"}));

    const auto files = RawFiles();
    ASSERT_EQ(files.keys(), (QStringList{"0001", "0002", "INFO"}));
    const QByteArray ident = logger.IdentBlock(false);
    EXPECT_TRUE(files["0001"].startsWith(ident));
    EXPECT_EQ(files["0001"].count("K30"), 2);
    EXPECT_EQ(files["0001"].count("K51"), 96) << "every value once, the repeated block not twice";
    EXPECT_EQ(kom->Params.ReadStationNumber, "0012345678");
    TDbfFile index(DefaultRawFolder(workspace.path() + '/') + RawIndexFileName);
    EXPECT_TRUE(kom->RawFileWritten);
}

// Station types that deliver mean values are asked for them where the sensor's read mode says
// so; other types, other sensors and the event log never are.
TEST_F(ProtocolTest, ManualReadAsksForMeanValuesWhereTheSensorSaysSo)
{
    TMeanValueWorkspace ws;
    logger.StationNumber = TMeanValueWorkspace::Station;
    // The same sensor is read from two station types: type 25 gets the M1 ending, type 0 the plain
    // command.
    for (const auto& [type, command] : {std::pair{25, "F0001G0003M1"}, std::pair{0, "F0001G0003"}}) {
        // The logger still runs from the round before and has to be stopped before its type
        // changes.
        logger.Stop();
        logger.StationTypeCode = type;
        logger.Speed = 9600;
        logger.Start();
        auto kom = NewLink(pkDirect, 9600);
        kom->Params.WorkspaceDir = ws.WorkspaceFolder();
        kom->Params.StationNumber = TMeanValueWorkspace::Station;
        ASSERT_TRUE(kom->Connect());
        kom->Params.RunMode = rmStoredData;
        // Sensor numbers of four digits in a row: 0003, which is set to mean values, then 0001,
        // which is not.
        kom->Params.Selection = "00030001";
        kom->Params.AllData = true;
        kom->ReadStation();
        EXPECT_EQ(kom->ErrorCode, 0) << type;
        const QList<QByteArray> commands = logger.Commands();
        const qsizetype read = commands.indexOf(command);
        ASSERT_GE(read, 0) << type << ": " << QByteArrayList(commands).join(' ').constData();
        // Whole commands are compared, so F0001G0001M1 would not pass for the plain one.
        EXPECT_TRUE(commands.mid(read).contains("F0001G0001")) << type;
        EXPECT_TRUE(commands.mid(read).contains("F0012")) << type;
    }
}

// Once the station stopped answering, no further sensor is asked for: each would cost a full
// round of tries on a dead line.
TEST_F(ProtocolTest, ManualReadAsksADeadStationForNoFurtherSensor)
{
    logger.Silent = true;
    logger.Start();
    auto kom = StoredDataLink(9600);
    kom->Params.AllSensors = false;
    // Two sensors are chosen, so a read that went on after the first failure would show in the
    // commands.
    kom->Params.Selection = "00010002";
    kom->ReadStation();
    EXPECT_EQ(kom->ErrorCode, keNoAnswer);
    const QList<QByteArray> commands = logger.Commands();
    EXPECT_FALSE(commands.contains("F0001G0001")) << QByteArrayList(commands).join(' ').constData();
    EXPECT_FALSE(commands.contains("F0001G0002"));
    EXPECT_FALSE(commands.contains("F0012"));
}

TEST_F(ProtocolTest, CrcBlocksAcceptNumberOneAfterNineAndPassOverACopy)
{
    logger.StationTypeCode = 26;
    logger.ItemsPerBlock = 3;  // 33 blocks: the numbers run through 1..9 several times
    // SetUp stored this sensor before the block size was set, so its data are added anew. The 96
    // values counted below show that they replace the first set.
    logger.AddStoredData("0001", QDate(2026, 3, 1), 2, 48);
    logger.Sensors = {"0001"};
    logger.RepeatBlockOnce = 4;
    logger.Start();
    auto kom = StoredDataLink(9600);
    kom->ReadStation();
    EXPECT_EQ(kom->ErrorCode, 0) << kom->ErrorText.toStdString();
    const QList<QByteArray> commands = logger.Commands();
    EXPECT_TRUE(commands.contains("F0035")) << "type 26 asks for fast transfer";
    EXPECT_TRUE(commands.contains("F0037")) << "and for CRC blocks";
    EXPECT_TRUE(commands.contains("F00070 57600"));
    // Neither the step from block number 9 to 1 nor the copy may be taken for a damaged block and
    // asked for again.
    EXPECT_FALSE(commands.contains("?")) << QByteArrayList(commands).join(" ").constData();
    const auto files = RawFiles();
    // The copy is passed over: stored as well, its values would raise the count above 96.
    EXPECT_EQ(files["0001"].count("K51"), 96);
    EXPECT_EQ(files["0001"].count("K30"), 2);
}

TEST_F(ProtocolTest, Answer22IsRepeatedAtOnceForSelectAndAfterAPauseForBlocks)
{
    logger.Answer22 = 1;
    logger.Start();
    auto kom = StoredDataLink(9600);
    // Transact sends nothing while the link is not alive, and no ReadStation has run here to wake
    // the station.
    kom->Alive = true;
    EXPECT_EQ(kom->Transact("S0001", "*"), "*00\r");
    // The first S0001 was answered with ?22, the second with *00; the caller sees only the second
    // answer.
    EXPECT_EQ(logger.Commands(), (QList<QByteArray>{"S0001", "S0001"}));

    logger.Stop();
    logger.Answer22 = 1;
    logger.Start();
    QElapsedTimer timer;
    timer.start();
    const QByteArray answer = kom->Transact("F0001G0002", "K23");
    // The link's clock runs 20 times as fast as real time, so its pause of 2000 ms takes at least
    // 100 ms here.
    EXPECT_GE(timer.elapsed(), 2000 / 20) << "the pause after ?22";
    EXPECT_TRUE(answer.contains("K06 00000002"));
    EXPECT_TRUE(answer.endsWith("1\r"));
}

TEST_F(ProtocolTest, SilentOrGarbageLoggerEndsInBoundedTime)
{
    for (const bool garbage : {false, true}) {
        logger.Stop();
        // One round has a logger that says nothing, the other one that sends only garbage; both
        // must end alike.
        logger.Silent = !garbage;
        logger.Garbage = garbage;
        logger.Start();
        auto kom = StoredDataLink(9600);
        QElapsedTimer timer;
        timer.start();
        kom->ReadStation();
        // Measured in real time: at 20 times the speed this leaves room for up to 200 seconds on
        // the link's clock.
        EXPECT_LT(timer.elapsed(), 10000);
        EXPECT_EQ(kom->ErrorCode, keNoAnswer);
        EXPECT_TRUE(messages.Messages().contains(LangText(5349))); // a timed message
        EXPECT_FALSE(kom->Alive);
        // The failed read cleared Alive. Set again, it lets Transact really try, fail and clear it
        // once more.
        kom->Alive = true;
        EXPECT_TRUE(kom->Transact("F0001G0001", "K23", 0, 2).isEmpty());
        EXPECT_FALSE(kom->Alive);
        // Not alive: nothing at all goes out. With the logger stopped, the line keeps what comes.
        logger.Stop();
        // Takes up what the tries above sent, so the next read shows only what the following
        // Transact puts out.
        pty.Read(20);
        EXPECT_TRUE(kom->Transact("F0000", "K23").isEmpty());
        EXPECT_EQ(pty.Read(20), "") << "not alive: no exchange at all";
        EXPECT_TRUE(RawFiles().isEmpty());
    }
}

TEST_F(ProtocolTest, CancelStopsARead)
{
    logger.Silent = true;
    logger.Start();
    auto kom = StoredDataLink(9600);
    // Set before the read begins, so the waits for the silent logger must end at once.
    owner.cancel = true;
    QElapsedTimer timer;
    timer.start();
    kom->ReadStation();
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(kom->ErrorCode, 0) << "a cancelled read is no failure of the station";
}

TEST_F(ProtocolTest, ValueReads)
{
    logger.Start();
    auto kom = StoredDataLink(9600);
    kom->Params.RunMode = rmInstantaneousValues;
    kom->Params.AllSensors = false;
    kom->Params.Selection = "00010002";
    kom->ReadStation();
    const QStringList lines = kom->Params.Answers.ValuesText.split("\r\n", Qt::SkipEmptyParts);
    // One line for each of the two chosen sensors.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("0001      12.345   ")) << lines[0].toStdString();

    // With a job entry set the values go to the owner, led by the entry's number. That the list
    // holds a single item also shows that the first read, made without an entry, passed none on.
    kom->JobEntry = 4;
    kom->Params.RunMode = rmLastStoredValues;
    kom->ReadStation();
    EXPECT_EQ(owner.values, QStringList{"4 12.345 12.345 0"});
}

TEST_F(ProtocolTest, StationClockIsSetOnlyWhenMoreThan30SecondsOff)
{
    // One offset lies inside the 30 seconds and one outside, the latter negative, so a clock that
    // is off the other way must be set as well.
    for (const auto& [offset, set] : {std::pair{25.0, false}, std::pair{-31.0, true}}) {
        logger.Stop();
        logger.ClockOffsetSeconds = offset;
        logger.Start();
        auto kom = StoredDataLink(9600);
        kom->SetStationClock("0001", false);
        const QByteArray command = logger.LastClockCommand();
        EXPECT_EQ(!command.isEmpty(), set) << offset;
        if (set) {
            const QDateTime now = QDateTime::currentDateTime();
            // The weekday counts from 1 for Monday to 7 for Sunday.
            EXPECT_TRUE(command.startsWith("F0023D" + now.toString("ddMMyy").toLatin1() + "W" +
                                           QByteArray::number(now.date().dayOfWeek()) + "U"))
                << command.constData();
            // The checked start takes 15 characters: F0023D, six for the date, W, the weekday and
            // U. Six remain for the time of day.
            EXPECT_EQ(command.size(), 21);
            EXPECT_EQ(owner.status, LangText(5356));
        }
        // The station is released whether its clock was set or not.
        EXPECT_EQ(logger.Commands().last(), "A");
    }
}

TEST_F(ProtocolTest, ACommandProtocolReadWhoseFileCannotBeStoredFails)
{
    const QString pool = DefaultRawFolder(workspace.path() + '/');
    // The exchange with the logger is sound here; only the storing of the raw file can fail.
    BlockNextRawFile(pool);
    logger.Start();
    auto kom = StoredDataLink(9600);
    kom->ReadStation();
    EXPECT_EQ(kom->ErrorCode, keRawFile);
    EXPECT_TRUE(kom->ErrorText.contains("ED000")) << kom->ErrorText.toStdString();
    EXPECT_FALSE(kom->RawFileWritten);
    // A file that was not stored must leave no row in the index either.
    EXPECT_EQ(RawIndexRows(pool), 0);
    EXPECT_TRUE(RawFiles().isEmpty());
}

TEST_F(ProtocolTest, ACommandProtocolReadOnAFullDiskFailsAndStoresNothing)
{
    const QString pool = DefaultRawFolder(workspace.path() + '/');
    OpenRawIndex(pool); // the pool as it stands before the disk fills
    const int failed = OnAFullDisk(pool, [&] {
        logger.Start();
        auto kom = StoredDataLink(9600);
        kom->ReadStation();
        TChildChecks checks;
        CheckNothingStored(checks, *kom, pool, RawFiles().size());
        // The number of failed checks is handed out of the body and judged after it.
        return checks.Failed();
    });
    if (failed == NoFullDiskHere)
        GTEST_SKIP() << "no full disk can be made here (root only)";
    EXPECT_EQ(failed, 0);
}

// The last stored value is shown with its own time, on its own day; the station's clock is not
// the value's time.
TEST_F(ProtocolTest, LastStoredValueIsShownWithItsOwnTime)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Sets the station's clock to 21:19:29 today, whatever the time at which the test runs.
    logger.ClockOffsetSeconds = now.secsTo(QDateTime(now.date(), QTime(21, 19, 29)));
    // 23:59:00 is later than the station's clock, so the value can only be from the day before.
    logger.LastStoredAt = "235900";
    logger.Start();
    auto kom = StoredDataLink(9600);
    kom->Params.RunMode = rmLastStoredValues;
    kom->Params.AllSensors = false;
    kom->Params.Selection = "0001";
    kom->ReadStation();
    // The whole part of the date value is today's midnight; one less is yesterday's.
    const double yesterday = std::floor(NowDateTime()) - 1;
    EXPECT_EQ(kom->Params.Answers.ValuesText, "0001      12.345   " + FormatDateUser(yesterday) + " " +
                                                  FormatTimeUser(yesterday + EncodeTime(23, 59, 0)) + "\r\n");
}
