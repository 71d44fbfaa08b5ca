#pragma once

// Export type 10: a sensor's values as pipe-separated LABDÜS2 records of a groundwater database,
// one per value not flagged "not for statistics". The file is always replaced.

#include "export/formats/FormatWriter.h"

QString ExportLabdues2(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                       double end);

// The measuring point: station characters 7-10 "/" sensor characters 1-3 "-" sensor character 4.
QString Labdues2Identifier(const QString& station, const QString& sensor);
