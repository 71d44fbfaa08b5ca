/*
 * Drives the scheduler tick by tick with a clock the test sets, and checks when jobs are prepared,
 * started, finished, retried and freed. Tests move now and call Tick; fake jobs record the calls
 * they get, and their fake workers end when the test says so. A job's end takes two steps: Stop
 * marks it done, and a later Tick calls Finish, which sets the last run and triggers dependants.
 * The scheduler owns the jobs, so the raw pointers the tests keep are valid until the job is
 * removed. The batch tests load real jobs from a table in a temporary folder.
 */
#include "automation/jobs/CommJobs.h"
#include "automation/jobs/JobScheduler.h"
#include "automation/jobs/JobSchedule.h"
#include "automation/jobs/JobTables.h"
#include "automation/jobs/JobThread.h"
#include "automation/jobs/ProtocolPrinter.h"
#include "automation/jobs/TableJobs.h"
#include "core/base/DateHelpers.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "core/db/WorkspaceTables.h"
#include "platform/table/Table.h"
#include "shell/AlarmList.h"
#include "shell/ShellState.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>

namespace {

TDateTime At(int day, int hour, int minute = 0) { return EncodeDate(2026, 3, day) + EncodeTime(hour, minute, 0); }

// RequestStop merely records the request and leaves alive as it is, so a test can look at the time
// between asking a worker to stop and its end.
struct TFakeWorker : IJobWorker {
    bool alive = true;
    bool stopAsked = false;
    bool Resume() override { return true; }
    bool Alive() const override { return alive; }
    void RequestStop() override { stopAsked = true; }
};

// A job whose work is scripted by the test: it runs in a worker the test ends or lets die.
class TFakeJob : public TJob {
public:
    TFakeJob(int kind, int index, bool eventTriggered) : TJob(kind, eventTriggered) { ConfigIndex = index; }
    bool prepareResult = true;
    int prepares = 0, starts = 0, finishes = 0;
    // Kept besides ThreadHandle, so the test can still reach the worker after Stop has dropped the
    // handle.
    std::shared_ptr<TFakeWorker> worker;

    bool Prepare() override
    {
        ++prepares;
        if (!prepareResult)
            ErrorText = "unreachable";
        return prepareResult;
    }
    // Leaves State alone: the jsRunning that the tests expect after a Tick is set by the
    // scheduler.
    bool Start() override
    {
        ++starts;
        worker = std::make_shared<TFakeWorker>();
        ThreadHandle = worker;
        return true;
    }
    bool Finish() override
    {
        ++finishes;
        // Read once, before the state and the next run change, so the last run and the trigger
        // time of the dependants are the same value.
        const TDateTime runTime = RunTime();
        SetLastRun(runTime);
        TriggerDependants(runTime);
        // An event-triggered job goes back to waiting for its next trigger; a timed one becomes
        // ready, here without a next run, so it does not repeat by itself.
        SetState(EventTriggered ? jsWaiting : jsReady);
        if (!EventTriggered)
            SetNextRun(0);
        // Must stay the last step: the object is gone afterwards, and what follows returns a
        // constant without touching a member.
        if (FreeWhenDone)
            RemoveAndFree();
        return true;
    }
    // Only marks the end; Finish is left to the scheduler's next step.
    void Stop(int) override
    {
        SetState(jsDone);
        ThreadHandle.reset();
    }
};

// A polling run scripted by the test: what its start and finish answer and its status text.
class TScriptedPollingService : public IPollingRunService {
public:
    TDateTime firstRun = 0;  // the due time of a new job
    TDateTime startResult = -1;
    TDateTime finishNext = 0;
    QString status;

    std::unique_ptr<IPollingRun> CreateRun(TJob&, int, int, bool) override
    {
        return std::make_unique<TRun>(*this);
    }
    IJobView* OpenStatusWindow(TJob&) override { return nullptr; }

private:
    // Reads the script through a reference, so values set after the run was created still count,
    // and the script has to outlive any call to the run.
    class TRun : public IPollingRun {
    public:
        explicit TRun(const TScriptedPollingService& script) : script(script) {}
        TDateTime StartRun(bool) override { return script.startResult; }
        void SetOneOffRange(TDateTime, TDateTime) override {}
        QString StatusText() const override { return script.status; }
        bool HideExecutionWindow() const override { return true; }
        TDateTime NextRunTime() const override { return script.firstRun; }
        std::shared_ptr<IJobWorker> CreateThread(TJob&) override { return nullptr; }
        // Reports a pending retry with the scripted time, which puts the job into its pause before
        // the next attempt.
        void FinishRun(TDateTime& nextRun, bool& retryPending) override
        {
            nextRun = script.finishNext;
            retryPending = true;
        }
        bool NewRawData() const override { return false; }
        int Workspace() const override { return 1; }
        void TriggerLimitCycle() override {}

