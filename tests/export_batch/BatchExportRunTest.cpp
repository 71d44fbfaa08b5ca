/*
 * Runs a prepared batch export to its end in the fixture workspace and checks what it leaves
 * behind: files, the export marks in EXPO000, notices and the outcome. A test stores series, adds
 * a configuration and calls Run, which prepares a plan, starts the export thread and handles
 * events until the finish callback has delivered the outcome. The marks link consecutive runs:
 * without an explicit range a run starts at the sensor's mark and then moves it on. The clock
 * stands at 12 March 2026, 08:30:15, which fixes "today" and the time stamps in file names. Two
 * fakes replace the alarm list and the virtual-sensor update.
 */
#include "export/batch/BatchExportThread.h"

#include "core/base/LangTexts.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ServiceRegistry.h"
#include "core/base/StationNumbers.h"
#include "core/base/Services.h"
#include "core/series/ValueReaders.h"
#include "core/stations/StationParams.h"
#include "core/stations/VirtualSensorDefs.h"
#include "tests/export_batch/BatchFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>

namespace {

// Keeps an alarm-list entry as one string. The suffix " stored" appears when the store argument is
// not 0, so comparing the full text checks that flag too.
class TRecordingNotices : public IAlarmListService {
public:
    void AddAlarmListEntry(int, int, double, int, const QString& station, const QString& sensor,
                           const QString& message, int, int, int store) override
    {
        Entries << station + "/" + sensor + " " + message + (store ? " stored" : "");
    }
    QStringList Entries;
};

// Stands for the virtual-sensor update: it stores a further day, then opens the series anew.
class TFakeVirtualUpdate : public IVirtualSensorUpdateService {
public:
    std::unique_ptr<TBinSensorData> EnsureVirtualSensorCurrent(const QString& workspaceFolder, const QString& station,
                                                               const QString& sensor, TSsParameter& p,
                                                               int workspace) override
    {
        ++Calls;
        const QString folder = workspaceFolder + StationFolderName(station);
        // The 24 values of 12 March must be in the store before the series is opened below,
        // otherwise the caller would get a series that still ends on 11 March.
        seriestest::WriteStoreRows(folder, sensor,
                                   seriestest::HourlyDay(seriestest::At(2026, 3, 12), [](int h) { return 200.0 + h; }));
        return std::make_unique<TBinSensorData>(folder, sensor, DisplayChainOf(p), workspace);
    }
    // Lets a test prove that the update ran for the virtual sensor and not for the plain ones
    // beside it.
    int Calls = 0;
};

class BatchRunTest : public BatchFixture {
protected:
    void SetUp() override
    {
        TService<IAlarmListService>::Register(&notices);
        TService<IVirtualSensorUpdateService>::Register(&virtualUpdate);
    }
    void TearDown() override
    {
        // The registry holds pointers to members of this test object, so they are taken out before
        // the object is destroyed.
        TService<IAlarmListService>::Register(nullptr);
        TService<IVirtualSensorUpdateService>::Register(nullptr);
    }
    // Reads the stored parameters, lets the test alter them and writes them back. It has to run
    // before the export, which reads the sensor from the workspace. A failed ASSERT leaves this
    // helper but not the calling test.
    void ChangeSensor(const QString& station, const QString& sensor, const std::function<void(TSsParameter&)>& change)
    {
        TSsParameter p;
        ASSERT_TRUE(ReadSensorParams(nullptr, ws.StationFolder(station), sensor, 1, p));
        change(p);
        ASSERT_TRUE(WriteSensorParams(ws.StationFolder(station), sensor, p, 1));
        // A change may have created a virtual definition in p; it is released here, once the
        // parameters have been written.
        FreeVirtualDefinition(p);
    }
    // Prepares the configuration "000" and runs it to its end.
    TBatchExportOutcome Run(double start = 0, double end = 0, double jobLastRun = 0,
                            std::function<bool()> cancel = {})
    {
        TBatchExportPlan plan;
        QString result;
        // The request names the configuration "0" although its table index is "000", so
        // preparation has to bring the two together.
        EXPECT_TRUE(PrepareBatchExport({"0", true, 1, start, end}, plan, result)) << result.toStdString();
        // Set after preparation, which fills the plan, and before the plan is moved into the
        // thread. The default 0 stands for a run without a job.
        plan.JobLastRun = jobLastRun;
        TBatchExportOutcome outcome;
        bool finished = false;
        TBatchExportCallbacks callbacks;
        callbacks.CancelRequested = std::move(cancel);
        callbacks.Progress = [this](const TBatchExportProgress& p) { progress << p.CounterText() + " " + p.Target; };
        callbacks.Finished = [&](const TBatchExportOutcome& o) {
            outcome = o;
            finished = true;
        };
        auto thread = TBatchExportThread::Create(std::move(plan), std::move(callbacks));
        EXPECT_TRUE(thread->Resume());
        // A second Resume must be refused: an export thread can be started once.
        EXPECT_FALSE(thread->Resume());
        // Events are processed while waiting, so that callbacks queued to this thread can arrive;
        // a plain wait would keep them from being delivered.
        EXPECT_TRUE(WaitUntil([&] {
            QCoreApplication::processEvents();
            return finished;
        }));
        // By the time the outcome has been delivered the thread must already count as ended.
        EXPECT_FALSE(thread->Alive());
        return outcome;
    }
    // Counts line ends. A file that cannot be opened gives -1, which keeps a missing file apart
    // from an empty one with 0 lines.
    int LineCount(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : -1;
    }
    QString Files() const { return out.path() + "/files/"; }

