/*
 * Runs the conversion of a workspace's raw file pool against real files, a real index and real
 * value stores. A test puts files into the pool, each with an index row whose mark tells who may
 * convert it, runs ConvertRawPool and then compares four places: the store, the raw file, the row
 * and the program log. The common thread is that a raw file leaves the pool only when its data has
 * arrived; otherwise the file and its row stay, with a problem code where one arose. Later tests
 * add extra target workspaces, a killed process, the central export and the closing of the
 * program.
 */
#include "intake/pool/RawPoolConversion.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "intake/pool/RawConversionQueue.h"
#include "intake/raw/RawFileIndex.h"
#include "intake/raw/RawOracleExport.h"
#include "platform/dbase/DbfFile.h"
#include "tests/intake_raw/GatedMirror.h"
#include "tests/intake_raw/RawTransferTestUtil.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>
#include <unistd.h>

using namespace rawtest;

namespace {

// One live record of the pool's index. Mark is "A" for a job's file, "M" for a manual read, "/"
// once converted, and blank for a file stored without a mark.
struct TRow {
    QString File, Station, Sensor, Mark, Problem;
    double From, To;
};

class RawPool : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddTransferStation(ws);
        previousLog = SetProgramLogSink([this](const QString& line) { logLines << line; });
    }
    // The log sink captures this fixture and the option is global to the program, so both are put
    // back before the next test starts.
    void TearDown() override
    {
        SetProgramLogSink(previousLog);
        ProgramOptions.Kom_AZA_Rawdata_MoveToDone = false;
    }

    QString Pool() const { return DefaultRawFolder(ws.WorkspaceFolder()); }

    // Returns the bare file name as the index holds it; callers put Pool() in front to reach the
    // file. The row's dates are fixed at 13 and 14 December, whatever days the content holds.
    QString Store(const QByteArray& content, TRawFileMark mark, const QString& sensor = "0001")
    {
        return StoreRawDataFile(Pool(), {Station, sensor, EncodeDate(2026, 12, 13), EncodeDate(2026, 12, 14),
                                         content, QString(), mark});
    }

    // Opens the index anew on each call, so it shows what the conversion left on disk. Deleted
    // records that are still unpacked are skipped.
    std::vector<TRow> Rows() const
    {
        TDbfFile index(Pool() + RawIndexFileName);
        std::vector<TRow> rows;
        for (int r = 0; r < index.RecordCount(); ++r)
            if (!index.IsDeleted(r))
                rows.push_back({index.Text(r, "ED_DDATEI"), index.Text(r, "ED_MSNR"),
                                index.Text(r, "ED_GBNR"), index.Text(r, "ED_UBRNM_J"),
                                index.Text(r, "ED_FEHLER"), index.Date(r, "ED_VONDAT"),
                                index.Date(r, "ED_BISDAT")});
        return rows;
    }

    // A run as a job makes it: only rows marked for a job are taken, and the other settings keep
    // their defaults.
    TRawPoolOutcome ConvertJobRows()
    {
        TRawPoolConversion run;
        run.Workspace = TWorkspaceFixture::Workspace;
        run.JobRows = true;
        return ConvertRawPool(run);
    }

    TWorkspaceFixture ws;
    TMessageCapture messages;
    TProgramLogSink previousLog;
    QStringList logLines;
};

} // namespace

TEST_F(RawPool, JobRowsAreStoredAndLeaveThePoolOtherRowsStay)
{
    const QString job = Store(RawFixture("periodic15.raw"), TRawFileMark::Job);
    const QString manual = Store(RawFixture("aperiodic.raw"), TRawFileMark::Manual, "0003");
    const TRawPoolOutcome outcome = ConvertJobRows();
    EXPECT_EQ(outcome.Converted, 1);
    EXPECT_EQ(outcome.Removed, 1);
    EXPECT_EQ(outcome.Problems, 0);
    EXPECT_EQ(ReadStore(ws, "0001").size(), 2u);
    EXPECT_TRUE(ReadStore(ws, "0003").empty());
    EXPECT_FALSE(QFile::exists(Pool() + job));
    EXPECT_TRUE(QFile::exists(Pool() + manual));
    // The converted row is packed away; the manual read's row is untouched.
    EXPECT_EQ(TDbfFile(Pool() + RawIndexFileName).RecordCount(), 1);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].File, manual);
    EXPECT_EQ(rows[0].Mark, "M");
    EXPECT_TRUE(messages.Messages().isEmpty());

    // Nothing left for a job: a second run changes nothing.
    EXPECT_EQ(ConvertJobRows().Converted, 0);
}

