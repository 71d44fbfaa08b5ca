#pragma once

// The alarm archive (OLDALARM in the program data folder) as the archive window shows it: rows
// chosen by time range, workspace, station, sensor and alarm type, newest first, and the
// deletion of chosen rows.

#include <QList>
#include <QSet>
#include <QString>
#include <vector>

struct TAlarmArchiveRow {
    double Time = 0;  // DATETIME, the table's key
    int Id = 0;
    int Type = 0;
    int Workspace = 0;
    QString Station;
    QString Sensor;
    QString Message;
};

// The alarm types the type filter offers, in its order: the text id of each item and its type.
struct TAlarmArchiveType {
    int TextId;
    int Type;
};
const QList<TAlarmArchiveType>& AlarmArchiveTypes();

struct TAlarmArchiveFilter {
    bool ByTime = false;
    double Start = 0;  // both at midnight; a row outside [Start, End] is left out
    double End = 0;
    bool BySource = false;
    int Workspace = 0;  // 0: any workspace
    QString Station;    // empty: any station (else compared exactly)
    QString Sensor;     // empty: any sensor
    bool ByType = false;
    QSet<int> Types;  // the ticked types; a type outside AlarmArchiveTypes never passes
};

bool AlarmArchiveRowPasses(const TAlarmArchiveFilter& filter, const TAlarmArchiveRow& row);

// The rows of OLDALARM (archive) or NEWALARM that pass, newest (last in table order) first. False
// when the table cannot be opened (after its message when showMessages); rows is then empty.
bool ReadAlarmRows(const QString& folder, bool archive, const TAlarmArchiveFilter& filter,
                   std::vector<TAlarmArchiveRow>& rows, bool showMessages = true);
inline bool ReadAlarmArchive(const QString& folder, const TAlarmArchiveFilter& filter,
                             std::vector<TAlarmArchiveRow>& rows)
{
    return ReadAlarmRows(folder, true, filter, rows);
}

// Deletes the rows from the archive. Rows are found by their time, the table's key, and must
// still carry their ID: entries of the redundancy check and the alarm pop-ups all carry ID 0, so
// the ID alone would hit the wrong row. False when the table cannot be opened or a deletion
// fails; the rows deleted before stay deleted.
bool DeleteAlarmArchiveRows(const QString& folder, const std::vector<TAlarmArchiveRow>& rows);

// A station number typed into the filter, filled with leading "0" to its 10 characters (a sensor
// number to 4); an empty input stays empty.
QString PaddedStationInput(const QString& text);
QString PaddedSensorInput(const QString& text);
