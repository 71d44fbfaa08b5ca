/*
 * Draws the long-term report page and the customer page into a target that records texts, lines
 * and boxes, then checks what was recorded and where. The fixture writes a made-up 2004 to a
 * store, opens it and builds the year and long-term statistics from which the pages take their
 * figures. A second data set, June alone with one error value a day, replaces these statistics in
 * the tests where a mean must be absent. Recorded lines are matched as text, by a leading number
 * and their coordinates, so the checks depend on the layout numbers of the pages.
 */
#include "core/base/LangTexts.h"
#include "core/stations/StationRecords.h"
#include "evaluation/reports/CustomerPage.h"
#include "evaluation/reports/LongTermReport.h"
#include "evaluation/statistics/LongTermStatistic.h"
#include "evaluation/statistics/YearStatistic.h"
#include "tests/evaluation_reports/RecordingPageTarget.h"
#include "tests/support/TestSensorStore.h"
#include "tests/support/TestSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace seriestest;

namespace {

// Hourly values through 2004 (a leap year): each day's value is 10 x its month + its day modulo 7,
// so January runs 11, 12, .. 16, 10, 11, ...
class ReportPagesDrawTest : public ::testing::Test {
protected:
    TGermanFormats formats;
    TTestStore store;
    // Declared before the two statistics that are built from it, so it is destroyed after them.
    std::unique_ptr<TBinSensorData> data;
    std::unique_ptr<TYearStatistic> year;
    std::unique_ptr<TLongTermStatistic> longTerm;
    TRecordingPageTarget target;

    // The order matters: the rows must be in the store before it is opened, and the data must be
    // open before the statistics are computed from it.
    void SetUp() override
    {
        std::vector<TValueRow> rows;
        for (double day = At(2004, 1, 1); day <= At(2004, 12, 31); day += 1) {
            // The month term outweighs the day term, so months never overlap: 31 January gives 10
            // + 3 = 13, 29 February 20 + 1 = 21. December's smallest value, 120, is above
            // November's largest, 116, which fixes the month with the largest mean.
            const double value = 10 * MonthPartOf(day) + DayPartOf(day) % 7;
            for (const TValueRow& row : HourlyDay(day, [value](int) { return value; }))
                rows.push_back(row);
        }
        store.Write(rows);
        data = store.Open();
        year = std::make_unique<TYearStatistic>(*data, 2004, 0, false);
        longTerm = std::make_unique<TLongTermStatistic>(*data, 2004, 2004, 0, TStatisticProgress{}, false);
    }
    // The prefix goes into a regular expression anchored at the line start, so special characters
    // in it would act as a pattern. The blank at the end of a prefix such as "26 " keeps a longer
    // number like 260 from being counted.
    int Count(const QString& prefix) const { return int(target.Lines.filter(QRegularExpression(QLatin1Char('^') + prefix)).size()); }
};

} // namespace

TEST_F(ReportPagesDrawTest, LongTermReportWritesValuesWithTheirMarks)
{
    TPageWriter writer(target);
    // Set before the frame is drawn, because the grey boxes counted below belong to the screen
    // only.
    target.ScreenTarget = true;
    TPageTexts texts;
    SetDefaultPageTexts(texts);
    TPageTextBoxes boxes{};
    DrawLongTermReportFrame(writer, texts, boxes);
    EXPECT_EQ(target.Boxes.size(), 16u); // grey boxes behind the editable texts on the screen
    EXPECT_EQ(boxes[14].width(), TPageWriter::EmptySlotWidth + 1);
    EXPECT_EQ(boxes[3].left(), 16300 - 600); // "Text 3" right-aligned
    // The range 0 to 200 takes in the whole series, which runs from 10 on 7 January to 126 on 6
    // December.
    DrawLongTermReportData(writer, {*year, *longTerm, 2004, 2004, 1, QLatin1Char(','), 0, 200});
    // X is the anchor the text is aligned to, not its left edge. The day axis starts at 2250 and
    // is 13000 wide for 366 days, so 366 stands at 15250 and 31 at 2250 + 1101 = 3351 in
    // whole-number division.
    struct TCase {
        const char* Text;
        int X, Y;
        TPageAlign Align;
    } cases[] = {
        {"11,0", 3050, LongTermDayRowY(1), TPageAlign::Right},
        {"+", 3130, LongTermDayRowY(6), TPageAlign::Left},  // January's largest, 16, first on the 6th
        {"-", 3130, LongTermDayRowY(7), TPageAlign::Left},  // its smallest, 10
        {"21,0", LongTermMonthX(2) + 800, LongTermDayRowY(29), TPageAlign::Right}, // 29 February
        {"6.", LongTermMonthX(1) + 550, 12150, TPageAlign::Centre}, // the day of January's maximum
        {"+", LongTermMonthX(12) + 880, 11550, TPageAlign::Left},   // December has the largest mean
        {"2004", 1000, 1550, TPageAlign::Centre},
        {"366", 15250, 14120, TPageAlign::Centre},
        {"31", 2250 + 13000 * 31 / 366, 14120, TPageAlign::Centre},
        {"2004-2004", 1100, 17920, TPageAlign::Centre},
    };
    for (const TCase& c : cases) {
        const QString text = QString::fromUtf8(c.Text);
        // The recorder is searched by left edge, so the anchor is converted first; the length of
        // the text enters because a right-aligned or centred text starts further left the longer
        // it is.
        EXPECT_TRUE(target.Find(text, c.Y, AlignedLeft(c.X, int(text.size()), c.Align))) << c.Text << " " << c.Y;
    }
    EXPECT_GT(Count(QStringLiteral("26 ")), 300); // the daily curve
}

