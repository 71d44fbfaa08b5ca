#pragma once

// The per-station value tables other programs read (one table <station>.DB per station, the
// recent values of its sensors): after an edit, a sensor's recent rows are replaced by the values
// of the edited series.

#include <QString>

class TSensorData;

// Days of values a station value table keeps.
constexpr int ValueTableKeepDays = 7;

// Replaces the sensor's rows from the day of (now - ValueTableKeepDays + 1) on with the series'
// values up to its last valid one and removes the sensor's older rows; other sensors' rows stay.
// The table of folder is created when missing. Raises the table layer's errors; an unusable
// station or sensor number raises EInvalidNumber.
void WriteEditedValuesToStationTable(const QString& folder, const QString& stationNumber,
                                     const QString& sensorNumber, TSensorData& data);
