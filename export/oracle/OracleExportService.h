#pragma once

// The export into the central database as the program runs it: the settings of the program
// folder, the one connection every writer shares (raw transfer, imports, the editor) and the
// switch that the settings' Enabled sets. Registered as the raw transfer's and the imports'
// service.
//
// Writers in the user-interface thread (a file dropped on the graph window, the heartbeat's
// automatic import, the editor) never wait for the database: there a batch is collected and handed
// to the service's worker at its end, kept in the program folder's OraclePending.sqlite until it is
// written, and what the worker cannot write goes to the alarm list with its sensor and period.
// Writers in worker threads write at once and get the errors back.

#include "export/oracle/OracleExport.h"
#include "export/oracle/OracleMirrorQueue.h"
#include "intake/raw/RawOracleExport.h"

#include <atomic>
#include <chrono>

// How long the end of the program waits for the worker.
inline constexpr std::chrono::seconds MirrorExitWait{10};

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
    // Lets the worker write what waits for at most limit; what it leaves is kept for the next
    // start, which the program log (and the alarm list) is told. False when the worker did not end
    // in time: it still waits for the database, and the service must then never be freed.
    bool Finish(std::chrono::milliseconds limit);
    // The handed-over writes not yet written or listed.
    long long KeptMirrors() { return mirrors.Kept(); }

private:
    QString ConnectBatch();
    QString CloseBatch();
    // Queued in the user-interface thread: collected while a batch is open, else queued at once.
    void Hand(TMirrorWrite write);
    // The worker's turn, on one connection: a value that fails is listed and the next one
    // written; a lost connection ends the turn and lists the rest (or keeps it, when ending).
    void WriteHandedOver(TMirrorTurn& turn);
    QString Apply(const TMirrorWrite& write);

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
    TOracleMirrorQueue mirrors;
};

// The program's service while registered; null otherwise.
TOracleExportService* OracleExportService();
// Creates the service for the program folder and registers it (or unregisters it and frees it
// after its worker ended, waiting at most MirrorExitWait).
void RegisterOracleExportService(bool on);
