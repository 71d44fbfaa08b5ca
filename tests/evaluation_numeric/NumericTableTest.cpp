/*
 * Checks how stored sensor values become the rows of the numeric grid, the printed text page and
 * the single-value report. Each data test writes rows to the store and opens a reader; day, month
 * and year tables then go through TIntervalRecords, which feeds AggregateRows for the grid and
 * NumericPageSummary with NumericTextPage for the page, while single values are read straight from
 * the reader. The sensor's tolerance decides which periods count as complete, so it must be set
 * before the records are updated. Hourly days run from 01:00 to 24:00, the last value being
 * stamped 00:00 of the next day.
 */
#include "core/base/LangTexts.h"
#include "core/stations/StationRecords.h"
#include "evaluation/numeric/NumericSummaryLabels.h"
#include "evaluation/numeric/NumericTable.h"
#include "evaluation/numeric/NumericTextPage.h"
#include "evaluation/numeric/SingleValueReport.h"
#include "platform/report/ReportOutput.h"
#include "evaluation/statistics/PeriodStatisticService.h"
#include "graph/window/IntervalRecords.h"
#include "tests/support/TestSensorStore.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <ostream>

using namespace seriestest;

// Lets GoogleTest print a QString as readable text in failure messages. It has to stand in the
// global namespace, where QString lives, because argument-dependent lookup would not find it in
// the unnamed one.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// English texts and German formats while it lives.
class NumericTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The language offset is global state, so the old value is kept for TearDown to put back
        // for the tests that follow.
        previousOffset = LanguageOffset();
        SetLanguageOffset(10000);
        RegisterPeriodStatisticService();
        InitSensorParams(TTestStore::Sensor, sensor);
        sensor.Tolerance = 2;
    }
    void TearDown() override
    {
        SetLanguageOffset(previousOffset);
        PeriodStatisticService::Register(nullptr);
    }

    // Hourly values of January to March 2005, value = day of month + hour / 100; 14 February
    // 05:00 flagged invalid, so February is incomplete by rule 0.
    TIntervalRecords MonthRecords(int rule)
    {
        std::vector<TValueRow> rows;
        for (double day = At(2005, 1, 1); day < At(2005, 4, 1); day += 1)
            for (const TValueRow& row : HourlyDay(day, [day](int h) { return DayPartOf(day) + h / 100.0; }))
                rows.push_back(row);
        // rows still holds plain values at this point; the flag is set by time rather than by
        // index, so it stays right if the range above changes.
        for (TValueRow& row : rows)
            if (SameTime(row.Time, At(2005, 2, 14, 5)))
                row.Flags = 0x1000;
        store.Write(rows);
        data = store.Open();
        // The rule stays in the fixture's sensor after the call and applies to every later update
        // in the same test. It has to be set before Update, which decides by it whether February
        // is complete.
        sensor.Tolerance = rule;
        TIntervalRecords records;
        records.Update(*data, sensor, 2, 0, At(2005, 1, 1), At(2005, 4, 1), 0);
        return records;
    }

    // The day, month or year records (kind 1..3) of what the store holds, read afresh.
    TIntervalRecords Records(int kind, double start, double end)
    {
        data = store.Open();
        TIntervalRecords records;
        records.Update(*data, sensor, kind, 0, start, end, 0);
        return records;
    }

    // The printed page of range with the finer extremes' lines, under a header no check reads.
    QStringList PageWithMinMax(const TIntervalRecords& records, const TNumericPageRange& range)
    {
        const TNumericPageHeader header{At(2005, 6, 1), "Pegel Nord", "Wasserstand", "cm", "", "", "", 0};
        return NumericTextPage(header, NumericPageSummary(records, range, false, false), records, range, true,
                               format);
    }

    TGermanFormats formats;
    int previousOffset = 0;
    TSsParameter sensor;
    TTestStore store;
    // Declared after the store, so the reader is destroyed before it.
    std::unique_ptr<TBinSensorData> data;
    // Width 8 with two decimals: 1.5 becomes "    1,50", with the comma of the German formats.
    TNumericFormat format{8, 2, 0, 0};
};

} // namespace

