/*
 * Keeps a program run's jobs in one list and moves them through their states each time Tick is
 * called. Loaders turn configuration tables and files into job objects and pass them to AddJob,
 * which numbers each job and files it by serial. Refile sorts a job into the attention set or the
 * due-time index, or into neither. Tick takes one snapshot of serials from those two and runs
 * purge, start and finish steps over it, so a change to a job's state, due time or kill flag
 * reaches a tick only once the job is refiled. Dependencies are read after the jobs, because they
 * attach to jobs already in the list.
 */
#include "automation/jobs/JobScheduler.h"

#include "automation/jobs/ClockJobs.h"
#include "automation/jobs/CommJobs.h"
#include "automation/jobs/JobSchedule.h"
#include "automation/jobs/JobTables.h"
#include "automation/jobs/ProtocolPrinter.h"
#include "automation/jobs/TableJobs.h"
#include "core/db/DatabaseSessions.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "core/base/TextHelpers.h"
#include "core/db/WorkspaceTables.h"
#include "platform/table/Table.h"
#include "shell/ShellState.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <limits>

TJobScheduler* JobScheduler = nullptr;

namespace {

// The number is padded to three digits: KAZAC with index 7 gives KAZAC007, the form
// FindConfigByName later cuts apart.
QString ConfigTableName(const QString& prefix, int index) { return prefix + IntToZeroPadded(index, 3); }

// The first row of a polling or alarm configuration when the job is to be loaded (its
// AUTOSTART set, or forced); null otherwise.
std::unique_ptr<TTable> ConfigToLoad(const QString& prefix, int index, bool force)
{
    // The returned table stays open on its first row, so callers read fields from it without
    // moving the cursor. A missing table, an empty one and one without AUTOSTART all come back as
    // null; force lifts only the AUTOSTART condition.
    std::unique_ptr<TTable> table = OpenProgramDataTable(ConfigTableName(prefix, index));
    if (!table)
        return nullptr;
    table->First();
    if (table->Eof() || (!force && !table->FieldByName(QStringLiteral("AUTOSTART")).AsBoolean()))
        return nullptr;
    return table;
}

// A column the table lacks reads as empty text, and FieldInt likewise gives 0, so the loaders
// accept tables without it.
QString FieldText(TTable& table, const char* name)
{
    TField* field = table.FindField(QLatin1String(name));
    return field ? field->AsString() : QString();
}

int FieldInt(TTable& table, const char* name)
{
    TField* field = table.FindField(QLatin1String(name));
    return field ? field->AsInteger() : 0;
}

// Row to job: the columns every job table shares, and the first due time of a timed job.
void FillFromRow(TJob& job, TTable& row)
{
    job.Name = row.FieldByName(QStringLiteral("JOBNAME")).AsString().trimmed();
    job.ConfigIndex = row.FieldByName(QStringLiteral("JOBINDEX")).AsInteger();
    job.LastRun = row.FieldByName(QStringLiteral("LASTTIME")).AsDateTime();
    // The index and last run are assigned above because they are inputs to this calculation.
    // Event-triggered jobs skip it, since StartDueJobs does not look at their due time.
    if (!job.EventTriggered)
        job.NextRun = ComputeNextRunTime(&row, nullptr, job.Kind, job.ConfigIndex, NowDateTime(), job.LastRun);
}

// Alarm and event-triggered jobs rest in jsWaiting, timed jobs in jsReady. An event job in jsReady
// has been triggered but not yet started, so it counts as busy.
bool JobIsIdle(const TJob& job)
{
    const bool waits = job.EventTriggered || job.Kind == jkAlarm;
    return job.State == (waits ? jsWaiting : jsReady);
}

}  // namespace

QString JobIdText(const TJob& job) { return JobKindIdPrefix(job.Kind) + QString::number(job.ConfigIndex); }

TJobScheduler::TJobScheduler() = default;

// The global pointer is cleared only while it still names this object, so destroying another
// scheduler leaves it alone.
TJobScheduler::~TJobScheduler()
{
    if (JobScheduler == this)
        JobScheduler = nullptr;
}

