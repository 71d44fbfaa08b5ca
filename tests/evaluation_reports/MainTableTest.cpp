/*
 * Tests the main table, which condenses daily values into monthly, half-year and yearly lows,
 * means and highs. A range is built from a first and last year, Days makes one record for each of
 * its days, and the computation returns ten year rows, summaries over those ten years and over the
 * whole range, and the overall extremes. Rows end with the range's last year, so shorter ranges
 * leave the first rows empty. The synthetic means encode their own date, so an expected value also
 * tells which day it came from.
 */
#include "core/base/DateHelpers.h"
#include "evaluation/reports/MainTable.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Daily mean of a day: year - 2000 + month / 100 + day / 10000, so every day differs and rises
// within a year; the day's peak is the mean + 1 at noon.
double DayMean(double date)
{
    return YearPartOf(date) - 2000 + MonthPartOf(date) / 100.0 + DayPartOf(date) / 10000.0;
}

// Builds the range's days in date order. DayCount() takes in the day after the range's end, so the
// last record lies outside the evaluated period. Without a usable function every day counts;
// otherwise the rejected days get a flag that keeps them out of the table.
std::vector<TMainTableDay> Days(const TMainTableRange& range, const std::function<double(double)>& mean,
                                const std::function<bool(double)>& usable = {})
{
    std::vector<TMainTableDay> days;
    for (int i = 0; i < range.DayCount(); ++i) {
        const double date = range.Start + i;
        TMainTableDay day;
        day.Date = date;
        day.Mean = mean(date);
        day.SubMax = float(day.Mean + 1);
        day.SubMaxTime = date + 0.5;
        if (usable && !usable(date))
            day.Flags = 0x8000;
        days.push_back(day);
    }
    return days;
}

// Rows count from 1 to 10. Cell 0 holds the date of the last closed month's end, cells 1 to 12 the
// months in the order of the year type, and the named cells the half years and the year.
double Cell(const TMainYearRows& rows, int row, int cell)
{
    return rows[size_t(row - 1)][size_t(cell)];
}

} // namespace

TEST(MainTable, CalendarRangeShorterThanTenYears)
{
    const TMainTableRange range = MainTableRange(false, 2001, 2003);
    // Ten years ending in 2003 start in 1994, so 2001 to 2003 fall in rows 8 to 10. Rows 1 to 7
    // keep the date 0 and missing values.
    EXPECT_EQ(range.WindowStart, EncodeDate(1994, 1, 1));
    const TMainTableResult r = ComputeMainTable(range, Days(range, DayMean));
    for (int row = 1; row <= 7; ++row)
        EXPECT_EQ(Cell(r.Low, row, 0), 0) << row;
    EXPECT_EQ(Cell(r.Low, 8, 0), EncodeDate(2001, 12, 31));
    EXPECT_EQ(Cell(r.High, 10, 0), EncodeDate(2003, 12, 31));
    EXPECT_DOUBLE_EQ(Cell(r.Low, 8, 1), 1.0101);               // 1 January 2001
    // The days 1 to 31 average 16, which gives 1.0116.
    EXPECT_NEAR(Cell(r.Mean, 8, 1), 1.0116, 1e-9);             // days 1..31 of January
    // Peaks are stored as float, so they are compared with a tolerance against a value rounded the
    // same way.
    EXPECT_NEAR(Cell(r.High, 8, 2), float(1.0228 + 1), 1e-6);  // 28 February 2001
    EXPECT_DOUBLE_EQ(Cell(r.Low, 9, FirstHalfYearCell), 2.0101);
    EXPECT_DOUBLE_EQ(Cell(r.Low, 9, SecondHalfYearCell), 2.0701);
    EXPECT_NEAR(Cell(r.High, 10, YearCell), float(3.1231 + 1), 1e-6);
    EXPECT_EQ(Cell(r.Mean, 7, 1), ReportMissingValue);

    // The record's arrays count months from 0, while SummaryCellValue counts cells from 1:
    // LowDate[0] and cell 1 are both January.
    const TMainValueRecord& lowest = r.TenYears.Records[msLowest];
    EXPECT_DOUBLE_EQ(SummaryCellValue(lowest, 1), 1.0101);
    EXPECT_EQ(lowest.LowDate[0], EncodeDate(2001, 1, 1));
    EXPECT_EQ(lowest.YearDate, EncodeDate(2001, 1, 1));
    EXPECT_EQ(r.TenYears.Records[msHighest].YearDate, EncodeDate(2003, 12, 31) + 0.5);
    EXPECT_EQ(r.TenYears.Records[msMeanOfLows].Count[0], 3);
    // The January lows 1.0101, 2.0101 and 3.0101 average 2.0101.
    EXPECT_NEAR(SummaryCellValue(r.TenYears.Records[msMeanOfLows], 1), 2.0101, 1e-9);
    // All three years lie inside the ten-year window, so both summaries must agree.
    EXPECT_NEAR(SummaryCellValue(r.AllYears[msMean], YearCell), SummaryCellValue(r.TenYears.Records[msMean], YearCell),
                1e-12);
    EXPECT_DOUBLE_EQ(r.LowestMean, 1.0101);
    EXPECT_EQ(r.LowestMeanDate, EncodeDate(2001, 1, 1));
    EXPECT_NEAR(r.HighestPeak, float(3.1231 + 1), 1e-6);
    EXPECT_EQ(r.HighestPeakTime, EncodeDate(2003, 12, 31) + 0.5);
}

