/*
 * Gives scripts their access to the job scheduler and to the two event registrations. Most
 * handlers turn a job keyword into a kind number with KindOf, look the job up and act on it inside
 * WithScheduler, which does its work in the user-interface thread. Results are gathered in locals
 * that start at zero, false or empty and are handed to the script after that work, so a missing
 * scheduler or a refused keyword still gives a defined result. Jobs are looked up anew in each
 * call and never kept. The table at the end ties script names and parameter lists to the handlers,
 * which address their arguments by position in those lists.
 */
#include "script/env/functions/JobFunctions.h"

#include "comm/polling/AzaConfig.h"
#include "core/base/DateHelpers.h"
#include "script/env/ScriptContext.h"
#include "script/env/ScriptEventHandlers.h"
#include "script/env/functions/FunctionHelpers.h"

#include <algorithm>

namespace {

// One keyword scripts use and the scheduler's number for it; the table below is searched in both
// directions, so neither a keyword nor a number may appear twice.
struct TJobKeyword {
    const char* Keyword;
    int Kind;
};

// Number 4 has no keyword here, so scripts cannot name that kind and KeywordOf gives an empty text
// for it.
constexpr TJobKeyword Keywords[] = {{"ALARMJOB", 0},  {"READJOB", 1},  {"SCRIPTJOB", 2},
                                    {"EXPORTJOB", 3}, {"BATCHJOB", 5}, {"ANYJOB", AnyJobKind}};

// Which keywords a function accepts.
enum TKeywordSet : unsigned {
    // Only kinds 0, 1 and AnyJobKind have a bit. Kinds above 1 need none, because KindOf accepts
    // them for any set.
    WithAlarm = 1,
    WithRead = 2,
    WithAny = 4,
    Timed = WithRead | WithAny,
    Triggered = WithAlarm | WithAny,
    Every = WithAlarm | WithRead | WithAny,
};

// Callers that pass on a scheduler's kind must expect an empty text; a kind that came out of
// KindOf has a keyword, since both read the same table.
QString KeywordOf(int kind)
{
    for (const TJobKeyword& keyword : Keywords) {
        if (keyword.Kind == kind) {
            return QString::fromLatin1(keyword.Keyword);
        }
    }
    return {};
}

// The kind of the keyword when the function accepts it; an error otherwise (the script goes on).
std::optional<int> KindOf(const TProgramInfo& info, const QString& text, unsigned accepted)
{
    // Blanks around the keyword and its case do not matter: " readjob " is found as READJOB.
    const QString keyword = text.trimmed().toUpper();
    // An empty type means any job only where the set contains WithAny. ActivateJob leaves that bit
    // out, so there an empty type runs through the loop unmatched and ends in the error.
    if (keyword.isEmpty() && (accepted & WithAny) != 0) {
        return AnyJobKind;
    }
    for (const TJobKeyword& entry : Keywords) {
        // For example, TriggerJob passes Triggered, which is 1 | 4 = 5. READJOB has kind 1 and
        // needs bit 2, and 5 & 2 is 0, so it is refused; BATCHJOB has kind 5 and passes through
        // the last condition. AnyJobKind is -1 and so needs its own condition.
        const bool allowed = (entry.Kind == 0 && (accepted & WithAlarm) != 0) ||
                             (entry.Kind == 1 && (accepted & WithRead) != 0) ||
                             (entry.Kind == AnyJobKind && (accepted & WithAny) != 0) || entry.Kind > 1;
        if (keyword == QLatin1String(entry.Keyword) && allowed) {
            return entry.Kind;
        }
    }
    AddRuntimeError(info, QStringLiteral("Unknown job type: ") + keyword);
    return std::nullopt;
}

// Runs work with the scheduler in the user-interface thread; nothing without one.
template <class TWork> void WithScheduler(TWork work)
{
    // The work writes to locals of the handler through references, and the handler reads them
    // right afterwards, so the work must be finished when this call returns.
    InUserInterfaceThread([&] {
        if (IScriptJobService* jobs = ScriptJobService::Get()) {
            work(*jobs);
        }
    });
}

// Makes a left-out argument an empty text, which the lookups take as "no type" or "no name". The
// index must be the position of that name in the function's parameter list.
QString Optional(const TProgramInfo& info, int index, const char* name)
{
    return HasArg(info, index) ? ArgText(info, name) : QString();
}

// The job a type and name name: by name, else the earliest due timed job of the kind.
std::optional<TScriptJob> LookUp(IScriptJobService& jobs, int kind, const QString& name)
{
    return name.isEmpty() ? jobs.FindNextDueJob(kind) : jobs.FindJob(kind, name);
}

// GetNextExecutionTime, SetNextExecutionTime and TriggerJob: the job, or an error.
std::optional<TScriptJob> NamedJob(TProgramInfo& info, IScriptJobService& jobs, unsigned accepted)
{
    // KindOf has already reported an unknown type, so the script gets one error for it and not a
    // second one about the job.
    const std::optional<int> kind = KindOf(info, Optional(info, 0, "jobtype"), accepted);
    if (!kind) {
        return std::nullopt;
    }
    const QString name = Optional(info, 1, "jobname");
    std::optional<TScriptJob> job = LookUp(jobs, *kind, name);
    if (!job) {
        AddRuntimeError(info, QStringLiteral("Job not found: ") + name);
    }
    return job;
}

// The result is the zero date when there is no scheduler, no matching job or only an
// event-triggered one; the last two also leave an error.
void GetNextExecutionTime(TProgramInfo& info)
{
    double next = 0;
    WithScheduler([&](IScriptJobService& jobs) {
        if (const std::optional<TScriptJob> job = NamedJob(info, jobs, Timed)) {
            if (job->EventTriggered) {
                AddRuntimeError(info, QStringLiteral("Job is event triggered: ") + job->Name);
            } else {
                next = job->NextRun;
            }
        }
    });
    info.SetResult(TVariant::FromDate(next));
}

void SetNextExecutionTime(TProgramInfo& info)
{
    // Without a time the job's next run becomes the present moment.
    const double time = HasArg(info, 2) ? ArgFloat(info, "time") : NowDateTime();
    WithScheduler([&](IScriptJobService& jobs) {
        if (const std::optional<TScriptJob> job = NamedJob(info, jobs, Timed)) {
            // The next run is set only on timed jobs; an event-triggered one is reported and left
            // as it is.
            if (job->EventTriggered) {
                AddRuntimeError(info, QStringLiteral("Job is event triggered: ") + job->Name);
            } else {
                jobs.SetNextRun(*job, time);
            }
        }
    });
}

void TriggerJob(TProgramInfo& info)
{
    WithScheduler([&](IScriptJobService& jobs) {
        if (const std::optional<TScriptJob> job = NamedJob(info, jobs, Triggered)) {
            // The reverse of the check in SetNextExecutionTime: only event-triggered jobs can be
            // triggered, a timed one is reported and not touched.
            if (!job->EventTriggered) {
                AddRuntimeError(info, QStringLiteral("Job is not event triggered: ") + job->Name);
            } else {
                jobs.Trigger(*job);
            }
        }
    });
}

// Returns the next run and also answers through its two parameters, which the table marks with
// "@". When no job is found both keep what the caller put in, and the result is the zero date.
void GetNextJob(TProgramInfo& info)
{
    double next = 0;
    WithScheduler([&](IScriptJobService& jobs) {
        const std::optional<int> kind = KindOf(info, ArgText(info, "jobtype"), Timed);
        if (!kind) {
            return;
        }
        if (const std::optional<TScriptJob> job = jobs.FindNextDueJob(*kind)) {
            next = job->NextRun;
            // A caller that asked with ANYJOB learns the real kind here: a job of kind 1 turns
            // jobtype into READJOB. A kind without a keyword leaves the parameter as it was.
            if (const QString keyword = KeywordOf(job->Kind); !keyword.isEmpty()) {
                info.WriteVar(QStringLiteral("jobtype"), keyword);
            }
            info.WriteVar(QStringLiteral("jobname"), job->Name);
        }
    });
    info.SetResult(TVariant::FromDate(next));
}

// One body for GetTimerJobs and GetTriggeredJobs, which differ only in the list they ask for. An
// unknown type leaves an error and an empty text.
template <bool TimedJobs> void JobNames(TProgramInfo& info)
{
    QString names;
    WithScheduler([&](IScriptJobService& jobs) {
        if (const std::optional<int> kind = KindOf(info, Optional(info, 0, "jobtype"), Timed)) {
            names = TimedJobs ? jobs.TimerJobNames(*kind) : jobs.TriggeredJobNames(*kind);
        }
    });
    info.SetResult(names);
}

// IsJobRunning and KillJob: by name alone for ANYJOB or no type, else by kind and name.
std::optional<TScriptJob> JobByName(TProgramInfo& info, IScriptJobService& jobs)
{
    // These functions take the name first and the type second, the other way round from NamedJob.
    // The type is checked before the name, so a wrong keyword is reported even when the name is
    // empty.
    const std::optional<int> kind = KindOf(info, Optional(info, 1, "jobtype"), Every);
    const QString name = Optional(info, 0, "jobname");
    // An empty name finds nothing here and does not fall back to the next due job as LookUp does;
    // otherwise KillJob without a name would remove whichever job is due next.
    if (!kind || name.isEmpty()) {
        return std::nullopt;
    }
    return jobs.FindJob(*kind, name);
}

// A job that cannot be found counts as not running, without an error.
void IsJobRunning(TProgramInfo& info)
{
    bool running = false;
    WithScheduler([&](IScriptJobService& jobs) {
        const std::optional<TScriptJob> job = JobByName(info, jobs);
        running = job && job->Running;
    });
    info.SetResult(running);
}

// A name that matches no job is passed over silently; only an unknown type leaves an error.
void KillJob(TProgramInfo& info)
{
    WithScheduler([&](IScriptJobService& jobs) {
        if (const std::optional<TScriptJob> job = JobByName(info, jobs)) {
            jobs.Kill(*job);
        }
    });
}

void ActivateJob(TProgramInfo& info)
{
    WithScheduler([&](IScriptJobService& jobs) {
        // Loading needs one definite kind, so WithAny is missing from the set and both ANYJOB and
        // an empty type are refused with an error.
        const std::optional<int> kind = KindOf(info, Optional(info, 1, "jobtype"), WithAlarm | WithRead);
        if (kind) {
            jobs.Activate(*kind, Optional(info, 0, "jobname"));
        }
    });
}

void GetReadingCycle(TProgramInfo& info)
{
    int cycle = 0;
    WithScheduler([&](IScriptJobService& jobs) {
        int limit = 0;
        int triggered = 0;
        // The configuration is used only after the test that there is one, which the order of the
        // two conditions ensures. The limit and the trigger setting are filled by the same call
        // but not handed to the script.
        if (const std::optional<int> config = jobs.ReadingJobConfig(ArgText(info, "jobname"));
            !config || !GetAzaReadingCycle(*config, cycle, limit, triggered)) {
            // The failed call may already have written to cycle, so it is set back to 0, the
            // answer for "no cycle".
            cycle = 0;
        }
    });
    info.SetResult(cycle);
}

void SetReadingCycle(TProgramInfo& info)
{
    const int cycle = ArgInt(info, "cycle");
    // Only the cycles of this list are accepted, compared in seconds. The check stands before the
    // scheduler is asked, so an invalid number never causes a job to be freed and loaded again.
    const std::vector<TAzaCycleItem> cycles = AzaCycleList();
    if (std::none_of(cycles.begin(), cycles.end(),
                     [&](const TAzaCycleItem& item) { return item.Seconds == cycle; })) {
        AddRuntimeError(info, QStringLiteral("Invalid cycle: %1").arg(cycle));
        return;
    }
    WithScheduler([&](IScriptJobService& jobs) {
        // The new cycle is written inside the callback because the configuration may only change
        // while the scheduler holds the job idle.
        jobs.ReplaceIdleReadingJob(ArgText(info, "jobname"),
                                   [cycle](int config) { SetAzaReadingCycle(config, cycle, -1); });
    });
}

// The key of the calling program's OnJobDone: the type (ANYJOB when left out) and the name, upper-cased.
void RegisterJobDoneHandler(TProgramInfo& info)
{
    // For example, type "readjob" and name "Main" give the key "READJOB:MAIN", and a call without
    // arguments gives "ANYJOB:".
    if (const std::optional<int> kind = KindOf(info, HasArg(info, 0) ? ArgText(info, "jobtype") : QString(), Every))
        AddJobDoneHandler(info.Run(), KeywordOf(*kind) + QLatin1Char(':') + Optional(info, 1, "jobname").toUpper());
}

// The key of the calling program's OnNewValue: its workspace in two digits, the station and the
// sensor upper-cased and padded with "0", or blanks (matching any) when left out.
void RegisterNewValueHandler(TProgramInfo& info)
{
    // Each part is filled from the left: workspace 3, station "12" and sensor "7" give "03",
    // "0000000012" and "0007", a key of 16 characters. The parts keep their places as long as the
    // station has at most 10 characters and the sensor at most 4, because rightJustified pads but
    // does not cut.
    auto part = [&](int index, const char* name, int width) {
        const QString text = Optional(info, index, name).toUpper();
        return text.isEmpty() ? QString(width, QLatin1Char(' ')) : text.rightJustified(width, QLatin1Char('0'));
    };
    AddNewValueHandler(info.Run(), QStringLiteral("%1").arg(ContextOf(info).WorkspaceNumber, 2, 10, QLatin1Char('0')) +
                                       part(0, "station", 10) + part(1, "sensor", 4));
}

// Names and types in turn; a name's place among the names is the index the handlers pass to
// Optional and HasArg. Both lists must stay above the table, since objects of one source file are
// initialised in the order they are written.
const QStringList TypeAndName = {"jobtype", "String", "jobname", "String"};
const QStringList NameAndType = {"jobname", "String", "jobtype", "String"};

// Each row holds the script name, the parameters, the result type (empty for a procedure) and the
// handler. Changing the order of parameters means changing the indexes in the handler too.
const TScriptFunctionEntry Functions[] = {
    {"GetNextExecutionTime", TypeAndName, "DateTime", GetNextExecutionTime},
    {"SetNextExecutionTime",
     {"jobtype", "String", "jobname", "String", "time", "DateTime"},
     "",
     SetNextExecutionTime},
    {"TriggerJob", TypeAndName, "", TriggerJob},
    {"GetNextJob", {"@jobtype", "String", "@jobname", "String"}, "DateTime", GetNextJob},
    {"GetTimerJobs", {"jobtype", "String"}, "String", JobNames<true>},
    {"GetTriggeredJobs", {"jobtype", "String"}, "String", JobNames<false>},
    {"IsJobRunning", NameAndType, "Boolean", IsJobRunning},
    {"KillJob", NameAndType, "", KillJob},
    {"ActivateJob", NameAndType, "", ActivateJob},
    {"GetReadingCycle", {"jobname", "String"}, "Integer", GetReadingCycle},
    {"SetReadingCycle", {"jobname", "String", "cycle", "Integer"}, "", SetReadingCycle},
    {"RegisterJobDoneHandler", TypeAndName, "", RegisterJobDoneHandler},
    {"RegisterNewValueHandler", {"station", "String", "sensor", "String"}, "", RegisterNewValueHandler},
};

} // namespace

void RegisterJobFunctions()
{
    RegisterFunctionTable(Functions);
}
