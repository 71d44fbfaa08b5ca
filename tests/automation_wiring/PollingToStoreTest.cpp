// The main road end to end: a polling job reads a simulated logger on a pseudo-terminal, the
// heartbeat's immediate transfer converts the raw file through the scheduler and the jobs' host
// service, the sensor's stored series holds the polled values, and "Evaluate" on the sensor (the
// opener the tree's double click and popup use) shows them in its graph window.

#include "automation/jobs/CommJobs.h"
#include "automation/jobs/JobScheduler.h"
#include "automation/wiring/JobHostService.h"
#include "automation/wiring/PollingRunService.h"
#include "comm/polling/AzaConfig.h"
#include "core/base/ProgramOptions.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationParams.h"
#include "core/ui/MultiConfigForm.h"
#include "graph/ui/GraphForm.h"
#include "graph/ui/GraphWindowService.h"
#include "intake/raw/RawFileIndex.h"
#include "shell/Heartbeat.h"
#include "shell/ShellState.h"
#include "shell/admin/SensorEvaluation.h"
#include "tests/comm_link/LinkFixture.h"
#include "tests/comm_link/DirectLinePath.h"
#include "tests/comm_link/SimulatedLogger.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QRegularExpression>

namespace {

constexpr char Station[] = "0012345678";
constexpr int ConfigIndex = 4;

// The logger's value of a quarter hour: raw hexadecimal with two decimals.
int RawValue(int day, int index)
{
    // Day 0, index 0 gives 1000, which is 10.00 in the series; day 1, index 4 gives 2004, or
    // 20.04. Distinct values let the test tell a shifted or swapped day from a right one.
    return 1000 * (day + 1) + index;
}

QList<QByteArray> SensorItems(QDate first, int days)
{
    QList<QByteArray> items = {"K85 0001    ", "K06 00000001", "K100110 0 00", "K18 00:15:00",
                               "K20        2"};
    for (int d = 0; d < days; ++d) {
        // A day is a date item followed by 24 * 4 = 96 values of four upper-case hexadecimal
        // digits; 1000 is sent as 03E8.
        items << "K30 " + first.addDays(d).toString("dd.MM.yy").toLatin1();
        for (int i = 0; i < 96; ++i)
            items << QByteArray::number(RawValue(d, i), 16).rightJustified(4, '0').toUpper();
    }
    return items;
}

QStringList PoolFiles(const QString& pool)
{
    // The wildcard would also let through names such as ED1.TMP, so the expression keeps just ED
    // followed by digits. A folder that does not exist gives an empty list too.
    return QDir(pool).entryList({"ED*"}, QDir::Files).filter(QRegularExpression("^ED\\d+$"));
}

class PollingToStoreTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        savedDataDir = ProgramDataDir;
        ProgramDataDir = dataFolder.path();
        savedOptions = ProgramOptions;
        ProgramOptions.AZA_Immediate_Rawdata_Transfer = true;
        RegisterPollingRunService(true);
        RegisterJobHostService(true);
        // The heartbeat reaches the scheduler through this service; it is the fixture's own
        // member, hence the unregistering in TearDown.
        TService<IJobSchedulerService>::Register(&scheduler);

        ws.AddStation(Station, "Pegel Nord");
        TSsParameter sensor;
        InitSensorParams("0001", sensor);
        sensor.Name = "Wasserstand";
        // The unit is a tenth of a second: 9000 / 10 = 900 s.
        sensor.Interval = 9000; // 15 minutes
        ws.AddSensor(Station, sensor);

        // Starting two days back makes both days complete: the last value falls on the midnight
        // that begins today.
        first = QDate::currentDate().addDays(-2);
        logger.SetStoredItems("0001", SensorItems(first, 2));
        logger.Sensors = {"0001"};
        // Items and sensors are set before Start, because the logger reads its settings in its own
        // thread.
        logger.Start();
    }
    void TearDown() override
    {
        logger.Stop();
        TService<IJobSchedulerService>::Register(nullptr);
        RegisterJobHostService(false);
        RegisterPollingRunService(false);
        // The flag is global per workspace and would otherwise still be set for a later test's
        // heartbeat.
        WorkspaceHasNewRawData[TWorkspaceFixture::Workspace] = false;
        ProgramOptions = savedOptions;
        ProgramDataDir = savedDataDir;
        LinkTest::TearDown();
    }
    void WriteConfig()
    {
        const int path = SaveDirectLinePath(QStringLiteral("Simulated logger"), Com);
        // SaveDirectLinePath returns the number the configuration refers to; a negative one means
        // there is no path to poll over.
        ASSERT_GE(path, 0);
        TAZAObj c;
        c.Params.Workspace = TWorkspaceFixture::Workspace;
        c.Params.PathNumber = path;
        c.Params.HideRunWindow = true;
        TAZAEntry entry;
        entry.Index = 0;
        entry.StationNumber = Station;
        entry.SensorNumber = "0001";
        c.Entries = {entry};
        WriteAzaConfig(c, ConfigIndex);
    }

    // One polling run of the job over the simulated logger, up to its end.
    void Poll(TAZAJob& job)
    {
        // Prepare needs the stored configuration to build the run, so it is written first. ReadNow
        // asks for a run at once, whatever time the job was due.
        WriteConfig();
        job.ReadNow = true;
        ASSERT_TRUE(job.Prepare()) << job.ErrorText.toStdString();
        ASSERT_TRUE(job.Start());
        ASSERT_TRUE(PumpUntil([&] { return job.State == jsDone; }, 60000));
    }

    TWorkspaceFixture ws;
    TSimulatedLogger logger{pty};
    QTemporaryDir dataFolder;
    QString savedDataDir;
    TProgramOptions savedOptions;
    TJobScheduler scheduler;
    QDate first;
};

} // namespace

