/*
 * Connects jobs with the export code, which knows nothing of TJob. An automatic export is planned
 * first; then a worker is built around a batch thread whose callbacks carry cancel requests,
 * progress and the outcome between job and run. Worker and callbacks share one atomic flag that
 * tells whether the job may still be used. The EXPO.INI and SYNOP exports have no worker and run
 * inside the call.
 */
#include "automation/wiring/ExportRunService.h"

#include "automation/jobs/JobServices.h"
#include "core/base/MessageService.h"
#include "export/batch/BatchExportThread.h"
#include "export/batch/ReplicatingExport.h"
#include "export/batch/SynopBulletin.h"

#include <atomic>

namespace {

// The job's handle on its batch run. Freeing it (the job goes away) leaves the run to finish on
// its own and keeps its reports from reaching the job.
class TBatchExportWorker : public IJobWorker {
public:
    explicit TBatchExportWorker(std::shared_ptr<std::atomic<bool>> jobValid) : jobValid(std::move(jobValid)) {}
    // The flag outlives this object because the callbacks hold it too, so a late report can still
    // test it.
    ~TBatchExportWorker() override { *jobValid = false; }
    bool Resume() override { return thread && thread->Resume(); }
    bool Alive() const override { return thread && thread->Alive(); }

    std::shared_ptr<TBatchExportThread> thread;

private:
    std::shared_ptr<std::atomic<bool>> jobValid;
};

TBatchExportCallbacks JobCallbacks(TJob& job, const std::shared_ptr<std::atomic<bool>>& jobValid)
{
    // The raw pointer does not keep the job alive, which is why the callbacks test jobValid before
    // they use it.
    TJob* target = &job;
    TBatchExportCallbacks callbacks;
    callbacks.CancelRequested = [target, jobValid] {
        // A running job is freed only after its Stop; the flags are set in the user-interface
        // thread and read here once per sensor.
        return !*jobValid || std::atomic_ref<bool>(target->BreakRequested).load() ||
               std::atomic_ref<bool>(target->KillRequested).load();
    };
    callbacks.Progress = [target, jobValid](const TBatchExportProgress& progress) {
        if (*jobValid)
            target->SetStatusText(progress.CounterText());
    };
    callbacks.Finished = [target, jobValid](const TBatchExportOutcome& outcome) {
        if (!*jobValid)
            return;
        // A cancelled run ends the job without touching its ErrorText.
        if (outcome.Cancelled) {
            target->Stop(StopCancelled);
            return;
        }
        // The text is set before Stop so that it is in place when the job ends.
        target->ErrorText = outcome.ResultText();
        target->Stop(StopNormal);
    };
    return callbacks;
}

TExpoIniRunner& ExpoIniRunner()
{
    static TExpoIniRunner runner;
    return runner;
}

class TExportRunService : public IExportRunService {
public:
    bool CreateAutoExportThread(TJob& job, const QString& exportIndex, int workspace, TDateTime start, TDateTime end,
                                std::shared_ptr<IJobWorker>& worker, QString& error) override
    {
        TBatchExportPlan plan;
        // On failure worker stays as the caller passed it and the reason is in error.
        if (!PrepareBatchExport({exportIndex, true, workspace, start, end}, plan, error))
            return false;
        plan.JobLastRun = job.LastRun;
        auto jobValid = std::make_shared<std::atomic<bool>>(true);
        auto batch = std::make_shared<TBatchExportWorker>(jobValid);
        // The worker comes first and gets its thread afterwards, since both need the same flag;
        // until then Resume and Alive answer false.
        batch->thread = TBatchExportThread::Create(std::move(plan), JobCallbacks(job, jobValid));
        worker = batch;
        return true;
    }
    QString RunExpoIniExport(const QString& workspaceFolder, int section, TDateTime start, TDateTime end) override
    {
        const QStringList log = ExpoIniRunner() ? ExpoIniRunner()(workspaceFolder, section, start, end)
                                                : ::RunExpoIniExport(workspaceFolder, section, start, end, {});
        // The log window closes; the program log keeps what went wrong.
        for (const QString& line : log)
            LogProgramLine(QStringLiteral("EXPO.INI section %1: %2").arg(section).arg(line));
        // A log of three lines starting with "A" gives "A (3 messages)", a single line is returned
        // as it is, and an empty log gives an empty text.
        if (log.size() > 1)
            return QStringLiteral("%1 (%2 messages)").arg(log.first()).arg(log.size());
        return log.isEmpty() ? QString() : log.first();
    }
    void RunSynopExport(const QString& filePath, const QString& fileName, int workspace, bool debugHeader,
                        bool oneFile, bool append, TDateTime bulletinTime) override
    {
        ::RunSynopExport(filePath, fileName, workspace, bulletinTime, append, oneFile, debugHeader);
    }
};

} // namespace

void RegisterExportRunService(bool active)
{
    static TExportRunService service;
    TService<IExportRunService>::Register(active ? &service : nullptr);
}

void SetExpoIniRunner(TExpoIniRunner runner)
{
    ExpoIniRunner() = std::move(runner);
}
