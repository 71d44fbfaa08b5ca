#include "tests/comm_link/LinkFixture.h"
#include "tests/comm_link/RawFileBlock.h"
#include "tests/comm_link/SimulatedSmallLogger.h"

#include "comm/smalllogger/SmallLoggerMemory.h"
#include "core/base/LangTexts.h"
#include "intake/raw/RawFileIndex.h"

#include <QDir>
#include <QFile>

namespace {

// A Brontal memory image with one day of three values after the oldest-day address 100.
QByteArray BrontalImage()
{
    const TSmallLoggerRing ring = SmallLoggerRingOf(SmallLoggerBrontal);
    QByteArray image(ring.Size + 2, '\0');
    image.replace(2, 14, "0000098765S001");
    const QByteArray day("\x18\x05\x01\x00\x00\x00\x00\x04\x00\xFE\x00\x07\x01\x02\xFF", 15);  // hourly
    image.replace(101 + 2, int(day.size()), day);
    const int write = 101 + int(day.size());
    image[0] = char(write >> 8);
    image[1] = char(write);
    for (int at : {ring.RingStart - 4, ring.RingStart - 2}) {
        image[at + 2] = 0;
        image[at + 3] = 100;
    }
    return image;
}

class SmallLoggerLinkTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        InstallLinkClock(&pacedClock);  // the fixture puts its own clock back
        FreshLogger();
    }
    void TearDown() override
    {
        logger->Stop();
        LinkTest::TearDown();
    }
    // A new logger for the next case of a table, on a line and a pool left empty.
    void FreshLogger()
    {
        if (logger)
            logger->Stop();
        pty.Read(20);
        logger = std::make_unique<TSimulatedSmallLogger>(pty);
        logger->Stream = TSimulatedSmallLogger::DayStream(3, 12, 24); // 99 bytes
        logger->BlockSize = 50;
        QDir(DefaultRawFolder(workspace.path() + '/')).removeRecursively();
        messages.Clear();
    }
    // A connected manual read of stored data of every sensor, all data.
    std::unique_ptr<TKomObj> StoredDataLink(int family)
    {
        auto kom = NewLink(pkDirect, 9600);
        EXPECT_TRUE(kom->Connect());
        kom->Params.Protocol = family;
        kom->Params.StationType = logger->StationTypeCode;
        kom->Params.RunMode = rmStoredData;
        kom->Params.AllSensors = true;
        kom->Params.AllData = true;
        return kom;
    }
    QStringList RawFileNames() const
    {
        QStringList names = QDir(DefaultRawFolder(workspace.path() + '/')).entryList({"ED*"}, QDir::Files);
        names.removeIf([](const QString& name) { return name.endsWith(".DBF", Qt::CaseInsensitive); });
        return names;
    }
    QByteArray FileBytes(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray OnlyRawFile() const
    {
        const QStringList names = RawFileNames();
        EXPECT_EQ(names.size(), 1);
        return names.isEmpty() ? QByteArray() : FileBytes(DefaultRawFolder(workspace.path() + '/') + names[0]);
    }
    // A manual read of the logger as set up, which refuses one block once and takes the rest: the
    // whole stream is stored.
    void ExpectOneBlockReadAgain()
    {
        logger->Start();
        const QString items =
            DecodeBlockStream(logger->Stream, {SmallLoggerQuintarra, "V120", "0012345678", "0001"}).Items;
        ASSERT_FALSE(items.isEmpty());
        auto kom = StoredDataLink(1);
        kom->ReadStation();
        logger->Stop();
        EXPECT_EQ(kom->ErrorCode, 0) << kom->ErrorText.toStdString();
        EXPECT_EQ(Count(logger->Received(), "<NAK>"), 1);
        EXPECT_TRUE(OnlyRawFile().endsWith(items.toLatin1()));
        EXPECT_EQ(FileBytes(workspace.path() + "/KOP2SDbg.LOG"), logger->Stream);
    }
    // A read of the logger as set up, until it ends: a manual read of everything, or a job's.
    // The logger stops once lastTaken holds: the link's last bytes reach the logger's thread a
    // moment after the read returns, and a job's read ends without a command answered last.
    std::unique_ptr<TKomObj> ReadToTheEnd(bool job, const std::function<bool()>& lastTaken = {})
    {
        logger->Start();
        auto kom = StoredDataLink(1);
        if (job)
            AsJobRead(*kom, 2);
        kom->ReadStation();
        if (lastTaken)
            WaitUntil(lastTaken, 5000);
        logger->Stop();
        return kom;
    }
    // A polling job's read of sensor 0001 from 1 to 3 March 2024.
    static void AsJobRead(TKomObj& kom, int entry)
    {
        kom.JobEntry = entry;
        kom.Params.AllSensors = false;
        kom.Params.Selection = "0001";
        kom.Params.AllData = false;
        kom.Params.DateFrom = EncodeDate(2024, 3, 1);
        kom.Params.DateTo = EncodeDate(2024, 3, 3);
    }
    static qsizetype Count(const QList<QByteArray>& received, const QByteArray& what)
    {
        return std::count(received.begin(), received.end(), what);
    }

    std::unique_ptr<TSimulatedSmallLogger> logger;
    TPeerPacedLinkClock pacedClock{20, [this] { return logger && logger->Answering(); }};
};

}  // namespace