// The job must be completely filled in before it comes here: Refile sorts it by its state and due
// time at once, and the list view is handed the job as it stands.
TJob* TJobScheduler::AddJob(std::unique_ptr<TJob> job)
{
    job->Scheduler = this;
    // Serials only grow and are not reused, and jobs are appended, so ascending serial order
    // equals list order. A serial held in a tick's snapshot can therefore never come to mean a
    // different job.
    job->Serial = nextSerial++;
    jobs.push_back(std::move(job));
    TJob* added = jobs.back().get();
    bySerial[added->Serial] = added;
    Refile(*added);
    if (listView)
        listView->JobAdded(*added);
    return added;
}

// A pointer that is not in the list is ignored. Otherwise the job is freed here, and the caller's
// pointer is dangling afterwards.
void TJobScheduler::RemoveAndFree(TJob* job)
{
    auto it = std::find_if(jobs.begin(), jobs.end(), [job](const auto& j) { return j.get() == job; });
    if (it == jobs.end())
        return;
    // Ownership moves to a local first, so the serial can still be read for unfiling while the job
    // is already gone from the list. By the time the job is destroyed, no lookup or index leads to
    // it and its scheduler pointer is null.
    std::unique_ptr<TJob> owned = std::move(*it);
    jobs.erase(it);
    Unfile(*owned);
    bySerial.erase(owned->Serial);
    owned->Scheduler = nullptr;
    owned.reset();
    if (listView)
        listView->JobsRebuilt();
}

void TJobScheduler::Unfile(const TJob& job)
{
    attention.erase(job.Serial);
    // The due time used at filing is looked up in dueKey, because job.NextRun may have changed
    // since, and a set entry can only be erased by the exact key it was inserted with.
    if (auto key = dueKey.find(job.Serial); key != dueKey.end()) {
        dueIndex.erase({key->second, job.Serial});
        dueKey.erase(key);
    }
}

// Puts the job in at most one place, after removing its old entry. It can be called repeatedly,
// and has to be called after a change to State, NextRun or KillRequested for the tick to notice.
void TJobScheduler::Refile(TJob& job)
{
    Unfile(job);
    const bool killable = job.KillRequested && (job.State == jsWaiting || job.State == jsReady);
    const bool timedReady = job.State == jsReady && !job.EventTriggered && job.Kind != jkAlarm;
    const bool dormant = job.State == jsWaiting && job.Kind != jkAlarm;
    // Everything that is neither a ready timed job nor a resting non-alarm job lands in attention:
    // running and done jobs, triggered event jobs, and alarm jobs in whatever state. A kill
    // request on a waiting or ready job overrides both other cases, so the purge finds it without
    // waiting for its due time.
    if (killable || (!timedReady && !dormant)) {
        attention.insert(job.Serial);
    } else if (timedReady) {
        // NextRun 0 means no run is planned. As a plain key it would sort first and look overdue
        // on each tick; infinity sorts last and is never reached.
        const TDateTime key = job.NextRun == 0 ? std::numeric_limits<TDateTime>::infinity() : job.NextRun;
        dueIndex.insert({key, job.Serial});
        dueKey[job.Serial] = key;
    }
}

std::vector<int> TJobScheduler::JobsOfThisTick(TDateTime now)
{
    // Copying into a set merges both sources without duplicates and in serial order. The due index
    // is sorted by time, so the walk stops at the first future entry: with now at 100.5 and keys
    // 100.4, 100.5 and 100.6, the first two are taken. The result is a snapshot; jobs added during
    // the tick wait for the next one.
    std::set<int> serials = attention;
    for (auto it = dueIndex.begin(); it != dueIndex.end() && it->first <= now; ++it)
        serials.insert(it->second);
    return {serials.begin(), serials.end()};
}

void TJobScheduler::ForEachTickJob(const std::vector<int>& serials, const std::function<void(TJob*)>& step)
{
    // Each serial is looked up afresh instead of keeping pointers, because a step may free its own
    // job or another one in the snapshot.
    for (int serial : serials)
        if (auto it = bySerial.find(serial); it != bySerial.end())
            step(it->second);
}

// ---- Loading

