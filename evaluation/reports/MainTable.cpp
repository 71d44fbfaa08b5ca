/*
 * Turns the day figures of one sensor into its main values. ComputeMainTable walks the days once
 * and feeds three accumulators side by side, for the month, the half-year and the year, and closes
 * each when its last month ends. A closed period goes into the all-years summary and, if it lies
 * in the ten-year window, also into its year row and the ten-year summary. Summary cells hold
 * either a sum with its count or an extreme marked by count -1, which SummaryCellValue tells
 * apart. The days must follow each other without gaps from range.Start and run to the day after
 * the end.
 */
#include "evaluation/reports/MainTable.h"

#include "core/base/DateHelpers.h"
#include "core/series/SensorDataUnit.h"
#include "evaluation/statistics/PeriodStatistics.h"

#include <algorithm>
#include <cmath>

void ReadMainTableDay(TSensorData& data, double day, int completenessRule, TMainTableDay& result)
{
    TPeriodStatistic stat;
    TPeriodExtremes ext;
    ReadDayStatistic(data, stat, ext, day, completenessRule);
    // Clears what an earlier day left in result, so an unusable day comes back with its flags and
    // date and zero figures; test Flags before reading Mean.
    result = {};
    // Other flag bits are dropped, so a nonzero value here means incomplete and nothing else.
    result.Flags = stat.Flags & sfIncomplete;
    result.BlockFlags = stat.BlockFlags;
    result.Date = std::floor(day);
    if (result.Flags)
        return;
    result.Mean = stat.Mean;
    result.Max = ext.Max;
    result.MaxTime = ext.MaxTime;
    result.SubMax = ext.SubMax;
    result.SubMaxTime = ext.SubMaxTime;
}

// Cells 13 to 15 are tested first because the array holds just the months, at cell - 1. Cell 0 or
// a cell above 15 makes at() throw std::out_of_range.
double& TAllYearsValueRecord::CellValue(int cell)
{
    if (cell == FirstHalfYearCell)
        return HalfYear1Value;
    if (cell == SecondHalfYearCell)
        return HalfYear2Value;
    if (cell == YearCell)
        return YearValue;
    return Value.at(size_t(cell - 1));
}

std::int32_t& TAllYearsValueRecord::CellCount(int cell)
{
    if (cell == FirstHalfYearCell)
        return HalfYear1Count;
    if (cell == SecondHalfYearCell)
        return HalfYear2Count;
    if (cell == YearCell)
        return YearCount;
    return Count.at(size_t(cell - 1));
}

// A sum of 12.6 with count 3 gives 4.2. Count -1 has to be caught before the division, or an
// extreme would come out with its sign reversed.
double SummaryCellValue(const TAllYearsValueRecord& record, int cell)
{
    const std::int32_t count = record.CellCount(cell);
    if (count == 0)
        return ReportMissingValue;
    if (count == -1)
        return record.CellValue(cell);
    return record.CellValue(cell) / count;
}

// From 1 January to 31 December of a 365-day year, End - Start is 364, so the result is 366: the
// 365 days and the one that closes December.
int TMainTableRange::DayCount() const
{
    return int(std::trunc(End + 1 - Start)) + 1;
}

// For 2005 to 2010 the hydrological range runs from 1 November 2004 to 31 October 2010 with its
// window from 1 November 2000; a range shorter than ten years thus has a window that begins before
// Start.
TMainTableRange MainTableRange(bool hydrological, int startYear, int endYear)
{
    TMainTableRange range;
    range.Hydrological = hydrological;
    range.End = hydrological ? EncodeDate(endYear, 10, 31) : EncodeDate(endYear, 12, 31);
    range.Start = hydrological ? EncodeDate(startYear - 1, 11, 1) : EncodeDate(startYear, 1, 1);
    range.WindowStart = hydrological ? EncodeDate(endYear - 10, 11, 1) : EncodeDate(endYear - 9, 1, 1);
    return range;
}

TMainTableRange MainTableYearbookRange(bool hydrological, int year)
{
    TMainTableRange range = MainTableRange(hydrological, year, year);
    range.Start = range.WindowStart;
    return range;
}

int MainTableYearNumber(bool hydrological, int year, int month)
{
    return hydrological && month >= 11 ? year + 1 : year;
}

