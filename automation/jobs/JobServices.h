#pragma once

// The work that jobs hand to other parts of the system: export runs, polling and alarm runs,
// script run configurations, the GPS clock, SYNOP bulletins, raw-data conversion, graph and
// redundant-sensor refreshes, and the scripts' job-done event. Each slot is filled by the
// wiring of the part that does the work; an empty slot makes the job fail with a clear text.

#include "automation/jobs/Job.h"
#include "core/base/ServiceRegistry.h"

#include <QString>
#include <functional>
#include <memory>

class TJob;

// ---- Export runs
class IExportRunService {
public:
    virtual ~IExportRunService() = default;
    // Prepares the batch export of an automatic-export configuration; the worker is created
    // suspended, reports [i/n] progress as the job's status text, and ends the job through
    // Stop in the user-interface thread. False with error when it cannot be prepared.
    virtual bool CreateAutoExportThread(TJob& job, const QString& exportIndex, int workspace, TDateTime start,
                                        TDateTime end, std::shared_ptr<IJobWorker>& worker, QString& error) = 0;
    // Runs section n of the workspace's "EXPO.INI" at once; returns what went wrong (the first
    // line of its log and their number), empty when every sensor was exported.
    virtual QString RunExpoIniExport(const QString& workspaceFolder, int section, TDateTime start, TDateTime end) = 0;
    // Writes the SYNOP bulletins of a workspace for one bulletin time.
    virtual void RunSynopExport(const QString& filePath, const QString& fileName, int workspace, bool debugHeader,
                                bool oneFile, bool append, TDateTime bulletinTime) = 0;
};

// ---- Automatic polling: one run of a polling configuration
class IPollingRun {
public:
    virtual ~IPollingRun() = default;
    // -1 when readings are due and the serial port is claimed; otherwise the time to try again.
    virtual TDateTime StartRun(bool readNow) = 0;
    // Before StartRun: this run reads the stored data of these days and never redials.
    virtual void SetOneOffRange(TDateTime from, TDateTime to) = 0;
    virtual QString StatusText() const = 0;
    virtual bool HideExecutionWindow() const = 0;
    virtual TDateTime NextRunTime() const = 0;
    // The polling thread, created suspended; it ends the job with Stop(0).
    virtual std::shared_ptr<IJobWorker> CreateThread(TJob& job) = 0;
    // After the thread: the next due time, and whether stations are still due (a retry).
    virtual void FinishRun(TDateTime& nextRun, bool& retryPending) = 0;
    virtual bool NewRawData() const = 0;
    virtual int Workspace() const = 0;
    // An alarm triggered the limit cycle while this run was going on: it takes effect when the
    // run finishes.
    virtual void TriggerLimitCycle() = 0;
};

class IPollingRunService {
public:
    virtual ~IPollingRunService() = default;
    // A run object of configuration n, initialised from its table (reset: counters and due
    // flags cleared, as for a new job). Null when the configuration cannot be read.
    virtual std::unique_ptr<IPollingRun> CreateRun(TJob& job, int configIndex, int workspace, bool reset) = 0;
    // Opens or closes the "Auto reading" window of a running job (unless hidden).
    virtual IJobView* OpenStatusWindow(TJob& job) = 0;
};

// ---- Alarm acceptance: the run object of an alarm job lives as long as the job
class IAlarmRun {
public:
    virtual ~IAlarmRun() = default;
    virtual bool CheckCall() = 0;  // whether a call is coming in
    virtual std::shared_ptr<IJobWorker> CreateThread(TJob& job) = 0;
    virtual void Finish() = 0;     // hangs up, triggers the polling groups of the alarm
    virtual TDateTime LastAlarmTime() const = 0;
    // Hangs up and gives up the port (another owner takes it while the job waits).
    virtual void CloseLink() = 0;
};

class IAlarmRunService {
public:
    virtual ~IAlarmRunService() = default;
    virtual std::unique_ptr<IAlarmRun> CreateRun(TJob& job, int configIndex) = 0;
    // Opens the "Alarm processing" window of the job's run; null when it has no run.
    virtual IJobView* OpenStatusWindow(TJob& job) = 0;
};

// ---- GPS clock
class IGpsClockService {
public:
    virtual ~IGpsClockService() = default;
    // Reads the GPS receiver on the port and sets the clock when needed; true when it was set.
    // Blocks for up to a few seconds: the GPS job calls it in its worker thread.
    virtual bool SyncClockFromGps(int port) = 0;
};

// ---- Scripts, raw data, graphs and redundant sensors
class IJobHostService {
public:
    virtual ~IJobHostService() = default;
    // Runs a stored script run configuration; false when it failed, with the reason in error.
    virtual bool RunScriptConfiguration(int workspace, int configIndex, int scriptIndex, TDateTime start,
                                        TDateTime end, QString& error) = 0;
    // Converts the raw files a polling run left in the workspace's pool in a worker thread and
    // returns at once; done (may be empty) runs in the user-interface thread once it has ended.
    virtual void RunRawDataConversion(int workspace, bool hidden, std::function<void()> done) = 0;
    virtual void RefreshGraphWindowsAfterNewData() = 0;
    // The redundant-sensor check after a polling run with new data; true when lists changed.
    virtual bool CheckRedundantSensors(int workspace, int pollingConfig) = 0;
    virtual void RefreshRedundantSensorWindows() = 0;
};

// ---- The scripts' OnJobDone registrations: entries "KEYWORD:NAME" or "ANYJOB:" with the
// registering program as handle.
class IJobDoneEventService {
public:
    virtual ~IJobDoneEventService() = default;
    virtual int RegistrationCount() const = 0;
    virtual QString Registration(int index) const = 0;
    // Calls OnJobDone(kindKeyword, name) of the registration's program when it has one, then
    // closes the script windows the call marked for closing.
    virtual void CallOnJobDone(int index, const QString& kindKeyword, const QString& name) = 0;
};

// Whether a registration "KIND:NAME" applies to a job.
bool JobDoneRegistrationMatches(const QString& registration, int kind, const QString& name);

// Whether a workspace can be worked in (its folder reachable, no message box).
bool JobWorkspaceAvailable(int workspace);
