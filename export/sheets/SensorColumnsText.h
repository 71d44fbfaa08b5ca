#pragma once

// Several sensors side by side in a text file laid out like a sonde's log file, so that station
// and sonde data are read by the same tools. Layouts: 1 printable (fixed width, header block),
// 2 spreadsheet (quoted fields separated by ",", header block), 3 ";"-separated without header,
// 4 fixed width without header. Fixed-width layouts write times as "hhmmss".

#include "export/sheets/SideBySideCursors.h"

#include <QString>
#include <QStringList>
#include <vector>

// Column name per sensor: the sonde parameter's short name where one is given for the sensor
// (names[i] not empty), else the sensor's name; cut before "[" and trimmed. Rows as in the
// spreadsheet export of several sensors, matched by time; end 0 writes all values. The file is
// replaced only when complete. Returns the error text, empty on success.
QString ExportSensorsToText(const std::vector<TSheetSensor>& sensors, const QStringList& sondeNames, double start,
                            double end, int layout, const QString& path);
