#include "automation/wiring/JobHostService.h"

#include "automation/jobs/JobServices.h"
#include "core/base/MessageService.h"
#include "core/base/Services.h"
#include "intake/pool/RawPoolConversion.h"
#include "platform/table/Table.h"
#include "shell/Heartbeat.h"
#include "shell/ShellState.h"

namespace {

class TJobHostService : public IJobHostService {
public:
    bool RunScriptConfiguration(int workspace, int configIndex, int, TDateTime, TDateTime) override
    {
        // Stored script run configurations do not exist yet: the job must fail visibly, never
        // pass as done.
        LogProgramLine(QStringLiteral("Script job: workspace %1, script run configuration %2 cannot be run; "
                                      "script run configurations are not available")
                           .arg(workspace)
                           .arg(configIndex));
        return false;
    }

    // Converts the files polling jobs left in the workspace's pool. Unattended, so it never shows
    // a box: problems stay in the pool rows and go to the program log (and failures to the alarm
    // list); the pool window is not shown.
    void RunRawDataConversion(int workspace, bool) override
    {
        TRawPoolConversion run;
        run.Workspace = workspace;
        run.JobRows = true;
        run.DeleteAfter = true;
        run.ExtraTargetsFile = FindFileCaseInsensitive(ProgramDataDir, QStringLiteral("V3RAWDATACFG.INI"));
        run.WorkspaceAvailable = [](int target) { return CheckWorkspaceAvailable(target, false); };
        ConvertRawPool(run);
    }

    void RefreshGraphWindowsAfterNewData() override
    {
        if (IGraphWindowService* graphs = TService<IGraphWindowService>::Get())
            graphs->RefreshAfterNewData();
    }

    // The redundant-sensor lists (RED_SENS) have no check and no window yet: nothing changes, so
    // nothing needs refreshing.
    bool CheckRedundantSensors(int, int) override { return false; }
    void RefreshRedundantSensorWindows() override {}
};

}  // namespace

void RegisterJobHostService(bool active)
{
    static TJobHostService service;
    TService<IJobHostService>::Register(active ? &service : nullptr);
}
