/*
 * Carries one job between its table row, the fields a window edits and the running scheduler.
 * Loading fills the fields and clears three change flags, the setters raise them, and saving reads
 * them to decide which tables to write. For a new job the check has to pass before the save,
 * because it assigns the index under which both the row and the JOB_DEPS rows are stored. A
 * successful save switches to edit mode, so the next one updates that row instead of appending
 * another.
 */
#include "automation/jobadmin/JobConfigModel.h"

#include "automation/jobadmin/CycleSchedule.h"
#include "automation/jobadmin/JobRights.h"
#include "automation/jobadmin/StoredJobs.h"
#include "automation/jobs/JobScheduler.h"
#include "automation/jobs/JobTables.h"
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/db/WorkspaceTables.h"
#include "core/stations/WorkspaceLoader.h"
#include "platform/table/Table.h"

#include <QFileInfo>
#include <cmath>

namespace {

constexpr int FileNotFoundText = 145;
constexpr int FileNameMissingText = 290;
constexpr int NameMissingText = 414;
constexpr int NoPrivilegeText = 629;
constexpr int ActivatedText = 698;
constexpr int InvalidTimeText = 699;
constexpr int NoTriggersText = 708;
constexpr int NoFreeIndexText = 8700;
// Trigger codes are kind * 1000 + index, so an index must stay below 1000: index 1000 of kind 3
// would give 4000 and be read back as kind 4, index 0.
constexpr int MaxJobIndex = 999;

using TFocus = TJobConfigRefusal::TFocus;

TJobConfigRefusal Refusal(int textId, TFocus focus = TFocus::None, const QString& argument = {}, bool timeDialog = false)
{
    TJobConfigRefusal refusal;
    refusal.TextId = textId;
    refusal.Focus = focus;
    refusal.Argument = argument;
    refusal.OpenTimeDialog = timeDialog;
    return refusal;
}

// Rounds a time in days to the nearest second: 43200.4 seconds past midnight become 43200, exactly
// 12:00:00.
TDateTime WholeSeconds(TDateTime t) { return std::floor(t * 86400 + 0.5) / 86400; }

}  // namespace

// A new job ignores the index passed in and holds 0 until Check finds a free one.
TJobConfigModel::TJobConfigModel(int kind, int jobIndex, bool editMode)
    : kind(kind), jobIndex(editMode ? jobIndex : 0), editMode(editMode)
{
}

bool TJobConfigModel::HasWorkspace() const { return kind != jkBatch; }

void TJobConfigModel::SetNewJobSchedule()
{
    Schedule = TJobSchedule{};
    Schedule.CYC_TYPE = ScheduleDaily;
}

// Expects a fresh model, since triggers are appended to the list. They are read only for an
// event-triggered row. The flags are cleared last, so that whatever was loaded counts as
// unchanged.
void TJobConfigModel::Load(const TJobScheduler* scheduler)
{
    if (editMode) {
        LoadRow();
        if (EventTriggered)
            LoadTriggers(scheduler);
    } else {
        SetNewJobSchedule();
        EventTriggered = false;
        RangeType = 1;
        LastTime = HasWorkspace() ? TodayDate() : 0;  // the pickers offer today; a new batch job has none
    }
    modified = triggersModified = scheduleModified = false;
}

// When the table or the row cannot be had, the fields keep their defaults.
void TJobConfigModel::LoadRow()
{
    std::unique_ptr<TTable> table = OpenJobTable(kind);
    if (!table || !LocateJobRow(*table, jobIndex))
        return;
    TTable& row = *table;
    auto integer = [&row](const char* name) { return row.FieldByName(QLatin1String(name)).AsInteger(); };
    Name = row.FieldByName(QStringLiteral("JOBNAME")).AsString();
    AutoStart = row.FieldByName(QStringLiteral("AUTOSTART")).AsBoolean();
    EventTriggered = row.FieldByName(QStringLiteral("EVENT")).AsBoolean();
    Schedule = ReadJobSchedule(row);
    LastTime = row.FieldByName(QStringLiteral("LASTTIME")).AsDateTime();
    // Batch jobs stop here: the workspace and range columns do not apply to them, and a LastTime
    // of 0 stays 0.
    if (kind == jkBatch) {
        BatchFile = row.FieldByName(QStringLiteral("BATCHFILE")).AsString();
        return;
    }
    if (LastTime == 0)
        LastTime = TodayDate();
    Workspace = integer("WS_INDEX");
    ConfigurationIndex = integer(kind == jkExport ? "EXPINDEX" : "SCRINDEX");
    // Any stored value other than 2 is taken as 1.
    RangeType = integer("EXP_TYPE") == 2 ? 2 : 1;
    // TIMERANGE counts days, with the time as the fraction: 2.25 is split into "2" and "06:00".
    if (RangeType == 2) {
        const TDateTime range = row.FieldByName(QStringLiteral("TIMERANGE")).AsDateTime();
        RangeDaysText = QString::number(static_cast<long long>(std::floor(range)));
        RangeTimeText = TimeValueText(range);
    }
}

