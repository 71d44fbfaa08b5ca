#pragma once

// Fills the alarm job's service slot with the station-communication alarm runs (TKAlmRunObj):
// the call runs in a worker thread, the finish triggers the limit cycle of the polling jobs in
// the alarm's trigger groups. Also answers the connection objects' questions about alarm jobs
// whose port another owner wants (IAlarmJobService).

#include "automation/jobs/JobServices.h"

class TAlarmRunService : public IAlarmRunService {
public:
    std::unique_ptr<IAlarmRun> CreateRun(TJob& job, int configIndex) override;
    // The run window (RunWindowFactory.h) of the job's run.
    IJobView* OpenStatusWindow(TJob& job) override;
};

// Readies the limit cycle of the loaded polling jobs with these configuration names: a job that
// is running takes it when it finishes, any other one through its configuration, and runs earlier
// when its next limit-cycle time comes before its next run.
void TriggerPollingLimitCycles(const QStringList& configNames, TDateTime now);

// Registers the services for the program's run (and removes them with false).
void RegisterAlarmRunService(bool active);