TEST_F(NumericTableTest, GridLayoutsOfTheFourKinds)
{
    // Each aggregate kind shows two pairs of extremes from the next finer levels: a day its
    // measured and instantaneous values, a month its daily and measured ones, a year its monthly
    // and daily ones. The caption names the finer pair. An offset of -2 begins the year two months
    // early, hence 01.11 to 31.10.
    struct TCase {
        int Kind, ValueType, Offset;
        const char* Label;
        std::vector<int> Widths;
        QStringList Headings;
        const char* MinMax;
    } cases[] = {
        {0, 0, 0, "Meas. values", {80, 80, 100, 80}, {"Date", "Time", "Value", "Info"}, ""},
        {1, 1, 0, "Weight. daily means", {80, 100, 160, 160, 160, 160},
         {"Date", "Weight. daily means", "Min. Meas. value", "Max. Meas. value", "Min. Instant. value",
          "Max. Instant. value"},
         "Print with min-max of instantaneous values"},
        {2, 2, 0, "Monthly totals", {80, 100, 140, 140, 180, 180},
         {"Month", "Monthly totals", "Min. Daily value", "Max. Daily value", "Min. Meas. value", "Max. Meas. value"},
         "Print with min-max of measured values"},
        {3, 0, -2, "Yearly means  [01.11-31.10]", {80, 100, 140, 140, 160, 160},
         {"Year", "Yearly means", "Min. Monthly value", "Max. Monthly value", "Min. Daily value", "Max. Daily value"},
         "Print with min-max of daily values"},
    };
    for (const TCase& c : cases) {
        const TNumericGridLayout layout = NumericGridLayout(c.Kind, c.ValueType, c.Offset);
        EXPECT_EQ(layout.EvaluationLabel, QString::fromUtf8(c.Label)) << c.Kind;
        EXPECT_EQ(layout.ColumnWidths, c.Widths) << c.Kind;
        EXPECT_EQ(layout.Headings, c.Headings) << c.Kind;
        EXPECT_EQ(layout.MinMaxCaption, QString::fromUtf8(c.MinMax)) << c.Kind;
    }
}

TEST_F(NumericTableTest, SingleValuesWithGapRowsAndTheRangeEnd)
{
    // Quarter hours from 10:00 to 11:45 without the one at 10:15, so seven rows are stored and the
    // table has one gap to fill.
    std::vector<TValueRow> rows;
    for (int quarter = 0; quarter < 8; ++quarter)
        if (quarter != 1)
            rows.push_back({RoundToMilliseconds(At(2005, 3, 1, 10) + quarter * 15.0 / 1440), 1.5 + quarter, 0});
    // With 10:15 left out, index 2 is the value at 10:45. It is stored but invalid, so its row
    // shows dashes without the word "Missing" that marks the gap.
    rows[2].Flags = 0x1000;
    store.Write(rows, 9000);
    data = store.Open();
    const TSingleValueView view{At(2005, 3, 1), At(2005, 3, 1, 11, 0), true, 15.0 / 1440};
    const TNumericRows table = SingleValueRows(*data, view, format, At(2005, 3, 1, 10));
    const QStringList expected[] = {{"01.03.2005", "10:00:00", "    1,50", ""},
                                    {"01.03.2005", "10:15:00", "---", "Missing"},
                                    {"01.03.2005", "10:30:00", "    3,50", ""},
                                    {"01.03.2005", "10:45:00", "---", ""},
                                    {"01.03.2005", "11:00:00", "    5,50", ""}};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(table[i].Cells, expected[i]) << i;
    EXPECT_TRUE(SameTime(table[1].Time, At(2005, 3, 1, 10, 15)));
    // The table has more rows than the range needs; those past 11:00 keep time 0 and no cells
    // although values up to 11:45 are stored.
    EXPECT_EQ(table[5].Time, 0); // after the range end
    EXPECT_TRUE(table[6].Cells.isEmpty());
    TNumericFormat codes = format;
    // In this display mode the value selects a code text instead of being printed as a number:
    // 12.4 gives R, while 23 has no code and gives an empty text.
    codes.DisplayMode = 2;
    EXPECT_EQ(NumericValueText(12.4, codes), QStringLiteral("   R"));
    EXPECT_EQ(NumericValueText(23, codes), QString());
    EXPECT_EQ(NumericValueText(std::nan(""), codes), QString()); // no code, not a text past the table
}

