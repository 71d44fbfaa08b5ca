#pragma once

// Sorted "number=name" lists read straight from a workspace's tables (without the station tree)
// for the script language's loops and the web server's pages: the sensors of a station, the
// stations of a workspace or area, the areas of a workspace. Hidden stations and sensors and the
// all-stations area are left out. The numbers are fixed-width keys, so the order is the order
// of the numbers.

#include <QString>
#include <QStringList>

// Each routine returns true and fills list when its table opened and held at least one row
// (the list may then still be empty when every row was filtered out); false and an empty list
// otherwise. Nothing is shown to the user. workspace 0: found from the path.
bool ListStationSensors(const QString& workspacePath, const QString& station, QStringList& list, int workspace);
// All stations when area is empty or the all-stations area, else the members of the area.
bool ListStations(const QString& workspacePath, QStringList& list, int workspace, const QString& area);
bool ListAreas(const QString& workspacePath, QStringList& list, int workspace);

// Sorts "number=name" lines ignoring case and drops lines equal to an earlier one.
void SortListLines(QStringList& lines);
