/*
 * Fills the tables of one sensor in a single pass over the months of the constructor, which reads
 * each month through CalcMonthStatistic. A month with data passes its extremes through
 * AddMonthExtremes into the month, same-month and year tables, and through AddLongTermExtremes
 * into the overall ones. The same-month means and amplitudes are derived from the finished month
 * tables afterwards. The getters then read the tables without touching the data again, and most
 * pass through Answer, which handles queries out of range. Table entries without a value keep
 * their start number, so the flag has to be read before the value.
 */
#include "evaluation/statistics/LongTermStatistic.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "evaluation/statistics/PeriodStatistics.h"

namespace {

// Strict tests, so the earliest of equal values stays.
template <class T>
bool TakeGreater(T& target, double& targetTime, double value, double time)
{
    // The negated comparison refuses a NaN as well as an equal or smaller value.
    if (!(value > target))
        return false;
    target = T(value);
    targetTime = time;
    // The result lets the caller set the matching flag, or offer the value to a further extreme,
    // only when it was taken.
    return true;
}

template <class T>
bool TakeSmaller(T& target, double& targetTime, double value, double time)
{
    if (!(value < target))
        return false;
    target = T(value);
    targetTime = time;
    return true;
}

// A value with its time and flag; out of range: 0 and 0x4000, time left alone.
double Answer(bool inRange, double value, double valueTime, std::uint16_t flag, double& time, std::uint16_t& flags)
{
    // The flag is set before the range test, so a caller that reuses one flag variable never sees
    // the answer of an earlier query.
    flags = sfNoValue;
    if (!inRange)
        return 0;
    time = valueTime;
    flags = flag;
    return value;
}

} // namespace

TLongTermStatistic::TLongTermStatistic(TSensorData& data, int startYear, int endYear, int completenessRule,
                                       const TStatisticProgress& progress, bool useInstValues)
    : UseInstValues(useInstValues), StartYear(startYear), EndYear(endYear)
{
    // Tested first, because the tables need at least one year: the getters fall back to element 0
    // when a query is out of range.
    if (endYear < startYear)
        throw EStatisticError(LangText(7701));
    // Years the dates cannot hold are refused before the tables are sized by them.
    EncodeDate(startYear, 1, 1);
    EncodeDate(endYear, 12, 31);
    const size_t years = size_t(endYear - startYear + 1);
    // One row of 12 months per year: 2001..2003 gives 36 elements, and March 2002 lies at 1 * 12 +
    // 3 - 1 = 14.
    MonthMean.assign(years * 12, 0);
    MonthFlags.assign(years * 12, 0);
    // A month without data keeps these numbers, and the getters return them together with
    // sfNoValue.
    MonthMin.assign(years * 12, 999999999.0);
    MonthMinTime.assign(years * 12, 0);
    MonthMinFlag.assign(years * 12, sfNoValue);
    MonthMax.assign(years * 12, -999999999.0);
    MonthMaxTime.assign(years * 12, 0);
    MonthMaxFlag.assign(years * 12, sfNoValue);
    // Maxima start very low and minima very high, so that the first month offered to TakeGreater
    // or TakeSmaller replaces them.
    SameMonthMax.fill(-1e9f);
    SameMonthMaxFlag.fill(sfNoValue);
    SameMonthMin.fill(1e9f);
    SameMonthMinFlag.fill(sfNoValue);
    MaxAmplitude.fill(-1e8f);
    MaxAmplitudeFlag.fill(sfNoValue);
    YearMean.assign(years, 0);
    YearMax.assign(years, -1e9f);
    YearMaxFlag.assign(years, sfNoValue);
    YearMaxTime.assign(years, 0);
    YearMin.assign(years, 1e9f);
    YearMinFlag.assign(years, sfNoValue);
    YearMinTime.assign(years, 0);

    // One object serves all months, since CalcMonthStatistic resets it at the start of each call.
    TMomMinMax mom;
    long longTermDays = 0;
    for (int y = startYear; y <= endYear; ++y) {
        int completeMonths = 0;
        for (int m = 1; m <= 12; ++m) {
            const int u = MonthIndex(y, m);
            const double first = EncodeDate(y, m, 1);
            if (progress)
                progress(QStringLiteral("%1/%2").arg(m, 2, 10, QLatin1Char('0')).arg(y, 4, 10, QLatin1Char('0')));
            TPeriodStatistic month;
            TPeriodExtremes ext;
            // For a month, ext.SubMin and ext.SubMax are the extremes of the stored values, and
            // mom joins the momentary ones to them. The extremes of the daily means in ext.Min and
            // ext.Max are not used here.
            CalcMonthStatistic(data, vkMean, month, first, ext, completenessRule, &mom);
            MonthMean[u] = month.Mean;
            MonthFlags[u] = month.Flags;
            // Only complete months enter the means. The year takes each month alike, the long-term
            // mean weighs it by its days: 31 days at 100 and 28 days at 200 give 150 for the year,
            // but (3100 + 5600) / 59 = 147.5 in the long term.
            if (month.Flags == sfComplete) {
                YearMean[y - startYear] += month.Mean;
                ++completeMonths;
                const int days = DaysInMonthOf(first);
                LongTermMean += days * month.Mean;
                longTermDays += days;
            }
            // The mask also catches sfNoData, whose 0xC000 contains the bit 0x4000. The extremes
            // of such a month are still start values and must not reach the tables.
            if (month.Flags & sfNoValue)
                continue;
            // A time of 0 marks a missing extreme. Both must be present, so that minimum and
            // maximum of a month come from the same source.
            if (UseInstValues && mom.MaxTime != 0 && mom.MinTime != 0)
                AddMonthExtremes(y, m, mom.Min, mom.MinTime, mom.Max, mom.MaxTime);
            else
                AddMonthExtremes(y, m, ext.SubMin, ext.SubMinTime, ext.SubMax, ext.SubMaxTime);
            // The overall extremes keep stored and momentary values side by side, whatever
            // UseInstValues says.
            AddLongTermExtremes(ext, mom);
        }
        if (completeMonths > 0)
            YearMean[y - startYear] /= completeMonths;
    }
    if (longTermDays > 0)
        LongTermMean /= longTermDays;
    LongTermMeanDays = longTermDays;
    // Both steps read the month tables and their flags, so they have to follow the loop.
    ComputeSameMonthMeans();
    ComputeAmplitudes();
}