TEST_F(NumericTableTest, MonthRowsShowIncompleteMonthsWithTheirExtremes)
{
    const TIntervalRecords records = MonthRecords(0);
    // The start date lies inside January, yet the first row is the whole month, because the date
    // only selects the period it falls in.
    const TNumericRows table = AggregateRows(records, 2, 0, At(2005, 4, 1), format, 0, At(2005, 1, 20));
    EXPECT_EQ(table[0].Cells[0], QStringLiteral("Jan./2005"));
    // The mean of the incomplete month is replaced by dashes, but its extremes remain in the later
    // cells.
    EXPECT_EQ(table[1].Cells[1], QStringLiteral("---"));
    EXPECT_EQ(table[1].Cells[5], QStringLiteral("   28,24  [01.03 00:00]")); // 24:00 of 28 February
    EXPECT_EQ(table[2].Cells[0], QStringLiteral("März/2005"));
    // 1 April is the end of the range and opens no row of its own.
    EXPECT_EQ(table[3].Time, 0);
}

TEST_F(NumericTableTest, TextPageOfMonths)
{
    // Rule 2 accepts February in spite of its one invalid hour, so all three months enter the
    // summary. January and March average 16 + 0.125 = 16.125 and February about 14.625. The mean
    // of 15.625 weighs the months equally, whatever their number of days, and of the two equal
    // maxima the page names the earlier month.
    const TIntervalRecords records = MonthRecords(2);
    const TNumericPageRange range{2, 0, At(2005, 1, 1), At(2005, 4, 1), 0};
    TNumericPageHeader header{At(2005, 6, 1), "Pegel Nord", "Wasserstand", "cm", "01.01.2005", "01.04.2005",
                              "Monthly means", 2160};
    // The two flags ask for the mean and the total; only the first is set, so the page has a
    // "Mean" line and no "Total" line.
    const TNumericPageSummary summary = NumericPageSummary(records, range, true, false);
    const QStringList page = NumericTextPage(header, summary, records, range, true, format);
    const QStringList expected = {
        "     VANTOR 3 - Evaluation: 01.06.2005",
        "     ",
        "     Station:  Pegel Nord",
        "     Sensor:   Wasserstand",
        "     Unit:     cm",
        "     ",
        "     From:  01.01.2005",
        "     To:    01.04.2005",
        "     ",
        "     2160 Monthly means",
        "     ",
        "     Mean:                  15,63",
        "     Maximum:               16,13  Jan./2005",
        "     Minimum:               14,63  Feb./2005",
        "     Daily values Max.:     31,13  31.01.2005",
        "     Daily values Min.:      1,13  01.01.2005",
        "     ",
        "     Month         Monthly means      Daily value Max.        Daily value Min.",
        "                                      Meas. value Max.        Meas. value Min.",
        "     ",
    };
    ASSERT_GE(page.size(), expected.size() + 3);
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(page[i], expected[i]) << i;
    // Each of the three months adds two lines, its own row and the measured extremes below it,
    // which makes six.
    EXPECT_EQ(page.size(), expected.size() + 6);
    // The measured extremes of January with their day of the month and time (24:00 is the 1st).
    EXPECT_EQ(page[expected.size() + 1],
              "                                         31,24 [01. 00:00:00]     1,01 [01. 01:00:00]");
}

