/*
 * Runs the export, script and batch jobs of the job tables. Prepare and Start do the work proper
 * to each kind, the end of the work sets jsDone, and the shared Finish records the run, plans the
 * next one and sets the job waiting or ready. Scripts and "EXPO.INI" exports run inside Start,
 * other exports run in a worker held by ThreadHandle, and a batch program is only launched.
 * Failures travel as text in ErrorText.
 */
#include "automation/jobs/TableJobs.h"

#include "automation/jobs/JobSchedule.h"
#include "automation/jobs/JobServices.h"
#include "automation/jobs/JobTables.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "platform/table/Table.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>

namespace {

// Opens the table afresh for one write. A missing table or row ends it quietly, and an exception
// is logged here so that the rest of Finish still runs.
void StoreLastRun(int kind, int index, TDateTime runTime)
{
    try {
        std::unique_ptr<TTable> table = OpenJobTable(kind);
        if (!table || !LocateJobRow(*table, index))
            return;
        table->Edit();
        table->FieldByName(QStringLiteral("LASTTIME")).SetAsDateTime(runTime);
        table->Post();
    } catch (const std::exception& e) {
        // The run itself is done; only its bookkeeping row could not be written.
        LogProgramLine(QStringLiteral("Job table %1, job %2: last run not stored: %3")
                           .arg(JobTableName(kind))
                           .arg(index)
                           .arg(QString::fromUtf8(e.what())));
    }
}

// The range of a run ending at end: type 1 from the last run, type 2 the last timeRange.
void RunRange(int rangeType, TDateTime lastRun, TDateTime end, TDateTime timeRange, TDateTime& start,
              TDateTime& rangeEnd)
{
    rangeEnd = end;
    // With end 100.5 and timeRange 0.25, type 2 starts at 100.25; type 1 ignores timeRange.
    start = rangeType == 1 ? lastRun : end - timeRange;
}

class TWaitCursor {
public:
    TWaitCursor()
    {
        // Override cursors exist only in a QGuiApplication. The destructor makes the same test, so
        // each set is matched by one restore, also when the script throws.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~TWaitCursor()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::restoreOverrideCursor();
    }
};

}  // namespace

bool TTableJob::Finish()
{
    // Read once, so the last run, the stored row and the dependants all get the same time.
    const TDateTime runTime = RunTime();
    SetLastRun(runTime);
    // An event-triggered job has no schedule to advance: its next run stays as it is and it goes
    // back to jsWaiting.
    if (!EventTriggered)
        SetNextRun(ComputeNextRunTime(nullptr, nullptr, Kind, ConfigIndex, NowDateTime(), runTime));
    StoreLastRun(Kind, ConfigIndex, runTime);
    TriggerDependants(runTime);
    FireOnJobDoneEvent();
    SetState(EventTriggered ? jsWaiting : jsReady);
    // Must stay the last step: the job may be gone after this call, so no member may be touched
    // behind it.
    if (FreeWhenDone)
        RemoveAndFree();
    return true;
}

// Ends the run with a status text: the collected ErrorText after a normal end, "Break" after a
// cancel. Any other reason leaves the text unchanged.
void TTableJob::Stop(int reason)
{
    if (reason == StopNormal)
        SetStatusText(ErrorText);
    else if (reason == StopCancelled)
        SetStatusText(QStringLiteral("Break"));
    SetState(jsDone);
    // Letting go of the handle can destroy the worker, whose destructor may wait for its thread.
    ThreadHandle.reset();
}

// ---- Export

bool TExportJob::Prepare()
{
    if (!JobWorkspaceAvailable(Workspace))
        return false;
    if (RangeType == 2) {
        // The range ends at the trigger or planned time, not at the moment Prepare runs, so a late
        // start does not shift it.
        RangeEnd = EventTriggered ? TriggerTime : NextRun;
        RangeStart = RangeEnd - TimeRange;
    } else {
        // Other range types hand on zero for both bounds; LastRun is not consulted here, unlike in
        // a script job.
        RangeStart = RangeEnd = 0;
    }
    // These exports run directly in Start and need no worker.
    if (ExpoIniSection())
        return true;
    IExportRunService* exports = TService<IExportRunService>::Get();
    if (!exports) {
        ErrorText = QStringLiteral("Export is not available");
        return false;
    }
    std::shared_ptr<IJobWorker> worker;
    const bool prepared = exports->CreateAutoExportThread(*this, QString::number(ExportIndex), Workspace, RangeStart,
                                                          RangeEnd, worker, ErrorText);
    ThreadHandle = worker;
    return prepared;
}

bool TExportJob::Start()
{
    if (ExpoIniSection()) {
        IExportRunService* exports = TService<IExportRunService>::Get();
        // ExportIndex 30002 runs section 2.
        if (exports && JobWorkspaceAvailable(Workspace))
            ErrorText = exports->RunExpoIniExport(WorkspaceFolder(Workspace), ExportIndex - 30000, RangeStart, RangeEnd);
        // No worker will post a Stop for this export, so it is called here.
        Stop(StopNormal);
        return true;
    }
    // Checked again because Prepare and Start are separate calls and the workspace may have become
    // unavailable in between.
    if (!JobWorkspaceAvailable(Workspace) || !ThreadHandle)
        return false;
    return ThreadHandle->Resume();
}

// ---- Script

bool TScriptJob::Start()
{
    TDateTime start = 0, end = 0;
    // Any other range type leaves both bounds at 0.
    if (RangeType == 1 || RangeType == 2)
        RunRange(RangeType, LastRun, EventTriggered ? TriggerTime : NextRun, TimeRange, start, end);
    bool success = false;
    IJobHostService* host = TService<IJobHostService>::Get();
    if (!host)
        ErrorText = QStringLiteral("Scripts are not available");
    else if (JobWorkspaceAvailable(Workspace)) {
        TWaitCursor waitCursor;
        try {
            QString error;
            success = host->RunScriptConfiguration(Workspace, ConfigIndex, ScriptIndex, start, end, error);
            if (!success)
                ErrorText = error;
        } catch (const std::exception& e) {
            // Turning the exception into ErrorText lets the job still reach jsDone below.
            ErrorText = QString::fromUtf8(e.what());
        }
    }
    SetState(jsDone);
    return success;
}

// ---- Batch

QString StartDetachedProgram(const QString& path)
{
    const QFileInfo file(path);
    // The checks go from folder to file to access, so the message names the first thing that is
    // wrong.
    if (!file.dir().exists())
        return QStringLiteral("The specified path was not found.");
    if (!file.exists())
        return QStringLiteral("The specified file was not found.");
    // A folder can carry the executable permission as well, hence the second test.
    if (!file.isExecutable() || file.isDir())
        return QStringLiteral("The operating system denied access to the specified file.");
    // The absolute path makes sure the file just checked is started; a bare name would be searched
    // for in PATH.
    if (!QProcess::startDetached(file.absoluteFilePath(), {}))
        return QStringLiteral("The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).");
    return {};
}

bool TBatchJob::Start()
{
    const QString problem = StartDetachedProgram(BatchFile);
    if (!problem.isEmpty())
        ErrorText = problem;
    // Done means that the launch was tried; the program itself may still be running.
    SetState(jsDone);
    return problem.isEmpty();
}
