#pragma once

// Reading and writing the station and sensor parameter records (core/stations/StationRecords.h):
// a station's settings are one row of MS_DATEI.DB in its workspace folder, a sensor's one row of
// SS_DATEI.DB in its station folder, most of them packed into text cells
// (core/stations/StationCells.h).

#include "core/stations/StationCells.h"
#include "core/stations/StationRecords.h"

#include <QString>

class TTable;

// With table: reads its current row. Without: opens MS_DATEI of the folder and locates the
// number (ignoring case); false when the table or the row is missing. Database errors propagate.
bool ReadStationParams(TTable* table, const QString& workspaceFolder, const QString& number, int workspace,
                       TMsParameter& p);
// Locates or appends the row; false when MS_DATEI does not exist in the folder.
bool WriteStationParams(const QString& workspaceFolder, const QString& number, const TMsParameter& p,
                        int workspace);

bool ReadSensorParams(TTable* table, const QString& stationFolder, const QString& number, int workspace,
                      TSsParameter& p);
bool WriteSensorParams(const QString& stationFolder, const QString& number, const TSsParameter& p, int workspace);
