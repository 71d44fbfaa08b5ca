#pragma once

// The gaps of a series: stretches between two usable values longer than an allowed width, or
// whole days without values; and the range a gap is shown in.

#include "core/series/SensorDataUnit.h"
#include "graph/window/GraphPeriods.h"

#include <QString>
#include <vector>

struct TGapEntry {
    QString Text;
    double Start = 0; // the value before the gap
    double End = 0;   // the value after it
};

constexpr int MaxGapEntries = 100;

// Searches the series from startDay to the end of endDay. With missingDays every run of days
// without a value is one entry (its first and last day); otherwise every step between two
// values not flagged invalid that is longer than allowedWidth (days). At most 100 entries.
std::vector<TGapEntry> SearchGaps(TSensorData& data, double startDay, double endDay, double allowedWidth,
                                  bool missingDays);

// The range a gap from b to e is shown in: from the day before to the day after, widened by a
// margin that grows with the gap, with at least 6 hours on either side.
TTimeRange GapViewRange(double b, double e);