TEST_F(NumericTableTest, SummaryWithoutACompleteMonthLeavesItsPeriodValuesEmpty)
{
    // February alone, incomplete by rule 0: no row value for the summary.
    const TIntervalRecords records = MonthRecords(0);
    // The records cover three months, but the summary and the page take only the periods within
    // this range, here February.
    const TNumericPageRange range{2, 0, At(2005, 2, 1), At(2005, 3, 1), 0};
    const TNumericPageHeader header{At(2005, 6, 1), "Pegel Nord", "Wasserstand", "cm", "Feb./2005", "Feb./2005",
                                    "Monthly means", 672};
    const TNumericPageSummary summary = NumericPageSummary(records, range, true, true);
    EXPECT_EQ(summary.Count, 0);
    const QStringList page = NumericTextPage(header, summary, records, range, false, format);
    // The row prints its extremes, so the summary's daily-value lines show them too.
    const QStringList expected = {"     Mean:",
                                  "     Total:",
                                  "     Maximum:",
                                  "     Minimum:",
                                  "     Daily values Max.:     28,13  28.02.2005",
                                  "     Daily values Min.:      1,13  01.02.2005",
                                  "     "};
    // Eleven lines come before the summary values: title, station, sensor, unit, the two dates and
    // the count, with the blank lines between them.
    ASSERT_GE(page.size(), 11 + expected.size());
    EXPECT_EQ(page.mid(11, expected.size()), expected);
    EXPECT_EQ(page.last(), "     Feb. 2005     ---                   28,13 [28.02]            1,13 [01.02]");
}

TEST_F(NumericTableTest, YearlyPageOfAFlaggedYearShowsItsMonthlyExtremes)
{
    // January to March 2005 only, February incomplete by rule 0: the year's row carries flags.
    MonthRecords(0);
    // The months returned above are not needed; the call fills the store, opens the reader and
    // sets rule 0, and the year is built from these.
    TIntervalRecords years;
    years.Update(*data, sensor, 3, 0, At(2005, 1, 1), At(2006, 1, 1), 0);
    const TNumericPageRange range{3, 0, At(2005, 1, 1), At(2006, 1, 1), 0};
    const TNumericPageHeader header{At(2006, 6, 1), "Pegel Nord", "Wasserstand", "cm", "2005", "2005",
                                    "Yearly means", 2160};
    const QStringList page =
        NumericTextPage(header, NumericPageSummary(years, range, false, false), years, range, false, format);
    ASSERT_GE(page.size(), 15);
    // The year itself is incomplete, so its own maximum and minimum stay empty. February does not
    // count among the monthly values, and January and March are equal at 16.125, so January is
    // named as both the largest and the smallest.
    EXPECT_EQ(page.mid(11, 4), (QStringList{"     Maximum:",
                                            "     Minimum:",
                                            "     Monthly values Max.:     16,13  Jan./2005",
                                            "     Monthly values Min.:     16,13  Jan./2005"}));
    EXPECT_EQ(page.last(), "     2005          ---                   16,13  [Jan.]           16,13  [Jan.]");
}

TEST_F(NumericTableTest, DaySummaryLeavesOutADayWithoutValidValues)
{
    // 2 and 3 March: hourly values 50 + h / 10, but 40 at 22:00 of 2 March; 4 March: 57.8 at every
    // hour, all flagged not for statistics.
    std::vector<TValueRow> rows;
    for (int day = 2; day <= 4; ++day)
        for (TValueRow& row : HourlyDay(At(2024, 3, day), [](int h) { return 50 + h / 10.0; })) {
            if (day == 4) {
                row.Value = 57.8;
                row.Flags = 0x2000;
            }
            rows.push_back(row);
        }
    // Index 0 is 01:00, so index 21 is 22:00 of 2 March.
    rows[21].Value = 40;
    store.Write(rows);
    data = store.Open();
    TIntervalRecords days;
    days.Update(*data, sensor, 1, 0, At(2024, 3, 2), At(2024, 3, 5), 0);
    const TNumericPageRange range{1, 0, At(2024, 3, 2), At(2024, 3, 5), 0};
    const TNumericPageSummary summary = NumericPageSummary(days, range, false, false);
    // Only 2 and 3 March count. If 4 March were included, its 57.8 would replace the maximum of
    // 52.4, which is the value at 24:00, 50 + 24 / 10.
    EXPECT_EQ(summary.FinerCount, 2);
    EXPECT_DOUBLE_EQ(summary.FinerMin, 40);
    EXPECT_NEAR(summary.FinerMinTime, At(2024, 3, 2, 22), 1e-7);
    EXPECT_NEAR(summary.FinerMax, 52.4, 1e-5);
    const TNumericPageHeader header{At(2024, 6, 1), "Pegel Nord", "Wasserstand", "cm", "02.03.2024", "04.03.2024",
                                    "Daily means", 72};
    const QStringList page = NumericTextPage(header, summary, days, range, false, format);
    // The day without a valid value prints no extremes of its own either.
    EXPECT_EQ(page.last(), "     04.03.2024    ---");
    const TNumericRows grid = AggregateRows(days, 1, 0, At(2024, 3, 5), format, 0, At(2024, 3, 2));
    // The third row keeps its date, which mid(1, 3) skips; the mean shows dashes and both measured
    // extremes are empty.
    EXPECT_EQ(grid[2].Cells.mid(1, 3), (QStringList{"---", "", ""}));
}

