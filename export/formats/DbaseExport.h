#pragma once

// Export type 14: a sensor's single values appended as rows of a dBase III table (station, sensor,
// date, time text, value), read incrementally by another program. A value at exactly 00:00 is
// written as 24:00:00 of the day before.

#include "export/formats/FormatWriter.h"

// The table is ExportPath/<FileName without extension>.dbf, created when missing. end is lowered
// to a stored series' last valid value; the caller continues from there.
QString ExportDbase3(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                     double& end);
