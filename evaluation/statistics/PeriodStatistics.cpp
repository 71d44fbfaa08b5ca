/*
 * Builds every period from day figures: ReadDayStatistic copies one day's block out of the cursor,
 * AddDays walks over a run of days, and TDaySums gathers the usable ones. The month and year
 * routines differ in the function they hand to AddDays, which collects their extremes. The
 * completeness rule works twice, first deciding which days are usable and then whether enough of
 * them make up the period. In a month SubMax and SubMin come from stored values, in a year from
 * daily values, so the two must not be mixed.
 */
#include "evaluation/statistics/PeriodStatistics.h"

#include "core/base/DateHelpers.h"
#include "core/series/SensorDataUnit.h"


namespace {

bool DayIsUsable(const TSensorData& data, int rule)
{
    // Rules 1 and 2 compare the valid values with the block's count; under any other rule a single
    // error or incomplete flag rules the day out.
    switch (rule) {
    case 1:
    case 2:
        return MeetsCompletenessRule(rule, data.BlockValidCount, data.BlockCount);
    default:
        return (data.BlockFlags & (bfErrorValues | bfIncomplete)) == 0;
    }
}

// The daily value of valueKind; false for a kind that tracks none.
bool DailyValue(const TPeriodStatistic& day, int valueKind, double& value)
{
    switch (valueKind) {
    case vkMean:
        value = day.Mean;
        return true;
    case vkWeightedMean:
        value = day.WeightedMean;
        return true;
    case vkTotal:
        value = day.Total;
        return true;
    default:
        return false;
    }
}

// Strict tests, so the earliest of equal values stays.
void TakeMin(float& minimum, double& minTime, double value, double time)
{
    if (value < minimum) {
        minimum = float(value);
        minTime = time;
    }
}

void TakeMax(float& maximum, double& maxTime, double value, double time)
{
    if (value > maximum) {
        maximum = float(value);
        maxTime = time;
    }
}

// The day's momentary extremes, where the logger reported them.
void TakeMomentary(TMomMinMax* momMinMax, const TPeriodExtremes& dayExt)
{
    if (!momMinMax)
        return;
    // A block without momentary extremes has value 0 and time 0; without this test that 0 could
    // pass for a real minimum.
    if (dayExt.SubMinTime != 0)
        momMinMax->TakeMin(dayExt.SubMin, dayExt.SubMinTime);
    if (dayExt.SubMaxTime != 0)
        momMinMax->TakeMax(dayExt.SubMax, dayExt.SubMaxTime);
}

// The daily value of valueKind into a pair of extremes, stamped with the day.
void TakeDailyValue(const TPeriodStatistic& day, int valueKind, double d, float& minimum, double& minTime,
                    float& maximum, double& maxTime)
{
    double v = 0;
    // For a kind without a daily value the extremes keep their start values.
    if (DailyValue(day, valueKind, v)) {
        TakeMin(minimum, minTime, v, d);
        TakeMax(maximum, maxTime, v, d);
    }
}

// Sums of a month or a year over its usable days.
struct TDaySums {
    double Mean = 0;
    double WeightedMean = 0;
    double Total = 0;
    int Usable = 0;
    // Counts every day that has a block, usable or not, which lets Flags tell an empty period from
    // an incomplete one.
    int WithData = 0;

    void Add(const TPeriodStatistic& day)
    {
        Mean += day.Mean;
        WeightedMean += day.WeightedMean;
        Total += day.Total;
        ++Usable;
    }
    void StoreInto(TPeriodStatistic& stat) const
    {
        // Each usable day weighs the same, however many values it holds: daily means of 100 and
        // 130 give 115. Without a usable day the sum, still 0, is stored undivided. The total is
        // not scaled up for missing days.
        stat.Mean = Usable > 0 ? Mean / Usable : Mean;
        stat.WeightedMean = Usable > 0 ? WeightedMean / Usable : WeightedMean;
        stat.Total = Total;
    }
    std::uint16_t Flags(int rule, int days) const
    {
        // Tested before the rule, so that a period without any block is reported as sfNoData and
        // not as sfIncomplete.
        if (WithData == 0)
            return sfNoData;
        return MeetsCompletenessRule(rule, Usable, days) ? sfComplete : sfIncomplete;
    }
};

// Reads the days first .. first + days - 1 into sums and calls usableDay (day figures, day
// extremes, the day) for every usable one.
template <class F>
void AddDays(TSensorData& data, double first, int days, int rule, TDaySums& sums, F usableDay)
{
    for (int i = 0; i < days; ++i) {
        const double d = first + i;
        TPeriodStatistic day;
        TPeriodExtremes dayExt;
        ReadDayStatistic(data, day, dayExt, d, rule);
        if (day.Flags == sfNoData)
            continue;
        ++sums.WithData;
        // A day that fails the rule has been counted as data, but adds nothing to the sums or the
        // extremes.
        if (day.Flags != sfComplete)
            continue;
        sums.Add(day);
        usableDay(day, dayExt, d);
    }
}

} // namespace

