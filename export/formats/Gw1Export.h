#pragma once

// Export type 2: one sensor's single values as a GW-1 plain-text exchange file for a groundwater
// database: a tagged preamble, the data-collector block of the station and one measured-value
// record per value, every value written as stored (no scaling, no reference value) whatever its
// flags.

#include "export/formats/FormatWriter.h"

QString ExportGw1Text(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                      double end);