    private:
        const TScriptedPollingService& script;
    };
};

class JobSchedulerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // ProgramDataDir is a global, so the old value is kept and put back for the tests that
        // follow.
        savedDataDir = ProgramDataDir;
        ProgramDataDir = folder.path();
    }
    void TearDown() override
    {
        ProgramDataDir = savedDataDir;
    }
    // Ownership passes to the scheduler; the cast is valid because AddJob hands back the very job
    // it was given.
    TFakeJob* Add(int kind, int index, bool eventTriggered, TDateTime nextRun = 0)
    {
        auto job = std::make_unique<TFakeJob>(kind, index, eventTriggered);
        job->NextRun = nextRun;
        return static_cast<TFakeJob*>(scheduler.AddJob(std::move(job)));
    }

    // A timed batch job of index 0 in BAT_JOBS whose file is missing.
    void AddBatchRow(const QString& name, const TJobSchedule& schedule, TDateTime lastRun = 0)
    {
        ASSERT_TRUE(CreateBatchJobTable());
        TTable table;
        table.DatabaseName = folder.path();
        table.TableName = "BAT_JOBS";
        table.Open();
        table.Append();
        table.FieldByName("JOBINDEX").SetAsInteger(0);
        table.FieldByName("JOBNAME").SetAsString(name);
        table.FieldByName("BATCHFILE").SetAsString(folder.filePath("missing.sh"));
        table.FieldByName("AUTOSTART").SetAsBoolean(true);
        table.FieldByName("EVENT").SetAsBoolean(false);
        WriteJobSchedule(table, schedule);
        // Without a last run the field stays unset, like that of a job that has never run.
        if (lastRun != 0)
            table.FieldByName("LASTTIME").SetAsDateTime(lastRun);
        table.Post();
    }

    QTemporaryDir folder;
    QString savedDataDir;
    TProgramDirScope programDir{folder.path()};
    // The lambda reads now at each call, so assigning to now is enough to move the program's time.
    TClockScope clock{[this] { return now; }};
    TDateTime now = At(2, 10);
    // Declared last and so destroyed first, while the clock and the folder its jobs may use still
    // exist.
    TJobScheduler scheduler;
};

}  // namespace

// The program asks whether it may close: a job that falls due meanwhile, or an alarm job that
// would wait for calls, does not start; a cancelled close lets them start. The closing asks the
// running workers to stop and tells when none runs any more.
TEST_F(JobSchedulerTest, NoJobStartsWhileStartsAreHeldAndTheClosingStopsRunningWorkers)
{
    // Due exactly at the fixture's start time, so the first Tick starts it before the starts are
    // held.
    TFakeJob* running = Add(jkExport, 1, false, At(2, 10));
    scheduler.Tick();
    ASSERT_EQ(running->State, jsRunning);
    TFakeJob* due = Add(jkExport, 2, false, At(2, 10, 5));
    TFakeJob* alarm = Add(jkAlarm, 3, false);
    alarm->SetState(jsWaiting); // waits for calls
    scheduler.HoldJobStarts(true);
    now = At(2, 10, 5);
    scheduler.Tick();
    // Being due or waiting for calls is not lost while starts are held: both jobs start at the
    // first Tick after the release.
    EXPECT_EQ(due->starts, 0);
    EXPECT_EQ(alarm->starts, 0);
    scheduler.HoldJobStarts(false);
    scheduler.Tick();
    EXPECT_EQ(due->starts, 1);
    EXPECT_EQ(alarm->starts, 1);

    scheduler.StopJobWorkers();
    for (TFakeJob* job : {running, due, alarm}) {
        EXPECT_TRUE(job->BreakRequested) << job->ConfigIndex;
        EXPECT_TRUE(job->worker->stopAsked) << job->ConfigIndex;
    }
    // StopJobWorkers asks but does not wait, so the three workers, still alive, keep this false.
    EXPECT_FALSE(scheduler.JobWorkersEnded());
    for (TFakeJob* job : {running, due, alarm})
        job->worker->alive = false;
    EXPECT_TRUE(scheduler.JobWorkersEnded());
    // Once closing, nothing starts again.
    TFakeJob* triggered = Add(jkScript, 4, true);
    // The trigger comes after StopJobWorkers, which blocks starts for good, unlike HoldJobStarts.
    scheduler.TriggerJob(jkScript, 4);
    scheduler.Tick();
    EXPECT_EQ(triggered->starts, 0);
}

