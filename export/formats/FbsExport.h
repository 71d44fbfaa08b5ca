#pragma once

// Up to six sensors side by side, one line per distinct time stamp: layout 0 is an FBS file
// (export type 5) with its tagged header and comma-separated lines of year, month, day, minute of
// the day and the values; layout 1 (type 1000) is a text table with date, time and value columns
// in the program-wide free-text settings. A sensor without a valid value at a line's time leaves
// its field empty.

#include "export/formats/FormatWriter.h"

#include <vector>

constexpr int MaxFbsSensors = 6;

enum class TFbsLayout { Fbs = 0, TextTable = 1 };

struct TFbsSensor {
    TSensorData* Data;
    const TSsParameter* Params;
};

// The FBS station code is the description's StationNumber (set by the caller).
QString ExportFbs(const std::vector<TFbsSensor>& sensors, const TExportInfo& info, TFbsLayout layout,
                  double start, double end);
// One sensor in layout 0, the shape every writer has.
QString ExportFbsSingle(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                        double end);

// The FBS station code of a station: its entry in the program folder's FichierBrut.txt, else
// characters 3 to 10 of the number.
QString FbsStationCode(const QString& station);