TEST_F(PollingToStoreTest, PolledValuesReachTheStoredSeriesThroughTheImmediateTransfer)
{
    TAZAJob job(ConfigIndex, TWorkspaceFixture::Workspace);
    // An ASSERT inside Poll leaves just Poll; this wrapper stops the test as well.
    ASSERT_NO_FATAL_FAILURE(Poll(job));
    job.Finish(); // with immediate transfer the job leaves the conversion to the heartbeat
    const QString pool = DefaultRawFolder(ws.WorkspaceFolder());
    ASSERT_FALSE(PoolFiles(pool).isEmpty());
    ASSERT_TRUE(WorkspaceHasNewRawData[TWorkspaceFixture::Workspace]);

    THeartbeat heartbeat;
    heartbeat.Tick();
    EXPECT_FALSE(WorkspaceHasNewRawData[TWorkspaceFixture::Workspace]);
    // Every day stored: the raw file and its row leave the pool (the conversion runs in a worker).
    EXPECT_TRUE(PumpUntil([&] { return PoolFiles(pool).isEmpty(); }));

    TBinSensorData series(ws.StationFolder(Station), "0001", {}, TWorkspaceFixture::Workspace);
    const double day0 = EncodeDate(first.year(), first.month(), first.day());
    // Two days of 96 values. The extra 0.001 day, about 86 s, keeps the last value, at midnight
    // exactly, inside the range despite rounding.
    EXPECT_EQ(series.CountBetween(day0, day0 + 2.001), 192);
    series.First();
    // Values carry the end of their quarter hour: index 0 is 00:15.
    EXPECT_NEAR(series.CurTime, day0 + 15 / 1440.0, 1e-7);
    EXPECT_FLOAT_EQ(series.CurValue, RawValue(0, 0) / 100.0f);
    EXPECT_EQ(series.CurFlags, 0);
    // Position 100 lies past the 96 values of day 0, so it is day 1, index 4, the fifth quarter
    // hour: 01:15.
    series.MoveBy(100);
    EXPECT_NEAR(series.CurTime, day0 + 1 + 5 * 15 / 1440.0, 1e-7);
    EXPECT_FLOAT_EQ(series.CurValue, RawValue(1, 4) / 100.0f);
    // 100 + 91 = 191, the last of 192 positions counted from 0.
    series.MoveBy(91);
    EXPECT_NEAR(series.CurTime, day0 + 2, 1e-7);
    EXPECT_FLOAT_EQ(series.CurValue, RawValue(1, 95) / 100.0f);

    RegisterGraphWindowService();
    RegisterSensorEvaluation();
    TShellWindowRequest request;
    request.Workspace = TWorkspaceFixture::Workspace;
    request.Station = Station;
    request.Sensor = "0001";
    const bool opened = OpenShellWindow(TShellWindow::EvaluateSensor, request);
    auto* graphs = static_cast<TGraphWindowService*>(TService<IGraphWindowService>::Get());
    const QList<TGraphForm*> windows = graphs->Windows();
    // The size is checked before front(), and the failure is added without leaving the test, so
    // the clean-up below runs in both cases.
    if (opened && windows.size() == 1) {
        const TGraphSensor& curve = windows.front()->Sensor(1);
        EXPECT_EQ(CurveName(curve), "Pegel Nord / Wasserstand");
        EXPECT_EQ(curve.Data->CountBetween(day0, day0 + 2.001), 192);
    } else {
        ADD_FAILURE() << "Evaluate opened " << windows.size() << " graph windows";
    }
    graphs->CloseAllGraphWindows();
    RegisterShellWindow(TShellWindow::EvaluateSensor, {});
    TService<IGraphWindowService>::Register(nullptr);
    TService<IMultiGraphOpener>::Register(nullptr);
}

TEST_F(PollingToStoreTest, TheJobsOwnConversionRunsInAWorkerAndTheJobFinishesAfterIt)
{
    // Without immediate transfer Finish starts the conversion itself, so the heartbeat has no part
    // here.
    ProgramOptions.AZA_Immediate_Rawdata_Transfer = false;
    TAZAJob job(ConfigIndex, TWorkspaceFixture::Workspace);
    ASSERT_NO_FATAL_FAILURE(Poll(job));
    const QString pool = DefaultRawFolder(ws.WorkspaceFolder());
    job.Finish();
    // Finish returned before the conversion: the job waits for it.
    EXPECT_EQ(job.State, jsSuspended);
    ASSERT_TRUE(PumpUntil([&] { return job.State == jsReady; }));
    // No wait is needed: the job turns ready after its conversion has emptied the pool.
    EXPECT_TRUE(PoolFiles(pool).isEmpty());
    TBinSensorData series(ws.StationFolder(Station), "0001", {}, TWorkspaceFixture::Workspace);
    const double day0 = EncodeDate(first.year(), first.month(), first.day());
    EXPECT_EQ(series.CountBetween(day0, day0 + 2.001), 192);
}
