#pragma once

// Settings of the export into the central database: the file ORACLE.TXT in the program folder
// (KEY=value lines) and the exclusion list NO_ORACLE.TXT beside it. The password is kept
// protected in the file; an older plain value is read and replaced at the next save.

#include <QString>
#include <QStringList>

class TOracleConfiguration {
public:
    bool Enabled = false;
    bool UseMonitor = false;
    QString DatabaseName; // ODBC data source
    QString UserName;
    QString Password;  // in the clear in memory only
    int Days = 0;      // days of values kept in the value table; 0 keeps everything
    int TableMode = 0; // 0 one table; 1 and 2 (per station, per sensor) act as 0
    QString TableName;
    bool CombineId = false; // station and sensor number in one column
    QString FnTimestamp;
    QString FnStationId;
    QString FnSensorId;
    QString FnValue;
    QString FnAttribute; // empty: the table has no flags column
    QString MsTableName;
    QString FnmsStationName;
    QString FnmsStationId;
    QString FnmsStationPhone;
    QString SsTableName;
    QString FnssSensorName;
    QString FnssSensorId;
    QString FnssStationId;
    // 14-character lines of NO_ORACLE.TXT: station number followed by sensor number.
    QStringList Exclusions;

    // Empty settings with the exclusion list of folder (none when the file is missing).
    static TOracleConfiguration Create(const QString& folder);
    // Reads ORACLE.TXT of folder; without the file only Enabled becomes false.
    void Load(const QString& folder);
    // Writes ORACLE.TXT of folder; the error text, empty on success. When the password cannot
    // be protected nothing is written.
    QString Save(const QString& folder) const;

    bool IsExcluded(const QString& station, const QString& sensor) const;
};

// What the settings window enables of the value table's fields for a table mode and the
// combined-number switch, and the label of the station column.
struct TOracleValueFieldStates {
    bool CombineEnabled = true;
    bool StationEnabled = true;
    bool SensorEnabled = true;
    QString StationLabel;
};
TOracleValueFieldStates OracleValueFieldStates(int tableMode, bool combineId);
