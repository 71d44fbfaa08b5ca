#pragma once

// The packed text cells of the station and sensor records, by column name. One table of fields
// per record (cell, column, width, kind, default, member) drives both packing and unpacking, so
// the two directions always agree.

#include "core/stations/StationRecords.h"

#include <QMap>
#include <QString>
#include <QStringList>

// Station: KARTE1, KARTE2, KOMMU1, ORT, NOTIZ, TYP1, TYP2, V3_1.
QMap<QString, QString> PackStationCells(const TMsParameter& p);
// Sets every packed field of p from the cells present (missing cells read as blanks).
void UnpackStationCells(const QMap<QString, QString>& cells, TMsParameter& p);

// Sensor: KARTE1, KARTE2, SS_1, SS_2, SS_3, NOTIZ, V3_1, V3_2 always; TYP1, TYP2 for usage 1;
// TYP1 to TYP4 for usages 2 and 3 (cells a usage does not use are left out, so a row keeps them).
QMap<QString, QString> PackSensorCells(const TSsParameter& p);
// Reads the packed fields; p.UsageType must be set (it chooses the TYP cells). context names the
// sensor in messages about bad cells.
void UnpackSensorCells(const QMap<QString, QString>& cells, TSsParameter& p, const QString& context = QString());

// The cells the two layouts use, in layout order.
QStringList StationCellNames();
QStringList SensorCellNames();