// Whatever went wrong with one block is answered with NAK, and the data is joined exactly once.
TEST_F(SmallLoggerLinkTest, SelectiveReadRecoversFromBlockFaults)
{
    struct TCase {
        const char* Name;
        std::function<void(TSimulatedSmallLogger&)> Fault;
        int Naks;
    };
    const TCase cases[] = {
        {"clean", [](TSimulatedSmallLogger&) {}, 0},
        {"bad sum", [](TSimulatedSmallLogger& s) { s.BadSumBlockOnce = 1; }, 1},
        {"repeated number", [](TSimulatedSmallLogger& s) { s.RepeatBlockOnce = 1; }, 1},
        {"size beyond the buffer", [](TSimulatedSmallLogger& s) { s.OversizeBeforeBlock = 1; }, 1},
        {"begun with STX", [](TSimulatedSmallLogger& s) { s.StxBlockOnce = 0; }, 1},
        {"question mark", [](TSimulatedSmallLogger& s) { s.QuestionFirst = true; }, 0},
    };
    const TSmallLoggerSource source{SmallLoggerQuintarra, "V120", "0012345678", "0001"};
    const QString items = DecodeBlockStream(logger->Stream, source).Items;
    ASSERT_FALSE(items.isEmpty());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FreshLogger();
        c.Fault(*logger);
        logger->Start();
        auto kom = StoredDataLink(1);
        kom->ReadStation();
        logger->Stop();
        EXPECT_EQ(kom->ErrorCode, 0) << kom->ErrorText.toStdString();
        const QList<QByteArray> received = logger->Received();
        EXPECT_EQ(Count(received, "<NAK>"), c.Naks);
        EXPECT_TRUE(received.contains("F1005G0001")) << "all data: no dates";
        EXPECT_EQ(received.last(), "A");
        const QByteArray raw = OnlyRawFile();
        EXPECT_TRUE(raw.startsWith("K01112345678"));
        EXPECT_TRUE(raw.endsWith(items.toLatin1()));
        EXPECT_EQ(kom->Params.ReadFrom, EncodeDate(2024, 3, 1));
        EXPECT_EQ(kom->Params.ReadTo, EncodeDate(2024, 3, 3));
        EXPECT_EQ(FileBytes(workspace.path() + "/KOP2SDbg.LOG"), logger->Stream);
    }
}

// The data of a block refused for its size come a little after its header; one of them is an
// EOT byte. They are the refused block's, never the end of the transmission.
TEST_F(SmallLoggerLinkTest, OversizedBlockWithLateDataHoldingEotIsDiscardedAndReadAgain)
{
    logger->OversizeBeforeBlock = 1;
    logger->OversizeData = QByteArray(20, 'x') + char(0x04) + QByteArray(19, 'x');
    logger->OversizeDataAfterMs = 40;
    ExpectOneBlockReadAgain();
}

