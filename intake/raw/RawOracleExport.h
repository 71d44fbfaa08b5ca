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
    // A writer's batch of values: BeginBatch connects (the error text, empty on success, for the
    // alarm list), EndBatch closes the connection unless another writer's batch still uses it.
    // While batches are open after a failed attempt, another BeginBatch does not try again.
    virtual QString BeginBatch() { return {}; }
    virtual QString EndBatch() { return {}; }
    // Writes one value; returns an error text, empty on success. Skipped (no error) while the
    // batch's connection failed.
    virtual QString WriteValue(int workspace, const QString& station, const QString& sensor, int attribute,
                               int flags, double value, double time) = 0;
};
