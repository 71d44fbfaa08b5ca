/*
 * Lets scripts look up, reschedule, trigger, end and reload jobs of the global JobScheduler, and
 * lets finished jobs call back into scripts. Lookups hand out TScriptJob copies, never TJob
 * pointers. Calls that are given such a copy search for the job again by kind and name through
 * Find, so a job that has gone in the meantime is simply not found. Without a scheduler, lookups
 * come back empty and changes do nothing.
 */
#include "app/wiring/ScriptJobService.h"

#include "automation/jobs/JobScheduler.h"
#include "automation/jobs/JobServices.h"
#include "automation/jobs/JobTypes.h"
#include "script/env/ScriptEventHandlers.h"
#include "script/env/functions/JobFunctions.h"

namespace {

TScriptJob ScriptJobOf(const TJob& job)
{
    // The last field is a snapshot: it tells whether the job was running at the lookup and does
    // not follow it afterwards.
    return {job.Kind, job.Name, job.NextRun, job.EventTriggered, job.State == jsRunning};
}

std::optional<TScriptJob> Found(const TJob* job)
{
    return job != nullptr ? std::optional<TScriptJob>(ScriptJobOf(*job)) : std::nullopt;
}

class TScriptJobService : public IScriptJobService {
public:
    std::optional<TScriptJob> FindJob(int kind, const QString& name) override
    {
        return JobScheduler == nullptr ? std::nullopt : Found(Find(kind, name));
    }
    std::optional<TScriptJob> FindNextDueJob(int kind) override
    {
        return JobScheduler == nullptr ? std::nullopt
                                       : Found(JobScheduler->FindNextDueJob(kind, kind == AnyJobKind));
    }
    QString TimerJobNames(int kind) override
    {
        return JobScheduler == nullptr ? QString() : JobScheduler->GetTimerJobNames(kind, kind == AnyJobKind);
    }
    QString TriggeredJobNames(int kind) override
    {
        return JobScheduler == nullptr ? QString()
                                       : JobScheduler->GetTriggeredJobNames(kind, kind == AnyJobKind);
    }
    void SetNextRun(const TScriptJob& job, double time) override
    {
        if (TJob* found = Find(job.Kind, job.Name)) {
            found->SetNextRun(time);
        }
    }
    void Trigger(const TScriptJob& job) override
    {
        if (TJob* found = Find(job.Kind, job.Name)) {
            // A found job implies a scheduler, since Find returns null without one, so
            // JobScheduler needs no check of its own here.
            JobScheduler->TriggerJob(found->Kind, found->ConfigIndex);
        }
    }
    void Kill(const TScriptJob& job) override
    {
        TJob* found = Find(job.Kind, job.Name);
        if (found == nullptr) {
            return;
        }
        // A job that is not busy goes at once; a busy one when the scheduler finds it idle.
        if (found->State == jsWaiting || found->State == jsReady) {
            // Frees the job: found must not be used after this call.
            JobScheduler->RemoveAndFree(found);
        } else {
            found->RequestKill();
        }
    }
    void Activate(int kind, const QString& name) override
    {
        if (JobScheduler != nullptr) {
            JobScheduler->ActivateJob(name, kind);
        }
    }

    std::optional<int> ReadingJobConfig(const QString& name) override
    {
        if (JobScheduler == nullptr) {
            return std::nullopt;
        }
        // The first match in the scheduler's order wins. An empty name matches whichever reading
        // job comes first; otherwise upper and lower case count as the same.
        for (const auto& job : JobScheduler->Jobs()) {
            if (job->Kind == jkAutoRead &&
                (name.isEmpty() || job->Name.compare(name, Qt::CaseInsensitive) == 0)) {
                return job->ConfigIndex;
            }
        }
        return std::nullopt;
    }
    bool ReplaceIdleReadingJob(const QString& name, const std::function<void(int config)>& rewrite) override
    {
        TJob* job = Find(jkAutoRead, name);
        // Only a waiting or ready job may be freed at once, as in Kill. In any other state, or
        // without a job, rewrite is not called either.
        if (job == nullptr || (job->State != jsWaiting && job->State != jsReady)) {
            return false;
        }
        // Copied out because the job is freed below, while its configuration number is still
        // needed to load it again.
        const int config = job->ConfigIndex;
        // Rewritten before the job is freed: a table another user holds raises here, and the job
        // stays loaded instead of vanishing from the scheduler.
        rewrite(config);
        JobScheduler->RemoveAndFree(job);
        JobScheduler->LoadAutoReadJob(config, true);
        JobScheduler->LoadDependencies(false, jkAutoRead, config);
        return true;
    }

private:
    static TJob* Find(int kind, const QString& name)
    {
        if (JobScheduler == nullptr) {
            return nullptr;
        }
        // AnyJobKind searches by name alone, so if jobs of two kinds share a name, the scheduler
        // decides which one is found.
        return kind == AnyJobKind ? JobScheduler->FindJobByName(name)
                                  : JobScheduler->FindJobByKindAndName(kind, name);
    }
};

// Finished jobs reach the scripts' OnJobDone registrations.
class TJobDoneEvents : public IJobDoneEventService {
public:
    int RegistrationCount() const override { return int(JobDoneHandlerKeys().size()); }
    // value() gives an empty string for an index out of range.
    QString Registration(int index) const override { return JobDoneHandlerKeys().value(index); }
    void CallOnJobDone(int index, const QString& kindKeyword, const QString& name) override
    {
        CallJobDoneHandler(index, kindKeyword, name);
    }
};

} // namespace

void RegisterScriptJobService(bool on)
{
    // Static objects, so the pointers in the slots stay valid while the program runs; false only
    // empties the slots.
    static TScriptJobService service;
    static TJobDoneEvents jobDoneEvents;
    ScriptJobService::Register(on ? &service : nullptr);
    TService<IJobDoneEventService>::Register(on ? &jobDoneEvents : nullptr);
}