// Each month is visited once, so its own entries are simply written, while the year and same-month
// entries are compared with what earlier months left. sfComplete in these flags says that an
// extreme was stored; the completeness of the month itself is in MonthFlags.
void TLongTermStatistic::AddMonthExtremes(int year, int month, float minimum, double minTime, float maximum,
                                          double maxTime)
{
    const int u = MonthIndex(year, month);
    const size_t y = size_t(year - StartYear);
    MonthMin[u] = minimum;
    MonthMinTime[u] = minTime;
    MonthMinFlag[u] = sfComplete;
    MonthMax[u] = maximum;
    MonthMaxTime[u] = maxTime;
    MonthMaxFlag[u] = sfComplete;
    if (TakeGreater(SameMonthMax[month], SameMonthMaxTime[month], maximum, maxTime))
        SameMonthMaxFlag[month] = sfComplete;
    if (TakeGreater(YearMax[y], YearMaxTime[y], maximum, maxTime))
        YearMaxFlag[y] = sfComplete;
    if (TakeSmaller(SameMonthMin[month], SameMonthMinTime[month], minimum, minTime))
        SameMonthMinFlag[month] = sfComplete;
    if (TakeSmaller(YearMin[y], YearMinTime[y], minimum, minTime))
        YearMinFlag[y] = sfComplete;
}

void TLongTermStatistic::AddLongTermExtremes(const TPeriodExtremes& ext, const TMomMinMax& mom)
{
    if (mom.MaxTime != 0)
        TakeGreater(LongTermInstMax, LongTermInstMaxTime, mom.Max, mom.MaxTime);
    if (mom.MinTime != 0)
        TakeSmaller(LongTermInstMin, LongTermInstMinTime, mom.Min, mom.MinTime);
    // A stored value is offered to the momentary pair only after it has raised LongTermMax. One
    // that has not is no greater than a stored value offered before, so it could not raise
    // LongTermInstMax either.
    if (ext.SubMaxTime != 0 && TakeGreater(LongTermMax, LongTermMaxTime, ext.SubMax, ext.SubMaxTime))
        TakeGreater(LongTermInstMax, LongTermInstMaxTime, ext.SubMax, ext.SubMaxTime);
    if (ext.SubMinTime != 0 && TakeSmaller(LongTermMin, LongTermMinTime, ext.SubMin, ext.SubMinTime))
        TakeSmaller(LongTermInstMin, LongTermInstMinTime, ext.SubMin, ext.SubMinTime);
}

void TLongTermStatistic::ComputeSameMonthMeans()
{
    for (int m = 1; m <= 12; ++m) {
        double sum = 0;
        int count = 0;
        for (int y = StartYear; y <= EndYear; ++y) {
            if (MonthFlags[MonthIndex(y, m)] == sfComplete) {
                sum += MonthMean[MonthIndex(y, m)];
                ++count;
            }
        }
        // Every year with a complete month counts the same here, so a February of 29 days weighs
        // no more than one of 28. Without such a year the mean is 0 and flagged sfNoValue.
        SameMonthMean[m] = count > 0 ? sum / count : 0;
        SameMonthMeanFlag[m] = count > 0 ? sfComplete : sfNoValue;
    }
}