void TJobScheduler::LoadJobs()
{
    JobScheduler = this;
    if (ProgramOptions.GPS_NMEA > 0)
        AddJob(std::make_unique<TGPSJob>(ProgramOptions.GPS_NMEA));
    for (int workspace = 1; workspace <= MaxWorkspaces; ++workspace) {
        const QString folder = WorkspaceFolder(workspace);
        if (!folder.isEmpty() && QFile::exists(QDir(folder).filePath(QStringLiteral("SYNOP_JOB.TXT"))))
            AddSynopJob(workspace);
    }
    // Polling configurations are probed under the numbers 0 to 299 and alarm configurations under
    // 0 to 99; tables with higher numbers are not loaded here.
    for (int n = 0; n <= 299; ++n)
        if (ProgramDataTableExists(ConfigTableName(QStringLiteral("KAZAC"), n)))
            LoadAutoReadJob(n, false);
    for (int n = 0; n <= 99; ++n)
        if (ProgramDataTableExists(ConfigTableName(QStringLiteral("KALMC"), n)))
            LoadAlarmJob(n, false);
    if (ProgramDataTableExists(QStringLiteral("EXP_JOBS")))
        LoadExportJobs(true, 0, {}, false);
    if (ProgramDataTableExists(QStringLiteral("BAT_JOBS")))
        LoadBatchJobs(true, 0, {}, false);
    if (ProgramDataTableExists(QStringLiteral("SCR_JOBS")))
        LoadScriptJobs(true, 0, {}, false);
    for (int printer = 1; printer <= 3; ++printer)
        QFile::remove(QDir(ProgramDataDir).filePath(QStringLiteral("Prt%1.txt").arg(printer)));
    // This has to come last: AddDependant silently drops a dependency whose source job is not in
    // the list yet.
    LoadDependencies(true, 0, 0);
}

// Shared loop of the three job-table loaders; fill copies the columns that only one kind has. With
// allRows the result is null even when jobs were created, so the return value tells something only
// for a single-row load.
template <class TKindJob, class TFill>
TJob* TJobScheduler::LoadTableJobs(int kind, bool allRows, int jobIndex, const QString& name, bool force,
                                   TFill fill)
{
    std::unique_ptr<TTable> table = OpenJobTable(kind);
    if (!table)
        return nullptr;
    TJob* created = nullptr;
    for (table->First(); !table->Eof(); table->Next()) {
        if (!allRows) {
            // A non-empty name takes precedence and jobIndex is then ignored. The stored name is
            // trimmed and case does not matter, but the name passed in is compared as given.
            const bool wanted = name.isEmpty()
                                    ? FieldInt(*table, "JOBINDEX") == jobIndex
                                    : FieldText(*table, "JOBNAME").trimmed().compare(name, Qt::CaseInsensitive) == 0;
            if (!wanted)
                continue;
        }
        // In a single-row load, a matching row without AUTOSTART does not end the search; a later
        // matching row can still be taken.
        if (!force && !table->FieldByName(QStringLiteral("AUTOSTART")).AsBoolean())
            continue;
        auto job = std::make_unique<TKindJob>(table->FieldByName(QStringLiteral("EVENT")).AsBoolean());
        FillFromRow(*job, *table);
        // The kind's own columns are filled in before AddJob, since AddJob shows the job to the
        // list view immediately.
        fill(*job, *table);
        created = AddJob(std::move(job));
        if (!allRows)
            break;
    }
    return allRows ? nullptr : created;
}

TJob* TJobScheduler::LoadExportJobs(bool allRows, int jobIndex, const QString& name, bool force)
{
    return LoadTableJobs<TExportJob>(jkExport, allRows, jobIndex, name, force, [](TExportJob& job, TTable& row) {
        job.Workspace = FieldInt(row, "WS_INDEX");
        job.ExportIndex = FieldInt(row, "EXPINDEX");
        job.RangeType = FieldInt(row, "EXP_TYPE");
        job.TimeRange = row.FieldByName(QStringLiteral("TIMERANGE")).AsDateTime();
    });
}

TJob* TJobScheduler::LoadScriptJobs(bool allRows, int jobIndex, const QString& name, bool force)
{
    return LoadTableJobs<TScriptJob>(jkScript, allRows, jobIndex, name, force, [](TScriptJob& job, TTable& row) {
        job.Workspace = FieldInt(row, "WS_INDEX");
        job.ScriptIndex = FieldInt(row, "SCRINDEX");
        job.RangeType = FieldInt(row, "EXP_TYPE");
        job.TimeRange = row.FieldByName(QStringLiteral("TIMERANGE")).AsDateTime();
    });
}

