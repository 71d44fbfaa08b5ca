/*
 * Turns the value and source types of the graph layer into calls of the day, month and year
 * routines and packs their results into its records. PeriodValue is a shorter form of
 * IntervalRecord that drops the extremes, and RangeSum passes straight on to CalcRangeSum. The
 * caller supplies the cursor, which these calls move.
 */
#include "evaluation/statistics/PeriodStatisticService.h"

#include "core/base/DateHelpers.h"
#include "core/series/SensorDataStore.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationRecords.h"
#include "evaluation/statistics/PeriodStatistics.h"
#include "evaluation/statistics/RangeStatistics.h"

TPeriodValue TPeriodStatisticService::PeriodValue(TSensorData& cursor, const TSsParameter& sensor,
                                                  int valueType, int sourceType, double periodStart)
{
    TIntervalExtremes extremes;
    // The offset makes the year begin in the month of periodStart: 1 November gives 10, and
    // CalcYearStatistic adds 10 months to 1 January and is back at 1 November.
    const TIntervalRecord record = IntervalRecord(cursor, sensor, valueType, sourceType, periodStart,
                                                  MonthPartOf(periodStart) - 1, extremes);
    return {record.Flags == sfComplete, record.Mean, record.WeightedMean, record.Sum};
}

TIntervalRecord TPeriodStatisticService::IntervalRecord(TSensorData& cursor, const TSsParameter& sensor,
                                                        int valueType, int sourceType, double periodStart,
                                                        int yearMonthOffset, TIntervalExtremes& extremes)
{
    TPeriodStatistic stat;
    TPeriodExtremes ext;
    const int rule = sensor.Tolerance;
    // The kind matters to months and years only; a day delivers mean, weighted mean and total
    // together.
    const int kind = sourceType == 2 ? vkTotal : sourceType == 1 ? vkWeightedMean : vkMean;
    if (valueType == 1)
        ReadDayStatistic(cursor, stat, ext, periodStart, rule);
    else if (valueType == 2)
        CalcMonthStatistic(cursor, kind, stat, periodStart, ext, rule, nullptr);
    else
        CalcYearStatistic(cursor, kind, yearMonthOffset, periodStart, stat, ext, rule, nullptr);
    // A day's block keeps extremes only of its valid values, and momentary ones only where the
    // logger's were valid; a month or a year without a usable day or complete month keeps its
    // starting extremes, the maximum below the minimum.
    const bool day = valueType == 1;
    // The flag is tested first, because BlockValidCount describes the requested day only if its
    // block was loaded. For a month or year, a single usable value makes both extremes equal,
    // which passes the test.
    const bool firstValid = day ? stat.Flags != sfNoData && cursor.BlockValidCount > 0 : ext.Max >= ext.Min;
    const bool secondValid = day ? (stat.BlockFlags & bfMomentaryInvalid) == 0 : ext.SubMax >= ext.SubMin;
    extremes = {ext.Max,        ext.MaxTime, ext.Min,        ext.MinTime, ext.SubMax,
                ext.SubMaxTime, ext.SubMin,  ext.SubMinTime, firstValid, secondValid};
    TIntervalRecord record;
    record.Flags = stat.Flags;
    // Block flags describe a single day's block, so a month or year reports none.
    record.BlockFlags = valueType == 1 ? stat.BlockFlags : 0;
    record.Time = periodStart;
    record.Mean = stat.Mean;
    record.WeightedMean = stat.WeightedMean;
    record.Sum = stat.Total;
    return record;
}

double TPeriodStatisticService::RangeSum(TSensorData& cursor, int sumKind, int unitSeconds, double start,
                                         double end)
{
    return CalcRangeSum(cursor, sumKind, unitSeconds, start, end);
}

void RegisterPeriodStatisticService()
{
    // The static object lives until the program ends, so the registered pointer stays valid.
    static TPeriodStatisticService service;
    PeriodStatisticService::Register(&service);
}
