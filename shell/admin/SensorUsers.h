#pragma once

// Which sensors use a sensor or a station, asked before it is deleted: virtual sensors whose
// definition or source links read it, and sensors it backs as their redundant partner.

#include <QString>
#include <QStringList>

class TStationTree;

struct TSensorUsers {
    QStringList VirtualReaders;     // ids: station number, "/", sensor number
    QStringList RedundantWatchers;  // ids of the sensors whose redundant partner it is

    bool Empty() const { return VirtualReaders.isEmpty() && RedundantWatchers.isEmpty(); }
    QStringList All() const;  // readers first, each id once
};

// The users of sensor of station. With sensor empty: the users of any sensor of the station that
// are sensors of other stations, as the station's own go with it.
TSensorUsers FindSensorUsers(const QString& workspaceFolder, int workspace, const QString& station,
                             const QString& sensor);

// One line per id: the id, the station's and the sensor's names as the tree shows them.
QString DescribeSensors(const TStationTree* tree, int workspace, const QStringList& ids);
