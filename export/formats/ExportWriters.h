#pragma once

// The writers by export type code: the one place where a caller (graph window, batch and
// replicating exports, scripts) finds the writer of a description's ExportType.

#include "export/formats/FormatWriter.h"

// The writer of an export type; null for a type that has none.
TRangeWriter ExportWriterOf(int exportType);

// Runs the writer of info.ExportType over the sensor. An error text, empty on success; a type
// without a writer gives a text that names it. end comes back lowered where the writer left the
// values after it out: an exported-until mark is set from it.
QString RunExportWriter(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                        double& end);
