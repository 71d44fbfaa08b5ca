#pragma once

// Export type 0: one sensor's values over a time range as text lines whose fields, separators,
// delimiters, number and time formats the export description chooses: single values (with a
// line of day figures before each day's values when asked) or daily, monthly or yearly
// aggregates.

#include <QString>

class TSensorData;
struct TExportInfo;
struct TSsParameter;

// Writes the values after start up to and including end into the description's file (appended
// to unless Overwrite). For single values from a stored series whose last valid value lies before
// end, end is lowered to that value's time. The file either gets all lines or stays as it was.
// Returns the error text, empty on success. The cursor's scaling and reference switches follow
// the export settings Scaling and RefPoint during the export and are restored afterwards.
QString ExportFreeAscii(TSensorData& data, double start, double& end, const TSsParameter& p,
                        const TExportInfo& info);