TJob* TJobScheduler::LoadBatchJobs(bool allRows, int jobIndex, const QString& name, bool force)
{
    return LoadTableJobs<TBatchJob>(jkBatch, allRows, jobIndex, name, force, [](TBatchJob& job, TTable& row) {
        job.BatchFile = FieldText(row, "BATCHFILE").trimmed();
    });
}

TJob* TJobScheduler::LoadAutoReadJob(int configIndex, bool force)
{
    std::unique_ptr<TTable> table = ConfigToLoad(QStringLiteral("KAZAC"), configIndex, force);
    if (!table)
        return nullptr;
    // The configuration number goes in through the constructor, as this table is not read through
    // FillFromRow.
    auto job = std::make_unique<TAZAJob>(configIndex, FieldInt(*table, "WS_INDEX"));
    job->Name = FieldText(*table, "SFIELD1");
    return AddJob(std::move(job));
}

TJob* TJobScheduler::LoadAlarmJob(int configIndex, bool force)
{
    std::unique_ptr<TTable> table = ConfigToLoad(QStringLiteral("KALMC"), configIndex, force);
    if (!table)
        return nullptr;
    auto job = std::make_unique<TAlarmJob>(configIndex);
    job->Name = FieldText(*table, "SFIELD1");
    // The column is optional; without it LastRun keeps the value the constructor gave it.
    if (TField* last = table->FindField(QStringLiteral("LetzterAlarm")))
        job->LastRun = last->AsDateTime();
    return AddJob(std::move(job));
}

TJob* TJobScheduler::AddSynopJob(int workspace)
{
    QString text;
    QFile file(QDir(WorkspaceFolder(workspace)).filePath(QStringLiteral("SYNOP_JOB.TXT")));
    // If the file cannot be opened, the text stays empty and the job is still created from it.
    if (file.open(QIODevice::ReadOnly))
        text = QString::fromLatin1(file.readAll());
    auto job = std::make_unique<TSynopExportJob>(false);
    job->Name = QStringLiteral("SYNOP %1").arg(workspace);
    // The workspace number doubles as configuration index, so FindJob and job ids address this job
    // by its workspace.
    job->ConfigIndex = workspace;
    job->Workspace = workspace;
    job->ReadSettings(text);
    job->NextRun = NextRunOfSchedule(job->Schedule, 0, NowDateTime());
    return AddJob(std::move(job));
}

// Loads a configured job by name even if its AUTOSTART is off. A job of that kind and name already
// in the list is left as it is, so repeated calls do not add a second copy. Unknown names and
// other kinds do nothing.
void TJobScheduler::ActivateJob(const QString& name, int kind)
{
    if (FindJobByKindAndName(kind, name))
        return;
    int config = -1;
    switch (kind) {
    case jkAlarm:
        if ((config = FindAlarmConfig(name)) >= 0)
            LoadAlarmJob(config, true);
        break;
    case jkAutoRead:
        if ((config = FindAutoReadConfig(name)) >= 0)
            LoadAutoReadJob(config, true);
        break;
    case jkScript: LoadScriptJobs(false, 0, name, true); break;
    case jkExport: LoadExportJobs(false, 0, name, true); break;
    case jkBatch: LoadBatchJobs(false, 0, name, true); break;
    default: break;
    }
}

// Opens the matching tables in file-name order and returns the number of the first whose first row
// carries the name, or -1. Both names are trimmed and compared without regard to case.
int TJobScheduler::FindConfigByName(const QString& pattern, const QString& name) const
{
    const QString wanted = name.trimmed().toUpper();
    const QStringList files = QDir(ProgramDataDir).entryList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& fileName : files) {
        bool numeric = false;
        // The patterns used have a five-letter prefix, so the three characters after it are the
        // number: KAZAC012.DB gives 012, hence 12. Files with anything else there are skipped.
        const int number = fileName.mid(5, 3).toInt(&numeric);
        if (!numeric)
            continue;
        std::unique_ptr<TTable> table = OpenProgramDataTable(QFileInfo(fileName).completeBaseName());
        if (!table)
            continue;
        table->First();
        if (!table->Eof() && FieldText(*table, "SFIELD1").trimmed().toUpper() == wanted)
            return number;
    }
    return -1;
}

