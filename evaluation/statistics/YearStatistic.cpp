/*
 * Turns one sensor's stored readings into the day, month and year figures of a calendar year, all
 * within the constructor; afterwards the getters only look values up. The constructor first goes
 * through the days, which also yield the year's mean and extremes, and then through the twelve
 * months, whose figures come from CalcMonthStatistic and not from the day arrays. The getters
 * check the date or month, return the stored number and report its flags through a reference.
 */
#include "evaluation/statistics/YearStatistic.h"

#include "core/base/DateHelpers.h"
#include "evaluation/statistics/PeriodStatistics.h"

TYearStatistic::TYearStatistic(TSensorData& data, int year, int completenessRule, bool useInstValues)
    : UseInstValues(useInstValues), Year(year), DaysInYear(IsLeapYear(year) ? 366 : 365),
      FirstDay(EncodeDate(year, 1, 1))
{
    int usableDays = 0;
    for (int j = 1; j <= DaysInYear; ++j) {
        TPeriodStatistic day;
        TPeriodExtremes ext;
        // FirstDay is 1 January, so day j lies j - 1 days later: j = 60 reads 29 February in a
        // leap year and 1 March in others.
        ReadDayStatistic(data, day, ext, FirstDay + j - 1, completenessRule);
        if (day.Flags & sfNoValue) {
            DayFlags[j] = sfNoData;
            continue;
        }
        HasData = true;
        DayMean[j] = day.Mean;
        DayWeightedMean[j] = day.WeightedMean;
        DayTotal[j] = day.Total;
        DayFlags[j] = day.Flags;
        // Incomplete days keep their own values for the day queries but stay out of the year's
        // mean and extremes. Complete days with means 10 and 20 give 15, whatever an incomplete
        // third day holds.
        if (day.Flags != sfComplete)
            continue;
        YearMean += day.Mean;
        ++usableDays;
        // The strict comparison keeps the earliest day when several share the same extreme.
        if (ext.Max > YearMax) {
            YearMax = ext.Max;
            YearMaxTime = ext.MaxTime;
        }
        if (ext.Min < YearMin) {
            YearMin = ext.Min;
            YearMinTime = ext.MinTime;
        }
        // A time of 0 marks a day without a momentary extreme, so its value must not be compared.
        if (ext.SubMaxTime != 0 && ext.SubMax > YearMomMax) {
            YearMomMax = ext.SubMax;
            YearMomMaxTime = ext.SubMaxTime;
        }
        if (ext.SubMinTime != 0 && ext.SubMin < YearMomMin) {
            YearMomMin = ext.SubMin;
            YearMomMinTime = ext.SubMinTime;
        }
    }
    if (usableDays > 0)
        YearMean /= usableDays;
    HasYearMean = usableDays > 0;

    TMomMinMax mom;
    for (int m = 1; m <= 12; ++m) {
        TPeriodStatistic month;
        TPeriodExtremes ext;
        CalcMonthStatistic(data, vkMean, month, EncodeDate(year, m, 1), ext, completenessRule, &mom);
        if (month.Flags & sfNoValue) {
            MonthFlags[m] = sfNoData;
            continue;
        }
        MonthMean[m] = month.Mean;
        MonthWeightedMean[m] = month.WeightedMean;
        MonthTotal[m] = month.Total;
        MonthFlags[m] = month.Flags;
        // Momentary extremes are taken only as a pair: if either time is 0, both come from the
        // month's Sub values.
        if (UseInstValues && mom.MaxTime != 0 && mom.MinTime != 0) {
            MonthMax[m] = mom.Max;
            MonthMaxTime[m] = mom.MaxTime;
            MonthMin[m] = mom.Min;
            MonthMinTime[m] = mom.MinTime;
        } else {
            MonthMax[m] = ext.SubMax;
            MonthMaxTime[m] = ext.SubMaxTime;
            MonthMin[m] = ext.SubMin;
            MonthMinTime[m] = ext.SubMinTime;
        }
    }
}

