#include "evaluation/reports/YearbookSheet.h"

#include "core/base/DisplayDates.h"
#include "core/stations/StationRecords.h"
#include "tests/evaluation_reports/RecordingPageTarget.h"
#include "tests/support/TestSensorStore.h"
#include "tests/support/TestSupport.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace seriestest;

namespace {

// A 2004 page (a leap year): daily means of the day of the month + 10, 15 January incomplete,
// the January low 2 on the 12th and again on the 25th.
class YearbookSheetTest : public ::testing::Test {
protected:
    TGermanFormats formats;
    TYearbookPage page;
    TMsParameter station;
    TSsParameter sensor;
    TRecordingPageTarget target;

    void SetUp() override
    {
        std::vector<TMainTableDay> days;
        for (double d = At(2003, 11, 1); d <= At(2005, 1, 1); d += 1) {
            TMainTableDay day;
            day.Date = d;
            day.BlockFlags = 0x10;
            day.Mean = DayPartOf(d) + 10;
            day.Max = float(day.Mean + 1);
            day.MaxTime = d + 0.5;
            if (d == At(2004, 1, 12) || d == At(2004, 1, 25))
                day.Mean = 2;
            if (d == At(2004, 1, 15))
                day.Flags = 0x8000;
            days.push_back(day);
        }
        page.Year = 2004;
        page.FirstYear = 2000;
        page.DayValues = ComputeYearbookMonths(days);
        TMainValues calendar;
        calendar.Records[msLowest].Value[0] = 50;
        calendar.Records[msLowest].Count[0] = 1;
        calendar.Records[msLowest].LowDate[0] = At(1999, 1, 3);
        calendar.Records[msLowest].LowFlag[0] = 1;
        calendar.Records[msMean].YearValue = 200;
        calendar.Records[msMean].YearCount = 2;
        page.CalendarMain = calendar;
        TDurationResult duration;
        for (int c = 0; c < DurationClassCount; ++c) {
            duration.Block.Classes[size_t(c)] = DurationClasses[size_t(c)];
            duration.Block.Hydrological[size_t(c)] = 9.5;
            duration.Block.Upper[size_t(c)] = 7;
        }
        page.Duration = duration;
        page.Extremes.High = {{30, At(2001, 5, 1, 3)}, {40, At(2002, 5, 1, 3)}, {50, At(2003, 5, 1, 3)}};
        page.ReferenceMode = 1;
        page.ReferenceLevel = 112.5;
        InitStationParams(QStringLiteral("0000000042"), station);
        station.Name = QStringLiteral("Pegel Nord");
        station.Note = QStringLiteral("erste Zeile\r\nzweite Zeile");
        InitSensorParams(QStringLiteral("0010"), sensor);
        sensor.Unit = QStringLiteral("cm");
    }

    void Draw()
    {
        TPageWriter writer(target);
        const TYearbookSheet sheet{page, station, sensor, QStringLiteral("Nordgebiet"), 1, QLatin1Char(',')};
        DrawYearbookSheetFrame(writer);
        DrawYearbookSheetData(writer, sheet);
    }
};

// Measures texts with the fonts of the printed page (a 2100 x 2960 picture) and keeps each
// text's width.
class TMeasuringPageTarget : public TRecordingPageTarget {
public:
    TMeasuringPageTarget()
        : image(2100, 2960, QImage::Format_RGB32), painter(&image),
          page(painter, {QRect(0, 0, 17500, 28000), QSize(2100, 2960)}, false)
    {
    }
    int TextWidth(const QString& text, int height, bool bold) override
    {
        return page.TextWidth(text, height, bold);
    }
    void Text(int x, int y, double angle, int height, bool bold, const QString& text) override
    {
        TRecordingPageTarget::Text(x, y, angle, height, bold, text);
        Widths.push_back(TextWidth(text, height, bold));
    }
    // The horizontal extent of the text on the line at y (a shrunk text sits a little lower).
    std::pair<int, int> Extent(const QString& text, int y) const
    {
        for (size_t i = 0; i < Texts.size(); ++i)
            if (Texts[i].Text == text && Texts[i].Y >= y && Texts[i].Y < y + 200)
                return {Texts[i].X, Texts[i].X + Widths[i]};
        return {0, -1};
    }
    std::vector<int> Widths;

private:
    QImage image;
    QPainter painter;
    TPainterPageTarget page;
};

} // namespace