TEST_F(RawPool, AFileWithDaysNotStoredStaysWithItsProblemAndNeverShowsABox)
{
    // 13 December lacks its last value and is kept; 14 December is stored.
    QByteArray text = RawFixture("periodic15.raw");
    text.replace("00C000C100C200C3\r\nK23      0 0", "00C000C100C2\r\nK23      0 0");
    // QByteArray::replace does nothing when its pattern is absent. Without this check a changed
    // fixture would leave both days complete and the failures below would be hard to explain.
    ASSERT_NE(text, RawFixture("periodic15.raw"));
    const QString partial = Store(text, TRawFileMark::Job);
    // The content is complete, but the row names a sensor that cannot take it. Nothing is stored,
    // so this file has to stay byte for byte, unlike the partial one, which is cut down to its
    // missing day.
    const QString wrongSensor = Store(RawFixture("periodic15.raw"), TRawFileMark::Job, "0042");
    const TRawPoolOutcome outcome = ConvertJobRows();
    EXPECT_EQ(outcome.Removed, 0);
    EXPECT_EQ(outcome.Problems, 2);
    EXPECT_TRUE(messages.Messages().isEmpty());

    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Problem, "P4");
    EXPECT_EQ(rows[0].Mark, "/");
    // The row was stored for 13 to 14 December. Its end date moves back to the 13th, so that it
    // matches the shortened file.
    EXPECT_EQ(rows[0].From, EncodeDate(2026, 12, 13));
    EXPECT_EQ(rows[0].To, EncodeDate(2026, 12, 13));
    EXPECT_EQ(rows[1].Problem, "U6");
    const auto days = ReadStore(ws, "0001");
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].Day, EncodeDate(2026, 12, 14));
    // The kept file holds the day that was not stored, and only that day.
    const QByteArray kept = FileBytes(Pool() + partial);
    EXPECT_TRUE(kept.contains("K30 13.12.26"));
    EXPECT_FALSE(kept.contains("K30 14.12.26"));
    EXPECT_EQ(FileBytes(Pool() + wrongSensor), RawFixture("periodic15.raw"));
    ASSERT_EQ(logLines.size(), 2);
    EXPECT_TRUE(logLines[0].contains("P4"));
    EXPECT_TRUE(logLines[1].contains("U6"));
    // Converted once, the rows are no longer a job's: the next run leaves them alone.
    EXPECT_EQ(ConvertJobRows().Converted, 0);
}

TEST_F(RawPool, EventLogsAndDoneCopies)
{
    ProgramOptions.Kom_AZA_Rawdata_MoveToDone = true;
    const QString log = Store(RawFixture("eventlog.raw"), TRawFileMark::Job, EventLogSensor);
    Store(RawFixture("periodic15.raw"), TRawFileMark::Job);
    EXPECT_EQ(ConvertJobRows().Removed, 2);
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(QFile::exists(ws.StationFolder(Station) + "MSINFO.DB"));
    // Sorting by name makes the order certain: after the same station number, "0001" comes before
    // "INFO". The event log is therefore done[1], although it was stored first.
    const QStringList done = QDir(Pool() + "DONE").entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(done.size(), 2);
    EXPECT_TRUE(done[0].startsWith(Station + " 0001 "));
    EXPECT_TRUE(done[1].startsWith(Station + " INFO "));
    // 34 characters in all: 16 for station and sensor with a blank after each, and 18 for the rest
    // of the name.
    EXPECT_EQ(done[0].size(), 10 + 1 + 4 + 1 + 18);
    EXPECT_EQ(FileBytes(Pool() + "DONE/" + done[1]), RawFixture("eventlog.raw"));
    EXPECT_FALSE(QFile::exists(Pool() + log));
}

