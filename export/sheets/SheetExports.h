#pragma once

// Sensor values as spreadsheet workbooks (.xlsx) for the user to look at: one sensor's single
// values or day, month or year figures, or several sensors side by side. Times are date cells,
// values number cells in the sensor's format ("0.00" for two decimals), an invalid value the text
// "---". Each function returns the error text, empty on success; the workbook file is then
// complete, and on an error it is absent (an older file of that name stays).

#include "export/sheets/SideBySideCursors.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

class TSensorData;
struct TSsParameter;

// One sensor in two columns from row 1, no heading: single values after start (from start + 1 s)
// up to end with their times, or (valueType evDailyValues, evMonthlyValues, evYearlyValues) one
// row per period with its start date and the mean, weighted mean or total (subType).
QString ExportSensorToExcel(TSensorData& data, int valueType, int subType, const TSsParameter& p, double start,
                            double end, const QString& path);

// Several sensors side by side: row 1 "Date / Time" and the sensors' names, then one row per time
// after start up to end (0: no end) that any of the sensors has a value at, with that time and
// each sensor's value at it (an empty cell where it has none). Monitoring columns of one table
// all read the first column's row.
QString ExportSensorsToExcel(const std::vector<TSheetSensor>& sensors, double start, double end,
                             const QString& path);

// The listed sensors of one station side by side (parameters from the station's sensor table,
// each sensor's series as its record says), through ExportSensorsToExcel.
QString ExportStationSensorsToExcel(int workspace, const QString& station, const QStringList& sensors, double start,
                                    double end, const QString& path);

// The same sensors as a text file in one of the log layouts, through ExportSensorsToText; a
// sensor whose number is a sonde parameter's is headed by that parameter's short name.
QString ExportStationSensorsToText(int workspace, const QString& station, const QStringList& sensors,
                                   const QString& path, int layout, double start, double end);

// One parameter of a sonde log file: its short name, its unit (already in the system's character
// set) and the format field its values are written with ("%6.2f").
struct TLogTableColumn {
    QString Name;
    QString Unit;
    QString Format;
};

// A sonde log file's records as a table: row 1 "Date / Time" and each parameter as "name [unit]",
// then record i in row i + 2. A remark record (96 bytes, byte 8 with bit 0x40) gives its text in
// column A; a data record its time and each parameter's value as a number in the format's
// decimals. An empty record, or one too short for the parameters, leaves its row empty.
QString ExportLogTableToExcel(const QList<QByteArray>& records, const std::vector<TLogTableColumn>& columns,
                              const QString& path);
