#pragma once

// A sensor's values as comma-separated text for loading into an Oracle database by other means
// (the graph window's "ORACLE" export; it has no export type code). Values kept out of the
// statistics are left out; the file is appended to.

#include <QString>

class TSensorData;
struct TSsParameter;

QString ExportOracleText(TSensorData& data, const QString& stationNumber, const QString& targetPath,
                         const TSsParameter& p, double start, double end);