int TYearStatistic::DayNumberOf(int month, int day) const
{
    // The month is tested first, so DaysInMonth is asked only about 1..12. 29 February 2023 gives
    // 0.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(Year, month))
        return 0;
    return DayOfYearOf(EncodeDate(Year, month, day));
}

double TYearStatistic::DayValue(const std::array<double, 367>& values, int month, int day,
                                std::uint16_t& flags) const
{
    const int j = DayNumberOf(month, day);
    flags = j > 0 ? DayFlags[j] : sfNoValue;
    return j > 0 ? values[j] : 0;
}

double TYearStatistic::MonthValue(const std::array<double, 13>& values, int month, std::uint16_t& flags) const
{
    flags = sfNoValue;
    if (month < 1 || month > 12 || (MonthFlags[month] & sfNoValue))
        return 0;
    flags = MonthFlags[month];
    return values[month];
}

double TYearStatistic::Extreme(float value, double valueTime, double& time, std::uint16_t& flags)
{
    flags = sfComplete;
    time = valueTime;
    return value;
}

double TYearStatistic::MonthExtreme(const std::array<float, 13>& values, const std::array<double, 13>& times,
                                    int month, double& time, std::uint16_t& flags) const
{
    flags = sfNoValue;
    // Without a value, time is not written, so callers must look at flags before using it.
    if (month < 1 || month > 12 || (MonthFlags[month] & sfNoValue))
        return 0;
    flags = sfComplete;
    time = times[month];
    return values[month];
}

double TYearStatistic::GetMeanOfDay(int month, int day, std::uint16_t& flags) const
{
    return DayValue(DayMean, month, day, flags);
}

double TYearStatistic::GetMeanOfDayNumber(int dayNumber, std::uint16_t& flags) const
{
    // Tested against DaysInYear and not the array size, since element 366 exists even for a year
    // of 365 days.
    const bool exists = dayNumber >= 1 && dayNumber <= DaysInYear;
    flags = exists ? DayFlags[dayNumber] : sfNoValue;
    return exists ? DayMean[dayNumber] : 0;
}

double TYearStatistic::GetSumOfDay(int month, int day, std::uint16_t& flags) const
{
    return DayValue(DayTotal, month, day, flags);
}

double TYearStatistic::GetMeanOfMonth(int month, std::uint16_t& flags) const
{
    return MonthValue(MonthMean, month, flags);
}

double TYearStatistic::GetSumOfMonth(int month, std::uint16_t& flags) const
{
    return MonthValue(MonthTotal, month, flags);
}

double TYearStatistic::GetMaxOfMonth(int month, double& time, std::uint16_t& flags) const
{
    return MonthExtreme(MonthMax, MonthMaxTime, month, time, flags);
}

double TYearStatistic::GetMinOfMonth(int month, double& time, std::uint16_t& flags) const
{
    return MonthExtreme(MonthMin, MonthMinTime, month, time, flags);
}

double TYearStatistic::GetMeanOfYear(std::uint16_t& flags) const
{
    // A year without one complete day has no mean, only the 0 it started from.
    flags = HasYearMean ? sfComplete : sfNoValue;
    return YearMean;
}

double TYearStatistic::GetMaxOfYear(double& time, std::uint16_t& flags) const
{
    return Extreme(YearMax, YearMaxTime, time, flags);
}

double TYearStatistic::GetMinOfYear(double& time, std::uint16_t& flags) const
{
    return Extreme(YearMin, YearMinTime, time, flags);
}

double TYearStatistic::GetInstMaxOfYear(double& time, std::uint16_t& flags) const
{
    // YearMomMaxTime stays 0 unless a complete day reported a momentary maximum; YearMomMax would
    // then still hold its starting -1e8.
    return YearMomMaxTime == 0 ? GetMaxOfYear(time, flags) : Extreme(YearMomMax, YearMomMaxTime, time, flags);
}

double TYearStatistic::GetInstMinOfYear(double& time, std::uint16_t& flags) const
{
    return YearMomMinTime == 0 ? GetMinOfYear(time, flags) : Extreme(YearMomMin, YearMomMinTime, time, flags);
}
