#pragma once

// What the series painter needs of the evaluations' statistics: the mean, time-weighted mean and
// total of a day, month or year, and the sum of a range. The evaluation subsystem registers the
// service (TService<IPeriodStatisticService>); until then aggregated graphs find no values.

#include "core/base/ServiceRegistry.h"

#include <cstdint>

class TSensorData;
struct TSsParameter;

struct TPeriodValue {
    bool HasValue = false; // false: the statistic reports no value for the period
    double Mean = 0;
    double WeightedMean = 0;
    double Sum = 0;

    // The value of source type 0 mean, 1 time-weighted mean, 2 sum.
    double Of(int sourceType) const { return sourceType == 2 ? Sum : sourceType == 1 ? WeightedMean : Mean; }
};

// One day, month or year of an aggregated graph: its statistic flags (0 usable, 0x8000 incomplete
// by the completeness rule, 0xC000 no data), the day block's flags (daily records; 0x1C without a
// block), the interval start and its three values.
struct TIntervalRecord {
    std::uint16_t Flags = 0xC000;
    std::uint16_t BlockFlags = 0x1C;
    double Time = 0;
    double Mean = 0;
    double WeightedMean = 0;
    double Sum = 0;

    double Of(int sourceType) const { return sourceType == 2 ? Sum : sourceType == 1 ? WeightedMean : Mean; }
};

// One extreme pair with its times. Without Valid no values stand behind it: its figures are the
// statistics' starting values (0 at midnight, +-3.4e38, times in 1899), never drawn or printed.
struct TExtremePair {
    float Max = 0;
    double MaxTime = 0;
    float Min = 0;
    double MinTime = 0;
    bool Valid = false;
};

// The two extreme pairs of an interval: the first one level finer than the interval (days: the
// stored values; months: the daily values; years: the monthly values), the second two levels
// (days: the logger's momentary extremes; months: the stored values; years: the daily values).
struct TIntervalExtremes {
    float Max1 = 0;
    double Max1Time = 0;
    float Min1 = 0;
    double Min1Time = 0;
    float Max2 = 0;
    double Max2Time = 0;
    float Min2 = 0;
    double Min2Time = 0;
    // The first pair stands for values that are there: a day with a valid value, a month with a
    // usable day, a year with a complete month. Otherwise it holds no extremes to show.
    bool FirstValid = true;
    // The second pair likewise: a day whose logger reported valid momentary extremes, a month or a
    // year with a usable day.
    bool SecondValid = true;

    // Pair 1 or 2, with whether values stand behind it: what every reader of extremes shows.
    TExtremePair Pair(int which) const
    {
        return which == 2 ? TExtremePair{Max2, Max2Time, Min2, Min2Time, SecondValid}
                          : TExtremePair{Max1, Max1Time, Min1, Min1Time, FirstValid};
    }
};

class IPeriodStatisticService {
public:
    virtual ~IPeriodStatisticService() = default;
    // The statistic of the day, month or year (value type 1, 2, 3) that starts at periodStart,
    // by the sensor's completeness rule.
    virtual TPeriodValue PeriodValue(TSensorData& cursor, const TSsParameter& sensor, int valueType,
                                     int sourceType, double periodStart) = 0;
    // Over (start, end]: sumKind 0 the sum of the values, 1 the time integral divided by
    // unitSeconds; values flagged not for statistics are left out.
    // The full record of the day, month or year (value type 1, 2, 3) that starts at periodStart;
    // a year covers the 12 months beginning yearMonthOffset months after its 1 January. This
    // default knows only whether the period has a value, and no extremes.
    virtual TIntervalRecord IntervalRecord(TSensorData& cursor, const TSsParameter& sensor, int valueType,
                                           int sourceType, double periodStart, int yearMonthOffset,
                                           TIntervalExtremes& extremes)
    {
        (void)yearMonthOffset;
        extremes = {};
        extremes.FirstValid = extremes.SecondValid = false;
        const TPeriodValue value = PeriodValue(cursor, sensor, valueType, sourceType, periodStart);
        TIntervalRecord record;
        record.Flags = value.HasValue ? 0 : 0x8000;
        record.BlockFlags = 0;
        record.Time = periodStart;
        record.Mean = value.Mean;
        record.WeightedMean = value.WeightedMean;
        record.Sum = value.Sum;
        return record;
    }
    virtual double RangeSum(TSensorData& cursor, int sumKind, int unitSeconds, double start, double end) = 0;
};

using PeriodStatisticService = TService<IPeriodStatisticService>;