// Freeing a worker whose thread does not end (a call that hangs) waits its bound, no longer; the
// thread ends on its own later.
TEST_F(JobSchedulerTest, FreeingAJobWorkerThatDoesNotEndWaitsOnlyItsBound)
{
    TFakeJob* job = Add(jkExport, 1, false);
    // Shared and captured by value, because the thread goes on after the worker object is freed
    // and must not reach into it for its flags.
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto worker = std::make_unique<TJobThread>(
        *job,
        [release, ended] {
            // Ends by itself after a while, so that a worker freed without a bound shows as slow.
            WaitUntil([&] { return release->load(); }, 3000);
            *ended = true;
        },
        [] {}, std::chrono::milliseconds(200));
    ASSERT_TRUE(worker->Resume());
    QElapsedTimer freeing;
    freeing.start();
    worker.reset();
    // The limit lies between the 200 ms bound and the 3000 ms after which the thread would end by
    // itself, so an unbounded wait would fail here.
    EXPECT_LT(freeing.elapsed(), 1500);
    *release = true;
    // Waits for the thread to finish its work before the test and its job go away.
    EXPECT_TRUE(WaitUntil([&] { return ended->load(); }));
}

TEST_F(JobSchedulerTest, TimedJobRunsWhenDueAndTriggersItsDependants)
{
    TFakeJob* timed = Add(jkExport, 1, false, At(2, 10, 5));
    TFakeJob* dependant = Add(jkScript, 4, true);
    scheduler.AddDependant(jkExport, 1, jkScript, 4);
    scheduler.AddDependant(jkExport, 1, jkBatch, 9);  // not loaded: skipped

    scheduler.Tick();
    EXPECT_EQ(timed->prepares, 0);  // not due yet
    now = At(2, 10, 5);
    scheduler.Tick();
    EXPECT_EQ(timed->State, jsRunning);
    timed->Stop(StopNormal);
    // This Tick finishes the timed job and makes the dependant ready, but does not start it yet;
    // that takes the next Tick.
    scheduler.Tick();
    EXPECT_EQ(timed->finishes, 1);
    EXPECT_EQ(timed->LastRun, At(2, 10, 5));
    EXPECT_EQ(dependant->State, jsReady);
    // The dependant carries the planned run time of the job that triggered it.
    EXPECT_EQ(dependant->TriggerTime, At(2, 10, 5));
    scheduler.Tick();
    EXPECT_EQ(dependant->State, jsRunning);
    EXPECT_FALSE(scheduler.AllJobsIdle());
}

TEST_F(JobSchedulerTest, FailedPrepareOfTriggeredJobIsRetriedEveryTick)
{
    TFakeJob* job = Add(jkScript, 1, true);
    job->prepareResult = false;
    scheduler.TriggerJob(jkScript, 1);
    scheduler.Tick();
    scheduler.Tick();
    // One attempt per Tick: the failure leaves the job ready instead of waiting for a new trigger,
    // and its error text becomes the status.
    EXPECT_EQ(job->prepares, 2);
    EXPECT_EQ(job->State, jsReady);
    EXPECT_EQ(job->StatusText, "unreachable");
}

TEST_F(JobSchedulerTest, PollingJobWhosePortIsBusyShowsWhyItWaits)
{
    TScriptedPollingService polling;
    polling.firstRun = At(2, 10, 5);
    // A time returned by StartRun means not now, try again then: the job stays ready and takes
    // 10:06 as its next run.
    polling.startResult = At(2, 10, 6);
    polling.status = "Port not available / in use!'";
    TService<IPollingRunService>::Register(&polling);
    TJob* job = scheduler.AddJob(std::make_unique<TAZAJob>(3, 1));
    now = At(2, 10, 5);
    scheduler.Tick();
    // The service is a local of this test, so the registration must not outlast it.
    TService<IPollingRunService>::Register(nullptr);
    EXPECT_EQ(job->State, jsReady);
    EXPECT_EQ(job->NextRun, At(2, 10, 6));
    EXPECT_EQ(job->StatusText, "Port not available / in use!'");
}

