#pragma once

// SearchList.txt in the program folder: the search window's saved result list, a list-type
// line and one result key per line (workspace with two digits, station number, sensor number).

#include <QList>
#include <QString>
#include <QStringList>

class TStationTree;
class TTreeNode;

enum class TResultMode { Station, Sensor };

QString SearchListPath();

// Writes the file beside its place and renames it into place, so a failed write leaves the old
// list. False (nothing changed) when it cannot be written.
bool SaveSearchList(const QString& path, TResultMode mode, const QStringList& keys);

struct TSearchListEntry {
    int Workspace = 0;
    QString Station; // checked 10-character form
    QString Sensor;  // checked 4-character form; empty in station mode
};

struct TSearchList {
    TResultMode Mode = TResultMode::Station;
    QList<TSearchListEntry> Entries;
};

// The list as stored; lines whose workspace or numbers cannot be used are skipped. A missing
// file gives an empty station list.
TSearchList ReadSearchList(const QString& path);

// The tree nodes of the entries whose workspace is loaded and whose station (sensor) still
// exists, in the list's order.
QList<TTreeNode*> FindSearchListNodes(const TStationTree& tree, const TSearchList& list);
