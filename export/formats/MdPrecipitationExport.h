#pragma once

// A precipitation sensor in the MD format (the graph window's "MD-Format (Niederschlag)"; no
// export type code): whole days, one line per hour with its twelve 5-minute sums in hundredths of
// the unit ("N" for a dry hour), an "A" line for a day without stored data, and an end line. The
// file is always created or replaced.

#include <QString>

class TSensorData;

QString ExportMdPrecipitation(TSensorData& data, const QString& stationNumber, const QString& stationName,
                              const QString& targetPath, double start, double end);
