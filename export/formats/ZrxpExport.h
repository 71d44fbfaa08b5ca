#pragma once

// Export type 9: a sensor's values as a ZRXP file: "#" records with the conversion number, the
// station and sensor identification, name, interval type and unit and the nil value, then one
// line per value "YYYYMMDDHHNNSS value". Values not for statistics and gaps of a periodic series
// are marked by nil lines, so a receiving system does not interpolate across them. The program-
// wide ZRXP settings are read at each export.

#include "export/formats/FormatWriter.h"

// Values up to end and up to the stored series' last valid value; end is lowered to that value.
QString ExportZrxp(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                   double& end);