TEST(MainTable, LongerRangeShowsTheLastTenYearsAndSumsAllYears)
{
    const TMainTableRange range = MainTableRange(false, 1990, 2003);
    // The years before 2000 have negative means; adding 20 turns the -9.9899 of 1 January 1990
    // into 10.0101. The ten rows start in 1994 with 14.0101, so the two lowest values tell the
    // summaries apart.
    const TMainTableResult r = ComputeMainTable(range, Days(range, [](double d) { return DayMean(d) + 20; }));
    EXPECT_EQ(YearPartOf(Cell(r.Low, 1, 0)), 1994);
    EXPECT_EQ(r.TenYears.Records[msMean].Count[0], 10);
    EXPECT_EQ(r.AllYears[msMean].Count[0], 14);
    EXPECT_EQ(r.AllYears[msMean].YearCount, 14);
    EXPECT_DOUBLE_EQ(SummaryCellValue(r.TenYears.Records[msLowest], 1), 14.0101);
    EXPECT_DOUBLE_EQ(SummaryCellValue(r.AllYears[msLowest], 1), 10.0101);
    EXPECT_EQ(r.LowestMeanDate, EncodeDate(1990, 1, 1));
}

TEST(MainTable, MonthWithoutUsableDayStaysEmptyAndOutOfTheSummaries)
{
    const TMainTableRange range = MainTableRange(false, 2001, 2003);
    // March 2002 is row 9, cell 3, and index 2 in the counts. Only 2001 and 2003 may count for
    // March, or the means would be divided by one year too many.
    const auto usable = [](double d) { return !(YearPartOf(d) == 2002 && MonthPartOf(d) == 3); };
    const TMainTableResult r = ComputeMainTable(range, Days(range, DayMean, usable));
    for (const TMainYearRows* rows : {&r.Low, &r.Mean, &r.High})
        EXPECT_EQ(Cell(*rows, 9, 3), ReportMissingValue);
    EXPECT_NE(Cell(r.Low, 9, 4), ReportMissingValue);
    for (TMainSummaryRow s : {msMeanOfLows, msMean, msMeanOfHighs}) {
        EXPECT_EQ(r.TenYears.Records[s].Count[2], 2) << s;
        EXPECT_EQ(r.AllYears[s].Count[2], 2) << s;
    }
    EXPECT_DOUBLE_EQ(SummaryCellValue(r.TenYears.Records[msLowest], 3), 1.0301);
}

TEST(MainTable, EqualMonthLowsKeepTheEarlierYear)
{
    const TMainTableRange range = MainTableRange(false, 2001, 2003);
    // Every January day of 2001 and 2003 has the mean 0.5. An equal value must not replace an
    // earlier one, so 1 January 2001 stays the date of the low.
    const auto mean = [](double d) { return MonthPartOf(d) == 1 && YearPartOf(d) != 2002 ? 0.5 : DayMean(d); };
    const TMainTableResult r = ComputeMainTable(range, Days(range, mean));
    EXPECT_EQ(r.TenYears.Records[msLowest].Value[0], 0.5);
    EXPECT_EQ(r.TenYears.Records[msLowest].LowDate[0], EncodeDate(2001, 1, 1));
    EXPECT_EQ(r.LowestMeanDate, EncodeDate(2001, 1, 1));
}