void TLongTermStatistic::ComputeAmplitudes()
{
    for (int y = StartYear; y <= EndYear; ++y) {
        for (int m = 1; m <= 12; ++m) {
            double minTime = 0, maxTime = 0;
            std::uint16_t minFlags = 0, maxFlags = 0;
            const double minimum = GetMinOfMonth(y, m, minTime, minFlags);
            const double maximum = GetMaxOfMonth(y, m, maxTime, maxFlags);
            // Without both extremes the difference would be taken from start values.
            if (minFlags != sfComplete || maxFlags != sfComplete)
                continue;
            const double amplitude = maximum - minimum;
            // The strict test keeps the first of equal amplitudes: 350 - 120 = 230 in 2001 stays
            // when 2004 reaches 230 again.
            if (amplitude > MaxAmplitude[m]) {
                MaxAmplitude[m] = float(amplitude);
                MaxAmplitudeYear[m] = YearPartOf(maxTime);
                MaxAmplitudeFlag[m] = sfComplete;
            }
        }
    }
}

double TLongTermStatistic::GetMeanOfMonth(int year, int month, std::uint16_t& flags) const
{
    double unusedTime = 0;
    const bool inRange = ValidYear(year) && ValidMonth(month);
    // The arguments of Answer are evaluated before it tests inRange, so even a refused query needs
    // an index that exists.
    const int u = inRange ? MonthIndex(year, month) : 0;
    return Answer(inRange, MonthMean[u], 0, MonthFlags[u], unusedTime, flags);
}

double TLongTermStatistic::GetMinOfMonth(int year, int month, double& time, std::uint16_t& flags) const
{
    const bool inRange = ValidYear(year) && ValidMonth(month);
    const int u = inRange ? MonthIndex(year, month) : 0;
    return Answer(inRange, MonthMin[u], MonthMinTime[u], MonthMinFlag[u], time, flags);
}

double TLongTermStatistic::GetMaxOfMonth(int year, int month, double& time, std::uint16_t& flags) const
{
    const bool inRange = ValidYear(year) && ValidMonth(month);
    const int u = inRange ? MonthIndex(year, month) : 0;
    return Answer(inRange, MonthMax[u], MonthMaxTime[u], MonthMaxFlag[u], time, flags);
}

double TLongTermStatistic::GetMeanOfSameMonths(int month, std::uint16_t& flags) const
{
    double unusedTime = 0;
    const bool inRange = ValidMonth(month);
    // Element 0 belongs to no month; it is merely a valid place to read from while Answer returns
    // 0.
    const int m = inRange ? month : 0;
    return Answer(inRange, SameMonthMean[m], 0, SameMonthMeanFlag[m], unusedTime, flags);
}

double TLongTermStatistic::GetMeanOfYear(int year, std::uint16_t& flags) const
{
    double unusedTime = 0;
    const bool inRange = ValidYear(year);
    return Answer(inRange, YearMean[inRange ? size_t(year - StartYear) : 0], 0, sfComplete, unusedTime, flags);
}

double TLongTermStatistic::GetMaxOfYear(int year, double& time, std::uint16_t& flags) const
{
    const bool inRange = ValidYear(year);
    const size_t y = inRange ? size_t(year - StartYear) : 0;
    return Answer(inRange, YearMax[y], YearMaxTime[y], YearMaxFlag[y], time, flags);
}

double TLongTermStatistic::GetMinOfYear(int year, double& time, std::uint16_t& flags) const
{
    const bool inRange = ValidYear(year);
    const size_t y = inRange ? size_t(year - StartYear) : 0;
    return Answer(inRange, YearMin[y], YearMinTime[y], YearMinFlag[y], time, flags);
}

double TLongTermStatistic::GetMaxOfSameMonths(int month, double& time, std::uint16_t& flags) const
{
    const bool inRange = ValidMonth(month);
    const int m = inRange ? month : 0;
    return Answer(inRange, SameMonthMax[m], SameMonthMaxTime[m], SameMonthMaxFlag[m], time, flags);
}

double TLongTermStatistic::GetMinOfSameMonths(int month, double& time, std::uint16_t& flags) const
{
    const bool inRange = ValidMonth(month);
    const int m = inRange ? month : 0;
    return Answer(inRange, SameMonthMin[m], SameMonthMinTime[m], SameMonthMinFlag[m], time, flags);
}

double TLongTermStatistic::GetMaxAmplitudeOfSameMonths(int month, int& year, std::uint16_t& flags) const
{
    // A month out of range leaves year untouched. A month without any amplitude returns the start
    // value and year 0, flagged sfNoValue.
    flags = sfNoValue;
    if (!ValidMonth(month))
        return 0;
    year = MaxAmplitudeYear[month];
    flags = MaxAmplitudeFlag[month];
    return MaxAmplitude[month];
}
