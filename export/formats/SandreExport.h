#pragma once

// Export types 11 and 12 for French water-data exchange: pipe-separated records with a
// measure-type prefix framed by the configured header and footer (SANDRE), or semicolon-separated
// records in a level or a water-quality layout (BRGM). Both write single values or the complete
// days, months or years of an aggregate.

#include "export/formats/FormatWriter.h"

#include <QStringList>

// The measure types a SANDRE file can carry, offered wherever a prefix is chosen.
const QStringList& SandrePrefixes();

// The exchange code of a station: its entry in FichierSandre.txt of the program folder, or the
// station number itself when the list or the entry is missing.
QString SandreStationCode(const QString& stationNumber);

QString ExportSandre(TSensorData& data, const QString& stationCode, const QString& targetPath, int sourceType,
                     int valueType, const QString& prefix, const TSsParameter& p, double start, double end);
QString ExportSandreBrgm(TSensorData& data, const QString& stationCode, const QString& targetPath,
                         int sourceType, int valueType, const TSsParameter& p, double start, double end);

// The two formats by export description: the station's exchange code, the description's file,
// value and source types and (SANDRE) prefix.
QString ExportSandreOfInfo(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                           double end);
QString ExportSandreBrgmOfInfo(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                               double end);