// The data of a block refused for its size pause for seconds after its header, and one of them is
// an EOT byte, which is the refused block's and never the logger's: the days already joined are
// never stored as if they were all.
TEST_F(SmallLoggerLinkTest, OversizedBlockWhoseDataPauseForSecondsNeverStoresACutStream)
{
    logger->OversizeBeforeBlock = 1;
    logger->OversizeData = QByteArray(20, 'x') + char(0x04) + QByteArray(19, 'x');
    logger->OversizeDataAfterMs = 100; // at least 2 s of the link's time
    logger->OversizeDelayIdle = true;
    logger->Start();
    const TSmallLoggerSource source{SmallLoggerQuintarra, "V120", "0012345678", "0001"};
    const QString items = DecodeBlockStream(logger->Stream, source).Items;
    auto kom = StoredDataLink(1);
    kom->ReadStation();
    logger->Stop();
    if (kom->ErrorCode == 0) {
        EXPECT_TRUE(OnlyRawFile().endsWith(items.toLatin1()));
    } else {
        EXPECT_TRUE(messages.Messages().contains(LangText(5349))); // a timed message
        EXPECT_TRUE(RawFileNames().isEmpty()) << RawFileNames().join(' ').toStdString();
    }
}

// A logger sends its newest day while it is still recording it: the read ends inside that day,
// and a manual read and a job's read alike store it with its missing values filled.
TEST_F(SmallLoggerLinkTest, NewestDayStillBeingRecordedIsStoredByManualAndJobReads)
{
    for (const int type : {SmallLoggerQuintarra, SmallLoggerCirrel}) {
        for (const bool job : {false, true}) {
            SCOPED_TRACE(testing::Message() << "type " << type << (job ? ", job" : ", manual"));
            FreshLogger();
            logger->StationTypeCode = type;
            logger->Start();
            const QString items =
                DecodeBlockStream(logger->Stream, {type, "V120", "0012345678", "0001"}).Items;
            // The newest day's twelve hourly values so far, then twelve hours missing.
            ASSERT_TRUE(items.endsWith("\rK30 03.03.24"
                                       "010201050104010701060109"
                                       "0108010B010A010D010C010F" +
                                       QString("800A").repeated(12) + "K23        1\r"))
                << items.right(120).toStdString();
            auto kom = StoredDataLink(1);
            if (job)
                AsJobRead(*kom, 2);
            const qsizetype reported = owner.stored.size();
            kom->ReadStation();
            logger->Stop();
            EXPECT_EQ(kom->ErrorCode, 0) << kom->ErrorText.toStdString();
            EXPECT_TRUE(OnlyRawFile().endsWith(items.toLatin1()));
            EXPECT_EQ(kom->Params.ReadTo, EncodeDate(2024, 3, 3));
            if (job) {
                ASSERT_EQ(owner.stored.size(), reported + 1);
                EXPECT_NE(owner.stored.last(), "2 0 0");
            }
        }
    }
}

// The logger's only day, its newest, has just begun and holds no value yet. The read succeeds and
// tells the job what it read, but stores no raw file, which the pool could never take for
// converted.
TEST_F(SmallLoggerLinkTest, ReadWhoseOnlyDayHoldsNoValuesSucceedsAndLeavesNoRawFile)
{
    // 3 March 2024 with times, 2 decimals, from 00:00, announcing no next day.
    const QByteArray begun = QByteArray("\x00\x18\x03\x03\x00\x00\x00\x00\x00\x01\x02", 11);
    for (const bool job : {false, true}) {
        SCOPED_TRACE(job ? "job" : "manual");
        FreshLogger();
        logger->Stream = begun;
        const auto kom = ReadToTheEnd(job);
        EXPECT_EQ(kom->ErrorCode, 0) << kom->ErrorText.toStdString();
        EXPECT_TRUE(RawFileNames().isEmpty()) << RawFileNames().join(' ').toStdString();
        EXPECT_FALSE(kom->RawFileWritten);
        if (job) {
            ASSERT_EQ(owner.stored.size(), 1);
            EXPECT_NE(owner.stored.last(), "2 0 0");
        }
    }
}

