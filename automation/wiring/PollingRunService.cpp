#include "automation/wiring/PollingRunService.h"

#include "comm/polling/AzaRunObj.h"
#include "comm/polling/AzaWork.h"
#include "core/base/MessageService.h"
#include "core/base/ServiceRegistry.h"
#include "core/base/TextHelpers.h"
#include "automation/jobs/JobTypes.h"
#include "core/base/ProgramState.h"
#include "platform/table/Table.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <thread>

namespace {

// The work phase in a thread of its own. Its last act posts the job's Stop to the user-interface
// thread and never waits for it, so the owner may join it from there.
class TPollingWorker : public IJobWorker {
public:
    TPollingWorker(TJob& job, TAzaRunObj& run, QString folder) : job(job), run(run), folder(std::move(folder)) {}
    ~TPollingWorker() override
    {
        run.StopRequest() = true;
        if (thread.joinable())
            thread.join();
    }
    bool Resume() override
    {
        if (thread.joinable())
            return false;
        alive = true;
        thread = std::thread([this] {
            RunAzaWork(run, WorkspaceStationSource(folder, run.Config().Params.Workspace), folder);
            alive = false;
            TJob* target = &job;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [target] { target->Stop(StopNormal); },
                                      Qt::QueuedConnection);
        });
        return true;
    }
    bool Alive() const override { return alive; }

private:
    TJob& job;
    TAzaRunObj& run;
    QString folder;
    std::thread thread;
    std::atomic<bool> alive{false};
};

class TPollingRun : public IPollingRun {
public:
    TPollingRun(TJob& job, int workspace) : job(job), workspace(workspace), run(workspace) {}

    bool Init(int configIndex, bool reset)
    {
        try {
            run.Init(configIndex, reset);
            nextRun = reset ? run.NextRunTime() : run.Config().RunTexts.NextCallTime;
            return true;
        } catch (const EDatabaseError& e) {
            LogProgramLine(QStringLiteral("Automatic reading %1 cannot be read: %2").arg(configIndex).arg(e.Message()));
            return false;
        }
    }
    TDateTime StartRun(bool readNow) override
    {
        const TDateTime next = run.StartRun(readNow ? adStandardCycle : 0);
        if (next != -1)
            nextRun = next;
        return next;
    }
    QString StatusText() const override { return run.Config().RunTexts.StatusText; }
    bool HideExecutionWindow() const override { return run.Config().Params.HideRunWindow; }
    TDateTime NextRunTime() const override { return nextRun; }
    std::shared_ptr<IJobWorker> CreateThread(TJob& owner) override
    {
        return std::make_shared<TPollingWorker>(owner, run, WithTrailingSlash(WorkspaceFolder(workspace)));
    }
    void FinishRun(TDateTime& next, bool& retryPending) override
    {
        const TAzaRunObj::TFinishResult r = run.FinishRun(job.BreakRequested || job.KillRequested, false);
        next = nextRun = r.NextRun;
        retryPending = r.RedialPending;
    }
    bool NewRawData() const override { return run.Config().RawDataStored; }
    int Workspace() const override { return workspace; }

private:
    TJob& job;
    int workspace;
    TAzaRunObj run;
    TDateTime nextRun = 0;
};

}  // namespace

std::unique_ptr<IPollingRun> TPollingRunService::CreateRun(TJob& job, int configIndex, int workspace, bool reset)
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
