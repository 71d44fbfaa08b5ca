#pragma once

// What the value writers (raw-data transfer, imports) need of the export into the central
// database, which the export subsystem registers. Without a registered service the export steps
// are skipped. Writers store their values locally first and mirror them afterwards.

#include "core/base/ServiceRegistry.h"

#include <QString>
#include <functional>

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
    // Mirrors one value; an error text, empty when there is none. A writer lists an error and goes
    // on with the next value.
    virtual QString WriteValue(int workspace, const QString& station, const QString& sensor, int attribute,
                               int flags, double value, double time) = 0;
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