TEST_F(RawPool, AFailedDoneCopyKeepsTheRawFileAndItsRow)
{
    ProgramOptions.Kom_AZA_Rawdata_MoveToDone = true;
    const QString file = Store(RawFixture("periodic15.raw"), TRawFileMark::Job);
    // A plain file where the DONE folder belongs: no copy can be made there.
    QFile blocker(Pool() + "DONE");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const TRawPoolOutcome outcome = ConvertJobRows();
    EXPECT_EQ(outcome.Converted, 1);
    EXPECT_EQ(outcome.Removed, 0);
    // The failed copy does not undo the storing: both days are in the store. Only the removal of
    // the raw file is held back, because without its copy the original would be lost.
    EXPECT_EQ(ReadStore(ws, "0001").size(), 2u);
    EXPECT_EQ(FileBytes(Pool() + file), RawFixture("periodic15.raw"));
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0].File, file);
    EXPECT_EQ(logLines.filter("cannot be copied").size(), 1) << logLines.join('\n').toStdString();
}

TEST_F(RawPool, AnExceptionInOneRowIsLoggedAndTheRunGoesOn)
{
    const QString first = Store(RawFixture("periodic15.raw"), TRawFileMark::Job);
    const QString second = Store(RawFixture("aperiodic.raw"), TRawFileMark::Job, "0003");
    TRawPoolConversion run;
    run.Workspace = TWorkspaceFixture::Workspace;
    run.JobRows = true;
    int asked = 0;
    // The first row's check of its workspace fails.
    run.WorkspaceAvailable = [&](int) {
        if (++asked == 1)
            throw std::runtime_error("share went away");
        return true;
    };
    const TRawPoolOutcome outcome = ConvertRawPool(run);
    // The row that threw counts as a problem and not as converted, so Converted and Removed both
    // speak of the second row alone.
    EXPECT_EQ(outcome.Problems, 1);
    EXPECT_EQ(outcome.Converted, 1);
    EXPECT_EQ(outcome.Removed, 1);
    EXPECT_TRUE(QFile::exists(Pool() + first));
    EXPECT_FALSE(QFile::exists(Pool() + second));
    EXPECT_TRUE(ReadStore(ws, "0001").empty());
    EXPECT_FALSE(ReadStore(ws, "0003").empty());
    const QStringList failures = logLines.filter("share went away");
    ASSERT_EQ(failures.size(), 1) << logLines.join('\n').toStdString();
    EXPECT_TRUE(failures[0].contains(first));
}

TEST_F(RawPool, ExtraTargetsComeFirstLastToFirstAndTheFileStaysUntilEveryTargetHoldsIt)
{
    QTemporaryDir other;
    // WorkspacePaths belongs to the whole process, so its content is saved here and put back at
    // the end of the test.
    const auto savedPaths = WorkspacePaths;
    // Workspace 4 gets no path on purpose: the INI file below names it as a target, and it has to
    // be dropped for that reason.
    for (int n : {2, 3, 5})
        WorkspacePaths[size_t(n)] = other.path() + "/";
    QFile ini(ws.ProgramFolder() + "/V3RAWDATACFG.INI");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Read for workspace 1, the first section loses 1 (itself), 3 (the "-") and 4 (no path), which
    // leaves 2 and 5; a line with nothing after the equals sign still counts. The 3=x in the
    // second section belongs to workspace 2 and must not bring 3 back.
    ini.write("[REPLWS1]\r\n1=x\r\n2=x\r\n3=-\r\n4=x\r\n5=\r\n[REPLWS2]\r\n3=x\r\n");
    ini.close();
    const auto targets = LoadExtraTargets(ini.fileName(), 1);
    ASSERT_EQ(targets.size(), 2u); // not itself, not "-", not a workspace without a path
    EXPECT_EQ(targets[0].first, 2);
    EXPECT_EQ(targets[1].first, 5);
    EXPECT_EQ(targets[1].second, other.path() + "/");

    const QString file = Store(RawFixture("periodic15.raw"), TRawFileMark::Job);
    TRawPoolConversion run;
    run.Workspace = 1;
    run.ExtraTargetsFile = ini.fileName();
    std::vector<int> visited;
    // Notes the order in which workspaces are asked for. The targets load as 2, 5 but are visited
    // as 5, 2, and the own workspace 1 comes last.
    run.WorkspaceAvailable = [&](int workspace) {
        visited.push_back(workspace);
        return workspace == 1; // the extra targets cannot be reached
    };
    // An unreachable target keeps the file: it would miss the data otherwise.
    TRawPoolOutcome outcome = ConvertRawPool(run);
    EXPECT_EQ(outcome.Converted, 1);
    EXPECT_EQ(outcome.Removed, 0);
    EXPECT_EQ(visited, (std::vector<int>{5, 2, 1}));
    EXPECT_EQ(FileBytes(Pool() + file), RawFixture("periodic15.raw"));
    EXPECT_EQ(ReadStore(ws, "0001").size(), 2u);
    ASSERT_EQ(Rows().size(), 1u);
    // The mark says that the own workspace was served. The file is still there, so a later run
    // without a filter can take the row again, as the second run below does.
    EXPECT_EQ(Rows()[0].Mark, "/");
    EXPECT_EQ(Rows()[0].Problem, "");

    // Reachable, the extra targets lack the station: their first problem stays in the row
    // although the own workspace stored everything, and the file stays whole.
    run.WorkspaceAvailable = nullptr;
    outcome = ConvertRawPool(run);
    EXPECT_EQ(outcome.Removed, 0);
    // One problem for each of the two extra targets; the own workspace adds none, although it
    // converts the same days a second time.
    EXPECT_EQ(outcome.Problems, 2);
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_FALSE(Rows()[0].Problem.isEmpty());
    EXPECT_EQ(FileBytes(Pool() + file), RawFixture("periodic15.raw"));
    WorkspacePaths = savedPaths;
}

