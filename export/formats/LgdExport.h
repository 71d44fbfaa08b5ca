#pragma once

// Export type 3: one line per day with the day mean of a water-level sensor in centimetres, for
// a state agency's daily-level collection. Days whose statistics are incomplete get the no-data
// field.

#include "export/formats/FormatWriter.h"

#include <string>

// The day's value field (7 characters): the mean in centimetres rounded halves to even,
// right-aligned in six characters and a blank; "      3" (no data) when the statistics are not
// complete or the number needs more than six characters (fits is then false).
std::string LgdValueField(bool complete, double meanCentimetres, bool& fits);

QString ExportLgd(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                  double end);
