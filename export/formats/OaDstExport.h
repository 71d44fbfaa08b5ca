#pragma once

// The OA yearly day-statistics (DST) file: a short header and one line per calendar day with the
// day minimum, maximum and mean (the graph window's "OA-Format (DST Dateien)"; no export type
// code). The file is always created or replaced.

#include <QString>
#include <string>

class TSensorData;
struct TSsParameter;

// A day figure of the file: "00.00000" with "." as separator, cut to its first 8 characters.
std::string OaNumberText(double value);

QString ExportOaDst(TSensorData& data, const QString& targetPath, const TSsParameter& p, double start,
                    double end);
