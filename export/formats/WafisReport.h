#pragma once

// The WAFIS ASCII report of a whole series held in a cursor (normally the converted raw data the
// raw-data window shows): a German header, then one line per valid value. The file is created or
// replaced; the cursor is left at its end.

#include <QString>

class TSensorData;

QString ExportWafisReport(TSensorData& data, const QString& stationNumber, const QString& sensorNumber,
                          const QString& targetPath, const QString& unit);

// Registers the report as the program's IWafisReportService; false unregisters.
void RegisterWafisReportService(bool on);
