#pragma once

// The binary minute file of a tide-analysis program: a header of ten 16-bit words (start and end
// day, month, two-digit year, hour, minute), then one signed 16-bit value per minute from the
// start on, little-endian. Each stored value fills the minutes from the one after the previous
// value up to its own; the file length gives the number of minutes.

#include <QString>
#include <functional>

class TSensorData;

// HOME/PEGEL/<p>/<p><yy><ddd>.BOG: p the station number's first three characters ("_"-padded),
// yy and ddd the end's year and rounded day of the year. Empty for an unusable station number.
QString TideDefaultFileName(const QString& stationNumber, double end, const QString& homeFolder);

// Writes the values from the first at or after start up to end (x 100 with timesHundred, an
// invalid value as 0) beside the target and puts the file in its place. progress gets each
// value's time. Empty or the error text; a failed export leaves the old file as it was.
QString WriteTideFile(TSensorData& data, const QString& target, double start, double end, bool timesHundred,
                      const std::function<void(double)>& progress = {});
