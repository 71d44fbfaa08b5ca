#pragma once

// Export type 8: a sensor's single values as CODEAU lines: time stamp, value and two status
// blocks in which letters mark invalid (A), not-for-statistics (B) and edited (E) values.

#include "export/formats/FormatWriter.h"

QString ExportCodeau(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                     double end);

// The same, telling progress the date of the value in work (system short date) at each new day.
using TCodeauProgress = std::function<void(const QString& dayText)>;
QString ExportCodeau(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                     double end, const TCodeauProgress& progress);