void TJobConfigModel::LoadTriggers(const TJobScheduler* scheduler)
{
    std::unique_ptr<TTable> deps = OpenProgramDataTable(QStringLiteral("JOB_DEPS"));
    if (!deps)
        return;
    // The table holds the triggers of many jobs. An index is unique only within its kind, so both
    // DSTINDEX and DSTTYPE must match.
    for (deps->First(); !deps->Eof(); deps->Next()) {
        if (deps->FieldByName(QStringLiteral("DSTINDEX")).AsInteger() != jobIndex ||
            deps->FieldByName(QStringLiteral("DSTTYPE")).AsInteger() != kind)
            continue;
        const int sourceKind = deps->FieldByName(QStringLiteral("SRCTYPE")).AsInteger();
        const int sourceIndex = deps->FieldByName(QStringLiteral("SRCINDEX")).AsInteger();
        const TJob* loaded = scheduler ? scheduler->FindJob(sourceKind, sourceIndex) : nullptr;
        Triggers.append({loaded ? loaded->Name : GetJobName(sourceKind, sourceIndex),
                         DependantCode(sourceKind, sourceIndex)});
    }
}

void TJobConfigModel::SetName(const QString& name)
{
    Name = name;
    modified = true;
}

void TJobConfigModel::SetAutoStart(bool on)
{
    AutoStart = on;
    modified = true;
}

void TJobConfigModel::SetWorkspace(int workspace)
{
    Workspace = workspace;
    ConfigurationIndex = -1;
    modified = true;
}

void TJobConfigModel::SetConfiguration(int index)
{
    ConfigurationIndex = index;
    modified = true;
}

void TJobConfigModel::SetBatchFile(const QString& file)
{
    BatchFile = file;
    modified = true;
}

// An existing job keeps its schedule. If ChooseEventTriggered has cleared CYC_TYPE before, Check
// refuses the job and asks for the time dialog until a schedule is set.
void TJobConfigModel::ChooseTimer()
{
    EventTriggered = false;
    if (!editMode)
        SetNewJobSchedule();
    modified = true;
}

void TJobConfigModel::ChooseEventTriggered()
{
    EventTriggered = true;
    // Only the kinds are cleared; the other schedule fields stay in memory, but SaveRow writes an
    // empty schedule for such a job.
    Schedule.CYC_TYPE = 0;
    modified = true;
}

void TJobConfigModel::SetRangeType(int type)
{
    RangeType = type;
    modified = true;
}

void TJobConfigModel::SetRangeTexts(const QString& days, const QString& time)
{
    RangeDaysText = days;
    RangeTimeText = time;
    modified = true;
}

void TJobConfigModel::SetLastTime(TDateTime time) { LastTime = time; }

void TJobConfigModel::SetSchedule(const TJobSchedule& schedule)
{
    Schedule = schedule;
    // The separate schedule flag lets SaveRow tell a new schedule from other edits and reset
    // LASTTIME.
    modified = scheduleModified = true;
}

bool TJobConfigModel::AddTrigger(const QString& name, int code)
{
    // A new job has no index of its own yet, so the comparison makes sense only in edit mode.
    const bool self = editMode && code == DependantCode(kind, jobIndex);
    const bool listed = std::any_of(Triggers.begin(), Triggers.end(), [code](const auto& t) { return t.Code == code; });
    if (self || listed)
        return false;
    Triggers.append({name, code});
    triggersModified = true;
    return true;
}

