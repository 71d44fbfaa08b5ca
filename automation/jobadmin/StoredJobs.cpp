/*
 * Carries out the job list's actions on the stored job tables. Rows are read into plain values,
 * and a later delete or start works from such a value and opens the tables it needs again. Both
 * actions pass the same gates in order: the configuration right for the job's workspace, then a
 * scheduler state of jsNotExisting, so a loaded job is neither deleted nor loaded twice. Deleting
 * then asks the user and clears the links to other jobs, while starting hands the index to the
 * scheduler's loader for that kind.
 */
#include "automation/jobadmin/StoredJobs.h"

#include "automation/jobadmin/JobRights.h"
#include "automation/jobs/JobScheduler.h"
#include "automation/jobs/JobTables.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/db/WorkspaceTables.h"
#include "platform/table/Table.h"

namespace {

constexpr int AlreadyActivatedText = 675;
constexpr int DeleteQuestionText = 674;
constexpr int ActivatedNotDeletedText = 702;

// Runs the row deletions in one transaction, so a failure midway leaves no half-removed set of
// links. The exception is passed on to DeleteStoredJob, which shows its text.
void DeleteDependencies(int kind, int index)
{
    std::unique_ptr<TTable> deps = OpenProgramDataTable(QStringLiteral("JOB_DEPS"));
    if (!deps)
        return;
    deps->StartTransaction();
    try {
        DeleteDependencyRows(*deps, kind, index, true);
        deps->Commit();
    } catch (...) {
        deps->Rollback();
        throw;
    }
}

}  // namespace

void DeleteDependencyRows(TTable& deps, int kind, int index, bool asSourceToo)
{
    auto names = [&deps, kind, index](const char* typeField, const char* indexField) {
        return deps.FieldByName(QLatin1String(typeField)).AsInteger() == kind &&
               deps.FieldByName(QLatin1String(indexField)).AsInteger() == index;
    };
    // The loop counts on Delete leaving the cursor on the row that followed, so Next is called
    // just for a kept row; calling it after a delete too would skip a row.
    for (deps.First(); !deps.Eof();) {
        if (names("DSTTYPE", "DSTINDEX") || (asSourceToo && names("SRCTYPE", "SRCINDEX")))
            deps.Delete();
        else
            deps.Next();
    }
}

bool EnsureJobTable(int kind)
{
    // Only a missing table is made; one that is there but cannot be read (damaged, held by
    // another program) is reported by the opener and kept as it is.
    if (ProgramDataTableExists(JobTableName(kind)))
        return OpenJobTable(kind) != nullptr;
    switch (kind) {
    case jkScript: return CreateScriptJobTable();
    case jkExport: return CreateExportJobTable();
    case jkBatch: return CreateBatchJobTable();
    default: return false;
    }
}

QList<TStoredJob> ReadStoredJobs(int kind)
{
    QList<TStoredJob> jobs;
    std::unique_ptr<TTable> table = OpenJobTable(kind);
    if (!table)
        return jobs;
    // FindField may give null here, unlike the fields read below: a table without this column
    // yields workspace 0 for its rows.
    TField* workspace = table->FindField(QStringLiteral("WS_INDEX"));
    for (table->First(); !table->Eof(); table->Next())
        jobs.append({table->FieldByName(QStringLiteral("JOBNAME")).AsString(),
                     table->FieldByName(QStringLiteral("JOBINDEX")).AsInteger(), workspace ? workspace->AsInteger() : 0});
    return jobs;
}

bool DeleteStoredJob(int kind, const TStoredJob& job, const TJobScheduler& scheduler)
{
    if (!CheckJobConfigurationRight(kind, job.Workspace))
        return false;
    // This comes before the question, so the user is not asked to confirm a deletion that would be
    // refused anyway.
    if (scheduler.GetJobState(kind, job.JobIndex) != jsNotExisting) {
        ShowMessage(LangText(ActivatedNotDeletedText));
        return false;
    }
    if (!AskUser({.Text = LangText(DeleteQuestionText), .Buttons = TQuestionButtons::OkCancel, .NoByDefault = true}))
        return false;
    std::unique_ptr<TTable> table = OpenJobTable(kind);
    if (!table)
        return false;
    try {
        // A row that is already gone is no error: the links are still cleared and the deletion
        // counts as done.
        if (LocateJobRow(*table, job.JobIndex))
            table->Delete();
        DeleteDependencies(kind, job.JobIndex);
    } catch (const std::exception& error) {
        ShowMessage(QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

TJob* StartStoredJob(int kind, const TStoredJob& job, TJobScheduler& scheduler)
{
    if (!CheckJobConfigurationRight(kind, job.Workspace))
        return nullptr;
    if (scheduler.GetJobState(kind, job.JobIndex) != jsNotExisting) {
        ShowMessage(LangText(AlreadyActivatedText));
        return nullptr;
    }
    TJob* started = nullptr;
    switch (kind) {
    case jkScript: started = scheduler.LoadScriptJobs(false, job.JobIndex, {}, true); break;
    case jkExport: started = scheduler.LoadExportJobs(false, job.JobIndex, {}, true); break;
    case jkBatch: started = scheduler.LoadBatchJobs(false, job.JobIndex, {}, true); break;
    default: return nullptr;
    }
    // The dependencies are read after the job itself, because a job holds the codes of its
    // dependants and must exist first.
    if (started)
        scheduler.LoadDependencies(false, kind, job.JobIndex);
    return started;
}
