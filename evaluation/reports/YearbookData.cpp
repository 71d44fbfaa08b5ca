/*
 * Gathers the figures of one yearbook page. A day pass reads one record for each day of 14 months
 * plus one, and ComputeYearbookMonths folds them into month, half-year and year values through
 * TAccumulator. The ten-year main and duration tables follow, and the calendar table's mean
 * becomes the threshold of the extreme search, so the table has to come before the search. The
 * search moves the cursor of sensor.Data, which is placed anew before the reference level and the
 * first value's year are read.
 */
#include "evaluation/reports/YearbookData.h"

#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationRecords.h"
#include "evaluation/reports/ReportRuns.h"

#include <cmath>

double MeanOrMissing(int count, double sum)
{
    if (count > 0)
        return sum / count;
    // A count of -1 marks a sum that is already the final value, so it is not divided.
    if (count == -1)
        return sum;
    return ReportMissingValue;
}

namespace {

// Running low, mean and high of a month, half year or year.
struct TAccumulator {
    TYearbookMainValue Value;
    double Sum = 0;
    int Count = 0;

    void Take(const TMainTableDay& day)
    {
        // A missing Low marks an accumulator without values, so the first day sets it. The
        // comparison is strict: of equal lows the earliest keeps its date.
        if (IsReportMissing(Value.Low) || day.Mean < Value.Low) {
            Value.Low = day.Mean;
            Value.LowDate = day.Date;
        } else if (day.Mean == Value.Low) {
            Value.LowRepeat = true;
        }
        const double peak = day.Peak();
        if (IsReportMissing(Value.High) || peak > Value.High) {
            Value.High = peak;
            Value.HighTime = day.PeakTime();
        } else if (peak == Value.High) {
            Value.HighRepeat = true;
        }
        Sum += day.Mean;
        ++Count;
    }
    TYearbookMainValue Result() const
    {
        TYearbookMainValue result = Value;
        result.Mean = MeanOrMissing(Count, Sum);
        return result;
    }
};

// Half years keep no dates.
TYearbookMainValue WithoutDates(TYearbookMainValue value)
{
    value.LowDate = value.HighTime = ReportMissingValue;
    value.LowRepeat = value.HighRepeat = false;
    return value;
}

constexpr int LastWinterMonth = 6;  // April
constexpr int LastSummerMonth = 12; // October

} // namespace

double YearbookPassStart(int year)
{
    return EncodeDate(year - 1, 11, 1);
}

int YearbookPassDayCount(int year)
{
    const double end = EncodeDate(year, 12, 31);
    // For 2021 this is 61 days of November and December, 365 days of the year and 1 January 2022,
    // 427 in all.
    return int(std::trunc(end + 1 - YearbookPassStart(year))) + 1;
}

TYearbookDayValues ComputeYearbookMonths(std::vector<TMainTableDay> days)
{
    TYearbookDayValues result;
    TAccumulator month;
    TAccumulator halfYear;
    TAccumulator hydrological;
    TAccumulator calendar;
    int j = 1;
    int previousMonth = 0;
    for (const TMainTableDay& day : days) {
        const int dayMonth = MonthPartOf(day.Date);
        // The first day of a new month closes the column before it; j counts columns, not calendar
        // months. 1 January of the next year closes column 14 and raises j to 15, which keeps that
        // day out of the sums below; without it December would stay empty.
        if (previousMonth != 0 && dayMonth != previousMonth && j <= YearbookMonthCount) {
            result.Months[size_t(j)] = month.Result();
            if (j == LastWinterMonth || j == LastSummerMonth) {
                (j == LastWinterMonth ? result.Winter : result.Summer) = WithoutDates(halfYear.Result());
                halfYear = {};
            }
            month = {};
            ++j;
        }
        previousMonth = dayMonth;
        // Checked after the month change, so a day with flag 0x8000 can still close a month though
        // its values are left out.
        if ((day.Flags & 0x8000) || j > YearbookMonthCount)
            continue;
        month.Take(day);
        halfYear.Take(day);
        if (j <= 12)
            hydrological.Take(day);
        if (j >= 3)
            calendar.Take(day);
    }
    result.Hydrological = hydrological.Result();
    result.Calendar = calendar.Result();
    // Moved last, since the loop reads the records by reference.
    result.Days = std::move(days);
    return result;
}

TYearbookDayValues ComputeYearbookDays(const TReportSensor& sensor, const TReportRunHost& host, int year)
{
    const double start = YearbookPassStart(year);
    const int count = YearbookPassDayCount(year);
    std::vector<TMainTableDay> days(static_cast<size_t>(count));
    for (int d = 1; d <= count; ++d) {
        const double day = start + d - 1;
        ReadMainTableDay(sensor.Data, day, sensor.Sensor.Tolerance, days[size_t(d - 1)]);
        if (d % 11 == 0)
            ReportProgress(host, QStringLiteral(" Tageswerte  -  ") + DisplayDateText(day));
    }
    ReportProgress(host, {});
    return ComputeYearbookMonths(std::move(days));
}

double YearbookThreshold(const std::optional<TMainValues>& calendar)
{
    if (!calendar)
        return ReportMissingValue;
    const TMainValueRecord& mean = calendar->Records[msMean];
    return MeanOrMissing(mean.YearCount, mean.YearValue);
}

std::optional<TYearbookPage> ComputeYearbookPage(const TReportSensor& sensor, const TReportRunHost& host,
                                                 int year)
{
    // The main and duration tables would each refuse such a year again.
    if (!CheckYearbookYear(sensor.Sensor, year))
        return std::nullopt;
    TYearbookPage page;
    page.Year = year;
    page.FirstYear = year - 9;
    page.DayValues = ComputeYearbookDays(sensor, host, year);
    if (auto calendar = RunMainTable(sensor, host, false, year, true))
        page.CalendarMain = calendar->TenYears;
    if (auto hydrological = RunMainTable(sensor, host, true, year, true))
        page.HydrologicalMain = hydrological->TenYears;
    page.Duration = RunDurationTable(sensor, host, year, true);
    page.Threshold = YearbookThreshold(page.CalendarMain);
    page.Extremes = SearchYearbookExtremes(sensor.Data, host, EncodeDate(year + 1, 1, 1), page.Threshold);
    if (sensor.Sensor.RefActive) {
        sensor.Data.Locate(EncodeDate(year, 1, 1) + EncodeTime(0, 0, 0, 100));
        page.ReferenceMode = sensor.Data.SelRefOp;
        page.ReferenceLevel = sensor.Data.SelRefValue;
    }
    sensor.Data.First();
    // A series that starts in 2015 raises the first year of a 2020 page from 2011 to 2015, so
    // PeriodYears gives 6 instead of 10.
    if (!sensor.Data.AtEnd)
        page.FirstYear = std::max(page.FirstYear, YearPartOf(sensor.Data.CurTime));
    return page;
}