TEST_F(RawPool, RunsChooseTheirRowsByMarkOrByFile)
{
    const QString job = Store(RawFixture("periodic15.raw"), TRawFileMark::Job);
    const QString manual = Store(RawFixture("aperiodic.raw"), TRawFileMark::Manual, "0003");
    const QString plain = Store(RawFixture("periodic15.raw"), TRawFileMark::None);
    struct TCase {
        bool JobRows, ManualRows;
        QStringList Files;
        QStringList Expected;
    };
    // With no flag and no file list, all rows are taken. A file list sets the order as well:
    // {plain, "ED999", job} starts plain before job, and the unknown name is passed over without
    // stopping the run.
    const std::vector<TCase> cases = {
        {true, false, {}, {job}},
        {false, true, {}, {manual}},
        {true, true, {}, {job, manual}},
        {false, false, {}, {job, manual, plain}},
        {false, false, {plain, "ED999", job}, {plain, job}},
    };
    for (const TCase& c : cases) {
        TRawPoolConversion run;
        run.Workspace = TWorkspaceFixture::Workspace;
        run.JobRows = c.JobRows;
        run.ManualRows = c.ManualRows;
        // The files and rows have to outlive each run, because the cases share them.
        run.DeleteAfter = false;
        run.Files = c.Files;
        QStringList started;
        run.RowStarted = [&](const QString& file) { started << file; };
        ConvertRawPool(run);
        EXPECT_EQ(started, c.Expected) << c.JobRows << c.ManualRows << c.Files.join(',').toStdString();
        // Converted rows are marked; an interactive run converts them again.
        for (const QString& file : {job, manual, plain})
            EXPECT_TRUE(QFile::exists(Pool() + file));
        for (const TRow& row : Rows())
            EXPECT_EQ(row.Mark == "/", c.Expected.contains(row.File)) << row.File.toStdString();
        // Restore the marks for the next case.
        auto index = OpenRawIndex(Pool());
        // Rows lie in the order in which they were stored, so record 0 is the job's, 1 the manual
        // read's and 2 the one without a mark.
        for (int r = 0; r < index->RecordCount(); ++r)
            index->SetValue(r, "ED_UBRNM_J", r == 0 ? "A" : r == 1 ? "M" : "");
    }

    // Escape ends the run before the next row.
    TRawPoolConversion run;
    run.Workspace = TWorkspaceFixture::Workspace;
    int asked = 0;
    // The first question gets 1 > 1, which is false, and the second 2 > 1, which is true. One row
    // is converted and leaves the pool, and two remain.
    run.StopRequested = [&] { return ++asked > 1; };
    EXPECT_EQ(ConvertRawPool(run).Converted, 1);
    EXPECT_EQ(Rows().size(), 2u);
}

