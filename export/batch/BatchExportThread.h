#pragma once

// The batch export of a prepared configuration (BatchExportPlan) in a worker thread: sensor after
// sensor, each from its start (the given start, its exported-until mark, the job's last run or
// today) to its end (the given end or its data end, never past the lock time of a locked
// redundant sensor), through the writer of its export type. A sensor's mark in EXPO<INDEX> moves
// to its end only when its writer succeeded; every failure is named in the outcome's text and the
// program log. Progress and the end of the run reach the caller through callbacks that run in the
// user-interface thread; the cancel question is asked in the worker once per sensor.

#include "export/batch/BatchExportPlan.h"

#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

struct TBatchExportProgress {
    int Index = 0;  // 0-based
    int Count = 0;
    QString Station;
    QString Sensor;
    double Start = 0;
    double End = 0;
    QString Target;  // folder and file name, placeholders replaced
    // "[i/n]"
    QString CounterText() const;
};

struct TBatchExportOutcome {
    bool Cancelled = false;
    int Exported = 0;
    QStringList Failures;  // one line per sensor not exported
    QString ResultText() const;
};

struct TBatchExportCallbacks {
    std::function<bool()> CancelRequested;                      // worker thread
    std::function<void(const TBatchExportProgress&)> Progress;  // user-interface thread
    std::function<void(const TBatchExportOutcome&)> Finished;   // user-interface thread, always once
};

class TBatchExportThread : public std::enable_shared_from_this<TBatchExportThread> {
public:
    // Created suspended.
    static std::shared_ptr<TBatchExportThread> Create(TBatchExportPlan plan, TBatchExportCallbacks callbacks);
    // Starts the run once; the thread keeps itself alive until its end has been reported.
    bool Resume();
    // True from Resume until Finished has run.
    bool Alive() const { return alive; }

private:
    TBatchExportThread(TBatchExportPlan plan, TBatchExportCallbacks callbacks);
    void Execute();
    TBatchExportOutcome RunItems();
    void Post(std::function<void()> work);

    TBatchExportPlan plan;
    TBatchExportCallbacks callbacks;
    std::atomic<bool> started{false};
    std::atomic<bool> alive{false};
};

// The file-name placeholders of a batch item: "#Y", "#M", "#D" (year, month, day of time), "#T"
// (now as yyyymmddhhnnss), "#S" (sensor), "#N" (stationCode), each everywhere, case-sensitively.
QString ExpandBatchFileName(const QString& text, double time, double now, const QString& stationCode,
                            const QString& sensor);