namespace {

// Low with its date, high with its time, sum and count of the daily means of a period.
struct TPeriodAccumulator {
    double Low = ReportMissingValue;
    double LowDate = 0;
    double High = ReportMissingValue;
    double HighTime = 0;
    double Sum = 0;
    int Count = 0;

    // The low is taken from daily means but the high from peaks. Strict comparisons keep the
    // earliest day when values are equal.
    void Take(double mean, double date, double peak, double peakTime)
    {
        if (IsReportMissing(Low) || mean < Low) {
            Low = mean;
            LowDate = date;
        }
        if (IsReportMissing(High) || peak > High) {
            High = peak;
            HighTime = peakTime;
        }
        Sum += mean;
        ++Count;
    }
    double Mean() const { return Count > 0 ? Sum / Count : ReportMissingValue; }
};

struct TReplaced {
    bool Low = false;
    bool High = false;
};

// One closed period into the five summary records; which extremes it replaced.
template <class Record>
TReplaced AddToSummary(std::array<Record, 5>& records, int cell, const TPeriodAccumulator& period)
{
    TReplaced replaced;
    auto add = [cell](Record& record, double value) {
        record.CellValue(cell) += value;
        ++record.CellCount(cell);
    };
    if (!IsReportMissing(period.Low)) {
        // The extremes are written straight into the cell and their count stays -1; going through
        // add would break that mark.
        double& lowest = records[msLowest].CellValue(cell);
        if (IsReportMissing(lowest) || period.Low < lowest) {
            lowest = period.Low;
            replaced.Low = true;
        }
        add(records[msMeanOfLows], period.Low);
    }
    // Each period counts once, however many usable days it had: means of 2.0 from 31 days and 4.0
    // from 10 days average to 3.0.
    if (period.Count > 0)
        add(records[msMean], period.Mean());
    if (!IsReportMissing(period.High)) {
        add(records[msMeanOfHighs], period.High);
        double& highest = records[msHighest].CellValue(cell);
        if (IsReportMissing(highest) || period.High > highest) {
            highest = period.High;
            replaced.High = true;
        }
    }
    return replaced;
}

template <class Record>
void ResetSummary(std::array<Record, 5>& records)
{
    for (Record& record : records)
        record = Record();
    // A fresh record holds zeros, which would pass for a real low or high, so the two extreme rows
    // start as missing and get the count that marks a plain value.
    for (TMainSummaryRow extreme : {msLowest, msHighest})
        for (int cell = 1; cell <= YearCell; ++cell) {
            records[extreme].CellValue(cell) = ReportMissingValue;
            records[extreme].CellCount(cell) = -1;
        }
}

class TMainTableWalk {
public:
    // Keeps references to both arguments, so they must outlive the walk. A zero in row[0] marks a
    // year row that no month has reached.
    TMainTableWalk(const TMainTableRange& range, TMainTableResult& result) : range(range), result(result)
    {
        for (TMainYearRows* rows : {&result.Low, &result.Mean, &result.High})
            for (auto& row : *rows) {
                row.fill(ReportMissingValue);
                row[0] = 0;
            }
        ResetSummary(result.TenYears.Records);
        ResetSummary(result.AllYears);
    }

    // Dates come from the position in days, not from the entries, so an unusable day still needs
    // its entry. The last entry is never counted; if days is shorter than DayCount(), the month it
    // lies in stays open.
    void Walk(const std::vector<TMainTableDay>& days)
    {
        const int n = std::min(range.DayCount(), int(days.size()));
        if (n == 0)
            return;
        int previousMonth = MonthPartOf(range.Start);
        int previousMonthYear = YearPartOf(range.Start);
        for (int i = 0; i < n; ++i) {
            const double date = range.Start + i;
            const int month = MonthPartOf(date);
            if (month != previousMonth) {
                CloseMonth(previousMonth, previousMonthYear, date);
                monthPeriod = {};
                previousMonth = month;
                previousMonthYear = YearPartOf(date);
            }
            const TMainTableDay& day = days[size_t(i)];
            // This test comes after the month change, so a month is closed even when the next one
            // begins with an unusable day or with the day after the end.
            if ((day.Flags & sfIncomplete) || i == n - 1)
                continue;
            Take(day, date);
        }
    }

private:
    void Take(const TMainTableDay& day, double date)
    {
        const double peak = day.Peak();
        const double peakTime = day.PeakTime();
        // These extremes cover the whole range, including years before the window.
        if (IsReportMissing(result.LowestMean) || day.Mean < result.LowestMean) {
            result.LowestMean = day.Mean;
            result.LowestMeanDate = date;
        }
        if (IsReportMissing(result.HighestPeak) || peak > result.HighestPeak) {
            result.HighestPeak = peak;
            result.HighestPeakTime = peakTime;
        }
        // The longer periods take the days themselves, so a year's mean is that of its days and
        // not of its twelve monthly means.
        for (TPeriodAccumulator* period : {&monthPeriod, &halfYearPeriod, &yearPeriod})
            period->Take(day.Mean, date, peak, peakTime);
    }

