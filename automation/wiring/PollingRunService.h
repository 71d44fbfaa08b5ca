#pragma once

// Fills the polling job's service slot with the station-communication run objects: a job's run
// is a TAzaRunObj, its worker a thread that runs the work phase and ends the job in the
// user-interface thread.

#include "automation/jobs/JobServices.h"

class TPollingRunService : public IPollingRunService {
public:
    std::unique_ptr<IPollingRun> CreateRun(TJob& job, int configIndex, int workspace, bool reset) override;
    // The run window (RunWindowFactory.h) of the job's current run; null without a run.
    IJobView* OpenStatusWindow(TJob& job) override;
};

// Registers one service for the program's run (and removes it with false).
void RegisterPollingRunService(bool active);
