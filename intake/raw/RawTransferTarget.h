#pragma once

// The station and sensor a raw file is transferred into: read from the workspace, or created
// when the user agrees, with the sensor's series store opened for writing.

#include "core/stations/StationParams.h"

#include <QString>
#include <functional>

// What the raw file says about itself by the time its first day begins.
struct TRawFileFacts {
    QString Station; // as read (any case, any length)
    QString Sensor;
    QString StationType = QStringLiteral("001");
    bool AperiodicData = false;
    bool TimesIncluded = false;
    bool StorageDelta = false;
    int StorageInterval = -1; // seconds, -1 not given
    int SampleInterval = -1;
    int Multiplier = 1;
    int Decimals = 0;
    bool StatusCode = false;     // "9700"
    bool TotalisingCode = false; // "9101"
};

// The outcome of finding (or making) the station and sensor; Code empty on success.
struct TRawTarget {
    QString Code;
    QString Message;
    QString Station;       // 10 characters
    QString Sensor;        // 4 characters
    QString StationFolder; // ends with "/"
    TMsParameter StationParams;
    TSsParameter SensorParams;
};

// A new station with default values, number and name = number, serial settings by station type,
// written to the workspace's station table (made when missing) and added to the station tree.
void CreateStationForImport(int workspace, const QString& workspaceFolder, const QString& number, int stationType,
                            TMsParameter& p);
// Writes a new sensor's record (the station's sensor table made when missing), its tree node and
// its summary row.
void StoreNewSensor(int workspace, const QString& workspaceFolder, const QString& stationFolder,
                    const QString& station, const TSsParameter& p);

// Finds station and sensor in the workspace, asking through confirm (when given) to create them.
// A table that cannot be read gives "UX"; the other codes are those of the transfer.
TRawTarget FindRawTarget(int workspace, const QString& workspaceFolder, const TRawFileFacts& facts,
                         const std::function<bool(const QString&)>& confirm);