int TJobScheduler::FindAutoReadConfig(const QString& name) const
{
    return FindConfigByName(QStringLiteral("KAZAC*.DB"), name);
}

int TJobScheduler::FindAlarmConfig(const QString& name) const
{
    return FindConfigByName(QStringLiteral("KALMC*.DB"), name);
}

// ---- Dependencies

void TJobScheduler::AddDependant(int sourceKind, int sourceIndex, int dependantKind, int dependantIndex)
{
    // The dependant is stored as one combined code of kind and index, not as a pointer, so it need
    // not be loaded and may be freed without leaving a dangling reference here.
    if (TJob* source = FindJob(sourceKind, sourceIndex))
        source->Dependants.push_back(DependantCode(dependantKind, dependantIndex));
}

void TJobScheduler::RemoveDependant(int kind, int index)
{
    // The code is built exactly as in AddDependant, and all its copies are removed from each job's
    // list.
    const int code = DependantCode(kind, index);
    for (const auto& job : jobs)
        job->Dependants.erase(std::remove(job->Dependants.begin(), job->Dependants.end(), code),
                              job->Dependants.end());
}

// With allRows it reads the dependencies of all jobs; otherwise only those whose source is the
// given job, which must already be loaded. Entries are appended to what the source job already
// has.
void TJobScheduler::LoadDependencies(bool allRows, int kind, int index)
{
    // The table is created on demand before the early return below, so it is made even if the
    // requested job does not exist.
    if (!ProgramDataTableExists(QStringLiteral("JOB_DEPS")))
        CreateJobDependencyTable();
    if (!allRows && !FindJob(kind, index))
        return;
    std::unique_ptr<TTable> table = OpenProgramDataTable(QStringLiteral("JOB_DEPS"));
    if (!table)
        return;
    for (table->First(); !table->Eof(); table->Next()) {
        const int sourceKind = FieldInt(*table, "SRCTYPE");
        const int sourceIndex = FieldInt(*table, "SRCINDEX");
        if (allRows || (sourceKind == kind && sourceIndex == index))
            AddDependant(sourceKind, sourceIndex, FieldInt(*table, "DSTTYPE"), FieldInt(*table, "DSTINDEX"));
    }
}

// ---- State machine

void TJobScheduler::Tick()
{
    // The counter runs from 0 to 5, and protocol buffers are printed at 0, 2 and 4, that is on
    // every second tick.
    TickCounter = (TickCounter + 1) % 6;
    const TDateTime now = NowDateTime();
    // All steps share this one list and one time. Purging comes first so that a killed job is not
    // started, and finishing follows starting, so a job that StartDueJobs sets to jsDone can be
    // finished within the same tick.
    const std::vector<int> tickJobs = JobsOfThisTick(now);
    PurgeKilledJobs(tickJobs);
    // Holding starts blocks only new runs; killed jobs are still purged and running ones still
    // finished.
    if (!startsHeld) {
        CheckAlarmJobs(tickJobs);
        StartDueJobs(tickJobs, now);
    }
    FinishDoneJobs(tickJobs);
    FinishDeadJobs(tickJobs);
    if (TickCounter % 2 == 0)
        PrintProtocolBuffers();
}

void TJobScheduler::PurgeKilledJobs(const std::vector<int>& tickJobs)
{
    ForEachTickJob(tickJobs, [&](TJob* job) {
        // A kill request on a running job waits until the job is back in jsWaiting or jsReady, so
        // it is not freed here under its worker.
        if (job->KillRequested && (job->State == jsWaiting || job->State == jsReady))
            RemoveAndFree(job);
    });
}

void TJobScheduler::CheckAlarmJobs(const std::vector<int>& tickJobs)
{
    ForEachTickJob(tickJobs, [&](TJob* job) {
        if (job->Kind != jkAlarm || job->State != jsWaiting)
            return;
        // The job is suspended while Prepare looks for work, and goes back to jsWaiting when there
        // is none, so the next tick asks again.
        job->SetState(jsSuspended);
        if (job->Prepare()) {
            job->SetState(jsRunning);
            job->ErrorText.clear();
            job->Start();
        } else {
            job->SetState(jsWaiting);
        }
    });
}