TEST_F(ReportPagesDrawTest, AnEmptyOrInvertedRangeDrawsTheAxisEndsWithoutCurves)
{
    TPageWriter writer(target);
    // Lower and upper end are both 0, so there is no span to scale a curve by. Both axis ends must
    // still be labelled, with the same text, 3000 units apart.
    DrawLongTermReportData(writer, {*year, *longTerm, 2004, 2004, 1, QLatin1Char(','), 0, 0});
    EXPECT_EQ(Count(QStringLiteral("26 ")), 0);
    EXPECT_EQ(Count(QStringLiteral("10 ")), 0);
    EXPECT_TRUE(target.Find(QStringLiteral("0,0"), 17400 - 110));
    EXPECT_TRUE(target.Find(QStringLiteral("0,0"), 14400 - 110));
    EXPECT_TRUE(target.Boxes.empty()); // no grey boxes on paper
}

TEST_F(ReportPagesDrawTest, CustomerPageUsesItsOwnDecimalsAndHead)
{
    TMsParameter station;
    InitStationParams(QStringLiteral("0000001001"), station);
    station.Name = QStringLiteral("Hollins Bridge");
    TSsParameter sensor;
    InitSensorParams(QStringLiteral("0010"), sensor);
    // Only the "m" in front of the blank is expected again as the unit of the amplitude, since a
    // difference of levels has no reference height.
    sensor.Unit = QStringLiteral("m ü.M.");
    // The line break must split the remark into separate texts: the check below finds "zwei" on
    // its own.
    TDornelSettings settings{0, 200, 0, 200, QStringLiteral("eins\r\nzwei"), QStringLiteral("Lyrant")};
    const TCustomerPage page{*year, *longTerm, station, sensor, 2004, 2004, settings, {}, {QStringLiteral("Amt"), {}, {}}};
    TPageWriter writer(target);
    DrawCustomerPageFrame(writer, page);
    DrawCustomerPageData(writer, page);
    // Sensor 0020 gets one decimal, while the page drawn here for sensor 0010 prints two.
    EXPECT_EQ(CustomerPageDecimals(QStringLiteral("0020")), 1);
    const TRecordedText* head = target.Find(QStringLiteral("Grundwasserpegel"), 200);
    // Stops the test when the heading is missing, because the next check dereferences the pointer.
    ASSERT_TRUE(head);
    EXPECT_TRUE(head->Bold);
    EXPECT_TRUE(target.Find(QStringLiteral("Pegel 1001"), 250));
    EXPECT_TRUE(target.Find(QStringLiteral("Drucksonde"), 1350));
    EXPECT_TRUE(target.Find(QStringLiteral("zwei"), 24900));
    EXPECT_TRUE(target.Find(QStringLiteral("m"), 10370)); // the amplitude unit of sensor 0010
    // The customer page writes 11.00 where the long-term page writes 11,0 for the same day. Its
    // five characters at 100 units each put the left edge 500 units before the column anchor.
    const QString first = QStringLiteral("11.00");
    EXPECT_TRUE(target.Find(first, CustomerDayRowY(1), CustomerValueX(1) - 100 * int(first.size())));
    EXPECT_TRUE(target.Find(QStringLiteral("+"), CustomerDayRowY(6), CustomerValueX(1) + 200 - 100));
    EXPECT_FALSE(target.Find(QStringLiteral("Text 1"), 50)); // no editable texts on this page
}

