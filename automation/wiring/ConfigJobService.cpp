/*
 * Answers for a configuration by looking up its job in the global JobScheduler, with "not loaded"
 * or false while that pointer is null. Activation opens the job manager window before it loads the
 * job. A one-off run takes the job already loaded or loads one for the purpose, gives it the time
 * range and makes it due at once, so the scheduler carries out the run.
 */
#include "automation/wiring/ConfigJobService.h"

#include "automation/jobs/CommJobs.h"
#include "automation/jobs/JobScheduler.h"
#include "comm/alarms/ConfigList.h"

namespace {

class TConfigJobs : public IConfigJobService {
public:
    int JobState(TConfigKind kind, int number) override
    {
        // The kind travels as a plain number, so TConfigKind and the scheduler's job kinds must
        // keep equal values.
        return JobScheduler ? JobScheduler->GetJobState(int(kind), number) : JobNotLoaded;
    }
    bool ActivateJob(TConfigKind kind, int number) override
    {
        if (!JobScheduler)
            return false;
        OpenShellWindow(TShellWindow::JobManager, {});
        if (kind == TConfigKind::Alarm)
            return JobScheduler->LoadAlarmJob(number, true);
        TJob* job = JobScheduler->LoadAutoReadJob(number, true);
        JobScheduler->LoadDependencies(false, jkAutoRead, number);
        return job;
    }
    bool StartOnce(int number, TDateTime from, TDateTime to) override
    {
        if (!JobScheduler)
            return false;
        TJob* job = JobScheduler->FindJob(jkAutoRead, number);
        if (!job) {
            job = JobScheduler->LoadAutoReadJob(number, true);
            JobScheduler->LoadDependencies(false, jkAutoRead, number);
            // A job loaded just for this run leaves when it is done; one that was already loaded
            // stays.
            if (job)
                job->FreeWhenDone = true;
        }
        auto* polling = dynamic_cast<TAZAJob*>(job);
        if (!polling)
            return false;
        // The range is set before the job becomes due, so the run finds it in place.
        polling->OneOffFrom = from;
        polling->OneOffTo = to;
        polling->SetNextRun(NowDateTime());
        return true;
    }
};

}  // namespace

void RegisterConfigJobService(bool active)
{
    static TConfigJobs service;
    TService<IConfigJobService>::Register(active ? &service : nullptr);
}