    TRecordingNotices notices;
    TFakeVirtualUpdate virtualUpdate;
    TClockScope clock{[] { return seriestest::At(2026, 3, 12, 8, 30, 15); }};
    // The expected notice shows its time as "11.03.2026 12:00", which depends on these formats.
    TGermanFormats formats;
    QStringList progress;
};

// Plain, failing, locked and virtual sensors in one run.
TEST_F(BatchRunTest, EachSensorEndsAsItsSeriesAllows)
{
    StoreTwoDays("0000000001", "0001");
    StoreTwoDays("0000000002", "0010");
    StoreTwoDays("0000000003", "0001");
    // Noon of 11 March. The lock cuts the series there, so of the 24 hourly values after the mark
    // the 12 from 01:00 to 12:00 are left.
    const double lockTime = Day(11) + 0.5;
    ChangeSensor("0000000002", "0010", [&](TSsParameter& p) {
        p.RedundantMode = 1;
        p.RedLockTime = lockTime;
    });
    ChangeSensor("0000000003", "0001", [](TSsParameter& p) {
        p.VirtualType = vtFormula;
        p.VirtualDef = CreateVirtualDefinition(vtFormula);
    });
    // Sensor 0002 of station 1 gets no data store, which makes it the failing one. It stands
    // second to show that the run goes on after a failure.
    std::vector<TExportInfo> items = {Item("0000000001", "0001"), Item("0000000001", "0002"),
                                      Item("0000000002", "0010"), Item("0000000003", "0001")};
    // A mark of 11 March 00:00 excludes the value at exactly that time, which is hour 24 of 10
    // March. The plain sensor therefore exports 24 values, not 25.
    for (TExportInfo& item : items)
        item.ExportedUntil = Day(11);
    AddConfiguration("Tagesexport", "000", items);

    const TBatchExportOutcome outcome = Run();
    EXPECT_FALSE(outcome.Cancelled);
    EXPECT_EQ(outcome.Exported, 3);
    EXPECT_EQ(LineCount(Files() + "0000000001_0001.txt"), 24);
    EXPECT_EQ(LineCount(Files() + "0000000002_0010.txt"), 12);
    // 24 values of 11 March plus the 24 added by the virtual update. The end comes from the data
    // and not from the clock, which stands at 08:30 on 12 March.
    EXPECT_EQ(LineCount(Files() + "0000000003_0001.txt"), 48);
    EXPECT_FALSE(QFile::exists(Files() + "0000000001_0002.txt"));
    EXPECT_EQ(Mark("000", "0000000001/0001"), "20260312000000");
    // A failed sensor keeps its old mark, so the next run tries the same span again.
    EXPECT_EQ(Mark("000", "0000000001/0002"), "20260311000000");
    // The mark stops at the lock time, not at the data end, so the values behind the lock are not
    // passed over.
    EXPECT_EQ(Mark("000", "0000000002/0010"), "20260311120000");
    EXPECT_EQ(Mark("000", "0000000003/0001"), "20260313000000");
    EXPECT_EQ(virtualUpdate.Calls, 1);
    ASSERT_EQ(notices.Entries.size(), 1);
    EXPECT_EQ(notices.Entries[0].toStdString(),
              "0000000002/0010 Export for locked Sensor 0000000002/0010 stopped at locktime (11.03.2026 12:00)");
    ASSERT_EQ(outcome.Failures.size(), 1);
    EXPECT_TRUE(outcome.ResultText().startsWith("Sensor 0000000001/0002 not exported: ")) << outcome.ResultText().toStdString();
    // The failing sensor reports no progress, but the counter follows the position in the
    // configuration: the third message is already "[4/4]".
    ASSERT_EQ(progress.size(), 3);
    EXPECT_EQ(progress[0], "[1/4] " + Files() + "0000000001_0001.txt");
    EXPECT_TRUE(progress[2].startsWith("[4/4] "));
}

// Cancelled after the first sensor: only its mark moves. Without marks the sensors start at the
// job's last run; placeholders give a folder per start day and a file per run and sensor.
TEST_F(BatchRunTest, CancelLastRunAndPlaceholders)
{
    StoreTwoDays("0000000001", "0001");
    StoreTwoDays("0000000001", "0002");
    std::vector<TExportInfo> items = {Item("0000000001", "0001", "#N#S#T.txt"), Item("0000000001", "0002")};
    items[0].ExportPath = Files() + "#Y#M#D";
    AddConfiguration("Tagesexport", "000", items);
    int asked = 0;
    // The first query answers false and the second true, so one sensor gets through. The job's
    // last run, 11 March 18:00, is the start because no mark exists.
    const TBatchExportOutcome outcome = Run(0, 0, Day(11) + 0.75, [&] { return ++asked > 1; });
    EXPECT_TRUE(outcome.Cancelled);
    EXPECT_EQ(outcome.Exported, 1);
    // The folder carries the start day, the file name the run time from the fixed clock. Six lines
    // are the values from 19:00 to 24:00.
    EXPECT_EQ(LineCount(Files() + "20260311/00000000010001" + "20260312083015.txt"), 6);
    EXPECT_EQ(Mark("000", "0000000001/0001"), "20260312000000");
    // The sensor that was not reached keeps its empty mark and is not recorded as exported.
    EXPECT_EQ(Mark("000", "0000000001/0002"), "");
}

// Never exported, no job: today at 00:00; an explicit range wins over the marks.
TEST_F(BatchRunTest, StartWithoutMarkAndExplicitRange)
{
    StoreTwoDays("0000000001", "0001");
    AddConfiguration("Tagesexport", "000", {Item("0000000001", "0001")});
    EXPECT_EQ(Run().Exported, 1);
    // The start is 12 March 00:00, where the data end, so the file is created but holds no line.
    // This still counts as an export.
    EXPECT_EQ(LineCount(Files() + "0000000001_0001.txt"), 0);
    EXPECT_EQ(Run(Day(10) + 0.5, Day(11)).Exported, 1);
    // Twelve values from 13:00 to 24:00 on 10 March. The item's Overwrite option replaces the file
    // of the run before.
    EXPECT_EQ(LineCount(Files() + "0000000001_0001.txt"), 12);
    // The mark takes the end of the explicit range, although the stored data reach one day
    // further.
    EXPECT_EQ(Mark("000", "0000000001/0001"), "20260311000000");
}

// Never exported and nothing yet today: the mark stays at the data end, so values of the day
// before that arrive late are exported by the next run.
TEST_F(BatchRunTest, ASensorWithoutValuesSinceTheStartResumesAtItsDataEnd)
{
    const QString station = ws.StationFolder("0000000001");
    ASSERT_TRUE(CreateSensorDataStore(station, "0001", 1));
    // Data end at 11 March 00:00, a full day before the start that a sensor without a mark gets.
    seriestest::WriteStoreRows(station, "0001", seriestest::HourlyDay(Day(10), [](int h) { return double(h); }));
    AddConfiguration("Tagesexport", "000", {Item("0000000001", "0001")});
    EXPECT_EQ(Run().Exported, 1);
    EXPECT_EQ(Mark("000", "0000000001/0001"), "20260311000000");
    // These values lie before the first run's start. Had the mark been put at that start, 12 March
    // 00:00, the second run would miss all 24.
    seriestest::WriteStoreRows(station, "0001", seriestest::HourlyDay(Day(11), [](int h) { return 100.0 + h; }));
    EXPECT_EQ(Run().Exported, 1);
    EXPECT_EQ(LineCount(Files() + "0000000001_0001.txt"), 24);
}

// Values a station sent unchecked at the end of a run come with the next run once checked: the
// mark stops at the last value written, so the two files hold every value of 11 and 12 March once.
TEST_F(BatchRunTest, ValuesNotForStatisticsAtTheEndAreExportedOnceChecked)
{
    StoreTwoDaysWithUncheckedEnd("0000000001", "0001");
    StoreTwoDaysWithUncheckedEnd("0000000001", "0002");
    std::vector<TExportInfo> items = {Item("0000000001", "0001", "text.txt"), Item("0000000001", "0002", "zrxp.zrx")};
    // The same series goes through the text and the ZRXP writer, because both have to stop the
    // mark at the last value written.
    items[1].ExportType = etZrxp;
    for (TExportInfo& item : items)
        item.ExportedUntil = Day(11);
    AddConfiguration("Tagesexport", "000", items);
    EXPECT_EQ(Run().Exported, 2);
    // Hours 23 and 24 are flagged, so the last value written is the one of 22:00.
    EXPECT_EQ(Mark("000", "0000000001/0001"), "20260311220000");
    EXPECT_EQ(Mark("000", "0000000001/0002"), "20260311220000");
    // The lines are read now because the next run overwrites both files.
    const QStringList first[] = {ValueLines(Files() + "text.txt"), ValueLines(Files() + "zrxp.zrx")};

    StoreCheckedEndAndNextDay("0000000001", "0001");
    StoreCheckedEndAndNextDay("0000000001", "0002");
    EXPECT_EQ(Run().Exported, 2);
    const QStringList second[] = {ValueLines(Files() + "text.txt"), ValueLines(Files() + "zrxp.zrx")};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(first[i].size(), 22) << i;
        const QStringList both = first[i] + second[i];
        EXPECT_EQ(both.size(), 48) << i;
        // The total alone could hide one value written twice and another lost. With 22 lines first
        // and 26 after, 48 different lines rule that out.
        EXPECT_EQ(QSet<QString>(both.begin(), both.end()).size(), 48) << i;
    }
    EXPECT_EQ(Mark("000", "0000000001/0001"), "20260313000000");
    EXPECT_EQ(Mark("000", "0000000001/0002"), "20260313000000");
}