TEST_F(ReportPagesDrawTest, CustomerPagePrintsASupplierLineUnderItsBoxes)
{
    TMsParameter station;
    InitStationParams(QStringLiteral("0000001001"), station);
    TSsParameter sensor;
    InitSensorParams(QStringLiteral("0020"), sensor);
    const TDornelSettings settings{0, 200, 0, 200, {}, {}};
    const TCustomerHeadTexts head = ReadCustomerHeadTexts();
    // A blank supplier text would make the search at the end meaningless, so the test stops here
    // instead.
    ASSERT_FALSE(head.Supplier.trimmed().isEmpty());
    const TCustomerPage page{*year, *longTerm, station, sensor, 2004, 2004, settings, {}, head};
    TPageWriter writer(target);
    DrawCustomerPageFrame(writer, page);
    EXPECT_TRUE(target.Find(head.Supplier, 24600));
}

namespace {

// Hourly values of 5 through June 2004, each day with one error value, and the year and
// long-term statistics of 2004 over them.
struct TJuneWithAnErrorEveryDay {
    TJuneWithAnErrorEveryDay()
    {
        std::vector<TValueRow> rows;
        for (double day = At(2004, 6, 1); day <= At(2004, 6, 30); day += 1) {
            std::vector<TValueRow> hours = HourlyDay(day, [](int) { return 5.0; });
            // The twelfth row keeps its value 5 and only gets the flag, so the day still has data
            // but is not complete.
            hours[11].Flags = 0x1000;
            rows.insert(rows.end(), hours.begin(), hours.end());
        }
        store.Write(rows);
        data = store.Open();
        year = std::make_unique<TYearStatistic>(*data, 2004, 0, false);
        longTerm = std::make_unique<TLongTermStatistic>(*data, 2004, 2004, 0, TStatisticProgress{}, false);
    }
    TTestStore store;
    std::unique_ptr<TBinSensorData> data;
    std::unique_ptr<TYearStatistic> year;
    std::unique_ptr<TLongTermStatistic> longTerm;
};

} // namespace

// June 2004 holds values, but each day has an error value, so no day is complete: the year has
// data and no mean, and the page gives no figure for it.
TEST_F(ReportPagesDrawTest, AYearWithoutACompleteDayPrintsNoMeanAndDrawsNoMeanArrow)
{
    const TJuneWithAnErrorEveryDay june;
    ASSERT_TRUE(june.year->HasData);
    // Starts at 0, so that sfNoValue can only come from the call. The returned number is ignored,
    // because the flag alone tells whether there is a mean.
    std::uint16_t flags = 0;
    june.year->GetMeanOfYear(flags);
    EXPECT_EQ(flags, sfNoValue);

    TPageWriter writer(target);
    // With -10 to 10 both 0 and the stored value 5 lie inside the graph, so an arrow drawn for
    // either would not fall outside the range.
    DrawLongTermReportData(writer, {*june.year, *june.longTerm, 2004, 2004, 1, QLatin1Char(','), -10, 10});
    // The arrow is recognised by its start at x 15300, just right of the axis end at 15250.
    for (const QString& line : target.Lines)
        EXPECT_FALSE(line.startsWith(QStringLiteral("12 15300,"))) << "mean arrow " << line.toStdString();
    for (const TRecordedText& text : target.Texts)
        EXPECT_FALSE(text.Text.startsWith(LangText(11) + QStringLiteral(": "))) << text.Text.toStdString();
}

// A period whose months are all incomplete has no long-term mean: the long-term block prints none
// and the monthly graph draws no arrow for it (a range around 0 would show one at 0).
TEST_F(ReportPagesDrawTest, ALongTermPeriodWithoutACompleteMonthPrintsNoMeanAndDrawsNoArrow)
{
    const TJuneWithAnErrorEveryDay june;
    TPageWriter writer(target);
    DrawLongTermReportData(writer, {*june.year, *june.longTerm, 2004, 2004, 1, QLatin1Char(','), -10, 10});
    // The mean of the long-term block is recognised by its position alone, so no text at all may
    // be recorded at this point.
    for (const TRecordedText& text : target.Texts)
        EXPECT_FALSE(text.Y == 20150 && text.X == 100) << text.Text.toStdString();
    // Matches a line from x 15300 to x 16100 whatever its leading number, and captures the y where
    // it starts.
    static const QRegularExpression arrow(QStringLiteral("^\\d+ 15300,(\\d+)-16100,"));
    for (const QString& line : target.Lines) {
        const QRegularExpressionMatch m = arrow.match(line);
        // The start height tells the graphs apart: only lines from y 21400 on count as arrows of
        // the monthly graph.
        EXPECT_FALSE(m.hasMatch() && m.captured(1).toInt() >= 21400)
            << "monthly mean arrow " << line.toStdString();
    }
}