TEST_F(NumericTableTest, MonthWithAllValuesLeftOutOfStatisticsShowsNoMeasuredExtremes)
{
    // January to March 2005, value = day of month + hour / 100; every value of February flagged not
    // for statistics, so February has no usable day.
    std::vector<TValueRow> rows;
    for (double day = At(2005, 1, 1); day < At(2005, 4, 1); day += 1)
        for (TValueRow& row : HourlyDay(day, [day](int h) { return DayPartOf(day) + h / 100.0; })) {
            if (MonthPartOf(day) == 2)
                row.Flags = 0x2000;
            rows.push_back(row);
        }
    store.Write(rows);
    // The tolerance is still the 2 from SetUp, so February drops out although this is the rule
    // that accepts a month with a single bad hour.
    const TIntervalRecords months = Records(2, At(2005, 1, 1), At(2005, 4, 1));

    const TNumericRows grid = AggregateRows(months, 2, 0, At(2005, 4, 1), format, 0, At(2005, 1, 1));
    // Cells 4 and 5 hold the measured minimum and maximum. The largest January value belongs to
    // 24:00 of the 31st, so it is shown with the date 1 February.
    EXPECT_EQ(grid[0].Cells.mid(4), (QStringList{"    1,01  [01.01 01:00]", "   31,24  [01.02 00:00]"}));
    EXPECT_EQ(grid[1].Cells.mid(1), (QStringList{"---", "", "", "", ""}));
    EXPECT_EQ(grid[2].Cells.mid(4), (QStringList{"    1,01  [01.03 01:00]", "   31,24  [01.04 00:00]"}));

    const QStringList page = PageWithMinMax(months, {2, 0, At(2005, 1, 1), At(2005, 4, 1), 0});
    ASSERT_GE(page.size(), 6);
    // Two lines a month make the last six lines; the four compared are those of January and
    // February. February keeps its second line, but with nothing in it except the margin.
    EXPECT_EQ(page.mid(page.size() - 6, 4),
              (QStringList{"     Jan. 2005        16,13              31,13 [31.01]            1,13 [01.01]",
                           "                                         31,24 [01. 00:00:00]     1,01 [01. 01:00:00]",
                           "     Feb. 2005     ---", "     "}));
}

