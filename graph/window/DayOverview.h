#pragma once

// The day overview across a graph window's navigation bar: one mark per day from the series' first
// to its last time, the daily value's height in the window's y range, or a full-height stroke for a
// day without a stored block.

#include <vector>

class TIntervalRecords;

struct TDayMark {
    double Position = 0; // along the bar, 0 at the first time .. 1 at the last
    bool NoBlock = false;
    double Level = 0;    // 0 at yMin .. 1 at yMax, clamped; only with a block
    bool operator==(const TDayMark&) const = default;
};

// days: the daily records from the day of first on. Days with a block but no value give no mark.
std::vector<TDayMark> DayOverview(const TIntervalRecords& days, int sourceType, double first, double last,
                                  double yMin, double yMax);
