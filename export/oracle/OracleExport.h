#pragma once

// The connection of the export into the central database: mirrors values into the value
// table through the insert procedure, deletes and purges values, creates the tables and the
// procedure, and copies the station and sensor master data. Every operation returns the
// database's error text (empty on success) and never raises. The user-interface thread and the
// raw transfer of polling workers share one connection: one lock guards every operation. New
// settings never wait for that lock: the next operation takes them up.

#include "core/base/DateHelpers.h"
#include "export/oracle/OracleConfiguration.h"
#include "platform/sqlclient/SqlConnection.h"

#include <functional>
#include <span>
#include <mutex>

class TTreeNode;

// The flag of a value that is not valid (never mirrored) and of a value changed by the editor.
inline constexpr int InvalidValueFlag = 0x1000;
inline constexpr int EditedValueFlag = 0x4000;

class TOracleExport {
public:
    explicit TOracleExport(const TOracleConfiguration& settings);

    // Every later call follows these settings (procedure parameters, trace, tables).
    void SetSettings(const TOracleConfiguration& settings);
    TOracleConfiguration Settings() const;

    // Opens the connection unless it is open. With purge, the first connection of a run and
    // then at most one in 24 hours deletes the values older than Days; a purge failure goes to
    // the program log.
    QString Connect(bool purge);
    QString Disconnect();
    bool IsConnected() const;
    // The outcome of the last connection attempt.
    bool ConnectFailed() const;
    TDateTime LastPurge() const;

    // Writes one value through the insert procedure (which replaces a row of the same time);
    // a value flagged invalid is not written. failure, when given, tells why it failed, read with
    // the statement, before another caller's statement can change it.
    QString WriteValue(int workspace, const QString& station, TDateTime time, const QString& sensor,
                       float value, int flags, TSqlConnection::TFailure* failure = nullptr);
    // One value of WriteValues.
    struct TValueRow {
        QString Station;
        QString Sensor;
        TDateTime Time = 0;
        float Value = 0;
        int Flags = 0;
    };
    // Writes the values through the insert procedure, in their order, many in one round trip, as
    // WriteValue one by one does. The result counts the values from the first: Done the ones
    // written (or skipped as invalid) before the first failure; from there up to Processed they
    // failed or may have been written (a database may go on after a failure), the rest were not.
    TSqlConnection::TRowsResult WriteValues(std::span<const TValueRow> values,
                                            TSqlConnection::TFailure* failure = nullptr);
    // Deletes the row of that time; an implausible time adds an alarm-list line first.
    QString DeleteValue(int workspace, const QString& station, TDateTime time, const QString& sensor,
                        TSqlConnection::TFailure* failure = nullptr);
    QString PurgeOldValues();

    // Each connects when needed and disconnects only when it opened the connection itself, so a
    // batch of a writer keeps its connection.
    QString CreateValueTable(); // and the insert procedure
    QString CreateInsertProcedure();
    QString CreateStationTable();
    QString CreateSensorTable();
    // The stations (sensors) below a region node of the station tree into the master-data table.
    QString ExportStations(const TTreeNode* region);
    QString ExportSensors(const TTreeNode* region);

private:
    // Runs work on the connection, opening it first when closed and then closing it again.
    QString withConnection(const std::function<QString()>& work);
    QString putMasterRow(const QString& find, const TSqlValues& key, const QString& update,
                         const TSqlValues& updateValues, const QString& insert,
                         const TSqlValues& insertValues, bool& lookupFailed);
    void trace(const QString& station, const QString& sensor, float value, TDateTime time) const;

    // Under lock: the settings the operations use take up the latest ones.
    void adoptSettings();

    mutable std::recursive_mutex lock;
    TOracleConfiguration settings; // under lock
    mutable std::mutex settingsLock;
    TOracleConfiguration latestSettings; // under settingsLock, as is the flag below
    bool settingsChanged = false;
    TSqlConnection db;
    bool connectFailed = false;
    TDateTime lastPurge = 0;
};

// A time as a bound value, taken to the whole second.
TSqlTimestamp SqlTimestampOf(TDateTime time);
