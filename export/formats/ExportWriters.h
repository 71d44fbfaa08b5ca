#pragma once

// The writers by export type code: the one place where a caller (graph window, batch and
// replicating exports, scripts) finds the writer of a description's ExportType.

#include "export/formats/FormatWriter.h"

// The writer of an export type; null for a type that has none.
TExportWriter ExportWriterOf(int exportType);

// Runs the writer of info.ExportType over the sensor. An error text, empty on success; a type
// without a writer gives a text that names it.
QString RunExportWriter(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                        double end);
