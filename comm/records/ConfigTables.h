#pragma once

// What the polling and the alarm-acceptance configurations share: numbered tables and protocol
// files in the program data folder, the 250-character packed field with its "T"/"F" flags, and
// the station/sensor key of an entry row.

#include <QString>
#include <memory>

class TTable;

constexpr int PackedFieldWidth = 250;

// A packed field of blanks, and a stored one padded to the full width so every column reads.
QString BlankPackedField();
QString PaddedPackedField(const QString& packed);

// A flag column of a packed field.
QString FlagText(bool value);

// prefix + the number in three digits + suffix: "KAZAC007", "KALML012.TXT".
QString NumberedName(const QString& prefix, int number, const QString& suffix = QString());

// The table of that name in the program data folder, in the default session, not opened.
std::unique_ptr<TTable> ProgramDataTable(const QString& tableName, bool exclusive);

// Station (10) and sensor (4) each padded with blanks or cut to its width, upper case.
QString StationSensorKey(const QString& station, const QString& sensor);