void TJobScheduler::StartDueJobs(const std::vector<int>& tickJobs, TDateTime now)
{
    ForEachTickJob(tickJobs, [&](TJob* job) {
        if (job->Kind == jkAlarm || job->State != jsReady)
            return;
        // The time is checked again although the snapshot was built by due time, because an
        // earlier job's step in this tick may have changed this one.
        if (!job->EventTriggered && (job->NextRun == 0 || now < job->NextRun))
            return;
        // The due time is saved before Prepare, which may alter NextRun; rescheduling an export
        // needs the time this run was meant for.
        const TDateTime due = job->NextRun;
        job->BreakRequested = false;
        job->SetState(jsRunning);
        job->ErrorText.clear();
        if (!job->Prepare()) {
            job->SetStatusText(job->ErrorText);
            // Back in jsReady, an event job is tried again on the next tick. So is a timed job
            // whose NextRun is still in the past, which is why an export gets a new time below.
            job->SetState(jsReady);
            // An export that cannot be prepared waits for its next regular time.
            if (!job->EventTriggered && job->Kind == jkExport)
                job->SetNextRun(ComputeNextRunTime(nullptr, nullptr, jkExport, job->ConfigIndex, now, due));
        } else if (!job->Start()) {
            job->SetStatusText(job->ErrorText);
            LogProgramLine(QStringLiteral("Job %1 could not be started: %2").arg(job->Name, job->ErrorText));
            // Without a worker nothing would end the run: finish it on the next tick.
            if (job->State == jsRunning && !job->ThreadHandle)
                job->SetState(jsDone);
        }
    });
}

void TJobScheduler::FinishDoneJobs(const std::vector<int>& tickJobs)
{
    ForEachTickJob(tickJobs, [&](TJob* job) {
        if (job->State != jsDone)
            return;
        job->ErrorText.clear();
        job->Finish();
    });
}

void TJobScheduler::FinishDeadJobs(const std::vector<int>& tickJobs)
{
    ForEachTickJob(tickJobs, [&](TJob* job) {
        // A job still in jsRunning whose worker is no longer alive never reported its end. Jobs
        // without a worker handle are left alone, as there is nothing to test.
        if (job->State != jsRunning || !job->ThreadHandle || job->ThreadHandle->Alive())
            return;
        job->ErrorText = QStringLiteral("Thread not alive!");
        LogProgramLine(QStringLiteral("Job %1: its worker ended without stopping it").arg(job->Name));
        // The dead worker's handle is dropped before Finish, which then ends the run as for any
        // other job.
        job->ThreadHandle.reset();
        job->SetStatusText(job->ErrorText);
        job->Finish();
    });
}

// Only marks the job as due; the start itself happens in a later StartDueJobs, so held starts also
// hold back triggered jobs. An unknown kind and index is ignored.
void TJobScheduler::TriggerJob(int kind, int index)
{
    TJob* job = FindJob(kind, index);
    if (!job)
        return;
    // Polling jobs are tested first, as they need ReadNow set besides the new due time.
    if (auto* polling = dynamic_cast<TAZAJob*>(job)) {
        polling->ReadNow = true;
        polling->SetNextRun(NowDateTime());
    } else if (job->EventTriggered) {
        job->TriggerTime = NowDateTime();
        job->SetState(jsReady);
    } else {
        job->SetNextRun(NowDateTime());
    }
}

void TJobScheduler::TriggerJobByName(int kind, const QString& name)
{
    if (const TJob* job = FindJobByKindAndName(kind, name))
        TriggerJob(kind, job->ConfigIndex);
}

// ---- Lookups

int TJobScheduler::GetJobState(int kind, int index) const
{
    const TJob* job = FindJob(kind, index);
    return job ? job->State : jsNotExisting;
}

// Searches from the end, so if two jobs share kind and index the one added last wins. The lookups
// by name do the same.
TJob* TJobScheduler::FindJob(int kind, int index) const
{
    for (auto it = jobs.rbegin(); it != jobs.rend(); ++it)
        if ((*it)->Kind == kind && (*it)->ConfigIndex == index)
            return it->get();
    return nullptr;
}