void TJobConfigModel::RemoveTrigger(int row)
{
    if (row < 0 || row >= Triggers.size())
        return;
    Triggers.removeAt(row);
    triggersModified = true;
}

// Days "1" and time "12:00" give 1.5. On false, the output is left untouched, which SaveRow relies
// on.
bool TJobConfigModel::RangeLength(TDateTime& days) const
{
    bool whole = false;
    const int dayCount = RangeDaysText.trimmed().toInt(&whole);
    if (!whole || !ValidTimeValue(RangeTimeText))
        return false;
    days = dayCount + EditTimeValue(RangeTimeText);
    return true;
}

// Returns the first failure. The free index is looked up only after all input checks have passed,
// and is needed for the scheduler check that follows.
std::optional<TJobConfigRefusal> TJobConfigModel::Check(const TJobScheduler* scheduler)
{
    if (!JobConfigurationRight(kind, Workspace))
        return Refusal(NoPrivilegeText);
    if (Name.trimmed().isEmpty())
        return Refusal(NameMissingText, TFocus::Name);
    if (HasWorkspace() && ConfigurationIndex < 0)
        return Refusal(NameMissingText, TFocus::Configuration);
    if (kind == jkBatch && BatchFile.trimmed().isEmpty())
        return Refusal(FileNameMissingText, TFocus::BatchFile);
    if (kind == jkBatch && !QFileInfo(BatchFile.trimmed()).isFile())
        return Refusal(FileNotFoundText, TFocus::BatchFile, BatchFile.trimmed());
    if (EventTriggered && Triggers.isEmpty())
        return Refusal(NoTriggersText);
    TDateTime range = 0;
    int days = 0;
    // Tested apart from the time so that a wrong day count gets the conversion message, which
    // names the text typed.
    if (HasWorkspace() && RangeType == 2 && !TryStrToInt(RangeDaysText.trimmed(), days)) {
        TJobConfigRefusal refusal = Refusal(0, TFocus::RangeDays);
        refusal.Message = NotAnIntegerText(RangeDaysText.trimmed());
        return refusal;
    }
    // RangeLength fills range before it is compared. "0" days with "00:00" is refused as well,
    // since the range would be empty.
    if (HasWorkspace() && RangeType == 2 && (!RangeLength(range) || range <= 0))
        return Refusal(InvalidTimeText, TFocus::RangeDays);
    // A schedule the scheduler could never run (no kind chosen, a bad week day or interval) is
    // refused here too: a stored row may hold one that the time dialog never produced.
    if (!EventTriggered && (Schedule.CYC_TYPE == 0 || !ScheduleValid(Schedule)))
        return Refusal(InvalidTimeText, TFocus::None, {}, true);
    if (!editMode) {
        // A job table that cannot be made ready yields 1000, just past the limit, and so ends in
        // the same refusal as a full table.
        const int free = EnsureJobTable(kind) ? FindFreeJobIndex(kind) : MaxJobIndex + 1;
        if (free < 0 || free > MaxJobIndex)
            return Refusal(NoFreeIndexText);
        jobIndex = free;
    }
    // A job that the scheduler holds, in whatever state, must not be changed underneath it.
    if (scheduler && scheduler->GetJobState(kind, jobIndex) != jsNotExisting)
        return Refusal(ActivatedText);
    return std::nullopt;
}

bool TJobConfigModel::Save(TJobScheduler* scheduler)
{
    // For an export job a change of triggers alone writes only JOB_DEPS; for the other kinds it
    // rewrites the row too.
    const bool writeRow = kind == jkExport ? modified : (modified || triggersModified);
    bool saved = true;
    if (writeRow)
        saved = SaveRow();
    // The call stands before "&& saved" so that the triggers are written even when the row failed.
    if (triggersModified)
        saved = SaveTriggers(scheduler) && saved;
    // After a failure the flags and the mode stay as they were, so another attempt writes
    // everything again.
    if (saved) {
        editMode = true;
        modified = triggersModified = scheduleModified = false;
    }
    return saved;
}

