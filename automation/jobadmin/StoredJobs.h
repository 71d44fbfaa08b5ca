#pragma once

// The stored jobs of a job table as the job list window shows them, and what it does with one:
// delete it with its dependencies, or start it in the scheduler.

#include <QList>
#include <QString>

class TJob;
class TJobScheduler;
class TTable;

struct TStoredJob {
    QString Name;
    int JobIndex = 0;
    int Workspace = 0;  // 0 for batch jobs
};

// Creates the kind's job table (2 SCR_JOBS, 3 EXP_JOBS, 5 BAT_JOBS) when it is missing; false
// when it cannot be created, or is there but cannot be opened (it is then left as it is).
bool EnsureJobTable(int kind);
// The rows of the kind's table in table order; none when it cannot be opened.
QList<TStoredJob> ReadStoredJobs(int kind);
// Deletes the JOB_DEPS rows whose destination is the job (kind, index), and with asSourceToo
// also those whose source it is.
void DeleteDependencyRows(TTable& deps, int kind, int index, bool asSourceToo);
// Deletes a stored job after the right check, the check that it is not loaded (text 702) and the
// user's confirmation (text 674): its row, and every JOB_DEPS row that names it as source or
// destination. True when it was deleted.
bool DeleteStoredJob(int kind, const TStoredJob& job, const TJobScheduler& scheduler);
// Loads a stored job into the scheduler whatever its AUTOSTART, with its dependencies as source,
// after the right check and the check that it is not loaded yet (text 675). The job, or null.
TJob* StartStoredJob(int kind, const TStoredJob& job, TJobScheduler& scheduler);
