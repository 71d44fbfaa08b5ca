#pragma once

// Export type 8: a sensor's single values as CODEAU lines: time stamp, value and two status
// blocks in which letters mark invalid (A), not-for-statistics (B) and edited (E) values.

#include "export/formats/FormatWriter.h"

QString ExportCodeau(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start, double end);