bool TJobConfigModel::SaveRow()
{
    if (!EnsureJobTable(kind))
        return false;
    std::unique_ptr<TTable> table = OpenJobTable(kind);
    if (!table)
        return false;
    try {
        // A row that has vanished since loading is appended again under the same index.
        if (editMode && LocateJobRow(*table, jobIndex))
            table->Edit();
        else
            table->Append();
        TTable& row = *table;
        auto set = [&row](const char* name) -> TField& { return row.FieldByName(QLatin1String(name)); };
        set("JOBINDEX").SetAsInteger(jobIndex);
        set("JOBNAME").SetAsString(Name.trimmed());
        set("AUTOSTART").SetAsBoolean(AutoStart);
        set("EVENT").SetAsBoolean(EventTriggered);
        set("ON_START").SetAsBoolean(false);
        set("ON_END").SetAsBoolean(false);
        // An event-triggered job stores a default schedule, so no timed settings remain in its
        // row.
        WriteJobSchedule(row, EventTriggered ? TJobSchedule{} : Schedule);
        set("EXTRA").SetAsString(QString());
        if (kind == jkBatch) {
            set("BATCHFILE").SetAsString(BatchFile);
            // A new job or a new schedule starts without a last run; any other edit leaves the
            // stored time alone.
            if (!editMode || scheduleModified)
                set("LASTTIME").SetAsDateTime(0);
        } else {
            set("WS_INDEX").SetAsInteger(Workspace);
            set(kind == jkExport ? "EXPINDEX" : "SCRINDEX").SetAsInteger(ConfigurationIndex);
            // With type 1, LASTTIME is the starting point the user chose. With type 2 it is reset
            // only when an existing job's schedule changed.
            if (RangeType == 1)
                set("LASTTIME").SetAsDateTime(WholeSeconds(LastTime));
            else if (editMode && scheduleModified)
                set("LASTTIME").SetAsDateTime(0);
            set("ALLCYCLES").SetAsBoolean(false);
            set("EXP_TYPE").SetAsInteger(RangeType);
            TDateTime range = 0;
            // The result is ignored on purpose of the zero above: texts that do not convert store
            // a range of 0.
            RangeLength(range);
            set("TIMERANGE").SetAsDateTime(range);
            for (const char* zero : {"RANGEOFFSET", "OFFSET1", "OFFSET2"})
                set(zero).SetAsDateTime(0);
            set("OFFSETMODE").SetAsInteger(0);
        }
        table->Post();
    } catch (const std::exception& error) {
        // Drops the half-filled record; the message is shown here because the caller learns only
        // false.
        table->Cancel();
        ShowMessage(QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

bool TJobConfigModel::SaveTriggers(TJobScheduler* scheduler)
{
    // The scheduler learns the triggers even when the table cannot be written, so that loaded
    // source jobs trigger this job as the window shows it.
    if (scheduler) {
        // Removing the job first clears triggers the user took out; the loop then adds the current
        // list. Code 3012 means kind 3, index 12.
        scheduler->RemoveDependant(kind, jobIndex);
        for (const TTriggerEntry& trigger : Triggers)
            scheduler->AddDependant(trigger.Code / 1000, trigger.Code % 1000, kind, jobIndex);
    }
    std::unique_ptr<TTable> deps = OpenProgramDataTable(QStringLiteral("JOB_DEPS"));
    // Created only when it does not exist; a table that exists but cannot be opened is left alone
    // and the save fails.
    if (!deps && !ProgramDataTableExists(QStringLiteral("JOB_DEPS")) && CreateJobDependencyTable())
        deps = OpenProgramDataTable(QStringLiteral("JOB_DEPS"));
    if (!deps)
        return false;
    // The old rows are deleted and the whole list is written anew in one transaction, so an error
    // brings back the former triggers instead of leaving part of a list.
    deps->StartTransaction();
    try {
        DeleteDependencyRows(*deps, kind, jobIndex, false);
        for (const TTriggerEntry& trigger : Triggers) {
            deps->Append();
            deps->FieldByName(QStringLiteral("SRCINDEX")).SetAsInteger(trigger.Code % 1000);
            deps->FieldByName(QStringLiteral("SRCTYPE")).SetAsInteger(trigger.Code / 1000);
            deps->FieldByName(QStringLiteral("DSTINDEX")).SetAsInteger(jobIndex);
            deps->FieldByName(QStringLiteral("DSTTYPE")).SetAsInteger(kind);
            deps->Post();
        }
        deps->Commit();
    } catch (const std::exception& error) {
        deps->Rollback();
        ShowMessage(QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}