void ReadDayStatistic(TSensorData& data, TPeriodStatistic& stat, TPeriodExtremes& ext, double day,
                      int completenessRule)
{
    // The means and ext keep whatever the caller had in them, so Flags must be tested before they
    // are used.
    if (!data.LoadDayFigures(day)) {
        stat.Flags = sfNoData;
        stat.BlockFlags = NoBlockFlags;
        stat.Date = day;
        return;
    }
    stat.BlockFlags = data.BlockFlags;
    stat.Flags = DayIsUsable(data, completenessRule) ? sfComplete : sfIncomplete;
    stat.Date = day;
    stat.Mean = data.BlockMean;
    stat.WeightedMean = data.BlockWeightedMean;
    stat.Total = data.BlockSum;
    ext.Max = data.BlockMax;
    ext.MaxTime = data.BlockMaxTime;
    ext.Min = data.BlockMin;
    ext.MinTime = data.BlockMinTime;
    ext.SubMax = data.BlockMomMax;
    ext.SubMaxTime = data.BlockMomMaxTime;
    ext.SubMin = data.BlockMomMin;
    ext.SubMinTime = data.BlockMomMinTime;
}

void CalcMonthStatistic(TSensorData& data, int valueKind, TPeriodStatistic& stat, double date,
                        TPeriodExtremes& ext, int completenessRule, TMomMinMax* momMinMax)
{
    // Any date within the month will do, as the count starts again from its first day.
    const double first = FirstDayOfMonth(date);
    const int days = DaysInMonthOf(first);
    stat.Date = first;
    // Each maximum starts below its minimum. If no day is usable they stay that way round, which
    // is how IntervalRecord recognises a month without extremes.
    ext = TPeriodExtremes{-1e12f, 0, 1e12f, 0, -1e12f, 0, 1e12f, 0};
    if (momMinMax)
        momMinMax->Reset();

    TDaySums sums;
    AddDays(data, first, days, completenessRule, sums,
            [&](const TPeriodStatistic& day, const TPeriodExtremes& dayExt, double d) {
                // These carry the time of the stored value itself, unlike the daily values below,
                // which are stamped with the day.
                TakeMin(ext.SubMin, ext.SubMinTime, dayExt.Min, dayExt.MinTime);
                TakeMax(ext.SubMax, ext.SubMaxTime, dayExt.Max, dayExt.MaxTime);
                if (momMinMax) {
                    // The stored extremes go in as well, so momMinMax is filled even where the
                    // logger reported no momentary ones.
                    momMinMax->TakeMin(dayExt.Min, dayExt.MinTime);
                    momMinMax->TakeMax(dayExt.Max, dayExt.MaxTime);
                }
                TakeMomentary(momMinMax, dayExt);
                TakeDailyValue(day, valueKind, d, ext.Min, ext.MinTime, ext.Max, ext.MaxTime);
            });
    sums.StoreInto(stat);
    stat.Flags = sums.Flags(completenessRule, days);
}

void CalcYearStatistic(TSensorData& data, int valueKind, int monthOffset, double date, TPeriodStatistic& stat,
                       TPeriodExtremes& ext, int completenessRule, TMomMinMax* momMinMax)
{
    // Only the year of date counts: any day in 2003 with offset 10 gives 1 November 2003 to 31
    // October 2004.
    const double start = AddMonths(monthOffset, EncodeDate(YearPartOf(date), 1, 1));
    stat.Date = start;
    ext = TPeriodExtremes{-3.4e38f, 0, 3.4e38f, 0, -3.4e38f, 0, 3.4e38f, 0};
    if (momMinMax)
        momMinMax->Reset();

    TDaySums year;
    int yearDays = 0;
    double monthStart = start;
    // The start is the first of a month, so each step lands on the first of the next one.
    for (int m = 0; m < 12; ++m, monthStart = NextMonthSameDay(monthStart)) {
        const int days = DaysInMonthOf(monthStart);
        // Days without data count too, so missing months weigh against the completeness of the
        // year.
        yearDays += days;
        TDaySums month;
        AddDays(data, monthStart, days, completenessRule, month,
                [&](const TPeriodStatistic& day, const TPeriodExtremes& dayExt, double d) {
                    TakeMomentary(momMinMax, dayExt);
                    TakeDailyValue(day, valueKind, d, ext.SubMin, ext.SubMinTime, ext.SubMax, ext.SubMaxTime);
                });
        // The sums of the days are added, not the monthly means, so each usable day weighs the
        // same: 10 days at 100 and 30 days at 200 give 7000 / 40 = 175, not 150.
        year.Mean += month.Mean;
        year.WeightedMean += month.WeightedMean;
        year.Total += month.Total;
        year.Usable += month.Usable;
        year.WithData += month.WithData;
        TPeriodStatistic monthStat;
        month.StoreInto(monthStat);
        double v = 0;
        // A month that fails the rule is kept out of the monthly extremes, though its usable days
        // still count in the year's sums and daily extremes.
        if (MeetsCompletenessRule(completenessRule, month.Usable, days) && DailyValue(monthStat, valueKind, v)) {
            TakeMin(ext.Min, ext.MinTime, v, monthStart);
            TakeMax(ext.Max, ext.MaxTime, v, monthStart);
        }
    }
    year.StoreInto(stat);
    stat.Flags = year.Flags(completenessRule, yearDays);
}
