/*
 * Connects the scheduler's cycle of prepare, start, stop and finish to run objects that the
 * communication services create. The polling job gets a new run in each Prepare and drops it when
 * the run is refused or finished; the alarm job keeps the one made in its constructor. Stop marks
 * the job done and lets go of the worker, and Finish then settles the results. Polling can end in
 * two steps: when new raw data must be converted first, Finish returns early and EndRun completes
 * the job from the conversion's callback.
 */
#include "automation/jobs/CommJobs.h"

#include "core/base/LangTexts.h"
#include "core/base/ProgramOptionsLock.h"

// ---- Automatic polling

TAZAJob::TAZAJob(int configIndex, int workspace) : TJob(jkAutoRead, false)
{
    ConfigIndex = configIndex;
    Workspace = workspace;
    // A temporary run, reset, gives the first due time.
    if (IPollingRunService* polling = TService<IPollingRunService>::Get())
        if (std::unique_ptr<IPollingRun> run = polling->CreateRun(*this, configIndex, workspace, true))
            NextRun = run->NextRunTime();
}

TAZAJob::~TAZAJob() { CloseStatusWindow(); }

void TAZAJob::CloseStatusWindow()
{
    // RemoveView also clears StatusWindow, hence the local copy. As the window has left the views
    // by then, the base destructor does not tell it a second time, and a repeated call finds null
    // and does nothing.
    if (IJobView* window = StatusWindow) {
        RemoveView(window);
        window->JobFreed(*this);
    }
}

bool TAZAJob::Prepare()
{
    IPollingRunService* polling = TService<IPollingRunService>::Get();
    if (!polling) {
        ErrorText = QStringLiteral("Station communication is not available");
        return false;
    }
    RunObject = polling->CreateRun(*this, ConfigIndex, Workspace, false);
    if (!RunObject)
        return false;
    // The range has to be set before StartRun, which decides whether the run goes ahead.
    if (OneOffFrom > 0)
        RunObject->SetOneOffRange(OneOffFrom, OneOffTo);
    // A result of -1 means the run may go ahead; another value is the time of the next attempt. A
    // one-off range asks for an immediate run just as ReadNow does.
    const TDateTime next = RunObject->StartRun(ReadNow || OneOffFrom > 0);
    // ReadNow counts for one attempt, even a refused one, whereas the one-off range stays set
    // until Finish.
    ReadNow = false;
    SetStatusText(RunObject->StatusText());
    if (next != -1) {
        // The scheduler shows a refused prepare's error text: it is why the run waits (port
        // busy, nothing due), not an empty line.
        ErrorText = RunObject->StatusText();
        SetNextRun(next);
        RunObject.reset();
        CloseStatusWindow();
        return false;
    }
    // A window that is still open from before is kept, so the job does not get a second one.
    if (!RunObject->HideExecutionWindow() && !StatusWindow)
        if ((StatusWindow = polling->OpenStatusWindow(*this)))
            AddView(StatusWindow);
    return true;
}

bool TAZAJob::Start()
{
    if (!JobWorkspaceAvailable(Workspace) || !RunObject)
        return false;
    ThreadHandle = RunObject->CreateThread(*this);
    return ThreadHandle && ThreadHandle->Resume();
}

void TAZAJob::Stop(int reason)
{
    if (reason == StopNormal)
        SetStatusText(QStringLiteral("Done"));
    SetState(jsDone);
    ThreadHandle.reset();
}

bool TAZAJob::Finish()
{
    SetState(jsSuspended);
    // Saved before FinishRun's result replaces NextRun: LastRun and the dependants need the time
    // at which this run was due.
    const TDateTime runTime = NextRun;
    SetLastRun(runTime);
    bool newRawData = false, hidden = true;
    int workspace = Workspace;
    if (RunObject) {
        TDateTime next = 0;
        RunObject->FinishRun(next, RetryPending);
        SetNextRun(next);
        SetStatusText(RunObject->StatusText());
        OneOffFrom = OneOffTo = 0;
        // The results are copied out here because the run object is released before they are used.
        newRawData = RunObject->NewRawData();
        workspace = RunObject->Workspace();
        hidden = RunObject->HideExecutionWindow();
        RunObject.reset();
    }
    // With the immediate transfer option set no conversion is started, and EndRun follows directly
    // even when there is new raw data.
    IJobHostService* host = TService<IJobHostService>::Get();
    if (host && newRawData && !CurrentProgramOptions().AZA_Immediate_Rawdata_Transfer) {
        // The conversion runs in a worker; the job stays suspended and finishes once it ended.
        host->RunRawDataConversion(workspace, hidden,
                                   [alive = std::weak_ptr<bool>(lifetime), this, runTime, workspace] {
                                       if (alive.lock())
                                           EndRun(runTime, true, workspace);
                                   });
        // The job is still jsSuspended at this point; the callback's EndRun makes it ready.
        return true;
    }
    EndRun(runTime, newRawData, workspace);
    return true;
}

void TAZAJob::EndRun(TDateTime runTime, bool newRawData, int workspace)
{
    IJobHostService* host = TService<IJobHostService>::Get();
    CloseStatusWindow();
    // Checked before the dependants are triggered, but the windows are refreshed after them, so
    // the answer is kept until then.
    const bool redundantChanged = host && newRawData && host->CheckRedundantSensors(workspace, ConfigIndex);
    // While a retry is pending the run does not count as over, so neither dependants nor
    // registered scripts hear of it.
    if (!RetryPending) {
        TriggerDependants(runTime);
        FireOnJobDoneEvent();
    }
    if (host && (newRawData || LanguageOffset() == 20000))
        host->RefreshGraphWindowsAfterNewData();
    if (host && redundantChanged)
        host->RefreshRedundantSensorWindows();
    SetState(jsReady);
    if (FreeWhenDone)
        RemoveAndFree();
}

// ---- Alarm acceptance

TAlarmJob::TAlarmJob(int configIndex) : TJob(jkAlarm, false)
{
    ConfigIndex = configIndex;
    // The base constructor made the job jsReady because it is not event-triggered; an alarm job
    // waits for a call instead.
    State = jsWaiting;
    if (IAlarmRunService* alarms = TService<IAlarmRunService>::Get())
        RunObject = alarms->CreateRun(*this, configIndex);
}

// Without a run object the job stays refused; otherwise CheckCall decides whether there is
// something to accept.
bool TAlarmJob::Prepare() { return RunObject && RunObject->CheckCall(); }

bool TAlarmJob::Start()
{
    if (!RunObject)
        return false;
    ThreadHandle = RunObject->CreateThread(*this);
    return ThreadHandle && ThreadHandle->Resume();
}

void TAlarmJob::Stop(int reason)
{
    if (reason == StopNormal)
        SetStatusText(QStringLiteral("Done"));
    SetState(jsDone);
    ThreadHandle.reset();
}

bool TAlarmJob::Finish()
{
    SetState(jsSuspended);
    if (RunObject) {
        RunObject->Finish();
        SetLastRun(RunObject->LastAlarmTime());
    }
    // Dependants get the current time, not a due time as after polling, since a call follows no
    // schedule.
    TriggerDependants(NowDateTime());
    FireOnJobDoneEvent();
    // Back to waiting, with the run object kept for the next call.
    SetState(jsWaiting);
    if (FreeWhenDone)
        RemoveAndFree();
    return true;
}
