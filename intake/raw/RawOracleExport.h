#pragma once

// What the value writers (raw-data transfer, imports) need of the export into the central
// database, which the export subsystem registers. Without a registered service the export steps
// are skipped. Writers store their values locally first and mirror them afterwards.

#include "core/base/ServiceRegistry.h"

#include <QString>

class IRawOracleExportService {
public:
    virtual ~IRawOracleExportService() = default;
    // The export is switched on.
    virtual bool ExportEnabled() = 0;
    virtual bool IsExcluded(int workspace, const QString& station, const QString& sensor) = 0;
    // A writer's batch of values, in the writer's thread; batches nest. Each returns an error text
    // for the alarm list, empty when there is none. The program's export hands the outermost batch
    // to its own worker, which lists what it cannot write, so it returns none and never waits.
    virtual QString BeginBatch() { return {}; }
    virtual QString EndBatch() { return {}; }
    // Mirrors one value; an error text, empty when there is none. A writer lists an error and goes
    // on with the next value.
    virtual QString WriteValue(int workspace, const QString& station, const QString& sensor, int attribute,
                               int flags, double value, double time) = 0;
};