// FBS and SANDRE station codes from the program folder's maps, in the file names and the records.
TEST_F(BatchRunTest, StationMapsOfFbsAndSandre)
{
    StoreTwoDays("0000000001", "0001");
    // One sensor appears twice, since the two formats take their station codes from different map
    // files.
    std::vector<TExportInfo> items = {Item("0000000001", "0001", "fbs.txt"), Item("0000000001", "0001", "#N.san")};
    items[0].ExportType = etFbs;
    items[1].ExportType = etSandre;
    AddConfiguration("Tagesexport", "000", items);
    QFile brut(ProgramDir() + "/FichierBrut.txt");
    ASSERT_TRUE(brut.open(QIODevice::WriteOnly));
    brut.write("0000000001=BRUT42\r\n");
    // Closing writes the buffered text to disk, where the export reads it.
    brut.close();
    QFile sandre(ProgramDir() + "/FichierSandre.txt");
    ASSERT_TRUE(sandre.open(QIODevice::WriteOnly));
    sandre.write("0000000001=S123\r\n");
    sandre.close();
    const TBatchExportOutcome outcome = Run(Day(11), Day(12));
    QFile fbs(Files() + "fbs.txt");
    ASSERT_TRUE(fbs.open(QIODevice::ReadOnly));
    EXPECT_TRUE(fbs.readAll().contains("C:BRUT42"));
    EXPECT_TRUE(outcome.Failures.isEmpty()) << outcome.Failures.join("\n").toStdString();
    // In the file name #N gives the mapped code S123 instead of the station number.
    EXPECT_EQ(progress[1], "[2/2] " + Files() + "S123.san");
    QFile san(Files() + "S123.san");
    ASSERT_TRUE(san.open(QIODevice::ReadOnly));
    EXPECT_TRUE(san.readAll().contains("|S123|")) << "records carry the mapped code";

    // The second run has to notice that the map is gone and fall back to eight digits of the
    // station number.
    QFile::remove(ProgramDir() + "/FichierBrut.txt");
    Run(Day(11), Day(12));
    // The object is still open from the first check, and QFile refuses to open twice.
    fbs.close();
    ASSERT_TRUE(fbs.open(QIODevice::ReadOnly));
    EXPECT_TRUE(fbs.readAll().contains("C:00000001"));
}

} // namespace
