#pragma once

// Export type 1: one sensor's single values as a UVF file: a four-line header (name and unit with
// the centuries of the range, the station's UVF number with three map numbers, first and last
// time) and one line per value with a two-digit-year stamp. Invalid values and the borders of
// gaps longer than a day read -777; a run of such lines is thinned to its first and last line.

#include "export/formats/FormatWriter.h"

QString ExportUvf(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                  double end);