namespace {

// This is also the order of the blocks in the file. The kill test relies on 0001 being stored
// before 0002 begins.
const QStringList BlockSensors = {"0001", "0002", "0004"};

// One raw file with a sensor block of two quarter-hour days (from the given day of December) for
// each sensor, as a logger that reads several sensors at once writes it.
QByteArray ThreeBlockFile(int firstDay)
{
    QByteArray text = "K01100000012K012      00\r\nK80020  V105\r\n";
    for (const QString& sensor : BlockSensors) {
        text += "K85 0001    K06 1234" + sensor.toLatin1() + "\r\nK100110 0 00K18 00:15:00K20        2\r\n";
        for (int day = firstDay; day < firstDay + 2; ++day) {
            text += "K30 " + QByteArray::number(day) + ".12.26\r\n";
            // A day has 96 quarter hours. Each value is 100 times the sensor number plus its
            // position, as four hex digits: sensor 0002 starts with 201, written 00C9, and is
            // expected back as 2.01. Different numbers for each sensor would reveal a block stored
            // under the wrong one.
            for (int i = 1; i <= 96; ++i)
                text += QByteArray::number(100 * sensor.toInt() + i, 16).rightJustified(4, '0').toUpper();
            text += day == firstDay ? "\r\nK23      0 0\r\n" : "\r\nK23      0 1\r\n";
        }
    }
    return text;
}

} // namespace

TEST_F(RawPool, AFileOfThreeSensorBlocksLeavesThePoolOnlyOnceEveryBlockIsStored)
{
    // SetUp's station already has 0001, which the earlier tests store to, so only the other two
    // sensors of the file are added.
    AddSensor(ws, "0002", 9000);
    AddSensor(ws, "0004", 9000);
    // The second case starts on 20 December, so its days are new to stores that already hold the
    // 13th and 14th from the first.
    const struct {
        TRawFileMark Mark;
        bool JobRows;
        int FirstDay;
    } cases[] = {{TRawFileMark::Job, true, 13}, {TRawFileMark::Manual, false, 20}};
    for (const auto& c : cases) {
        const QString file = Store(ThreeBlockFile(c.FirstDay), c.Mark);
        TRawPoolConversion run;
        run.Workspace = TWorkspaceFixture::Workspace;
        run.JobRows = c.JobRows;
        run.ManualRows = !c.JobRows;
        int days = 0;
        bool fileStayed = true;
        // Looks at the pool file while the conversion is under way, since the end state could not
        // show a file that was cut down too early. Three blocks of two days make the six calls
        // expected below. One mismatch keeps fileStayed false for good.
        run.Progress = [&](double, int) {
            ++days;
            fileStayed = fileStayed && FileBytes(Pool() + file) == ThreeBlockFile(c.FirstDay);
        };
        const TRawPoolOutcome outcome = ConvertRawPool(run);
        EXPECT_EQ(outcome.Problems, 0) << c.FirstDay;
        EXPECT_EQ(outcome.Removed, 1) << c.FirstDay;
        EXPECT_EQ(days, 6) << c.FirstDay;
        EXPECT_TRUE(fileStayed) << c.FirstDay;
        EXPECT_FALSE(QFile::exists(Pool() + file)) << c.FirstDay;
        EXPECT_TRUE(Rows().empty()) << c.FirstDay;
        for (const QString& sensor : BlockSensors) {
            const auto stored = ReadStore(ws, sensor);
            // In the second case the store holds the days of both, so the size is only a lower
            // bound and the newest day is checked through back().
            ASSERT_GE(stored.size(), 2u) << sensor.toStdString();
            EXPECT_EQ(stored.back().Day, EncodeDate(2026, 12, c.FirstDay + 1)) << sensor.toStdString();
            EXPECT_FLOAT_EQ(stored.back().Block.Records[0].Value, sensor.toInt() + 0.01f)
                << sensor.toStdString();
        }
    }
}