// The logger's data end where they end, and its EOT says the read was whole: its last day closed
// at midnight with today not yet begun, a timed day closed at 24:00:00, a newest day whose next-day
// address is set early, or days asked for that end in a gap of its memory. A manual read and a
// job's read of either type store every value sent, the last day filled up to midnight.
TEST_F(SmallLoggerLinkTest, ReadEndedByEotStoresTheDaysSentHoweverItsLastDayEnds)
{
    using TDay = TSimulatedSmallLogger::TDay;
    const auto stream = TSimulatedSmallLogger::StreamOf;
    const TDay first{1}, second{2, 12, 24, 1};
    struct TCase {
        const char* Name;
        QByteArray Stream;
        int LastDayAsked; // of March, by the job
        int LastDaySent;
    } cases[] = {
        {"closed at midnight, today not begun", stream({first, second, {3, 12, 24, 2}}), 4, 3},
        {"timed day closed at 24:00:00", stream({first, second, {3, 0, 24, 2, 3600}}), 4, 3},
        {"next-day address set early", stream({first, second, {3, 12, 12, 2, 0, true, false}}), 3, 3},
        {"days asked end in a gap", stream({first, second}), 3, 2},
    };
    for (const int type : {SmallLoggerQuintarra, SmallLoggerCirrel}) {
        for (const TCase& c : cases) {
            const QString items = DecodeBlockStream(c.Stream, {type, "V120", "0012345678", "0001"}).Items;
            ASSERT_TRUE(items.endsWith("K23        1\r")) << c.Name;
            for (const bool job : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << c.Name << ", type " << type << (job ? ", job" : ", manual"));
                FreshLogger();
                logger->StationTypeCode = type;
                logger->Stream = c.Stream;
                logger->Start();
                auto kom = StoredDataLink(1);
                if (job) {
                    AsJobRead(*kom, 2);
                    kom->Params.DateTo = EncodeDate(2024, 3, c.LastDayAsked);
                }
                const qsizetype reported = owner.stored.size();
                kom->ReadStation();
                logger->Stop();
                EXPECT_EQ(kom->ErrorCode, 0) << kom->ErrorText.toStdString();
                EXPECT_TRUE(OnlyRawFile().endsWith(items.toLatin1()));
                EXPECT_EQ(kom->Params.ReadTo, EncodeDate(2024, 3, c.LastDaySent));
                if (job) {
                    ASSERT_EQ(owner.stored.size(), reported + 1);
                    EXPECT_NE(owner.stored.last(), "2 0 0");
                }
            }
        }
    }
}

// A read that never sees the logger's EOT is not done, however whole its days look: the blocks of
// a closed day came, then the logger fell silent.
TEST_F(SmallLoggerLinkTest, ReadWithoutEotStoresNothingThoughItsLastDayWasClosed)
{
    for (const bool job : {false, true}) {
        SCOPED_TRACE(job ? "job" : "manual");
        FreshLogger();
        logger->Stream = QByteArray(1, '\0') + TSimulatedSmallLogger::DayRecord({1});
        logger->BlockSize = int(logger->Stream.size());
        logger->SilentAfterBlocks = true;
        const auto threeCansTaken = [this] { return Count(logger->Received(), "<CAN>") >= 4; };
        const auto kom = ReadToTheEnd(job, threeCansTaken);
        EXPECT_EQ(kom->ErrorCode, keNoAnswer);
        EXPECT_EQ(messages.Messages().contains(LangText(5349)), !job); // a timed message
        EXPECT_TRUE(RawFileNames().isEmpty()) << RawFileNames().join(' ').toStdString();
        EXPECT_GE(Count(logger->Received(), "<CAN>"), 4) << "one before the command, three to give up";
        if (job) {
            EXPECT_EQ(owner.stored.last(), "2 0 0");
        }
    }
}