TEST(MainTable, DayAfterTheEndClosesTheLastMonthOnly)
{
    const TMainTableRange range = MainTableRange(false, 2003, 2003);
    std::vector<TMainTableDay> days = Days(range, DayMean);
    // The last record is 1 January 2004. Its change of month closes December, but its own values
    // must not reach the results, or -50 and 500 would become the extremes.
    days.back().Mean = -50;
    days.back().SubMax = 500;
    const TMainTableResult r = ComputeMainTable(range, days);
    EXPECT_DOUBLE_EQ(Cell(r.Low, 10, 12), 3.1201);
    EXPECT_DOUBLE_EQ(r.LowestMean, 3.0101);
    EXPECT_NEAR(r.HighestPeak, float(3.1231 + 1), 1e-6);
}

TEST(MainTable, HydrologicalYearsStartInNovemberAndAreNamedByTheirEnd)
{
    const TMainTableRange range = MainTableRange(true, 2002, 2003);
    EXPECT_EQ(range.Start, EncodeDate(2001, 11, 1));
    EXPECT_EQ(range.End, EncodeDate(2003, 10, 31));
    // The ten hydrological years 1994 to 2003 begin on 1 November 1993, so the year 2002 is row 9.
    EXPECT_EQ(range.WindowStart, EncodeDate(1993, 11, 1));
    const TMainTableResult r = ComputeMainTable(range, Days(range, DayMean));
    EXPECT_EQ(Cell(r.Low, 9, 0), EncodeDate(2002, 10, 31));
    EXPECT_DOUBLE_EQ(Cell(r.Low, 9, 1), 1.1101);                // November 2001 in column 1
    EXPECT_DOUBLE_EQ(Cell(r.Low, 9, 3), 2.0101);                // January 2002 in column 3
    EXPECT_DOUBLE_EQ(Cell(r.Low, 9, FirstHalfYearCell), 1.1101); // winter: November to April
    // The second half runs from May to October, so its low is that of 1 May 2002.
    EXPECT_DOUBLE_EQ(Cell(r.Low, 9, SecondHalfYearCell), 2.0501);
    EXPECT_EQ(Cell(r.Low, 8, 0), 0);
    // A row whose last closed month is a December carries that calendar year.
    std::vector<TMainTableDay> days = Days(range, DayMean);
    // The cut range closes only November and December 2001. The resized list still ends with the
    // day after its end, 1 January 2002.
    const TMainTableRange cut = {true, range.Start, EncodeDate(2001, 12, 31), range.WindowStart};
    days.resize(size_t(cut.DayCount()));
    const TMainTableResult c = ComputeMainTable(cut, days);
    EXPECT_EQ(YearPartOf(Cell(c.Low, 9, 0)), 2001);
}

TEST(MainTable, RangeWithoutUsableDayLeavesEverythingMissing)
{
    const TMainTableRange range = MainTableRange(false, 2003, 2003);
    // With every day rejected, extremes, means and summaries must all give the missing value, not
    // zero or a start value of the search.
    const TMainTableResult r = ComputeMainTable(range, Days(range, DayMean, [](double) { return false; }));
    EXPECT_EQ(r.LowestMean, ReportMissingValue);
    EXPECT_EQ(r.HighestPeak, ReportMissingValue);
    EXPECT_EQ(Cell(r.Mean, 10, YearCell), ReportMissingValue);
    EXPECT_EQ(SummaryCellValue(r.TenYears.Records[msMean], 1), ReportMissingValue);
    EXPECT_EQ(SummaryCellValue(r.TenYears.Records[msLowest], 1), ReportMissingValue);
}

TEST(MainTable, PeakIsTheLargestValueWhenTheMomentaryExtremesAreNotValid)
{
    TMainTableDay day;
    day.Max = 7;
    day.MaxTime = 2;
    day.SubMax = 9;
    day.SubMaxTime = 3;
    EXPECT_EQ(day.Peak(), 9);
    // This flag marks the momentary extremes as not valid. Value and time must fall back together,
    // from 9 at 3 to 7 at 2.
    day.BlockFlags = 0x10;
    EXPECT_EQ(day.Peak(), 7);
    EXPECT_EQ(day.PeakTime(), 2);
}
