/*
 * Downloads log files from simulated sondes over pseudo-terminals and checks the texts written,
 * the states reported and the requests the sonde received. One fixture runs the download manager
 * against two sondes at once; its workers report into a locked event log while the test thread
 * polls until they are idle. The other logs in with its own reader and calls the download function
 * directly, so that records and requests can be counted exactly. In both, a simulator gets its log
 * files before it is started. File naming is checked without a sonde.
 */
#include "core/base/ProgramOptions.h"
#include "sonde/download/LogFileDownload.h"
#include "tests/sonde_link/SondeFixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <mutex>

namespace {

// Counted in seconds since 1970, so offsets are plain seconds: Noon + 900 is 12:15 and Noon + 1800
// is 12:30.
constexpr std::int32_t Noon = 1262347200;  // 2010-01-01 12:00:00

TSimLogFile TwoParameterFile(const QByteArray& name, int id)
{
    TSimLogFile file;
    file.Id = id;
    file.Name = name;
    file.Created = Noon - 3600;
    // The unit is split into two literals because C is a hex digit: written together, the escape
    // would take it in as part of the number.
    file.Parameters = {{1, "Temp", "\xF8" "C", "%.2f"}, {22, "Depth", "m", "%f"}};
    file.SetupRows = {{"Start DT", TSimulatedSonde::Bytes(Noon)}, {"Interval", TSimulatedSonde::Bytes(std::int32_t(900))}};
    return file;
}

// Collects what the workers report, from their threads.
class TEventLog {
public:
    // Called on the worker threads; the lock keeps one worker's append from moving the vector
    // while another appends or StatesOf walks it.
    void Add(const TLogFileEvent& event)
    {
        const std::lock_guard lock(mutex);
        events.push_back(event);
    }
    // Gives one port's states in order of arrival, without the Reading progress and with repeats
    // in a row merged: ReadingSetup, Reading, Reading, Saved becomes ReadingSetup, Saved. Tests
    // can thus compare exact sequences however many progress events came.
    QList<TLogFileState> StatesOf(int port) const
    {
        const std::lock_guard lock(mutex);
        QList<TLogFileState> states;
        for (const TLogFileEvent& e : events)
            if (e.Port == port && e.State != TLogFileState::Reading && (states.isEmpty() || states.last() != e.State))
                states << e.State;
        return states;
    }

private:
    mutable std::mutex mutex;
    std::vector<TLogFileEvent> events;
};

QByteArray Golden(const QString& name)
{
    QFile file(TestDataPath("sonde/" + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Puts two sondes on neighbouring ports: the base fixture's one holds a file that downloads
// completely, the second one a file with a broken record. Each test can so check success and
// failure side by side.
class LogFileDownloadTest : public SondeFixture {
protected:
    void SetUp() override
    {
        SondeFixture::SetUp();
        ASSERT_TRUE(secondPty.Valid());
        SetComPortDevice(SondeTestPort + 1, secondPty.SlavePath);
        // Saved before the date and time formats are fixed, which the golden texts depend on;
        // TearDown puts the copy back.
        saved = ProgramOptions;
        ProgramOptions.DateOrder = 2;
        ProgramOptions.YearDigits = 4;
        ProgramOptions.DateSeparator = 3;
        ProgramOptions.TimeSeparator = 2;

        TSimLogFile first = TwoParameterFile("Test:1", 4);
        // The good file mixes three readings with an annotation containing quotes and an all-zero
        // block, and must still end as complete and saved.
        first.Records = {TSimulatedSonde::DataRecord(Noon, {{0x00, 12.345678f}, {0x00, 3.5f}}),
                         TSimulatedSonde::Annotation("Cleaned \"probe\""),
                         TSimulatedSonde::DataRecord(Noon + 900, {{0x30, 12.5f}, {0x10, 0.0f}}),
                         QByteArray(91, '\0'),
                         TSimulatedSonde::DataRecord(Noon + 1800, {{0x00, -1.25f}, {0x00, 1234567.0f}})};
        sonde.LogFiles = {first};
        TSimLogFile broken = TwoParameterFile("Lake", 2);
        // The block of 0x01 bytes between two valid readings makes this download end as
        // incomplete, although a good record follows it.
        broken.Records = {TSimulatedSonde::DataRecord(Noon, {{0x00, 7.0f}, {0x00, 1.0f}}), QByteArray(25, '\x01'),
                          TSimulatedSonde::DataRecord(Noon + 900, {{0x00, 8.0f}, {0x00, 2.0f}})};
        other.Model = "Reef";
        other.Serial = "77";
        other.LogFiles = {broken};
        sonde.Start();
        other.Start();
    }
    void TearDown() override
    {
        // The second simulator stops before its port mapping is removed, and the base fixture
        // cleans up its own side last.
        other.Stop();
        SetComPortDevice(SondeTestPort + 1, {});
        SetComPortOwner(SondeTestPort + 1, ComPortFree);
        ProgramOptions = saved;
        SondeFixture::TearDown();
    }

    using TRequests = QList<std::pair<int, TLogFileRequest>>;
    // Log file 1 of both sondes.
    TRequests BothSondes() const
    {
        return {{SondeTestPort, {1, "Test:1", 0}}, {SondeTestPort + 1, {1, "Lake", 1}}};
    }
    // Downloads the requests and waits (generously) until the workers are done.
    void Download(int style, bool deleteAfter, const QString& password = QStringLiteral("4162-0"),
                  TRequests requests = {})
    {
        // An empty request list stands for one file from each sonde. The callback runs on the
        // workers and writes to the event log, which is a fixture member and so outlives the
        // manager.
        TLogFileDownloadManager manager({style, folder.path() + '/', password, deleteAfter},
                                        [this](const TLogFileEvent& e) { events.Add(e); });
        for (const auto& [port, request] : requests.isEmpty() ? BothSondes() : requests)
            manager.AddRequest(port, request);
        manager.Start();
        QElapsedTimer waited;
        waited.start();
        // The 60 seconds are only an upper limit; the loop ends within about 20 ms of the workers
        // becoming idle.
        while (!manager.Idle() && waited.elapsed() < 60000)
            QThread::msleep(20);
        ASSERT_TRUE(manager.Idle());
    }

    QByteArray Written(const QString& name) const
    {
        QFile file(folder.path() + '/' + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Must be declared before the simulator below, which is constructed from it; members are also
    // destroyed in reverse, so the simulator goes first.
    TPtyPair secondPty;
    TSimulatedSonde other{secondPty};
    QTemporaryDir folder;
    TEventLog events;
    TProgramOptions saved;
};

TEST_F(LogFileDownloadTest, TwoSondesAtOnceInEveryStyle)
{
    for (const int style : {LogStylePrintable, LogStyleSpreadsheet, LogStylePlain}) {
        // An incomplete text replaces no earlier file, so each style starts with none.
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files))
            QFile::remove(folder.filePath(name));
        Download(style, false);
        // Golden files are numbered by style value; LogStylePlain pairs with the files ending in
        // -3.
        const QString suffix = QStringLiteral("-%1.txt").arg(style);
        EXPECT_EQ(Written("Test1 [Fathomer - 0123].txt"), Golden("complete" + suffix)) << style;
        EXPECT_EQ(Written("Lake [Reef - 77].txt"), Golden("incomplete" + suffix)) << style;
    }
    // The log collects events over all three styles, so only the last state is compared and not
    // the whole sequence.
    EXPECT_EQ(events.StatesOf(SondeTestPort).last(), TLogFileState::Saved);
    EXPECT_EQ(events.StatesOf(SondeTestPort + 1).last(), TLogFileState::Failed);
    EXPECT_EQ(ComPortOwner(SondeTestPort), ComPortFree);
    EXPECT_EQ(ComPortOwner(SondeTestPort + 1), ComPortFree);
}

TEST_F(LogFileDownloadTest, OnlyCompleteSavedFilesAreDeletedInTheSonde)
{
    Download(LogStylePlain, true);
    // The simulator lists deleted files by their id, 4, while the request named the file by its
    // position, 1.
    EXPECT_EQ(sonde.DeletedIds(), QList<int>{4});
    EXPECT_TRUE(other.DeletedIds().isEmpty()) << "an incomplete download keeps the sonde's file";
    // Deleting may start only after Saved, so the sonde's copy is not given up before the text is
    // on disk.
    EXPECT_EQ(events.StatesOf(SondeTestPort),
              (QList<TLogFileState>{TLogFileState::ReadingSetup, TLogFileState::Saved, TLogFileState::Deleting,
                                    TLogFileState::Deleted}));
}

TEST_F(LogFileDownloadTest, FailedDownloadKeepsTheEarlierCompleteFile)
{
    // The other sonde's golden text serves as the earlier file; it differs from what the Lake
    // download produces, so any overwrite would show.
    const QByteArray earlier = Golden("complete-3.txt");
    QFile file(folder.filePath("Lake [Reef - 77].txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(earlier);
    file.close();
    Download(LogStylePlain, false);
    EXPECT_EQ(events.StatesOf(SondeTestPort + 1).last(), TLogFileState::Failed);
    EXPECT_EQ(Written("Lake [Reef - 77].txt"), earlier);
    EXPECT_EQ(Written("Test1 [Fathomer - 0123].txt"), Golden("complete-3.txt")) << "a complete file is saved";
}

TEST_F(LogFileDownloadTest, RefusedLoginReadsAndDeletesNothing)
{
    Download(LogStylePlain, true, QStringLiteral("nope"));
    EXPECT_TRUE(sonde.DeletedIds().isEmpty());
    EXPECT_TRUE(other.DeletedIds().isEmpty());
    // Failed is the sole state: without a login, not even the setup is read.
    EXPECT_EQ(events.StatesOf(SondeTestPort), QList<TLogFileState>{TLogFileState::Failed});
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(ComPortOwner(SondeTestPort), ComPortFree) << "a refused login still releases the port";
}

// Files the sonde cannot describe (it has one log file) fail, each saved under the name it was
// requested by, and none is deleted.
TEST_F(LogFileDownloadTest, FilesTheSondeCannotDescribeFailUnderTheirRequestedNames)
{
    Download(LogStylePlain, true, QStringLiteral("4162-0"),
             {{SondeTestPort, {2, "Second", 0}}, {SondeTestPort, {3, "Third", 1}}});
    // Requests on one port run one after the other in the order added, and the first failure does
    // not stop the second. The states alternate, so StatesOf merges none of them.
    EXPECT_EQ(events.StatesOf(SondeTestPort),
              (QList<TLogFileState>{TLogFileState::ReadingSetup, TLogFileState::Failed,
                                    TLogFileState::ReadingSetup, TLogFileState::Failed}));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"Second [Fathomer - 0123].txt", "Third [Fathomer - 0123].txt"}));
    EXPECT_TRUE(sonde.DeletedIds().isEmpty());
}

// One log file in the sonde, and a reader logged in with the file's information read.
class HugeLogFileTest : public SondeFixture {
protected:
    // Records of the two parameters from 2010-01-01 12:00, every 15 minutes.
    static void AddRecords(TSimLogFile& file, int records)
    {
        for (int i = 0; i < records; ++i)
            file.Records << TSimulatedSonde::DataRecord(Noon + 900 * i, {{0x00, 1.0f}, {0x00, 2.0f}});
    }
    void StartWith(const TSimLogFile& file)
    {
        sonde.LogFiles = {file};
        sonde.Start();
        int level = 0;
        ASSERT_FALSE(reader.Login(level, "4162-0").isEmpty());
        // The reads depend on each other's success: the first that fails skips the rest. A failed
        // ASSERT leaves only this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(reader.ReadLogFileInfo(0) && reader.ReadLogFileInfo(1) && reader.ReadLogFileSetup(1));
    }
    void TearDown() override
    {
        // Logs out while the simulator can still answer, before the base fixture takes it down.
        reader.Logout();
        SondeFixture::TearDown();
    }

    TQuorvaneSonde reader{SondeTestPort, {}, {}};
};

// A sonde that reports far more records than it has: the download ends with the records that
// came, incomplete, in raw and text style.
TEST_F(HugeLogFileTest, ReportedCountBeyondTheRecordsEndsWithThoseThatCame)
{
    TSimLogFile file = TwoParameterFile("Huge", 3);
    AddRecords(file, 3);
    // This is the largest signed 32-bit value, 2147483647, against three real records, so the
    // download must end when the sonde has no more to send and not by counting up to the reported
    // number.
    file.ReportedScans = 0x7FFFFFFF;
    ASSERT_NO_FATAL_FAILURE(StartWith(file));
    const std::atomic<bool> abort{false};
    const TLogDownload raw = DownloadLogFile(reader, 1, LogStyleRaw, 0, abort, {});
    EXPECT_FALSE(raw.Complete);
    EXPECT_EQ(raw.Raw.size(), 3);
    // Uses the same login as the raw download, so it also needs the first one to have left the
    // connection usable.
    const TLogDownload text = DownloadLogFile(reader, 1, LogStylePlain, 0, abort, {});
    EXPECT_FALSE(text.Complete);
    // Counts just the data lines, which begin with eight digits and a semicolon.
    EXPECT_EQ(text.Lines.filter(QRegularExpression("^\\d{8};")).size(), 3);
}

// The download asks for the next record while it stores one: it must ask for nothing after a
// broken record or a stop, and collect every reply it asked for, so the next exchange finds the
// line clear.
TEST_F(HugeLogFileTest, EveryRecordAskedForIsCollectedAndNoneAfterABreakOrStop)
{
    TSimLogFile file = TwoParameterFile("Parts", 3);
    AddRecords(file, 6);
    // Index 4 is the fifth record, so four good ones come before the break and one would follow
    // it.
    file.Records[4] = QByteArray(25, '\x01');
    ASSERT_NO_FATAL_FAILURE(StartWith(file));
    // Counts over everything the sonde has received so far, so each case compares the values
    // before and after its own download.
    const auto recordRequests = [this] {
        int n = 0;
        for (const QByteArray& frame : sonde.Requests())
            n += std::uint8_t(frame[1]) == 81 && frame[3] == 0;  // a record read, not a search by time
        return n;
    };
    struct TCase {
        const char* Name;
        int StopAt;  // records stored before the stop; 0 none
        int Taken, Asked;
    };
    // With the broken record, the fifth is requested while the fourth is stored and no sixth
    // follows: 4 taken, 5 asked. When stopped at 2, the third is already on its way, so it is
    // collected and kept: 3 taken, 3 asked.
    for (const TCase& c : {TCase{"broken record", 0, 4, 5}, TCase{"stopped", 2, 3, 3}}) {
        const int before = recordRequests();
        std::atomic<bool> abort{false};
        // The stop is raised inside the progress callback, on the downloading thread itself, so it
        // falls at the same record on every run.
        const TLogDownload download = DownloadLogFile(reader, 1, LogStyleRaw, 0, abort, [&](int done, int) {
            if (done == c.StopAt)
                abort = true;
        });
        EXPECT_FALSE(download.Complete) << c.Name;
        EXPECT_EQ(download.Raw.size(), c.Taken) << c.Name;
        EXPECT_EQ(recordRequests() - before, c.Asked) << c.Name;
        // A reply left on the line would answer this request in place of its own.
        EXPECT_TRUE(reader.ReadLogFileInfo(1)) << c.Name;
        EXPECT_EQ(reader.LogFileScans(1), 6) << c.Name;
    }
}

TEST(LogFileText, FileNameLosesWhatCannotStandInIt)
{
    // The colon is dropped, while the slash between model and serial number becomes a hyphen.
    EXPECT_EQ(LogTextFileName("Test:1", "Fathomer / 0123"), "Test1 [Fathomer - 0123].txt");
    // Eight different characters vanish without a substitute, the equals sign among them, and the
    // letters around them close up.
    EXPECT_EQ(LogTextFileName("a*b?c<d>e|f\"g=h\\i", "M / S"), "abcdefghi [M - S].txt");
}