TEST_F(YearbookSheetTest, LongNumbersAndUnitsStayInTheFrameAndApartFromTheirLabels)
{
    station.Nr = QStringLiteral("0000001001");
    for (const QString& unit : {QStringLiteral("cm"), QStringLiteral("m³/s"), QStringLiteral("mNN+10")}) {
        sensor.Unit = unit;
        TMeasuringPageTarget measuring;
        TPageWriter writer(measuring);
        DrawYearbookSheetFrame(writer);
        DrawYearbookSheetData(writer,
                              {page, station, sensor, QStringLiteral("Nordgebiet"), 1, QLatin1Char(',')});
        for (size_t i = 0; i < measuring.Texts.size(); ++i) {
            const TRecordedText& t = measuring.Texts[i];
            if (t.Angle == 0) {
                EXPECT_GE(t.X, 0) << t.Text.toStdString();
                EXPECT_LE(t.X + measuring.Widths[i], 17500) << t.Text.toStdString();
            }
        }
        const auto number = measuring.Extent(station.Nr, 1300);
        ASSERT_LE(number.first, number.second);
        EXPECT_GT(number.first, measuring.Extent(QStringLiteral("Nr. "), 1300).second);
        for (const auto& [label, y] :
             {std::pair{"MNW", 20750}, std::pair{"MHW", 21350}, std::pair{"NW", 17450}}) {
            const auto labelExtent = measuring.Extent(QString::fromLatin1(label), y);
            const auto unitExtent = measuring.Extent(unit, y);
            ASSERT_LE(unitExtent.first, unitExtent.second) << label;
            EXPECT_LT(labelExtent.second, unitExtent.first) << label << " " << unit.toStdString();
            EXPECT_LT(unitExtent.second, 1800) << label; // the column line
        }
    }
}

TEST_F(YearbookSheetTest, BlocksWriteTheirTextsAtTheirPlaces)
{
    Draw();
    const TPageAlign L = TPageAlign::Left, C = TPageAlign::Centre, R = TPageAlign::Right;
    struct TCase {
        const char* Text;
        int X, Y;
        TPageAlign Align;
        double Size;
    } cases[] = {
        {"Wasserstände", 50, 300, L, 0.8},
        {"W", 8750, 800, C, 4},
        {"2004", 17500, 300, R, 0.8},
        {"NN+ 112,5 cm", 1700, 1800, L, 0.8},
        {"Nordgebiet", 12400, 2300, L, 0.8},
        {"0000000042", 16100, 1300, L, 0.8},
        {"zweite Zeile", 200, 26480, L, 0.6},
        {"10", 1300, 5796, R, 0.6},                  // day rows with their gaps after 10 and 20
        {"11", 1300, 6200, R, 0.6},
        {"21", 1300, 8440, R, 0.6},
        {"31", 1300, 10480, R, 0.6},
        {"20,0", 4650, 5796, R, 0.6},                // 10 January
        {"40,0", 2400, 10276, R, 0.6},               // 30 November of the year before
        {"12.+", 4750, 11200, R, 0.6},               // the January low with its repeat mark
        {"2,0", 4650, 11500, R, 0.6},
        {"1999+", 4400, 13330, C, 0.6},              // the January period low's year
        {"50,0", 4650, 13600, R, 0.6},
        {"100,0", 8100, 21050, R, 0.6},              // the ten calendar years' MW
        {"365", 11400, 16550, R, 0.55},              // row 1 in a leap year: days and year values
        {"9,5", 12600, 16550, R, 0.55},
        {"0", 11400, 25526, R, 0.55},                // row 45: 0 days
        {"7,0", 14800, 25526, R, 0.55},
        {"50,0", 6600, 23610, R, 0.6},               // the highest flood first
        {"30,0", 6600, 24030, R, 0.6},
        {"2000/2004 (*)  5 Jahre", 4500, 19400, C, 0.6},
        {"5 Kalenderjahre", 15300, 15750, L, 0.55},
        {"1999/2003", 2700, 13000, C, 0.6},
        {"2000/2004     5 Jahre", 10550, 13000, C, 0.6},
        {"Unterschrittene Wasserstände cm", 14600, 15400, C, 0.8},
    };
    for (const TCase& c : cases) {
        const QString text = QString::fromUtf8(c.Text);
        const TRecordedText* found = target.Find(text, c.Y, AlignedLeft(c.X, int(text.size()), c.Align));
        ASSERT_TRUE(found) << c.Text << " at " << c.Y;
        EXPECT_EQ(found->Height, int(c.Size * 400)) << c.Text;
    }
    const TRecordedText* turned = target.Find(QStringLiteral("Tageswerte"), 8300);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->Angle, 90);
    EXPECT_TRUE(target.Lines.contains(QStringLiteral("28 0,700-17500,700")));
    EXPECT_TRUE(target.Lines.contains(QStringLiteral("rect 28 0,3000-17500,28000")));
}

TEST_F(YearbookSheetTest, EmptyCellsStayEmpty)
{
    Draw();
    auto at = [this](int x, int y) {
        QStringList texts;
        for (const TRecordedText& t : target.Texts)
            if (t.Y == y && t.X + TRecordingPageTarget::CharWidth * t.Text.size() == x)
                texts << t.Text;
        return texts;
    };
    EXPECT_TRUE(at(4650, YearbookDayRowY(15)).isEmpty());     // the incomplete 15 January
    EXPECT_TRUE(at(1125 * 6 + 1275, 10480).isEmpty());        // 31 April has no day
    EXPECT_EQ(at(4650, YearbookDayRowY(16)), QStringList{QStringLiteral("26,0")});
    EXPECT_TRUE(at(6600, 23400 + 210 * 4).isEmpty());         // three floods fill ranks 1 to 3
    EXPECT_TRUE(at(8100, 20450).isEmpty());                   // no calendar NW of the period
    EXPECT_TRUE(at(4650, 14200).isEmpty());                   // no January MW of the period
    target.Texts.clear();
    page.Year = 2005;
    Draw();
    EXPECT_EQ(at(11400, 16550), QStringList{QStringLiteral("365")});
    EXPECT_TRUE(at(12600, 16550).isEmpty());                  // not a leap year: days only
    EXPECT_EQ(at(12600, 16754), QStringList{QStringLiteral("9,5")});
}

