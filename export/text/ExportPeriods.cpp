/*
 * Steps through calendar periods and reads one figure for each; callers start at PeriodOf(start)
 * and repeat Next while below PeriodOf(end). A ValueType other than daily or monthly is handled as
 * yearly throughout.
 */
#include "export/text/ExportPeriods.h"

#include "core/base/DateHelpers.h"
#include "core/base/ProgramOptionsLock.h"
#include "export/engine/ExportInfo.h"

double TExportPeriods::PeriodOf(double t) const
{
    return ValueType == evDailyValues ? WholePart(t) : ValueType == evMonthlyValues ? FirstDayOfMonth(t)
                                                                                     : FirstDayOfYear(t);
}

double TExportPeriods::Next(double period) const
{
    // Callers pass a period's first day, so the same day a month later is again a first: 1 March
    // gives 1 April. Rounding keeps small errors from adding up in the callers' comparison with
    // the limit.
    return RoundToMilliseconds(ValueType == evDailyValues     ? period + 1
                               : ValueType == evMonthlyValues ? NextMonthSameDay(period)
                                                              : NextYearSameDay(period));
}

TPeriodStatistic TExportPeriods::Statistic(TSensorData& data, double period, int rule) const
{
    TPeriodStatistic stat;
    TPeriodExtremes ext;
    if (ValueType == evDailyValues)
        ReadDayStatistic(data, stat, ext, period, rule);
    else if (ValueType == evMonthlyValues)
        CalcMonthStatistic(data, SourceType, stat, period, ext, rule, nullptr);
    else
        CalcYearStatistic(data, SourceType, CurrentProgramOptions().Year_MonthOffset, period, stat, ext, rule, nullptr);
    return stat;
}

double TExportPeriods::Aggregate(const TPeriodStatistic& stat) const
{
    switch (SourceType) {
    case esWeightedMean:
        return stat.WeightedMean;
    case esSum:
        return stat.Total;
    default:
        return stat.Mean;
    }
}