TJob* TJobScheduler::FindJobByName(const QString& name) const
{
    const QString wanted = name.toUpper();
    for (auto it = jobs.rbegin(); it != jobs.rend(); ++it)
        if ((*it)->Name.toUpper() == wanted)
            return it->get();
    return nullptr;
}

TJob* TJobScheduler::FindJobByKindAndName(int kind, const QString& name) const
{
    const QString wanted = name.toUpper();
    for (auto it = jobs.rbegin(); it != jobs.rend(); ++it)
        if ((*it)->Kind == kind && (*it)->Name.toUpper() == wanted)
            return it->get();
    return nullptr;
}

TJob* TJobScheduler::FindNextDueJob(int kind, bool anyKind) const
{
    const TDateTime limit = NowDateTime() + 1000;
    TJob* next = nullptr;
    for (const auto& job : jobs) {
        if (job->EventTriggered || (!anyKind && job->Kind != kind) || job->NextRun >= limit)
            continue;
        // The strict comparison keeps the job that comes first in the list when two have the same
        // due time.
        if (!next || job->NextRun < next->NextRun)
            next = job.get();
    }
    return next;
}

namespace {
QString JobNames(const std::vector<std::unique_ptr<TJob>>& jobs, bool triggered, int kind, bool anyKind)
{
    // Each name is followed by a line break, the last one included; no match gives empty text.
    QString names;
    for (const auto& job : jobs)
        if (job->EventTriggered == triggered && (anyKind || job->Kind == kind))
            names += job->Name + QStringLiteral("\r\n");
    return names;
}
}  // namespace

QString TJobScheduler::GetTimerJobNames(int kind, bool anyKind) const { return JobNames(jobs, false, kind, anyKind); }

QString TJobScheduler::GetTriggeredJobNames(int kind, bool anyKind) const
{
    return JobNames(jobs, true, kind, anyKind);
}

// An empty list counts as idle.
bool TJobScheduler::AllJobsIdle()
{
    return std::all_of(jobs.begin(), jobs.end(), [](const auto& job) { return JobIsIdle(*job); });
}

// Reverses JobIdText, ignoring case: "aza7" splits into the prefix AZA and the number 7. A
// well-formed id with no such job also returns null but leaves error untouched, so callers can
// tell the two apart.
TJob* TJobScheduler::FindJobById(const QString& id, QString* error) const
{
    const QString upper = id.toUpper();
    const int kind = JobKindFromIdPrefix(upper.left(3));
    bool numeric = false;
    const int index = upper.mid(3, 10).toInt(&numeric);
    if (kind < 0 || !numeric) {
        if (error)
            *error = QStringLiteral("Invalid job id: %1").arg(id);
        return nullptr;
    }
    return FindJob(kind, index);
}

void TJobScheduler::StopJobWorkers()
{
    // Starts are held first, so that no tick begins a new run while workers are winding down. The
    // hold lasts until HoldJobStarts(false). This method only asks and returns at once;
    // JobWorkersEnded tells when the workers are gone.
    startsHeld = true;
    for (const auto& job : jobs) {
        if (job->State != jsRunning)
            continue;
        // Workers read the flag while they run.
        std::atomic_ref<bool>(job->BreakRequested).store(true);
        if (job->ThreadHandle)
            job->ThreadHandle->RequestStop();
    }
}

bool TJobScheduler::JobWorkersEnded() const
{
    // Tests the worker handles and not the job states, because a thread can outlive its job's
    // running state.
    return std::none_of(jobs.begin(), jobs.end(),
                        [](const auto& job) { return job->ThreadHandle && job->ThreadHandle->Alive(); });
}

void TJobScheduler::Shutdown()
{
    // Jobs are freed from the back, so nothing in the list has to shift. Workers are neither
    // stopped nor awaited here; StopJobWorkers and JobWorkersEnded serve that purpose beforehand.
    while (!jobs.empty())
        RemoveAndFree(jobs.back().get());
    if (listView)
        listView->JobsRebuilt();
}

void TJobScheduler::RunRawDataConversion(int workspace, bool hidden)
{
    // Without a registered host service the request is dropped. The empty callback means that
    // nobody is told when the conversion ends.
    if (IJobHostService* host = TService<IJobHostService>::Get())
        host->RunRawDataConversion(workspace, hidden, {});
}