// The rank column of the extreme lists numbers their rows, as far as the longer list reaches.
TEST_F(YearbookSheetTest, ExtremeRowsCarryTheirRanks)
{
    page.Extremes.Low = {{20, At(2002, 9, 1)}, {10, At(2003, 9, 1)}};
    Draw();
    for (int n = 1; n <= 4; ++n) {
        const int y = 23400 + 210 * n;
        const QString rank = QString::number(n);
        EXPECT_EQ(target.Find(rank, y, 1200 - TRecordingPageTarget::CharWidth * int(rank.size())) != nullptr, n <= 3)
            << n;
    }
}

// A ten-year window whose days are all unusable (every value flagged not for statistics): the
// lowest and highest rows of both multi-year blocks have no value, so they carry no date either.
TEST_F(YearbookSheetTest, ExtremeRowsWithoutAValueCarryNoDate)
{
    for (bool hydrological : {false, true}) {
        const TMainTableRange range = MainTableYearbookRange(hydrological, page.Year);
        std::vector<TMainTableDay> days(size_t(range.DayCount()));
        for (size_t i = 0; i < days.size(); ++i) {
            days[i].Date = range.Start + double(i);
            days[i].Flags = 0x8000;
        }
        (hydrological ? page.HydrologicalMain : page.CalendarMain) = ComputeMainTable(range, days).TenYears;
    }
    Draw();
    for (const TRecordedText& t : target.Texts)
        EXPECT_FALSE(t.Text.contains(QStringLiteral("1899"))) << t.Text.toStdString() << " at " << t.X << "," << t.Y;
    for (int y : {20450, 21650})
        for (int x : {4300, 9600})
            for (const TRecordedText& t : target.Texts)
                EXPECT_FALSE(t.Y == y && t.X + TRecordingPageTarget::CharWidth * t.Text.size() == x) << t.Text.toStdString();
}

// A peak at 30 June 24:00 is the last value of 30 June: June's high and the year's high name that
// day, not 1 July.
TEST_F(YearbookSheetTest, APeakAtMidnightBelongsToTheDayBefore)
{
    std::vector<TMainTableDay> days;
    for (double d = At(2003, 11, 1); d <= At(2005, 1, 1); d += 1) {
        TMainTableDay day;
        day.Date = d;
        day.BlockFlags = 0x10;
        day.Mean = 10;
        day.Max = d == At(2004, 6, 30) ? 99.0f : 11.0f;
        day.MaxTime = d == At(2004, 6, 30) ? At(2004, 7, 1) : d + 0.5;
        days.push_back(day);
    }
    page.DayValues = ComputeYearbookMonths(days);
    Draw();
    // Every other month's high is its first day, repeated ("1.+"); June's is its 30th (the mark of
    // the equal highs before stays), not the 1st of July.
    const QStringList highDays = target.TextsAt(12400);
    EXPECT_EQ(highDays.count("30.+"), 1) << highDays.join(' ').toStdString();
    EXPECT_EQ(highDays.count("1.+"), 13) << highDays.join(' ').toStdString();
    EXPECT_TRUE(target.TextsAt(17150 + 900).contains(DisplayDateText(At(2004, 6, 30))));
    EXPECT_FALSE(target.TextsAt(17150 + 900).contains(DisplayDateText(At(2004, 7, 1))));
}

// The period block dates a ten-year peak at 30 June 24:00 as the year block does, 30 June, and a
// month column's peak at 31 December 24:00 belongs to its own year.
TEST_F(YearbookSheetTest, APeakAtMidnightBelongsToTheDayBeforeInThePeriodBlockToo)
{
    TMainValueRecord& highest = page.CalendarMain->Records[msHighest];
    highest.YearValue = 99;
    highest.YearCount = 1;
    highest.YearDate = At(2004, 7, 1);
    highest.Value[11] = 98;
    highest.Count[11] = 1;
    highest.HighDate[11] = At(2005, 1, 1);
    Draw();
    const QStringList periodHighest = target.TextsAt(20150 + 300 * (msHighest + 1));
    EXPECT_TRUE(periodHighest.contains(DisplayDateText(At(2004, 6, 30))))
        << periodHighest.join(' ').toStdString();
    EXPECT_FALSE(periodHighest.contains(DisplayDateText(At(2004, 7, 1))));
    const QStringList peakYears = target.TextsAt(15100);
    EXPECT_TRUE(peakYears.contains("2004")) << peakYears.join(' ').toStdString();
    EXPECT_FALSE(peakYears.contains("2005"));
}
