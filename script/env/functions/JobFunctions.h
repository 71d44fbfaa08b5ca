#pragma once

// The script functions that look at and steer the job scheduler: next runs, triggers, the next
// due job, the timed and triggered jobs, whether a job runs, removing and loading jobs. The
// scheduler sits beside the script environment, so the program's wiring fills IScriptJobService.

#include "core/base/ServiceRegistry.h"

#include <QString>
#include <functional>
#include <optional>

// Job kinds as the scheduler numbers them (the keywords scripts use: ALARMJOB, READJOB,
// SCRIPTJOB, EXPORTJOB, BATCHJOB; ANYJOB or empty for every kind).
constexpr int AnyJobKind = -1;

struct TScriptJob {
    int Kind = 0;
    QString Name;
    double NextRun = 0;
    bool EventTriggered = false;
    bool Running = false;
};

// Called in the user-interface thread. kind AnyJobKind matches every kind.
class IScriptJobService {
public:
    virtual ~IScriptJobService() = default;
    // The job of that name (case-insensitive).
    virtual std::optional<TScriptJob> FindJob(int kind, const QString& name) = 0;
    // The timed job with the earliest next run.
    virtual std::optional<TScriptJob> FindNextDueJob(int kind) = 0;
    // Names each followed by CR LF.
    virtual QString TimerJobNames(int kind) = 0;
    virtual QString TriggeredJobNames(int kind) = 0;
    // The job found by kind and name gets its next run (a reading job reads then).
    virtual void SetNextRun(const TScriptJob& job, double time) = 0;
    // An event-triggered job is due at the next tick.
    virtual void Trigger(const TScriptJob& job) = 0;
    // An idle job is removed at once, a busy one when it is idle again.
    virtual void Kill(const TScriptJob& job) = 0;
    // Loads the configured job of that kind and name unless it is loaded.
    virtual void Activate(int kind, const QString& name) = 0;
    // The polling configuration of the automatic-reading job of that name, or of the first one
    // with an empty name; none without such a job.
    virtual std::optional<int> ReadingJobConfig(const QString& name) = 0;
    // When the automatic-reading job of that name is not busy: lets rewrite change its polling
    // configuration, then frees it and loads it again with its dependencies; a rewrite that raises
    // leaves the job loaded as it was. False when nothing was done.
    virtual bool ReplaceIdleReadingJob(const QString& name,
                                       const std::function<void(int config)>& rewrite) = 0;
};
using ScriptJobService = TService<IScriptJobService>;

void RegisterJobFunctions();