    int MonthColumn(int month) const
    {
        if (!range.Hydrological)
            return month;
        // November becomes column 1, December 2, January 3 and October 12.
        return month >= 11 ? month - 10 : month + 2;
    }

    void CloseMonth(int month, int monthYear, double current)
    {
        int row = 0;
        // current is the first day after the closed month. With a window from 1 November 2000,
        // closing October 2000 passes this test but gives 2000 - 2001 + 1 = 0, which is outside;
        // November 2000 gives row 1.
        if (current >= range.WindowStart)
            row = MainTableYearNumber(range.Hydrological, monthYear, month) -
                  MainTableYearNumber(range.Hydrological, YearPartOf(range.WindowStart), MonthPartOf(range.WindowStart)) +
                  1;
        const bool inWindow = row >= 1 && row <= 10;
        const int column = MonthColumn(month);
        // Stores the last day of the closed month. Later months overwrite it, so a full year ends
        // with 31 December or 31 October, whose calendar year is the year's number.
        if (inWindow)
            for (TMainYearRows* rows : {&result.Low, &result.Mean, &result.High})
                (*rows)[size_t(row - 1)][0] = current - 1;
        Close(column, monthPeriod, inWindow, row);
        // The half-year accumulator serves both halves, so it must be written and emptied here
        // before the next month adds its days.
        if (month == (range.Hydrological ? 4 : 6)) {
            Close(FirstHalfYearCell, halfYearPeriod, inWindow, row);
            halfYearPeriod = {};
        }
        if (month == (range.Hydrological ? 10 : 12)) {
            Close(SecondHalfYearCell, halfYearPeriod, inWindow, row);
            halfYearPeriod = {};
            Close(YearCell, yearPeriod, inWindow, row);
            yearPeriod = {};
        }
    }

    // One closed period into the year row (within the window) and both summaries.
    void Close(int cell, const TPeriodAccumulator& period, bool inWindow, int row)
    {
        if (inWindow) {
            const size_t r = size_t(row - 1);
            result.Low[r][size_t(cell)] = period.Low;
            result.Mean[r][size_t(cell)] = period.Mean();
            result.High[r][size_t(cell)] = period.High;
            const TReplaced replaced = AddToSummary(result.TenYears.Records, cell, period);
            KeepDates(cell, period, replaced);
        }
        AddToSummary(result.AllYears, cell, period);
    }

    // Only the ten-year summary keeps dates: lows in the lowest record, highs in the highest. The
    // half-year cells match neither branch and keep none.
    void KeepDates(int cell, const TPeriodAccumulator& period, TReplaced replaced)
    {
        TMainValueRecord& lowest = result.TenYears.Records[msLowest];
        TMainValueRecord& highest = result.TenYears.Records[msHighest];
        if (cell == YearCell) {
            if (replaced.Low)
                lowest.YearDate = period.LowDate;
            if (replaced.High)
                highest.YearDate = period.HighTime;
        } else if (cell < FirstHalfYearCell) {
            if (replaced.Low)
                lowest.LowDate[size_t(cell - 1)] = period.LowDate;
            if (replaced.High)
                highest.HighDate[size_t(cell - 1)] = period.HighTime;
        }
    }

    const TMainTableRange& range;
    TMainTableResult& result;
    TPeriodAccumulator monthPeriod;
    TPeriodAccumulator halfYearPeriod;
    TPeriodAccumulator yearPeriod;
};

} // namespace

TMainTableResult ComputeMainTable(const TMainTableRange& range, const std::vector<TMainTableDay>& days)
{
    TMainTableResult result;
    TMainTableWalk(range, result).Walk(days);
    return result;
}
