#pragma once

// The export into the central database as the program runs it: the settings of the program
// folder, the one connection every writer shares (raw transfer, imports) and the switch that
// the settings' Enabled sets. Registered as the raw transfer's and the imports' service.

#include "export/oracle/OracleExport.h"
#include "intake/raw/RawOracleExport.h"

#include <atomic>

class TOracleExportService : public IRawOracleExportService {
public:
    // Reads the exclusion list and the settings of folder.
    explicit TOracleExportService(const QString& folder);

    // The settings as last loaded (user-interface thread).
    const TOracleConfiguration& Configuration() const { return configuration; }
    TOracleExport& Export() { return connection; }
    // Reads the settings file again (after the settings window) and sets the switch.
    void Reload();

    bool ExportEnabled() override;
    bool IsExcluded(int workspace, const QString& station, const QString& sensor) override;
    QString BeginBatch() override;
    QString EndBatch() override;
    QString WriteValue(int workspace, const QString& station, const QString& sensor, int attribute, int flags,
                       double value, double time) override;

private:
    QString folder;
    TOracleConfiguration configuration;
    TOracleExport connection;
    std::atomic<bool> enabled{false};
    // Writers whose batch is open; the connection closes when the last one ends.
    std::mutex batchLock;
    int openBatches = 0;
    bool batchConnectFailed = false; // an open batch's connection attempt failed
};

// The program's service while registered; null otherwise.
TOracleExportService* OracleExportService();
// Creates the service for the program folder and registers it (or unregisters and frees it).
void RegisterOracleExportService(bool on);