// A block falls silent for longer than a byte may take, then goes on, an EOT byte among the rest
// of its data: the rest passes as the refused block's, never as the end of the transmission, and
// the block sent again completes the read.
TEST_F(SmallLoggerLinkTest, BlockPausingMidwayWithAnEotByteInItsRestIsReadAgain)
{
    logger->Stream[60] = char(0x04); // a difference of +4 in the second day, in the second block
    logger->PauseBlockOnce = 1;
    logger->PauseAfterBytes = 4 + 5; // start byte, header and 5 data bytes
    logger->MidBlockPause = [this] { pacedClock.Leap(1500); };
    ExpectOneBlockReadAgain();
}

// An EOT byte that more block data follow was never the logger's end: a noise byte on the line
// before a block, or a data byte of a block refused for its size that comes after a pause longer
// than a next block may take. Taken for the end, the read would store the days joined so far as if
// they were all, and a job's read mark would move past the rest. The read is not done: nothing is
// stored, the job learns of no data read, and the next read stores everything.
TEST_F(SmallLoggerLinkTest, StrayEotFollowedByMoreBlockDataLeavesTheReadUndone)
{
    struct TCase {
        const char* Name;
        std::function<void(TSimulatedSmallLogger&)> Fault;
    };
    const TCase cases[] = {
        {"noise between blocks",
         [](TSimulatedSmallLogger& s) {
             s.NoiseEotBeforeBlock = 1;
             s.NoiseEotGapMs = 50; // 1 s of the link's time
         }},
        {"noise before the first block", [](TSimulatedSmallLogger& s) { s.NoiseEotBeforeBlock = 0; }},
        {"data byte after a long pause in a block refused for its size",
         [](TSimulatedSmallLogger& s) {
             s.OversizeBeforeBlock = 1;
             s.OversizeData = QByteArray(20, 'x') + char(0x04) + QByteArray(19, 'x');
             s.OversizeDataAfterMs = 250; // 5 s of the link's time
             s.OversizeDelayIdle = true;
         }},
    };
    const QString items =
        DecodeBlockStream(logger->Stream, {SmallLoggerQuintarra, "V120", "0012345678", "0001"}).Items;
    ASSERT_FALSE(items.isEmpty());
    for (const TCase& c : cases) {
        for (const bool job : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.Name << (job ? ", job" : ", manual"));
            FreshLogger();
            c.Fault(*logger);
            owner.stored.clear();
            EXPECT_EQ(ReadToTheEnd(job)->ErrorCode, keNoAnswer);
            EXPECT_TRUE(RawFileNames().isEmpty()) << RawFileNames().join(' ').toStdString();
            if (job) {
                ASSERT_EQ(owner.stored.size(), 1);
                EXPECT_EQ(owner.stored.last(), "2 0 0");
            }
            FreshLogger();
            const auto again = ReadToTheEnd(job);
            EXPECT_EQ(again->ErrorCode, 0) << again->ErrorText.toStdString();
            EXPECT_TRUE(OnlyRawFile().endsWith(items.toLatin1()));
        }
    }
}

TEST_F(SmallLoggerLinkTest, SelectiveReadAsksForTheDaysAndReportsToTheJob)
{
    logger->Start();
    auto kom = StoredDataLink(1);
    kom->JobEntry = 4;
    kom->Params.AllSensors = false;
    kom->Params.Selection = "0001";
    kom->Params.AllData = false;
    kom->Params.DateFrom = EncodeDate(2024, 3, 1);
    kom->Params.DateTo = EncodeDate(2024, 3, 3);
    kom->Params.Answers.IdentBlock = "K01112345678K012      00";  // a job read keeps its identification
    kom->ReadStation();
    EXPECT_EQ(kom->ErrorCode, 0) << kom->ErrorText.toStdString();
    const QList<QByteArray> received = logger->Received();
    EXPECT_FALSE(received.contains("F0000"));
    EXPECT_TRUE(received.contains("F1005G0001D010324030324"));
    ASSERT_EQ(owner.stored.size(), 1);
    EXPECT_TRUE(owner.stored[0].startsWith("4 0 "));
    EXPECT_EQ(owner.lastReadRange, std::make_pair(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 3)));
    EXPECT_EQ(RawFileNames().size(), 1);
}

