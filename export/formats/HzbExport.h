#pragma once

// Export type 6: a sensor's values as fixed 79-character records of a hydrographic service's data
// exchange: three header records from the sensor's parameters and its row of the workspace's
// HZBMSGBC table, one record per day (continued in further records) with the day's values, and
// an end record with the number of records.

#include "export/formats/FormatWriter.h"

QString ExportHzbDaf(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                     double end);

// A value entry's flag and text: the absolute value with decimals and the system's separator,
// "0"-padded to width, "-" in front of a negative one; all nines and flagged when too wide.
void AppendHzbValue(std::string& out, double value, bool invalid, int width, int decimals);
