#pragma once

// The interval records of a graph window's aggregated values: one record per day, month or year
// of the range with its flags, values and extreme pairs, computed through the evaluations'
// statistics and kept for every later range inside the one they were computed for. The rulers
// and the smoothed line read them too.

#include "graph/draw/PeriodStatistics.h"

#include <cstdint>
#include <vector>

class TSensorData;
struct TSsParameter;

class TIntervalRecords {
public:
    // Days, months or years from start to end, both ends counted (a stamp at midnight belongs to
    // the day before).
    static int IntervalCount(int valueType, double start, double end);

    // Keeps the records when they are clean and cover start..end for the same value and source
    // type; otherwise computes them afresh. True when they were computed.
    bool Update(TSensorData& cursor, const TSsParameter& sensor, int valueType, int sourceType, double start,
                double end, int yearMonthOffset);
    // Value type, source or sensor changed, or new data: the next Update computes again.
    void MarkDirty() { dirty = true; }

    int Count() const { return int(records.size()); }
    int ValueType() const { return valueType; }
    // Records are numbered from 1.
    const TIntervalRecord& Record(int k) const { return records[size_t(k - 1)]; }
    const TIntervalExtremes& Extremes(int k) const { return extremes[size_t(k - 1)]; }
    // Where an interval that starts at start ends: the next day, month or year; an aggregated
    // value is drawn there.
    static double IntervalEndOf(int valueType, double start);
    double IntervalEnd(int k) const { return IntervalEndOf(valueType, Record(k).Time); }

    // Or of the flags of the smoothing window around record k (width records, k in the middle).
    std::uint16_t WindowFlags(int k, int width) const;
    // The smoothed value at record k: filterType 1 the mean (summed in single precision), 2 the
    // median of the window's values of sourceType.
    double FilterValue(int k, int width, int filterType, int sourceType) const;
    // Whether the whole smoothing window around record k lies inside the records.
    bool WindowInside(int k, int width) const { return k - width / 2 >= 1 && k + (width - 1) / 2 <= Count(); }

    // The first record i (1 <= i < Count) whose start is not before t, else Count: a ruler at t
    // stands on the end of record i - 1.
    int RowAtOrAfter(double t) const;

    // For tests: records given directly, as computed for start..end.
    void Assign(int valueType, int sourceType, std::vector<TIntervalRecord> records, double start,
                double end);

private:
    std::vector<TIntervalRecord> records;
    std::vector<TIntervalExtremes> extremes;
    double from = 0;
    double to = 0;
    int valueType = 0;
    int sourceType = 0;
    bool dirty = true;
};
