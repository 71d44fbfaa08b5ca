#pragma once

// The export into the central database as the program runs it: the settings of the program
// folder, the one connection every writer shares (raw transfer, imports, the editor) and the
// switch that the settings' Enabled sets. Registered as the raw transfer's and the imports'
// service.
//
// Writers in the user-interface thread (a file dropped on the graph window, the heartbeat's
// automatic import, the editor) never wait for the database: there a batch is collected and handed
// to the service's worker at its end, and the worker's errors go to the alarm list. Writers in
// worker threads write at once and get the errors back.

#include "export/oracle/OracleExport.h"
#include "export/oracle/OracleMirrorQueue.h"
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
    // Deletes the row of that time (the editor's deleted values); queued as a write is.
    QString DeleteValue(int workspace, const QString& station, const QString& sensor, double time);
    // Everything the user-interface thread handed over is written.
    bool MirrorsWritten() const { return mirrors.Idle(); }

private:
    QString ConnectBatch();
    QString CloseBatch();
    // Queued in the user-interface thread: collected while a batch is open, else queued at once.
    void Hand(TMirrorWrite write);
    // The worker's turn: one connection for the turn, the first failing write ends it.
    void WriteHandedOver(const TMirrorBatch& batch);

    QString folder;
    TOracleConfiguration configuration;
    mutable std::mutex settingsLock; // the exclusions, read by workers while the settings reload
    TOracleExport connection;
    std::atomic<bool> enabled{false};
    // Writers whose batch is open; the connection closes when the last one ends.
    std::mutex batchLock;
    int openBatches = 0;
    bool batchConnectFailed = false; // an open batch's connection attempt failed
    // The user-interface thread's open batch and how deeply it is nested.
    TMirrorBatch collected;
    int collectingDepth = 0;
    TOracleMirrorQueue mirrors{[this](const TMirrorBatch& batch) { WriteHandedOver(batch); }};
};

// The program's service while registered; null otherwise.
TOracleExportService* OracleExportService();
// Creates the service for the program folder and registers it (or unregisters and frees it).
void RegisterOracleExportService(bool on);