TEST_F(NumericTableTest, DayWithoutValidMomentaryExtremesShowsNoInstantValues)
{
    // 5 May: momentary extremes -3 at 06:00 and 40 at 12:00 beside hourly values h; 6 May: the same
    // block, but every value flagged not for statistics; 7 May: a block whose momentary extremes
    // are marked not valid.
    const auto hours = [](int h) { return double(h); };
    store.WriteDayWithMomentary(At(2005, 5, 5), HourlyDay(At(2005, 5, 5), hours), -3, At(2005, 5, 5, 6), 40,
                                At(2005, 5, 5, 12));
    std::vector<TValueRow> leftOut = HourlyDay(At(2005, 5, 6), hours);
    for (TValueRow& row : leftOut)
        row.Flags = 0x2000;
    store.WriteDayWithMomentary(At(2005, 5, 6), leftOut, -3, At(2005, 5, 6, 6), 40, At(2005, 5, 6, 12));
    // Written without momentary extremes, this day differs from 5 May only in that, so its
    // measured extremes must still appear.
    store.Write(HourlyDay(At(2005, 5, 7), hours));
    const TIntervalRecords days = Records(1, At(2005, 5, 5), At(2005, 5, 8));

    const TNumericRows grid = AggregateRows(days, 1, 0, At(2005, 5, 8), format, 0, At(2005, 5, 5));
    // The momentary extremes lie outside the hourly values of 1 to 24, so they cannot be mistaken
    // for measured ones. A negative number has its sign at the left edge of the field, before the
    // padding.
    EXPECT_EQ(grid[0].Cells.mid(4), (QStringList{"-   3,00  [06:00:00]", "   40,00  [12:00:00]"}));
    EXPECT_EQ(grid[1].Cells.mid(1), (QStringList{"---", "", "", "", ""}));
    EXPECT_EQ(grid[2].Cells.mid(4), (QStringList{"", ""}));
    EXPECT_EQ(grid[2].Cells[2], "    1,00  [01:00:00]");

    const QStringList page = PageWithMinMax(days, {1, 0, At(2005, 5, 5), At(2005, 5, 8), 0});
    ASSERT_GE(page.size(), 6);
    // The mean of 1 to 24 is 12.5, and the 24 of 24:00 is printed as 00:00:00. 6 May and 7 May
    // still take two lines each, the second holding only the margin, so every day has the same
    // height on the page.
    EXPECT_EQ(page.mid(page.size() - 6),
              (QStringList{"     05.05.2005       12,50              24,00  [00:00:00]        1,00  [01:00:00]",
                           "                                         40,00  [12:00:00]    -   3,00  [06:00:00]",
                           "     06.05.2005    ---", "     ",
                           "     07.05.2005       12,50              24,00  [00:00:00]        1,00  [01:00:00]", "     "}));
}

TEST_F(NumericTableTest, YearSummaryWithoutACompleteMonthShowsNoMonthlyExtremes)
{
    // 1 to 10 January 2005 only: no month is complete by rule 0.
    std::vector<TValueRow> rows;
    for (int day = 1; day <= 10; ++day)
        for (const TValueRow& row : HourlyDay(At(2005, 1, day), [](int h) { return double(h); }))
            rows.push_back(row);
    store.Write(rows);
    data = store.Open();
    // Rule 0 replaces the 2 from SetUp and must be in place before the year is updated.
    sensor.Tolerance = 0;
    TIntervalRecords years;
    years.Update(*data, sensor, 3, 0, At(2005, 1, 1), At(2006, 1, 1), 0);
    const TNumericPageRange range{3, 0, At(2005, 1, 1), At(2006, 1, 1), 0};
    const TNumericPageHeader header{At(2006, 6, 1), "Pegel Nord", "Wasserstand", "cm", "2005", "2005",
                                    "Yearly means", 240};
    const TNumericPageSummary summary = NumericPageSummary(years, range, true, true);
    const QStringList page = NumericTextPage(header, summary, years, range, false, format);
    ASSERT_GE(page.size(), 17);
    // Unlike the year with January to March, this one has no complete month to supply monthly
    // extremes, so these captions stay without a value too.
    EXPECT_EQ(page.mid(11, 6), (QStringList{"     Mean:", "     Total:", "     Maximum:", "     Minimum:",
                                            "     Monthly values Max.:", "     Monthly values Min.:"}));
    EXPECT_EQ(page.last(), "     2005          ---");

    // The window's labels are left empty as the page's lines are, and filled beside complete periods.
    const TNumericSummaryLabels empty = NumericSummaryLabels(summary, 3, format);
    EXPECT_EQ(QStringList({empty.Max, empty.Min, empty.Mean, empty.Total}), QStringList({"", "", "", ""}));
    // This call rewrites the store, reopens the reader and raises the sensor's rule to 2. The
    // year's summary was taken before and is not affected, but records updated after it would see
    // the new state.
    const TIntervalRecords months = MonthRecords(2);
    const TNumericSummaryLabels filled =
        NumericSummaryLabels(NumericPageSummary(months, {2, 0, At(2005, 1, 1), At(2005, 4, 1), 0}, true, true), 2,
                             format);
    EXPECT_EQ(filled.Max, "   16,13   Jan. 2005");
    EXPECT_EQ(filled.Min, "   14,63   Feb. 2005");
    EXPECT_EQ(filled.Mean, "   15,63");
}

