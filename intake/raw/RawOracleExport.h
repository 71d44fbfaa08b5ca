#pragma once

// What the raw-data transfer needs of the remote (Oracle) export, which the export subsystem
// registers. Without a registered service the export steps are skipped.

#include "core/base/ServiceRegistry.h"

#include <QString>

class IRawOracleExportService {
public:
    virtual ~IRawOracleExportService() = default;
    // The export is switched on and its session has not failed to connect.
    virtual bool ExportEnabled() = 0;
    virtual bool IsExcluded(int workspace, const QString& station, const QString& sensor) = 0;
    // Writes one value; returns an error text, empty on success.
    virtual QString WriteValue(int workspace, const QString& station, const QString& sensor, int attribute, int flags,
                               double value, double time) = 0;
};