TEST_F(JobSchedulerTest, FinishedPollingRunShowsItsRedialPause)
{
    TScriptedPollingService polling;
    polling.finishNext = At(2, 10, 10);
    polling.status = "Reading pause (1/3)";
    TAZAJob job(3, 1);
    // The run is attached by hand, and Stop and Finish are called in the scheduler's order, so
    // neither a scheduler nor a registered service takes part.
    job.RunObject = polling.CreateRun(job, 3, 1, false);
    job.Stop(StopNormal);
    job.Finish();
    EXPECT_EQ(job.NextRun, At(2, 10, 10));
    EXPECT_EQ(job.StatusText, "Reading pause (1/3)");
}

TEST_F(JobSchedulerTest, DeadWorkerFinishesItsJob)
{
    TFakeJob* job = Add(jkExport, 2, false, now);
    scheduler.Tick();
    ASSERT_EQ(job->State, jsRunning);
    // The worker dies without Stop having been called; the next Tick must notice this and finish
    // the job, or it would stay running for ever.
    job->worker->alive = false;
    scheduler.Tick();
    EXPECT_EQ(job->finishes, 1);
    EXPECT_EQ(job->StatusText, "Thread not alive!");
    EXPECT_EQ(job->State, jsReady);
}

TEST_F(JobSchedulerTest, KilledJobIsFreedOnceIdleAndSelfFreeingJobsLeaveTheList)
{
    TFakeJob* running = Add(jkExport, 3, false, now);
    scheduler.Tick();
    running->RequestKill();
    running->BreakRequested = true;
    scheduler.Tick();
    // A kill request does not free a job whose worker is still at work, because the worker may be
    // using it.
    EXPECT_EQ(scheduler.Jobs().size(), 1u);  // still running
    running->Stop(StopCancelled);
    scheduler.Tick();  // finished, back to ready
    scheduler.Tick();  // purged
    EXPECT_TRUE(scheduler.Jobs().empty());

    TFakeJob* once = Add(jkBatch, 5, false, now);
    // Added after the job that frees itself, so it is reached only if the loop over the jobs copes
    // with the list shrinking under it.
    TFakeJob* after = Add(jkBatch, 6, false, now);
    once->FreeWhenDone = true;
    scheduler.Tick();
    once->Stop(StopNormal);
    after->Stop(StopNormal);
    scheduler.Tick();
    ASSERT_EQ(scheduler.Jobs().size(), 1u);
    EXPECT_EQ(after->finishes, 1);  // the step went on after the freed job
}

