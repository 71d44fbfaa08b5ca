#include "evaluation/statistics/PeriodStatisticService.h"

#include "core/base/DateHelpers.h"
#include "core/stations/StationRecords.h"
#include "evaluation/statistics/PeriodStatistics.h"
#include "evaluation/statistics/RangeStatistics.h"

TPeriodValue TPeriodStatisticService::PeriodValue(TSensorData& cursor, const TSsParameter& sensor,
                                                  int valueType, int sourceType, double periodStart)
{
    TPeriodStatistic stat;
    TPeriodExtremes ext;
    const int rule = sensor.Tolerance;
    const int kind = sourceType == 2 ? vkTotal : sourceType == 1 ? vkWeightedMean : vkMean;
    if (valueType == 1)
        ReadDayStatistic(cursor, stat, ext, periodStart, rule);
    else if (valueType == 2)
        CalcMonthStatistic(cursor, kind, stat, periodStart, ext, rule, nullptr);
    else
        CalcYearStatistic(cursor, kind, MonthPartOf(periodStart) - 1, periodStart, stat, ext, rule, nullptr);
    TPeriodValue value;
    value.HasValue = stat.Flags == sfComplete;
    value.Mean = stat.Mean;
    value.WeightedMean = stat.WeightedMean;
    value.Sum = stat.Total;
    return value;
}

double TPeriodStatisticService::RangeSum(TSensorData& cursor, int sumKind, int unitSeconds, double start,
                                         double end)
{
    return CalcRangeSum(cursor, sumKind, unitSeconds, start, end);
}

void RegisterPeriodStatisticService()
{
    static TPeriodStatisticService service;
    PeriodStatisticService::Register(&service);
}
