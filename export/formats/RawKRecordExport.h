#pragma once

// Export type 4: a sensor's values back in the loggers' raw-data text of K records, which the raw
// transfer reads: a header line (station, sensor, interval, decimals), then per day a K30 record
// with the day and its momentary extremes and the day's values as 6-character integers. With
// RawWithIndexFile the file is stored in the raw pool of ExportPath and registered in its index,
// so that it converts like a file read from a logger.

#include "export/formats/FormatWriter.h"

// Covers whole days: from the start's day to the day of end (an end at midnight closes the day
// before).
QString ExportRawKRecords(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                          double end);

// The integer of a value: value x 10^decimals rounded (halves to even), left-padded with blanks to
// 6 characters; "-32765" outside -32750..65519.
std::string RawKValueText(double value, int decimals);