TEST_F(RawPool, AKillBetweenSensorBlocksLosesNothing)
{
    AddSensor(ws, "0002", 9000);
    AddSensor(ws, "0004", 9000);
    const QByteArray text = ThreeBlockFile(13);
    const QString file = Store(text, TRawFileMark::Job);
    // The process dies as the second block's first day begins: the first block is stored.
    const int exitCode = InChildProcess([this] {
        TRawPoolConversion run;
        run.Workspace = TWorkspaceFixture::Workspace;
        run.JobRows = true;
        int days = 0;
        // Calls 1 and 2 are the two days of sensor 0001. Call 3 opens sensor 0002, whose store is
        // still empty at that moment.
        run.Progress = [&](double, int) {
            if (++days == 3)
                _exit(42);
        };
        ConvertRawPool(run);
        // Reached only if the third call did not come; the exit code is then not 42 and the test
        // stops there.
        return 0;
    });
    ASSERT_EQ(exitCode, 42);
    EXPECT_EQ(ReadStore(ws, "0001").size(), 2u);
    EXPECT_TRUE(ReadStore(ws, "0002").empty());
    EXPECT_EQ(FileBytes(Pool() + file), text);
    ASSERT_EQ(Rows().size(), 1u);
    // The job's mark is still in place, and that is what lets the next job run find the row again.
    EXPECT_EQ(Rows()[0].Mark, "A");

    // The next run stores the rest and only then lets the file go.
    EXPECT_EQ(ConvertJobRows().Removed, 1);
    // Two days for 0001 as well: the block stored before the kill is read again from the whole
    // file and does not appear twice.
    for (const QString& sensor : BlockSensors)
        EXPECT_EQ(ReadStore(ws, sensor).size(), 2u) << sensor.toStdString();
    EXPECT_FALSE(QFile::exists(Pool() + file));
}

TEST(RawProblemText, ShowsTheWarningDateAloneAtMidnight)
{
    const TGermanFormats formats;
    const double day = EncodeDate(2026, 12, 13);
    EXPECT_EQ(RawProblemText("U1", -9999999), LangText1(5313, "U1"));
    EXPECT_EQ(RawProblemText("P7", day), LangText1(5313, "P7 (" + FormatDateUser(day) + ")"));
    // Dates count in days, so 0.5 adds twelve hours. The expected piece stops after the minutes
    // and leaves open what follows them.
    const QString noon = RawProblemText("P7", day + 0.5);
    EXPECT_TRUE(noon.contains("P7 (" + FormatDateUser(day) + " 12:00")) << noon.toStdString();
}

TEST_F(RawPool, AFileNameOutsideThePoolIsNeverReadOrDeleted)
{
    QFile outside(ws.WorkspaceFolder() + "keepm");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write(RawFixture("eventlog.raw"));
    outside.close();
    // The row is appended directly, because StoreRawDataFile chooses the file name itself. Seen
    // from the pool, "../keepm" leads to the file written above.
    OpenRawIndex(Pool())->Append(
        {QVariant(), QVariant(), Station, EventLogSensor, "A", QVariant(), "../keepm", QVariant()});
    const TRawPoolOutcome outcome = ConvertJobRows();
    EXPECT_EQ(outcome.Problems, 1);
    EXPECT_EQ(outcome.Removed, 0);
    EXPECT_TRUE(QFile::exists(ws.WorkspaceFolder() + "keepm"));
    // The content is a real event log, which would have created MSINFO.DB had the name been
    // followed. Its absence shows that the file was not converted, beyond not being deleted.
    EXPECT_FALSE(QFile::exists(ws.StationFolder(Station) + "MSINFO.DB"));
}

namespace {

// The central-database export: the outermost connect and disconnect fail.
class TRecordingCentralExport : public IRawOracleExportService {
public:
    bool ExportEnabled() override { return true; }
    bool IsExcluded(int, const QString&, const QString&) override { return false; }
    // An empty return means success. The old depth is tested, so only the outermost call fails,
    // yet the depth rises all the same and the matching EndBatch still finds its level.
    QString BeginBatch() override
    {
        calls << "begin";
        return depth++ == 0 ? QStringLiteral("no route") : QString();
    }
    // Counts down before the test, so the failure falls on the call that closes the outermost
    // level. With begin, begin, end, end, only the last one returns "gone".
    QString EndBatch() override
    {
        calls << "end";
        return --depth == 0 ? QStringLiteral("gone") : QString();
    }
    QString WriteValue(int, const QString&, const QString&, int, int, double, double) override
    {
        // A run of writes becomes one entry, which keeps the expected lists independent of the
        // number of values. last() needs a list that is not empty, so a begin has to come before
        // the first write.
        if (calls.last() != "write")
            calls << "write";
        return {};
    }
    QStringList calls;
    int depth = 0;
};

class TRecordingAlarms : public IAlarmListService {
public:
    void AddAlarmListEntry(int, int, double, int workspace, const QString&, const QString&, const QString& message,
                           int, int, int) override
    {
        entries << QString::number(workspace) + " " + message;
    }
    QStringList entries;
};

} // namespace

