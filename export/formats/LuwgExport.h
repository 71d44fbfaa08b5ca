#pragma once

// Export type 13: a sensor's single values as semicolon-separated lines for an environmental
// agency's import: station number, date, time, value, whatever the value's flags.

#include "export/formats/FormatWriter.h"

// Values up to end and up to the stored series' last valid value; end is lowered to that value.
QString ExportLuwg(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                   double& end);

// "000.00": at least three integer digits, two decimals, "." as separator.
void AppendLuwgValue(std::string& out, double value);
