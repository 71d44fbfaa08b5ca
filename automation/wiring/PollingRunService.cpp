/*
 * Wraps a TAzaRunObj so that a polling job can drive it through IPollingRun. CreateRun reads the
 * configuration, StartRun settles the next run time, the thread from CreateThread does the station
 * work, and FinishRun closes the run and hands back the next time. Status texts go from the run
 * object into a shared feed, which the run window reads. The run object is shared between these
 * phases, so it has to outlive the worker.
 */
#include "automation/wiring/PollingRunService.h"

#include "automation/jobs/CommJobs.h"
#include "automation/jobs/JobThread.h"
#include "automation/jobs/JobTypes.h"
#include "automation/wiring/RunWindowFactory.h"
#include "comm/polling/AzaRunObj.h"
#include "comm/polling/AzaWork.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/base/ProgramState.h"
#include "core/base/ServiceRegistry.h"
#include "core/base/TextHelpers.h"
#include "platform/table/Table.h"
#include "shell/ShellState.h"

namespace {

class TPollingRun : public IPollingRun {
public:
    TPollingRun(TJob& job, int workspace) : job(job), workspace(workspace), run(workspace)
    {
        // The worker reports too: the feed keeps the latest texts for the run window.
        run.SetStatusListener([feed = texts](const TKomRuntimeText& t) { feed->Publish(t); });
    }

    bool Init(int configIndex, bool reset)
    {
        try {
            run.Init(configIndex, reset);
            // With reset the next run time is worked out anew; otherwise the one stored with the
            // configuration's run texts stands.
            nextRun = reset ? run.NextRunTime() : run.Config().RunTexts.NextCallTime;
            run.ShowStatus();
            return true;
        } catch (const EDatabaseError& e) {
            // An unreadable configuration is logged and ends in false, which CreateRun turns into
            // a null run.
            LogProgramLine(
                QStringLiteral("Automatic reading %1 cannot be read: %2").arg(configIndex).arg(e.Message()));
            return false;
        }
    }
    TDateTime StartRun(bool readNow) override
    {
        const TDateTime next = run.StartRun(readNow ? adStandardCycle : 0);
        // The value -1 is handed to the caller but never stored, so NextRunTime keeps the last
        // real time.
        if (next != -1)
            nextRun = next;
        return next;
    }
    void SetOneOffRange(TDateTime from, TDateTime to) override { run.SetOneOffRange(from, to); }
    QString StatusText() const override { return run.Config().RunTexts.StatusText; }
    bool HideExecutionWindow() const override { return run.Config().Params.HideRunWindow; }
    TDateTime NextRunTime() const override { return nextRun; }
    std::shared_ptr<IJobWorker> CreateThread(TJob& owner) override
    {
        // Folder and workspace number are copied for the worker, while the run object goes in by
        // address.
        const QString folder = WithTrailingSlash(WorkspaceFolder(workspace));
        TAzaRunObj* polling = &run;
        const int ws = workspace;
        return std::make_shared<TJobThread>(
            owner,
            [polling, folder, ws] {
                RunAzaWork(*polling, WorkspaceStationSource(folder, polling->Config().Params.Workspace),
                           folder);
                // With immediate transfer the heartbeat converts the new raw files; the job's own
                // conversion at its end is then skipped.
                if (CurrentProgramOptions().AZA_Immediate_Rawdata_Transfer && polling->Config().RawDataStored &&
                    ws >= 1 && ws <= MaxWorkspaces)
                    WorkspaceHasNewRawData[size_t(ws)] = true;
            },
            [polling] { polling->StopRequest() = true; });
    }
    void FinishRun(TDateTime& next, bool& retryPending) override
    {
        // A limit cycle requested during the run is only remembered in limitTriggered. It enters
        // the configuration here, ahead of FinishRun, so that the finish can take it into account.
        if (limitTriggered)
            run.Config().LimitTriggered = 1;
        // A break and a kill both count as an aborted run; the second argument tells the finish
        // that this was a one-off range.
        const TAzaRunObj::TFinishResult r =
            run.FinishRun(job.BreakRequested || job.KillRequested, run.HasOneOffRange());
        next = nextRun = r.NextRun;
        retryPending = r.RedialPending;
    }
    bool NewRawData() const override { return run.Config().RawDataStored; }
    int Workspace() const override { return workspace; }
    void TriggerLimitCycle() override { limitTriggered = true; }
    std::shared_ptr<const TRunTextsFeed> Texts() const { return texts; }

private:
    TJob& job;
    int workspace;
    TAzaRunObj run;
    TDateTime nextRun = 0;
    bool limitTriggered = false;
    // Shared ownership lets the status listener and a run window keep the feed after this object
    // is gone. It exists before the constructor's body runs, which copies it into the listener.
    std::shared_ptr<TRunTextsFeed> texts = std::make_shared<TRunTextsFeed>();
};

} // namespace

IJobView* TPollingRunService::OpenStatusWindow(TJob& job)
{
    auto* polling = dynamic_cast<TAZAJob*>(&job);
    // The cast also yields null for a job of another type, so such a job gets no window.
    if (!polling || !polling->RunObject)
        return nullptr;
    // Every run of this service is a TPollingRun.
    return OpenRunWindow(job, static_cast<const TPollingRun&>(*polling->RunObject).Texts());
}

std::unique_ptr<IPollingRun> TPollingRunService::CreateRun(TJob& job, int configIndex, int workspace,
                                                           bool reset)
{
    auto run = std::make_unique<TPollingRun>(job, workspace);
    if (!run->Init(configIndex, reset))
        return nullptr;
    return run;
}

void RegisterPollingRunService(bool active)
{
    static TPollingRunService service;
    TService<IPollingRunService>::Register(active ? &service : nullptr);
}
