#include "automation/wiring/JobHostService.h"

#include "automation/jobs/JobScheduler.h"
#include "automation/jobs/JobServices.h"
#include "comm/polling/AzaConfig.h"
#include "core/base/MessageService.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "intake/pool/RawConversionQueue.h"
#include "intake/pool/RawConversionWindow.h"
#include "intake/pool/RawPoolConversion.h"
#include "platform/table/Table.h"
#include "script/env/ScriptConfigRuns.h"
#include "shell/Heartbeat.h"
#include "shell/ShellState.h"
#include "shell/admin/RedundantSensorCheck.h"
#include "shell/admin/RedundantSensorList.h"

#include <exception>
#include <functional>
#include <memory>

namespace {

class TJobHostService : public IJobHostService {
public:
    // A script job runs its stored configuration unattended; jobIndex is the job's own index,
    // which names its log file.
    bool RunScriptConfiguration(int workspace, int jobIndex, int scriptConfig, TDateTime start, TDateTime end,
                                QString& error) override
    {
        TScriptConfigRun run;
        run.Workspace = workspace;
        run.ConfigIndex = scriptConfig;
        run.JobIndex = jobIndex;
        if (JobScheduler)
            if (const TJob* job = JobScheduler->FindJob(jkScript, jobIndex))
                run.JobName = job->Name;
        run.Start = start;
        run.End = end;
        return ::RunScriptConfiguration(run, error);
    }

    // Converts the files polling jobs left in the workspace's pool. Unattended, so it never shows
    // a box: problems stay in the pool rows and go to the program log (and failures to the alarm
    // list). The pool window shows the run unless the job is hidden.
    void RunRawDataConversion(int workspace, bool hidden, std::function<void()> done) override
    {
        if (IRawConversionWindow* window = TRawConversionWindowService::Get(); window && !hidden) {
            window->ConvertInWindow(workspace, TRawRunRows::Job, std::move(done));
            return;
        }
        TRawPoolConversion run;
        run.Workspace = workspace;
        run.JobRows = true;
        run.DeleteAfter = true;
        run.ExtraTargetsFile = ExtraTargetsFile(ProgramDataDir);
        run.WorkspaceAvailable = [](int target) { return CheckWorkspaceAvailable(target, false); };
        if (!conversions)
            conversions = std::make_unique<TRawConversionQueue>();
        conversions->Request(run, std::move(done));
    }
    // Ends the running conversion after its current file and drops the waiting ones.
    void EndConversions() { conversions.reset(); }
    void StopConversions()
    {
        if (conversions)
            conversions->Stop();
        if (IRawConversionWindow* window = TRawConversionWindowService::Get())
            window->Stop();
    }
    bool ConversionsEnded() const
    {
        const IRawConversionWindow* window = TRawConversionWindowService::Get();
        return (!conversions || !conversions->Busy()) && (!window || !window->Busy());
    }

    void RefreshGraphWindowsAfterNewData() override
    {
        if (IGraphWindowService* graphs = TService<IGraphWindowService>::Get())
            graphs->RefreshAfterNewData();
    }

    // The monitored sensors among the polling configuration's entries are compared with their
    // partners; a configuration that cannot be read compares nothing.
    bool CheckRedundantSensors(int workspace, int pollingConfig) override
    {
        TAZAObj config;
        try {
            ReadAzaConfig(config, pollingConfig);
        } catch (const std::exception& e) {
            LogProgramLine(QStringLiteral("Redundant sensor check after polling configuration %1: %2")
                               .arg(pollingConfig)
                               .arg(QString::fromUtf8(e.what())));
            return false;
        }
        QStringList sensors;
        for (const TAZAEntry& entry : config.Entries)
            sensors << entry.StationNumber.leftJustified(StationNumberLength).left(StationNumberLength) +
                           entry.SensorNumber.left(SensorNumberLength);
        return CheckRedundantSensorList(workspace, sensors);
    }
    void RefreshRedundantSensorWindows() override { ::RefreshRedundantSensorWindows(); }

private:
    std::unique_ptr<TRawConversionQueue> conversions;
};

TJobHostService& JobHostService()
{
    static TJobHostService service;
    return service;
}

}  // namespace

void RegisterJobHostService(bool active)
{
    TService<IJobHostService>::Register(active ? &JobHostService() : nullptr);
    if (!active)
        JobHostService().EndConversions();
}

void StopRawConversions()
{
    JobHostService().StopConversions();
}

bool RawConversionsEnded()
{
    return JobHostService().ConversionsEnded();
}
