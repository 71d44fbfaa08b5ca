#pragma once

// The jobs configured in the job tables: export, script and batch jobs. They share the finish
// that advances their last and next run, stores the last run and readies their dependants.

#include "automation/jobs/Job.h"

class TTableJob : public TJob {
public:
    using TJob::TJob;
    bool Finish() override;
    void Stop(int reason) override;
};

class TExportJob : public TTableJob {
public:
    explicit TExportJob(bool eventTriggered) : TTableJob(jkExport, eventTriggered) {}
    int ExportIndex = 0;     // row of AUTOEXPO, or 30000 + n for section n of "EXPO.INI"
    int RangeType = 1;       // 1 all since the last execution, 2 the last TimeRange
    TDateTime TimeRange = 0;
    TDateTime RangeStart = 0;
    TDateTime RangeEnd = 0;

    bool Prepare() override;
    bool Start() override;

private:
    bool ExpoIniSection() const { return ExportIndex > 29999; }
};

class TScriptJob : public TTableJob {
public:
    explicit TScriptJob(bool eventTriggered) : TTableJob(jkScript, eventTriggered) {}
    int ScriptIndex = 0;
    int RangeType = 0;
    TDateTime TimeRange = 0;

    bool Prepare() override { return true; }
    bool Start() override;
};

class TBatchJob : public TTableJob {
public:
    explicit TBatchJob(bool eventTriggered) : TTableJob(jkBatch, eventTriggered) {}
    QString BatchFile;

    bool Prepare() override { return true; }
    bool Start() override;
};

// Starts a program on its own without waiting for it (no shell, no arguments). Empty when it
// started, else the reason in the system's words.
QString StartDetachedProgram(const QString& path);
