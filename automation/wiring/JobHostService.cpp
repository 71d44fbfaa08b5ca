#include "automation/wiring/JobHostService.h"

#include "automation/jobs/JobServices.h"
#include "core/base/MessageService.h"
#include "core/base/Services.h"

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

    void RunRawDataConversion(int workspace, bool) override
    {
        // The conversion of the raw-data pool (its rows marked for jobs) has no window here yet;
        // the files stay registered in the pool and nothing is lost.
        LogProgramLine(QStringLiteral("Raw data conversion of workspace %1 is not available; the raw files "
                                      "stay in the raw data pool")
                           .arg(workspace));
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
