#pragma once

// Export type 7: precipitation in the DVWK 123 event format, one block per hydrological day
// (07:30 to 07:30): a header line with the day total and the station's coordinates, then lines of
// seven (time, amount) pairs. Runs of equal amounts are merged; missing periods are framed by the
// codes 8888 and 9999; a day with too many pairs is compressed until it fits its 99 lines, and
// one that still does not fit is written whole, as several records of the same day. An amount
// that would read as a code (88.88, 99.99) or needs more than four digits is written in parts,
// the smaller ones at free minutes just before (or after) its own, so that it reads back whole.

#include "export/formats/FormatWriter.h"

#include <vector>

constexpr int DvwkMissingBegins = 8888;
constexpr int DvwkMissingEnds = 9999;
// 98 pair lines of seven pairs: the most one record's two-digit line count can hold.
constexpr size_t DvwkMaxPairs = 686;

struct TDvwkPair {
    int Amount; // hundredths of the unit, or one of the missing-period codes
    int Minute; // after 07:30 of the day
    // A missing-period code; a run's amount may reach the codes' figures and is still an amount.
    bool Gap = false;
    bool operator==(const TDvwkPair&) const = default;
};

// Merges neighbouring pairs (zero gaps between rain, then near-equal amounts close in time) with
// growing tolerances (2 to 10 minutes, 0 to 4 hundredths) until at most DvwkMaxPairs remain;
// amounts are only moved, never lost. False when even the widest tolerances leave too many pairs.
bool CompressDvwkPairs(std::vector<TDvwkPair>& pairs);

// The file written: Error is empty unless it could not be written; Note names the days whose
// amounts the file could not hold exactly (empty when every amount reads back whole).
struct TDvwkResult {
    QString Error;
    QString Note;
};
TDvwkResult WriteDvwk123(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                         double end);

// As the other writers: the error, empty when the file is written. The note on inexact days is
// a warning to the user, not a failure.
QString ExportDvwk123(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                      double end);
