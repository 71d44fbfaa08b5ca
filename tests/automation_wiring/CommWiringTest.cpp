/*
 * Runs clock, polling and alarm jobs against services held in a process-wide registry. The GPS
 * test starts a job on a worker thread and pumps the event loop until the job is done. The alarm
 * trigger fixture points the data folder and the global scheduler at its own objects, writes
 * configurations, then checks which job's next run moved. The last test asks the alarm job service
 * from two threads. What a test puts into shared state has to be taken out again before its own
 * objects go.
 */
#include "automation/jobs/ClockJobs.h"
#include "automation/jobs/CommJobs.h"
#include "automation/jobs/JobScheduler.h"
#include "automation/wiring/AlarmRunService.h"
#include "automation/wiring/PollingRunService.h"
#include "comm/link/KomOwner.h"
#include "comm/polling/AzaConfig.h"
#include "shell/ShellState.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace {

class TFakeGpsClock : public IGpsClockService {
public:
    bool SyncClockFromGps(int port) override
    {
        this->port = port;
        thread = QThread::currentThread();
        // The job still reaches jsDone after this false, so the test covers the end of a run and
        // not a successful clock setting.
        return false;
    }
    int port = 0;
    QThread* thread = nullptr;
};

void WaitForState(const TJob& job, int state)
{
    QElapsedTimer timer;
    timer.start();
    // The job ends in this thread's event loop, so the loop has to be pumped here; after 5000 ms
    // the wait gives up and the caller's check on State reports the failure.
    while (job.State != state && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

TEST(GpsJob, ReadsTheReceiverInAWorkerAndEndsInTheUserInterfaceThread)
{
    TFakeGpsClock gps;
    TService<IGpsClockService>::Register(&gps);
    TGPSJob job(4);
    job.SetState(jsRunning);
    ASSERT_TRUE(job.Start());
    WaitForState(job, jsDone);
    TService<IGpsClockService>::Register(nullptr);
    EXPECT_EQ(job.State, jsDone);
    EXPECT_EQ(gps.port, 4);
    EXPECT_NE(gps.thread, QThread::currentThread());
    EXPECT_FALSE(job.ThreadHandle);

    // Without the service the job cannot start and says why.
    TGPSJob orphan(4);
    EXPECT_FALSE(orphan.Start());
    EXPECT_FALSE(orphan.ErrorText.isEmpty());
}

class AlarmTriggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedDataDir = ProgramDataDir;
        ProgramDataDir = folder.path();
        RegisterPollingRunService(true);
        savedScheduler = JobScheduler;
        JobScheduler = &scheduler;
    }
    void TearDown() override
    {
        JobScheduler = savedScheduler;
        RegisterPollingRunService(false);
        ProgramDataDir = savedDataDir;
    }
    TJob* AddPollingJob(int number, const QString& name)
    {
        TAZAObj c;
        c.Params.Name = name;
        c.Params.Workspace = 1;
        c.Params.StandardCycle = 86400;
        c.Params.LimitCycle = 600;
        c.Entries.resize(1);
        // Written before the job is made, because the constructor takes NextRun from this
        // configuration.
        WriteAzaConfig(c, number);
        auto job = std::make_unique<TAZAJob>(number, 1);
        job->Name = name;
        job->State = jsReady;
        return scheduler.AddJob(std::move(job));
    }
    QTemporaryDir folder;
    QString savedDataDir;
    TClockScope clock{[] { return EncodeDate(2024, 3, 5) + EncodeTime(10, 20, 0); }};
    TJobScheduler scheduler;
    TJobScheduler* savedScheduler = nullptr;
};

TEST_F(AlarmTriggerTest, TriggeredPollingJobRunsAtItsNextLimitCycle)
{
    TJob* north = AddPollingJob(1, "North");
    TJob* south = AddPollingJob(2, "South");
    const TDateTime southNext = south->NextRun;
    ASSERT_GT(north->NextRun, EncodeDate(2024, 3, 5) + EncodeTime(10, 30, 0));

    // The clock stands at 10:20, so with a limit cycle of 600 s the next slot is 10:30. The name
    // matches regardless of case, and a name without a job is passed over.
    TriggerPollingLimitCycles({"north", "Nobody"}, NowDateTime());
    EXPECT_NEAR(north->NextRun, EncodeDate(2024, 3, 5) + EncodeTime(10, 30, 0), 1e-7);
    EXPECT_EQ(south->NextRun, southNext);
    TAZAObj stored;
    ReadAzaConfig(stored, 1);
    EXPECT_EQ(stored.LimitTriggered, 1);
}

TEST(AlarmJobService, WorkersFindAnAlarmJobsPortBusy)
{
    RegisterAlarmRunService(true);
    IAlarmJobService* jobs = TService<IAlarmJobService>::Get();
    ASSERT_NE(jobs, nullptr);
    EXPECT_EQ(jobs->AlarmJobState(3), IAlarmJobService::TState::NotFound);
    IAlarmJobService::TState fromWorker = IAlarmJobService::TState::NotFound;
    std::thread worker([&] { fromWorker = jobs->AlarmJobState(3); });
    worker.join();
    EXPECT_EQ(fromWorker, IAlarmJobService::TState::Busy);
    RegisterAlarmRunService(false);
}
