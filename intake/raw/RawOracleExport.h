#pragma once

// What the value writers (raw-data transfer, imports) need of the export into the central
// database, which the export subsystem registers. Without a registered service the export steps
// are skipped. Every writer keeps its values in the journal of the export just before its store
// commits them, and marks them stored just after.

#include "core/base/ServiceRegistry.h"

#include <QString>
#include <functional>
#include <span>
#include <vector>

struct TDayWriterSettings;

// One of a writer's values for a sensor: written, or deleted (the value of that time goes).
struct TOracleWrite {
    double Time = 0;
    double Value = 0;
    int Flags = 0;
    bool Delete = false;
};

class IRawOracleExportService {
public:
    virtual ~IRawOracleExportService() = default;
    // The export is switched on.
    virtual bool ExportEnabled() = 0;
    virtual bool IsExcluded(int workspace, const QString& station, const QString& sensor) = 0;
    // A writer's batch of values, in the writer's thread; batches nest. Each returns an error text
    // for the alarm list, empty when there is none. The program's export hands the outermost batch
    // to its own worker, which lists what it cannot write, so it returns none and never waits.
    // Writers open and end them through TOracleBatchScope, so a batch ends on every path.
    virtual QString BeginBatch() { return {}; }
    virtual QString EndBatch() { return {}; }
    // The values written into the calling thread's open batch so far outlive the process from now
    // on (they are still handed over with the batch): a writer calls it before it commits them to
    // its own store, so no stored value is held in memory only.
    virtual void KeepBatch() {}
    // The values kept so far are committed to the writer's own store: the database gets them ahead
    // of any later write of another thread, as the store did.
    virtual void BatchStored() {}
    // The writes of the open batch not marked stored never reached the writer's store (it rolled
    // them back): they go, from the journal too.
    virtual void DropUnstored() {}
    // Mirrors one value; an error text, empty when there is none. A writer lists an error and goes
    // on with the next value.
    virtual QString WriteValue(int workspace, const QString& station, const QString& sensor, int attribute,
                               int flags, double value, double time) = 0;
    // Deletes the value of that time there (an editor's deleted value); errors as WriteValue.
    virtual QString DeleteValue(int, const QString&, const QString&, double) { return {}; }
    // Mirrors writes of one sensor in their order, as WriteValue and DeleteValue one by one do;
    // each error text goes to report. A writer of many values hands them over so, and the
    // program's export takes them in one step instead of one per value.
    virtual void WriteValues(int workspace, const QString& station, const QString& sensor,
                             std::span<const TOracleWrite> writes, const std::function<void(const QString&)>& report);
};

// A writer's batch for the life of this object: begun when made, ended when it goes, however the
// writer's scope is left (an exception included). Each error text of the service goes to report.
class TOracleBatchScope {
public:
    TOracleBatchScope(IRawOracleExportService& service, std::function<void(const QString&)> report);
    ~TOracleBatchScope();
    TOracleBatchScope(const TOracleBatchScope&) = delete;
    TOracleBatchScope& operator=(const TOracleBatchScope&) = delete;

private:
    IRawOracleExportService& service;
    std::function<void(const QString&)> report;
};

// The values a writer of one sensor mirrors as the day writer stores them: joined to the day
// writer's settings, each commit first keeps the values of the days it commits in the journal
// and marks them stored after, with the sensor's writer lock held, so no stored value is held in
// memory only and another writer of the sensor always comes after them. Values of days never
// committed (a failure, a stop) are never mirrored. One batch for the life of this object.
class TOracleCommitMirror {
public:
    using TValue = TOracleWrite;
    TOracleCommitMirror(IRawOracleExportService& service, int workspace, const QString& station,
                        const QString& sensor, std::function<void(const QString&)> report);
    // Ends the batch; without StoreDone (the store failed) what no commit stored goes.
    ~TOracleCommitMirror();
    TOracleCommitMirror(const TOracleCommitMirror&) = delete;
    TOracleCommitMirror& operator=(const TOracleCommitMirror&) = delete;
    // Before the store begins; the values of one day keep the order they were added in.
    void Add(const TValue& value) { values.push_back(value); }
    // Sets the settings' commit steps.
    void JoinTo(TDayWriterSettings& settings);
    // The store took everything: what no commit covered goes now (days the writer left as they
    // were).
    void StoreDone();

private:
    static constexpr double StoreDoneDay = 1e300;
    // Keeps the values of the days up to throughDay not kept yet.
    void Commit(double throughDay);

    IRawOracleExportService& service;
    int workspace;
    QString station, sensor;
    std::function<void(const QString&)> report;
    TOracleBatchScope batch;
    std::vector<TValue> values;
    std::vector<double> days; // each value's storage day, once the first commit sorted them
    size_t kept = 0;
    bool storeDone = false;
};