TEST_F(RawPool, TheCentralExportKeepsOneConnectionOverTheRunUnlessItIsDeclined)
{
    const QString workspace = QString::number(TWorkspaceFixture::Workspace);
    const struct {
        bool Hold;
        const char* Fixture;
        const char* Sensor;
        QStringList Calls;
    } cases[] = {
        // The file's transfer nests in the run's connection, which is closed last.
        {true, "periodic15.raw", "0001", {"begin", "begin", "write", "end", "end"}},
        // Without it, the transfer connects and disconnects by itself.
        {false, "aperiodic.raw", "0003", {"begin", "write", "end"}},
    };
    for (const auto& c : cases) {
        TRecordingCentralExport central;
        TRecordingAlarms alarms;
        // The registry is given the addresses of objects local to this loop pass, so both are
        // taken out again before the pass ends.
        TService<IRawOracleExportService>::Register(&central);
        TService<IAlarmListService>::Register(&alarms);
        Store(RawFixture(c.Fixture), TRawFileMark::Job, c.Sensor);
        TRawPoolConversion run;
        run.Workspace = TWorkspaceFixture::Workspace;
        run.JobRows = true;
        run.HoldCentralConnection = c.Hold;
        EXPECT_EQ(ConvertRawPool(run).Removed, 1) << c.Hold;
        TService<IRawOracleExportService>::Register(nullptr);
        TService<IAlarmListService>::Register(nullptr);
        EXPECT_EQ(central.calls, c.Calls) << c.Hold;
        // The failures are listed once each and the file is converted all the same.
        EXPECT_EQ(alarms.entries, QStringList({workspace + " no route", workspace + " gone"})) << c.Hold;
    }
}

// The program closes while the heartbeat's conversion stores a file: the conversion ends after
// that file, whole, and the waiting ones and any later request stay in the pool for the next run.
TEST_F(RawPool, ProgramClosingEndsTheRunningConversionAfterItsFileAndStartsNoMore)
{
    Store(RawFixture("periodic15.raw"), TRawFileMark::Job);
    Store(RawFixture("aperiodic.raw"), TRawFileMark::Job, "0003");
    TGatedMirror mirror;
    TService<IRawOracleExportService>::Register(&mirror);
    TRawConversionQueue conversions;
    TRawPoolConversion run;
    run.Workspace = TWorkspaceFixture::Workspace;
    run.JobRows = true;
    conversions.Request(run);
    // Waits until the conversion stands at the gate inside its first file. Stopping earlier could
    // end the run before it stored anything.
    ASSERT_TRUE(PumpUntil([&] { return mirror.gate.Reached(); }));

    // Stop has to return while the file is still held, since the gate opens only afterwards; a
    // Stop that waited for the conversion would hang here.
    conversions.Stop();
    conversions.Request(run);
    mirror.gate.Open();
    ASSERT_TRUE(PumpUntil([&] { return !conversions.Busy(); }));
    // The mirror is taken out only once the queue is idle, as the running conversion may still
    // call it until then.
    TService<IRawOracleExportService>::Register(nullptr);
    // The test does not assume which file comes first. One store has to be filled and the other
    // empty, and one row has to be left.
    const size_t stored = ReadStore(ws, "0001").size() + ReadStore(ws, "0003").size();
    EXPECT_GT(stored, 0u);
    EXPECT_TRUE(ReadStore(ws, "0001").empty() || ReadStore(ws, "0003").empty());
    EXPECT_EQ(Rows().size(), 1u);
}