TEST_F(NumericTableTest, SingleValueSummaryExtremesIncludeTheValueAtTheRangeEnd)
{
    // Hourly values h * 1.5 on 1 March, but -5 at 06:00 and 99.5 at 12:00.
    std::vector<TValueRow> rows = HourlyDay(At(2005, 3, 1), [](int h) { return h * 1.5; });
    // Indexes run one behind the hours: 5 is 06:00 and 11 is 12:00, the two range ends tried
    // below.
    rows[5].Value = -5;
    rows[11].Value = 99.5;
    store.Write(rows);
    data = store.Open();
    // Each case ends exactly on an outlier. Up to 06:00 the minimum is the -5 at the end itself
    // and the maximum 5 * 1.5 = 7.5 at 05:00; up to 12:00 the maximum is the 99.5 at the end,
    // where leaving it out would give 16.5 at 11:00.
    const struct {
        int EndHour;
        float Min, Max;
        int MinHour, MaxHour;
    } cases[] = {{6, -5, 7.5, 6, 5}, {12, -5, 99.5, 6, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.EndHour);
        TSingleValueSummary summary;
        CalcSingleValueSummary(*data, At(2005, 3, 1), At(2005, 3, 1, c.EndHour), summary);
        EXPECT_FLOAT_EQ(summary.Min, c.Min);
        EXPECT_NEAR(summary.MinTime, At(2005, 3, 1, c.MinHour), 1e-7);
        EXPECT_FLOAT_EQ(summary.Max, c.Max);
        EXPECT_NEAR(summary.MaxTime, At(2005, 3, 1, c.MaxHour), 1e-7);
    }
}

TEST_F(NumericTableTest, SingleValueReportStartsAfterMidnightAndPrintsEachDateOnce)
{
    std::vector<TValueRow> rows;
    for (double day = At(2005, 3, 1); day <= At(2005, 3, 2); day += 1)
        for (const TValueRow& row : HourlyDay(day, [](int h) { return h * 1.5; }))
            rows.push_back(row);
    rows.insert(rows.begin(), {At(2005, 3, 1), 99, 0}); // midnight: belongs to 28 February
    // After the insertion at the front the index equals the hour, so this flags 03:00; before it,
    // the same index would have meant 04:00.
    rows[3].Flags = 0x1000;
    store.Write(rows);
    data = store.Open();
    const TSingleValueView view{At(2005, 3, 1), At(2005, 3, 2, 12), false, 0};
    TSingleValueSummary summary;
    summary.Station = QStringLiteral("Pegel Nord");
    CalcSingleValueSummary(*data, view.RangeStart, view.RangeEnd, summary);
    // 24 values of 1 March and 12 of 2 March; the flagged one is counted. The maximum is 24 * 1.5
    // = 36 and not the 99 at midnight, so the value at the range start is left out.
    EXPECT_EQ(summary.ValueCount, 36);
    EXPECT_FLOAT_EQ(summary.Max, 36);
    TSingleValueReport report(*data, view, format, summary, At(2005, 6, 1));
    const TRecordingReportTarget page = RecordReport(report);
    // The report is checked by column: items at left position 26.5 are the times, those at 2.1 the
    // dates. The pointers refer into page.Items, so page must stay unchanged while they are used.
    std::vector<const TReportTextItem*> times, dates;
    for (const TReportTextItem& item : page.Items) {
        if (item.Left == 26.5)
            times.push_back(&item);
        if (item.Left == 2.1)
            dates.push_back(&item);
    }
    ASSERT_EQ(times.size(), 36u);
    EXPECT_EQ(times.front()->Text, QStringLiteral("01:00:00"));
    EXPECT_EQ(times.back()->Text, QStringLiteral("12:00:00"));
    ASSERT_EQ(dates.size(), 2u); // 1 March (24:00 is shown as 2 March 00:00) and 2 March
    EXPECT_EQ(dates[0]->Text, QStringLiteral("01.03.2005"));
    // The flagged value at 03:00 keeps its row and its time, with dashes in place of the number.
    EXPECT_TRUE(page.Find(QStringLiteral("---")));
    EXPECT_TRUE(page.Find(QStringLiteral("36 Meas. values")));
    EXPECT_EQ(page.LineCount(), 1);
}