// A silent or endlessly noisy logger, an undecodable stream or a memory with a bad sum: a clear
// status, the logger released, no raw file.
TEST_F(SmallLoggerLinkTest, FailedReadsStoreNothing)
{
    struct TCase {
        const char* Name;
        int Family;
        std::function<void(TSimulatedSmallLogger&)> Setup;
    };
    const TCase cases[] = {
        {"silent blocks", 1, [](TSimulatedSmallLogger& s) { s.SilentBlocks = true; }},
        {"endless noise", 1, [](TSimulatedSmallLogger& s) { s.NoisyBlocks = true; }},
        {"interval index beyond the table", 1, [](TSimulatedSmallLogger& s) { s.Stream[8] = char(25); }},
        {"memory sum", 2, [](TSimulatedSmallLogger& s) { s.Memory = QByteArray(0x4002, '\0'); s.BadMemorySum = true; }},
        {"memory address outside the ring",
         2, [](TSimulatedSmallLogger& s) { s.Memory = BrontalImage(); s.Memory[0] = char(0x41); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FreshLogger();
        if (c.Family == 2)
            logger->StationTypeCode = SmallLoggerBrontal;
        c.Setup(*logger);
        logger->Start();
        auto kom = StoredDataLink(c.Family);
        kom->ReadStation();
        logger->Stop();
        EXPECT_EQ(kom->ErrorCode, keNoAnswer);
        EXPECT_TRUE(messages.Messages().contains(LangText(5349))); // a timed message
        EXPECT_TRUE(RawFileNames().isEmpty());
        EXPECT_EQ(logger->Received().last(), "A");
        if (c.Name == QLatin1String("silent blocks")) {
            EXPECT_EQ(Count(logger->Received(), "<CAN>"), 4) << "one before the command, three to give up";
        }
        if (c.Name == QLatin1String("memory sum")) {
            const QByteArray dump = FileBytes(workspace.path() + "/KOP2DDbg.LOG");
            EXPECT_EQ(dump.size(), logger->Memory.size() + 3) << "the answer as it came, sum and CR included";
            EXPECT_TRUE(dump.startsWith(logger->Memory));
        }
    }
}

TEST_F(SmallLoggerLinkTest, WholeMemoryReadOfABrontal)
{
    logger->StationTypeCode = SmallLoggerBrontal;
    logger->Firmware = "V141";
    logger->SumStart = 0x1235;
    logger->Memory = BrontalImage();
    logger->Start();
    auto kom = StoredDataLink(1);  // a manual read of a Brontal always reads its memory
    kom->ReadStation();
    EXPECT_EQ(kom->ErrorCode, 0) << kom->ErrorText.toStdString();
    const QList<QByteArray> received = logger->Received();
    EXPECT_TRUE(received.contains("F1001 "));
    EXPECT_TRUE(received.contains("<S>"));
    EXPECT_EQ(FileBytes(workspace.path() + "/KOP2DDbg.LOG"), logger->Memory);
    const QByteArray raw = OnlyRawFile();
    const QString items =
        DecodeMemoryImage(logger->Memory, MemorySource(logger->Memory, SmallLoggerBrontal, "V141")).Items;
    ASSERT_FALSE(items.isEmpty());
    EXPECT_TRUE(raw.endsWith(items.toLatin1()));
    EXPECT_EQ(kom->Params.ReadStationNumber, "0000098765");
    EXPECT_EQ(kom->Params.ReadSensorNumber, "S001");
}

TEST_F(SmallLoggerLinkTest, FastMemoryCommandRunsAtItsSpeedAndRestoresThePath)
{
    logger->Memory = QByteArray(0x8002, '\x11');
    logger->Start();
    auto kom = NewLink(pkDirect, 9600);
    ASSERT_TRUE(kom->Connect());
    kom->Params.StationType = SmallLoggerQuintarra;
    kom->Alive = true;
    const QByteArray data = kom->ReadMemoryCommand("F10011", false, 0x1235, 1, 32773);
    EXPECT_EQ(data, logger->Memory);
    EXPECT_EQ(logger->AnswerSpeed(), 38400);
    EXPECT_EQ(kom->Params.Path.BAUDRATE, 9600);
}

TEST_F(SmallLoggerLinkTest, ParameterBlockReadAndWritten)
{
    logger->Parameters = QByteArray(44, '\x21');  // a Quintarra block of 47 bytes with sum and CR
    const QByteArray telegram = "F1003" + QByteArray(30, '\r') + "\x12\x34\r";  // CR bytes inside too
    logger->TelegramLength = int(telegram.size());
    logger->Start();
    auto kom = NewLink(pkDirect, 9600);
    ASSERT_TRUE(kom->Connect());
    kom->Params.StationType = SmallLoggerQuintarra;
    EXPECT_EQ(kom->ReadParameterBlock(), logger->Parameters);
    EXPECT_EQ(kom->Params.FirmwareVersion, "V120");
    EXPECT_TRUE(kom->WriteParameterBlock(telegram));
    EXPECT_EQ(logger->Telegram(), telegram);
    EXPECT_TRUE(messages.Messages().isEmpty());
}

// Block reads (manual and a job's) and a whole memory read whose raw file cannot be written fail,
// so neither the user nor the job takes the values for delivered.
TEST_F(SmallLoggerLinkTest, ASmallLoggerReadWhoseFileCannotBeStoredFails)
{
    struct TCase {
        const char* Name;
        bool Memory;
        bool Job;
    };
    for (const TCase& c : {TCase{"blocks", false, false}, TCase{"a job's blocks", false, true},
                           TCase{"memory", true, false}}) {
        SCOPED_TRACE(c.Name);
        FreshLogger();
        if (c.Memory) {
            logger->StationTypeCode = SmallLoggerBrontal;
            logger->Firmware = "V141";
            logger->SumStart = 0x1235;
            logger->Memory = BrontalImage();
        }
        const QString pool = DefaultRawFolder(workspace.path() + '/');
        BlockNextRawFile(pool);
        logger->Start();
        auto kom = StoredDataLink(1);
        if (c.Job)
            AsJobRead(*kom, 2);
        kom->ReadStation();
        logger->Stop();
        EXPECT_EQ(kom->ErrorCode, keRawFile);
        EXPECT_FALSE(kom->ErrorText.isEmpty());
        EXPECT_FALSE(kom->RawFileWritten);
        EXPECT_EQ(RawIndexRows(pool), 0);
        EXPECT_TRUE(RawFileNames().isEmpty());
    }
}

TEST_F(SmallLoggerLinkTest, ASmallLoggerReadOnAFullDiskFailsAndStoresNothing)
{
    for (const bool memory : {false, true}) {
        SCOPED_TRACE(memory ? "memory" : "blocks");
        FreshLogger();
        if (memory) {
            logger->StationTypeCode = SmallLoggerBrontal;
            logger->Firmware = "V141";
            logger->SumStart = 0x1235;
            logger->Memory = BrontalImage();
        }
        const QString pool = DefaultRawFolder(workspace.path() + '/');
        OpenRawIndex(pool); // the pool as it stands before the disk fills
        const int failed = OnAFullDisk(pool, [&] {
            logger->Start();
            auto kom = StoredDataLink(1);
            kom->ReadStation();
            logger->Stop();
            TChildChecks checks;
            CheckNothingStored(checks, *kom, pool, RawFileNames().size());
            return checks.Failed();
        });
        if (failed == NoFullDiskHere)
            GTEST_SKIP() << "no full disk can be made here (root only)";
        EXPECT_EQ(failed, 0);
    }
}