TEST_F(JobSchedulerTest, LookupsAndIds)
{
    TFakeJob* polling = Add(jkAutoRead, 7, false, At(3, 8));
    polling->Name = "North";
    Add(jkExport, 7, true)->Name = "Daily";
    EXPECT_EQ(scheduler.GetJobState(jkAutoRead, 7), jsReady);
    EXPECT_EQ(scheduler.GetJobState(jkAutoRead, 8), jsNotExisting);
    // Names are found without regard to case, and so are ids, as aza7 shows.
    EXPECT_EQ(scheduler.FindJobByName("north"), polling);
    EXPECT_EQ(scheduler.FindJobById("aza7"), polling);
    QString error;
    EXPECT_EQ(scheduler.FindJobById("XYZ1", &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
    // The prefix is known here, but the index is not a number, which also gives no job.
    EXPECT_EQ(scheduler.FindJobById("AZAx", &error), nullptr);
    EXPECT_EQ(JobIdText(*polling), "AZA7");
    // Each name ends with its own line break, the last one included.
    EXPECT_EQ(scheduler.GetTimerJobNames(0, true), "North\r\n");
    EXPECT_EQ(scheduler.GetTriggeredJobNames(jkExport, false), "Daily\r\n");
    EXPECT_EQ(scheduler.FindNextDueJob(0, true), polling);
}

TEST_F(JobSchedulerTest, ProtocolBuffersArePrintedEveryOtherTick)
{
    QStringList printed;
    // Takes the place of the real print command and records what would be run.
    TPrintRunner previous = SetPrintRunner([&](const QString& program, const QStringList& arguments) {
        printed << program + " " + arguments.join(' ');
        return true;
    });
    ProgramOptions.PrinterPath[1] = "office";
    {
        // The buffers are shared, so they are written under their lock, which this block releases
        // before the first Tick.
        std::lock_guard lock(ProtocolLogLock);
        ProtocolLogs[1] = "ABC";
    }
    scheduler.Tick();  // counter 1: odd, nothing printed
    EXPECT_TRUE(printed.isEmpty());
    scheduler.Tick();
    // Buffer 1 goes to Prt2.txt, as file names count from 1 and buffers from 0.
    QFile file(QDir(folder.path()).filePath("Prt2.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "ABC");
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed[0], "lp -d office " + file.fileName());
    EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath("Prt1.txt")));  // empty buffer: nothing
    // The runner refers to the local list printed, so it has to be replaced before the test ends.
    SetPrintRunner(previous);
    ProgramOptions.PrinterPath[1].clear();
}

// A one-off time that has passed neither ends the job's hourly runs nor makes the job due on every
// tick: over two and a half hours of minute ticks it runs at 07:00, 08:00 and 09:00.
TEST_F(JobSchedulerTest, APastOnceTimeNeitherStopsNorHurriesTheRegularRuns)
{
    TJobSchedule schedule;
    schedule.CYC_TYPE = ScheduleInterval | ScheduleOnce;
    schedule.CYC_TIME = 3600;
    schedule.ABS_TIME = At(1, 12);
    AddBatchRow("Hourly", schedule, At(2, 5));
    now = At(2, 6, 30);
    scheduler.LoadJobs();
    ASSERT_EQ(scheduler.Jobs().size(), 1u);
    TJob* job = scheduler.Jobs()[0].get();
    // From the last run at 05:00 the hourly grid gives 06:00, already past at 06:30, and then
    // 07:00; the once-time of the day before plays no part.
    EXPECT_NEAR(job->NextRun, At(2, 7), 1e-6);
    std::vector<TDateTime> runs;
    // 150 minutes from 06:30 reach 09:00, so the final Tick is the one that makes the third run.
    for (int minute = 0; minute <= 150; ++minute) {
        now = At(2, 6, 30) + minute / 1440.0;
        scheduler.Tick();
        // A run shows as a change of LastRun, compared at first with the stored 05:00 and then
        // with the last run collected.
        if (runs.empty() ? job->LastRun != At(2, 5) : job->LastRun != runs.back())
            runs.push_back(job->LastRun);
    }
    ASSERT_EQ(runs.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(runs[size_t(i)], At(2, 7 + i), 1e-6);
    EXPECT_NEAR(job->NextRun, At(2, 10), 1e-6);
}

TEST_F(JobSchedulerTest, BatchJobFromItsTableAdvancesAfterAMissingFile)
{
    TJobSchedule daily;
    daily.CYC_TYPE = ScheduleDaily;
    daily.DAY_TIME = EncodeTime(6, 0, 0);
    AddBatchRow(" Nightly ", daily);
    now = At(2, 5);
    scheduler.LoadJobs();
    ASSERT_EQ(scheduler.Jobs().size(), 1u);
    TJob* job = scheduler.Jobs()[0].get();
    // The spaces around the stored name are trimmed on loading.
    EXPECT_EQ(job->Name, "Nightly");
    EXPECT_EQ(job->NextRun, At(2, 6));
    // The row uses index 0, so the first free one is 1.
    EXPECT_EQ(FindFreeJobIndex(jkBatch), 1);

    now = At(2, 6, 1);
    scheduler.Tick();
    EXPECT_EQ(job->StatusText, "The specified file was not found.");
    EXPECT_EQ(job->State, jsReady);
    // The last run is the planned 06:00, not the 06:01 at which the Tick came, so a late start
    // does not shift the schedule. The missing file counts as a run too; otherwise the job would
    // stay due on each Tick.
    EXPECT_EQ(job->LastRun, At(2, 6));
    EXPECT_EQ(job->NextRun, At(3, 6));
    // Reads the table afresh, to show that the last run was stored and not just kept in the job.
    TTable table;
    table.DatabaseName = folder.path();
    table.TableName = "BAT_JOBS";
    table.Open();
    table.First();
    EXPECT_EQ(table.FieldByName("LASTTIME").AsDateTime(), At(2, 6));
}
