/*
 * Drives export jobs through the export run service, from a configuration in a temporary workspace
 * to the files and status text they leave. AddConfiguration fills the workspace tables, RunJob
 * takes a job through Prepare and Start to jsDone, and the tests then check output files,
 * StatusText or ErrorText. The service is registered around each test, since the jobs depend on
 * it. The EXPO.INI test also swaps the process-wide runner, and the SYNOP job is started directly
 * without RunJob.
 */
#include "automation/jobs/JobServices.h"
#include "automation/jobs/ClockJobs.h"
#include "automation/jobs/TableJobs.h"
#include "automation/wiring/ExportRunService.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/SensorDataStore.h"
#include "export/batch/ReplicatingExport.h"
#include "export/engine/ExportInfo.h"
#include "platform/table/Table.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/TestSensorStore.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class ExportRunServiceTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterExportRunService(true); }
    void TearDown() override { RegisterExportRunService(false); }

    // Configuration "000" with sensor 0000000001/0001 (hourly values of 10 March 2026) and the
    // sensor 0000000001/0002 without a series.
    void AddConfiguration()
    {
        const QString station = ws.StationFolder("0000000001");
        ASSERT_TRUE(CreateSensorDataStore(station, "0001", 1));
        seriestest::WriteStoreRows(station, "0001",
                                   seriestest::HourlyDay(seriestest::At(2026, 3, 10), [](int h) { return 1.0 * h; }));
        const QString folder = ws.WorkspaceFolder();
        ASSERT_TRUE(CreateAutoExportTable(folder));
        auto autoExpo = OpenWorkspaceTable(folder, "AUTOEXPO", 1);
        autoExpo->Append();
        autoExpo->FieldByName("NAME").SetAsString("Tagesexport");
        // This index ties three things together: the row here, the table EXPO000 below and
        // ExportIndex 0 in the jobs.
        autoExpo->FieldByName("INDEX").SetAsString("000");
        autoExpo->Post();
        ASSERT_TRUE(CreateAutoExportSetTable(folder, "000"));
        auto rows = OpenWorkspaceTable(folder, "EXPO000", 1);
        // Sensor 0002 has no series, so its export fails while 0001 still gets its file; the job
        // must report the one without losing the other.
        for (const char* sensor : {"0001", "0002"}) {
            TExportInfo info;
            info.SetDefaults();
            info.StationNumber = "0000000001";
            info.SensorNumber = sensor;
            info.ExportPath = out.path();
            info.FileName = "#S.txt";
            QString error;
            ASSERT_TRUE(info.WriteToTable(*rows, false, error));
        }
    }
    // Returns false both when Prepare or Start refuses and when jsDone does not come in time, so
    // callers assert on it. Events are processed inside the wait to let the job reach its end.
    bool RunJob(TExportJob& job)
    {
        if (!job.Prepare() || !job.Start())
            return false;
        return WaitUntil([&] {
            QCoreApplication::processEvents();
            return job.State == jsDone;
        });
    }

    TWorkspaceFixture ws;
    QTemporaryDir out;
};

// The job starts its sensors at its last run, shows the counter, and ends with the failures.
TEST_F(ExportRunServiceTest, JobRunsItsConfigurationAndHearsHowItEnded)
{
    AddConfiguration();
    TExportJob job(false);
    job.Workspace = 1;
    job.ExportIndex = 0;
    // The run takes up the day's hourly values at 18:00, which leaves the last six, one line each
    // in the file.
    job.LastRun = seriestest::At(2026, 3, 10, 18);
    ASSERT_TRUE(RunJob(job));
    QFile file(out.path() + "/0001.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count('\n'), 6);
    EXPECT_TRUE(job.StatusText.contains("0000000001/0002"))
        << job.StatusText.toStdString();

    TExportJob unknown(false);
    unknown.Workspace = 1;
    unknown.ExportIndex = 7;
    EXPECT_FALSE(unknown.Prepare());
    EXPECT_EQ(unknown.ErrorText, "Exportindex 007 not found!");
}

// A job's EXPO.INI section runs as the dialog's does (status bar and "Log" window in the program)
// and ends with what went wrong instead of an empty "ready": here the workspace has no sensor
// list to export.
TEST_F(ExportRunServiceTest, AnExpoIniJobThatFailsSaysWhyInItsStatusAndRunsAsTheDialogDoes)
{
    QFile ini(ws.WorkspaceFolder() + "EXPO.INI");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[2]\r\nCONFIG_NAME=Spiegel\r\nFILE_PATH=" + out.path() + "\r\nFILE_NAME=<SENSOR(1,4)>.txt\r\n")
                  .toUtf8());
    ini.close();
    QList<int> shown;
    SetExpoIniRunner([&shown](const QString& folder, int section, double start, double end) {
        shown << section;
        return RunExpoIniExport(folder, section, start, end, {});
    });
    TExportJob job(false);
    job.Workspace = 1;
    // 30002 stands for section 2 of EXPO.INI: 30000 is taken off before the runner is called.
    job.ExportIndex = 30002;
    ASSERT_TRUE(RunJob(job));
    // The runner refers to the local list, so it is removed before that list goes out of scope.
    SetExpoIniRunner({});
    EXPECT_EQ(shown, QList<int>{2});
    EXPECT_TRUE(job.StatusText.contains("QUICKCFG3.DB")) << job.StatusText.toStdString();
}

TEST_F(ExportRunServiceTest, BreakBeforeTheFirstSensorCancelsTheJob)
{
    AddConfiguration();
    TExportJob job(false);
    job.Workspace = 1;
    // A break is a normal end for RunJob: the state still becomes jsDone, and the text Break tells
    // it apart.
    job.BreakRequested = true;
    ASSERT_TRUE(RunJob(job));
    EXPECT_EQ(job.StatusText, "Break");
    EXPECT_FALSE(QFile::exists(out.path() + "/0001.txt"));
}

// The SYNOP job hands its own switches on: one file per station here, appended to.
TEST_F(ExportRunServiceTest, SynopJobWritesWithItsSwitches)
{
    QFile stations(ws.WorkspaceFolder() + "SYNOP_STATIONS.TXT");
    ASSERT_TRUE(stations.open(QIODevice::WriteOnly));
    stations.write("1\r\n2\r\n");
    stations.close();
    TSynopExportJob job(false);
    job.Workspace = 1;
    job.ReadSettings("<FILEPATH>" + out.path() + "</FILEPATH><FILENAME><STATION(1,10)>.syn</FILENAME>"
                     "<ONE_FILE>FALSE</ONE_FILE><APPEND>TRUE</APPEND>");
    job.NextRun = seriestest::At(2026, 3, 11, 12, 0, 5);
    // Two starts with APPEND on must leave two message ends in a file, one per run. The files are
    // read right after without pumping events, so Start has to finish the writing itself.
    for (int run = 0; run < 2; ++run)
        ASSERT_TRUE(job.Start());
    for (const char* name : {"/0000000001.syn", "/0000000002.syn"}) {
        QFile file(out.path() + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(file.readAll().count("NNNN"), 2) << name;
    }
}

} // namespace
