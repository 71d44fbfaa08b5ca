/*
 * Connects the job scheduler to alarm processing. For an alarm job the service creates a run
 * object that reads its configuration, supplies the worker thread that makes the call, and passes
 * status texts to both the job and the run window's feed. When a run finishes, the automatic
 * readings it names are triggered, either in their live run or by moving their next start forward.
 * A second service lets connection code ask about, close or label alarm jobs by number.
 */
#include "automation/wiring/AlarmRunService.h"

#include "automation/jobs/CommJobs.h"
#include "automation/jobs/JobScheduler.h"
#include "automation/jobs/JobThread.h"
#include "automation/wiring/RunWindowFactory.h"
#include "comm/alarms/AlarmRunObj.h"
#include "comm/alarms/AlarmTriggerGroups.h"
#include "comm/link/KomOwner.h"
#include "core/base/MessageService.h"
#include "platform/table/Table.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

namespace {

class TAlarmRun : public IAlarmRun {
public:
    TAlarmRun(TJob& job, int number) : job(job), run(number)
    {
        // Status reports come from the worker too: the job hears of them in the user-interface
        // thread, and not at all once this run is gone; the feed keeps them for the run window.
        run.SetStatusListener([this, feed = texts](const TKomRuntimeText& texts) {
            feed->Publish(texts);
            // The text is copied into the queued call because it runs later, in the thread context
            // belongs to. this->job names the member; a plain job would mean the constructor's
            // parameter, which is not captured.
            QMetaObject::invokeMethod(&context, [this, status = texts.StatusText] { this->job.SetStatusText(status); },
                                      Qt::QueuedConnection);
        });
    }
    // Kept apart from the constructor so that unreadable configuration becomes a false result and
    // a log line. On success the first texts are published before any call starts.
    bool Init()
    {
        try {
            run.Init();
            texts->Publish(run.RunTexts());
            return true;
        } catch (const EDatabaseError& e) {
            LogProgramLine(QStringLiteral("Alarm processing %1 cannot be read: %2").arg(run.Number()).arg(e.Message()));
            return false;
        }
    }
    bool CheckCall() override { return run.CheckCall(); }
    std::shared_ptr<IJobWorker> CreateThread(TJob& owner) override
    {
        TKAlmRunObj* alarm = &run;
        // Both functions hold a plain pointer into this object, so it must outlive the worker. The
        // second one only raises the stop flag; it does not wait for the call to end.
        return std::make_shared<TJobThread>(owner, [alarm] { alarm->ExecuteCall(); },
                                            [alarm] { alarm->StopRequest() = true; });
    }
    void Finish() override
    {
        // A job that was broken off or killed is reported to the run as such, and the run decides
        // which names come back.
        const QStringList triggered = run.Finish(job.BreakRequested || job.KillRequested);
        TriggerPollingLimitCycles(triggered, NowDateTime());
    }
    TDateTime LastAlarmTime() const override { return run.LastAlarmTime(); }
    void CloseLink() override { run.CloseAlarmLink(true); }
    std::shared_ptr<const TRunTextsFeed> Texts() const { return texts; }

private:
    TJob& job;
    // Declared ahead of run and so destroyed after it: the listener handed to run does not outlast
    // the object its calls are queued to.
    QObject context;
    TKAlmRunObj run;
    // Shared with the run window, which can keep showing the last texts after this run is gone.
    std::shared_ptr<TRunTextsFeed> texts = std::make_shared<TRunTextsFeed>();
};

// The scheduler's alarm jobs for the connection objects. The scheduler lives in the
// user-interface thread: a connection opened in a worker (the GPS job) finds an alarm job's port
// busy instead of reaching into it.
class TAlarmJobs : public IAlarmJobService {
public:
    TState AlarmJobState(int number) override
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            return TState::Busy;
        const TJob* job = Find(number);
        // Only a waiting job counts as Waiting; every other state is reported as Busy.
        return !job ? TState::NotFound : job->State == jsWaiting ? TState::Waiting : TState::Busy;
    }
    void CloseAlarmLink(int number) override
    {
        // The cast gives null for a missing job as well as for one of another type, so both are
        // passed over, like a job without a run.
        if (auto* job = dynamic_cast<TAlarmJob*>(Find(number)); job && job->RunObject)
            job->RunObject->CloseLink();
    }
    void SetAlarmJobStatus(int number, const QString& text) override
    {
        if (TJob* job = Find(number))
            job->SetStatusText(text);
    }

private:
    static TJob* Find(int number) { return JobScheduler ? JobScheduler->FindJob(jkAlarm, number) : nullptr; }
};

}  // namespace

std::unique_ptr<IAlarmRun> TAlarmRunService::CreateRun(TJob& job, int configIndex)
{
    auto run = std::make_unique<TAlarmRun>(job, configIndex);
    if (!run->Init())
        return nullptr;
    return run;
}

IJobView* TAlarmRunService::OpenStatusWindow(TJob& job)
{
    auto* alarm = dynamic_cast<TAlarmJob*>(&job);
    if (!alarm || !alarm->RunObject)
        return nullptr;
    // Every run of this service is a TAlarmRun.
    return OpenRunWindow(job, static_cast<const TAlarmRun&>(*alarm->RunObject).Texts());
}

// A running or done job is told through its run object, and its stored schedule is left alone. In
// other states the trigger is stored in the configuration and the next start may move. Names
// without an automatic reading job are skipped.
void TriggerPollingLimitCycles(const QStringList& configNames, TDateTime now)
{
    for (const QString& name : configNames) {
        auto* job = dynamic_cast<TAZAJob*>(JobScheduler ? JobScheduler->FindJobByKindAndName(jkAutoRead, name) : nullptr);
        if (!job)
            continue;
        if (job->State == jsRunning || job->State == jsDone) {
            if (job->RunObject)
                job->RunObject->TriggerLimitCycle();
            continue;
        }
        try {
            const TDateTime next = MarkAzaLimitTriggered(job->ConfigIndex, now);
            // The start is only moved earlier: with NextRun at 10:30, a result of 10:05 replaces
            // it, while 10:45 changes nothing.
            if (next < job->NextRun)
                job->SetNextRun(next);
        } catch (const EDatabaseError& e) {
            // Caught inside the loop, so one unreadable configuration does not keep the remaining
            // names from being triggered.
            LogProgramLine(QStringLiteral("Automatic reading %1: the alarm's limit cycle cannot be set: %2")
                               .arg(name, e.Message()));
        }
    }
}

void RegisterAlarmRunService(bool active)
{
    // Static, so the registered pointers stay valid after this function returns. Calling with
    // false registers null for both services, and a later true brings back the same two objects.
    static TAlarmRunService service;
    static TAlarmJobs jobs;
    TService<IAlarmRunService>::Register(active ? &service : nullptr);
    TService<IAlarmJobService>::Register(active ? &jobs : nullptr);
}
