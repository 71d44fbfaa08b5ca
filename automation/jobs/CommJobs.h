#pragma once

// The jobs whose work is station communication: automatic polling of a group of stations, and
// the acceptance of alarm calls. Their runs live in the communication subsystem.

#include "automation/jobs/Job.h"
#include "automation/jobs/JobServices.h"

#include <memory>

class TAZAJob : public TJob {
public:
    TAZAJob(int configIndex, int workspace);
    ~TAZAJob() override;

    std::unique_ptr<IPollingRun> RunObject;  // from prepare to finish
    bool ReadNow = false;                    // make every station due at once
    TDateTime OneOffFrom = 0;                // a one-off run over these days (0: none)
    TDateTime OneOffTo = 0;
    bool RetryPending = false;

    bool Prepare() override;
    bool Start() override;
    bool Finish() override;
    void Stop(int reason) override;

private:
    void CloseStatusWindow();
    // What follows the run's raw-data conversion: status window, redundant sensors, dependants,
    // graph windows, and the job ready again.
    void EndRun(TDateTime runTime, bool newRawData, int workspace);
    // Gone with the job: a conversion that ends later does not finish a freed job.
    std::shared_ptr<bool> lifetime = std::make_shared<bool>(true);
};

class TAlarmJob : public TJob {
public:
    explicit TAlarmJob(int configIndex);

    std::unique_ptr<IAlarmRun> RunObject;  // for the job's whole life

    bool Prepare() override;
    bool Start() override;
    bool Finish() override;
    void Stop(int reason) override;
};
