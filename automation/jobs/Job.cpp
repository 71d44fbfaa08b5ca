/*
 * Holds what all kinds of job share: state changes, the views that watch them, and the effects of
 * a finished run on other jobs and scripts. The setters store a value and then go through Changed,
 * which lets the scheduler refile the job before the views are told. Code that assigns a field
 * directly bypasses both. Finished jobs ready their dependants through the scheduler and call the
 * scripts whose registration matches.
 */
#include "automation/jobs/Job.h"

#include "automation/jobs/JobScheduler.h"
#include "automation/jobs/JobServices.h"
#include "shell/Heartbeat.h"

#include <algorithm>

TJob::TJob(int kind, bool eventTriggered)
    : Kind(kind), EventTriggered(eventTriggered), State(eventTriggered ? jsWaiting : jsReady)
{
}

TJob::~TJob()
{
    // A view may remove itself while told, so walk a copy.
    const std::vector<IJobView*> watching = views;
    for (IJobView* view : watching)
        view->JobFreed(*this);
}

void TJob::SetStatusText(const QString& text)
{
    StatusText = text;
    Changed();
}

void TJob::SetNextRun(TDateTime time)
{
    NextRun = time;
    Changed();
}

void TJob::SetLastRun(TDateTime time)
{
    LastRun = time;
    Changed();
}

void TJob::SetState(int state)
{
    State = state;
    Changed();
}

TDateTime TJob::ShownTime() const
{
    const bool showsLastRun = EventTriggered || Kind == jkAlarm;
    const TDateTime time = showsLastRun ? LastRun : NextRun;
    return time > 0 ? time : 0;
}

void TJob::RequestKill()
{
    KillRequested = true;
    Changed();
}

void TJob::AddView(IJobView* view)
{
    if (std::find(views.begin(), views.end(), view) == views.end())
        views.push_back(view);
}

void TJob::RemoveView(IJobView* view)
{
    views.erase(std::remove(views.begin(), views.end(), view), views.end());
    // StatusWindow also points at one of the views, so it is cleared here to keep it from
    // outliving its entry.
    if (StatusWindow == view)
        StatusWindow = nullptr;
}

void TJob::Changed()
{
    if (Scheduler)
        Scheduler->Refile(*this);
    // A view may add or remove views while it is told, which would upset a loop over the member
    // itself.
    const std::vector<IJobView*> watching = views;
    for (IJobView* view : watching)
        view->JobChanged(*this);
}

void TJob::RemoveAndFree()
{
    // The job is gone after this call, so a caller must not touch its members any more.
    if (Scheduler)
        Scheduler->RemoveAndFree(this);
    else
        delete this;
}

void TJob::TriggerDependants(TDateTime triggerTime)
{
    if (!Scheduler)
        return;
    // A code splits into kind and index: 3012 gives kind 3 and index 12. This works for indexes up
    // to 999. A dependant that is not loaded is passed over.
    for (int code : Dependants) {
        TJob* dependant = Scheduler->FindJob(code / 1000, code % 1000);
        if (!dependant)
            continue;
        // Set before the state, because SetState tells the scheduler and the views at once and
        // they should find the new trigger time.
        dependant->TriggerTime = triggerTime;
        dependant->SetState(jsReady);
    }
}

// A registration reads kind, colon, name. An empty name fits every job of the kind, and ANYJOB
// fits every kind. The job's name is compared in upper case, so a registered name has to be in
// upper case to match.
bool JobDoneRegistrationMatches(const QString& registration, int kind, const QString& name)
{
    const int colon = registration.indexOf(':');
    if (colon < 0)
        return false;
    const QString kindPart = registration.left(colon);
    const QString namePart = registration.mid(colon + 1, 100);
    if (kindPart != QLatin1String("ANYJOB") && JobKindFromKeyword(kindPart) != kind)
        return false;
    return namePart.isEmpty() || namePart == name.toUpper();
}

void TJob::FireOnJobDoneEvent()
{
    IJobDoneEventService* events = TService<IJobDoneEventService>::Get();
    if (!events)
        return;
    for (int i = 0; i < events->RegistrationCount(); ++i)
        if (JobDoneRegistrationMatches(events->Registration(i), Kind, Name))
            events->CallOnJobDone(i, JobKindKeyword(Kind), Name);
}

bool JobWorkspaceAvailable(int workspace) { return CheckWorkspaceAvailable(workspace, false); }
