#pragma once

// The raw-file index of a data-logging PC, copied into the workspace folder: its rows name the
// files the station keeps, with station, sensor and the days they hold.

#include <QList>
#include <QString>
#include <QStringList>

inline const QString RemoteListFileName = QStringLiteral("ED_KOPRA.DBF");
// The station's own name of its index.
inline const QString RemoteIndexName = QStringLiteral("ED_DATEI.DBF");

struct TRemoteFileEntry {
    QString Name;     // file name on the station
    QString Station;  // 10 characters
    QString Sensor;   // 4 characters
    double From = 0;  // an unreadable date counts as 1 January 1980
    double To = 0;
};

// The rows of the copied index, deleted rows left out. Raises EDbfError for a file that is not a
// readable table of that layout.
QList<TRemoteFileEntry> ReadRemoteFileList(const QString& path);
// The line the communication window lists for a row; FileNameOfLine gives the name back.
QString RemoteFileListLine(const TRemoteFileEntry& entry);
// The names of a run's selection (each ended by CR); a name shorter than 2 characters ends it.
QStringList SelectedRemoteNames(const QString& selection);
