#pragma once

// The abstract job: everything the system does on its own runs as one. The scheduler owns the
// jobs and drives their states from the heartbeat; every operation runs in the user-interface
// thread. Windows that show a job (its row in the job manager, its status window) watch it
// through IJobView.

#include "automation/jobs/JobTypes.h"
#include "core/base/DateHelpers.h"

#include <QString>
#include <memory>
#include <vector>

class TJob;
class TJobScheduler;

// A window that shows one job; told of every change, and when the job goes away.
class IJobView {
public:
    virtual ~IJobView() = default;
    virtual void JobChanged(TJob& job) = 0;
    virtual void JobFreed(TJob& job) = 0;
};

// The worker of a running job: created suspended by Prepare or Start, resumed by Start. The
// scheduler asks whether it still runs to finish a job whose thread died without stopping it.
class IJobWorker {
public:
    virtual ~IJobWorker() = default;
    virtual bool Resume() = 0;
    virtual bool Alive() const = 0;
    // The program closes: the work should end soon (the job's BreakRequested is set too).
    virtual void RequestStop() {}
};

class TJob {
public:
    TJob(int kind, bool eventTriggered);
    virtual ~TJob();
    TJob(const TJob&) = delete;
    TJob& operator=(const TJob&) = delete;

    QString Name;
    const int Kind;
    int ConfigIndex = 0;
    TDateTime NextRun = 0;        // 0: no next run
    TDateTime LastRun = 0;
    bool EventTriggered = false;
    TDateTime TriggerTime = 0;
    int State = jsWaiting;
    bool BreakRequested = false;
    bool KillRequested = false;
    bool FreeWhenDone = false;
    QString ErrorText;
    int Workspace = 0;
    std::vector<int> Dependants;  // codes kind * 1000 + index of the jobs this one triggers
    std::shared_ptr<IJobWorker> ThreadHandle;
    QString StatusText;

    // The scheduler that owns the job and the job's place in its load order (set when added).
    TJobScheduler* Scheduler = nullptr;
    int Serial = 0;

    // The four operations of every kind.
    virtual bool Prepare() = 0;
    virtual bool Start() = 0;
    virtual bool Finish() = 0;
    virtual void Stop(int reason) = 0;

    void SetStatusText(const QString& text);
    void SetNextRun(TDateTime time);
    void SetLastRun(TDateTime time);
    void SetState(int state);
    // Marks the job to be freed once it is idle (waiting or ready).
    void RequestKill();

    // The time shown in the job's row: the next run of a timed job, the last run of an
    // event-triggered or alarm job; 0 shows blank.
    TDateTime ShownTime() const;

    void AddView(IJobView* view);
    void RemoveView(IJobView* view);
    // The job's status window, one of its views (closed when the job is freed or finished).
    IJobView* StatusWindow = nullptr;

    // Removes the job from its scheduler and frees it.
    void RemoveAndFree();
    // Calls the scripts registered for the end of this job.
    void FireOnJobDoneEvent();

protected:
    // The run time of a finishing job: the trigger time of an event-triggered job, else NextRun.
    TDateTime RunTime() const { return EventTriggered ? TriggerTime : NextRun; }
    // Readies each loaded dependant with the trigger time given.
    void TriggerDependants(TDateTime triggerTime);
    void Changed();

private:
    std::vector<IJobView*> views;
};
