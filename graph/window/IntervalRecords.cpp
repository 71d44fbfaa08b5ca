/*
 * Builds and caches one record per day, month or year, and answers smoothing and ruler queries
 * from that cache. Update compares the requested range and types with those of the last run and
 * recomputes everything on a mismatch; there is no partial extension. Records and extremes are
 * sized together, so one number k serves both. The queries read whatever the last Update or Assign
 * left.
 */
#include "graph/window/IntervalRecords.h"

#include "core/base/DateHelpers.h"
#include "core/base/NumericHelpers.h"

#include <algorithm>
#include <cmath>

namespace {
double FirstInterval(int valueType, double t)
{
    return valueType == 2 ? FirstDayOfMonth(t) : FirstDayOfYear(t);
}

double NextInterval(int valueType, double t)
{
    return valueType == 2 ? NextMonthSameDay(t) : NextYearSameDay(t);
}
} // namespace

int TIntervalRecords::IntervalCount(int valueType, double start, double end)
{
    // From 10.5 to 12.0 the end stamp belongs to day 11, so the count is 11 - 10 + 1 = 2.
    if (valueType == 1)
        return int(std::trunc(DayOfTimeStamp(end) - DayOfTimeStamp(start))) + 1;
    if (valueType != 2 && valueType != 3)
        return 0;
    const double last = FirstInterval(valueType, end);
    int n = 1;
    // Counts the first interval up front, then one per step: November to January passes November
    // and December and gives 3.
    for (double p = FirstInterval(valueType, start); std::trunc(p) < last; p = NextInterval(valueType, p))
        ++n;
    return n;
}

bool TIntervalRecords::Update(TSensorData& cursor, const TSsParameter& sensor, int newValueType,
                              int newSourceType, double start, double end, int yearMonthOffset)
{
    // Days are compared as whole days, so shifting the range by hours within the same days keeps
    // the records; months and years compare the exact times.
    const bool inside = newValueType == 1 ? DayOfTimeStamp(start) >= DayOfTimeStamp(from) &&
                                                DayOfTimeStamp(end) <= DayOfTimeStamp(to)
                                          : start >= from && end <= to;
    if (!dirty && inside && newValueType == valueType && newSourceType == sourceType && !records.empty())
        return false;
    valueType = newValueType;
    sourceType = newSourceType;
    // An end before the start can give a negative day count, which the cast to size_t would turn
    // into a huge size.
    const int n = std::max(0, IntervalCount(valueType, start, end));
    records.assign(size_t(n), TIntervalRecord{});
    extremes.assign(size_t(n), TIntervalExtremes{});
    IPeriodStatisticService* statistics = PeriodStatisticService::Get();
    double p = valueType == 1 ? std::trunc(start) : FirstInterval(valueType, start);
    for (int k = 0; k < n; ++k) {
        const double time = RoundToMilliseconds(valueType == 1 ? std::trunc(start) + k : p);
        if (statistics)
            records[size_t(k)] = statistics->IntervalRecord(cursor, sensor, valueType, sourceType, time,
                                                            yearMonthOffset, extremes[size_t(k)]);
        // Set after the service call, because that assignment replaces the whole record; without a
        // service the record still carries its time.
        records[size_t(k)].Time = time;
        if (valueType != 1)
            p = NextInterval(valueType, p);
    }
    from = start;
    to = end;
    dirty = false;
    return true;
}

void TIntervalRecords::Assign(int newValueType, int newSourceType, std::vector<TIntervalRecord> newRecords,
                              double start, double end)
{
    valueType = newValueType;
    sourceType = newSourceType;
    records = std::move(newRecords);
    // No extremes are handed in, but Extremes(k) must stay valid for each k that Record(k)
    // accepts.
    extremes.assign(records.size(), TIntervalExtremes{});
    from = start;
    to = end;
    dirty = false;
}

double TIntervalRecords::IntervalEndOf(int valueType, double t)
{
    switch (valueType) {
    case 1:
        return t + 1;
    case 2:
        return NextMonthSameDay(t);
    default:
        return NextYearSameDay(t);
    }
}

std::uint16_t TIntervalRecords::WindowFlags(int k, int width) const
{
    std::uint16_t flags = 0;
    // An even width reaches one record further back than forward: width 4 takes k - 2 to k + 1,
    // width 5 takes k - 2 to k + 2. The ends are clipped to the existing records.
    for (int i = std::max(1, k - width / 2); i <= std::min(Count(), k + (width - 1) / 2); ++i)
        flags |= Record(i).Flags;
    return flags;
}

double TIntervalRecords::FilterValue(int k, int width, int filterType, int valueSource) const
{
    std::vector<float> values;
    for (int i = std::max(1, k - width / 2); i <= std::min(Count(), k + (width - 1) / 2); ++i)
        values.push_back(float(Record(i).Of(valueSource)));
    if (values.empty() || width < 1)
        return 0;
    if (filterType == 2)
        return MedianOfSingles(values);
    float sum = 0;
    for (float v : values)
        sum += v;
    // Divides by the full width, not by the number of values collected, so callers need
    // WindowInside for a true mean.
    return sum / float(width);
}

int TIntervalRecords::RowAtOrAfter(double t) const
{
    int i = 1;
    while (i < Count() && TimeBefore(Record(i).Time, t))
        ++i;
    // With no records this returns 1, which names no record; check Count before using the result.
    return std::max(1, std::min(i, Count()));
}
