#pragma once

// Jobs that run on a fixed clock of their own rather than a job-table row: the SYNOP bulletins
// of a workspace and the daily GPS clock synchronisation.

#include "automation/jobs/Job.h"
#include "automation/jobs/JobSchedule.h"

class TSynopExportJob : public TJob {
public:
    explicit TSynopExportJob(bool eventTriggered) : TJob(jkSynop, eventTriggered) {}
    TJobSchedule Schedule;
    QString FilePath;
    QString FileName;
    bool AppendFiles = false;
    bool OneFile = false;
    bool DebugHeader = false;

    // Reads the settings of "SYNOP_JOB.TXT" (text may be empty: every default).
    void ReadSettings(const QString& text);

    bool Prepare() override { return true; }
    bool Start() override;
    bool Finish() override;
    void Stop(int reason) override;
};

// The bulletin a run at due time reports: the due date plus its full hour.
TDateTime SynopBulletinTime(TDateTime due);

class TGPSJob : public TJob {
public:
    explicit TGPSJob(int port);
    int Port;

    bool Prepare() override { return true; }
    bool Start() override;
    bool Finish() override;
    void Stop(int reason) override;
};

// The GPS job's daily time 11:59: today when now is not after 11:58, else tomorrow.
TDateTime FirstGpsRun(TDateTime now);
