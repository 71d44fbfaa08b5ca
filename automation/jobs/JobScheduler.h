#pragma once

// The one job scheduler of a program run: owns every job, loads the configured ones at start,
// moves them through their states on each heartbeat, and answers the lookups by which scripts,
// web pages and windows find, start and trigger jobs. User-interface thread only.

#include "automation/jobs/Job.h"
#include "core/base/Services.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

class TTable;

// A window that lists the scheduler's jobs (the job manager).
class IJobListView {
public:
    virtual ~IJobListView() = default;
    virtual void JobAdded(TJob& job) = 0;
    virtual void JobsRebuilt() = 0;  // the list changed as a whole
};

class TJobScheduler : public IJobSchedulerService {
public:
    TJobScheduler();
    ~TJobScheduler() override;

    const std::vector<std::unique_ptr<TJob>>& Jobs() const { return jobs; }
    int TickCounter = 0;

    // Adds a job the scheduler then owns.
    TJob* AddJob(std::unique_ptr<TJob> job);
    void RemoveAndFree(TJob* job);
    // Files a changed job where the tick finds it: waiting for its due time, needing the tick's
    // attention, or dormant until something changes it.
    void Refile(TJob& job);

    // ---- Loading
    void LoadJobs() override;
    // Loaders of the job tables: every row (allRows), the row named name, or the row with
    // jobIndex. Rows without AUTOSTART are skipped unless force. The created job, or null.
    TJob* LoadExportJobs(bool allRows, int jobIndex, const QString& name, bool force);
    TJob* LoadBatchJobs(bool allRows, int jobIndex, const QString& name, bool force);
    TJob* LoadScriptJobs(bool allRows, int jobIndex, const QString& name, bool force);
    TJob* LoadAutoReadJob(int configIndex, bool force);
    TJob* LoadAlarmJob(int configIndex, bool force);
    TJob* AddSynopJob(int workspace);
    void ActivateJob(const QString& name, int kind);
    int FindAutoReadConfig(const QString& name) const;
    int FindAlarmConfig(const QString& name) const;

    // ---- Dependencies
    void AddDependant(int sourceKind, int sourceIndex, int dependantKind, int dependantIndex);
    void RemoveDependant(int kind, int index);
    void LoadDependencies(bool allRows, int kind, int index);

    // ---- State machine
    void Tick() override;
    void TriggerJob(int kind, int index);
    void TriggerJobByName(int kind, const QString& name) override;

    // ---- Lookups
    int GetJobState(int kind, int index) const;
    TJob* FindJob(int kind, int index) const;
    TJob* FindJobByName(const QString& name) const;
    TJob* FindJobByKindAndName(int kind, const QString& name) const;
    TJob* FindNextDueJob(int kind, bool anyKind) const;
    QString GetTimerJobNames(int kind, bool anyKind) const;
    QString GetTriggeredJobNames(int kind, bool anyKind) const;
    bool AllJobsIdle() override;
    void HoldJobStarts(bool hold) override { startsHeld = hold; }
    void StopJobWorkers() override;
    bool JobWorkersEnded() const override;
    // The job of an id such as "AZA7"; null with error set when the id is not one.
    TJob* FindJobById(const QString& id, QString* error = nullptr) const;

    void Shutdown() override;
    void RunRawDataConversion(int workspace, bool hidden) override;

    void SetListView(IJobListView* view) { listView = view; }

private:
    template <class TKindJob, class TFill>
    TJob* LoadTableJobs(int kind, bool allRows, int jobIndex, const QString& name, bool force, TFill fill);
    int FindConfigByName(const QString& pattern, const QString& name) const;
    void PurgeKilledJobs(const std::vector<int>& tickJobs);
    void CheckAlarmJobs(const std::vector<int>& tickJobs);
    void StartDueJobs(const std::vector<int>& tickJobs, TDateTime now);
    void FinishDoneJobs(const std::vector<int>& tickJobs);
    void FinishDeadJobs(const std::vector<int>& tickJobs);
    // Runs a tick step over the jobs of this tick, in list order, skipping freed ones.
    void ForEachTickJob(const std::vector<int>& serials, const std::function<void(TJob*)>& step);
    std::vector<int> JobsOfThisTick(TDateTime now);
    void Unfile(const TJob& job);

    std::vector<std::unique_ptr<TJob>> jobs;
    int nextSerial = 1;
    std::unordered_map<int, TJob*> bySerial;
    // Timed jobs that wait for their next run, by due time (NextRun 0: never).
    std::set<std::pair<TDateTime, int>> dueIndex;
    std::unordered_map<int, TDateTime> dueKey;
    // Jobs a tick must look at whatever the time: alarm jobs waiting for a call, triggered,
    // running, finished and killed jobs; by serial, which is list order.
    std::set<int> attention;
    IJobListView* listView = nullptr;
    bool startsHeld = false;
};

// The id of a job for web pages: kind prefix and configuration index ("AZA7").
QString JobIdText(const TJob& job);

// The scheduler of the running program (null before start-up created it).
extern TJobScheduler* JobScheduler;
