#include "graph/draw/TimeAxis.h"

#include "graph/draw/GraphText.h"
#include "graph/draw/PainterCanvas.h"
#include "graph/draw/TextLayoutCache.h"
#include "tests/graph_draw/FixedFormats.h"
#include "tests/graph_draw/RecordingCanvas.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

const double Midnight = EncodeDate(2023, 3, 15);

struct TAxisRun {
    int Step = 0;
    int Ticks = 0;
    int MajorTicks = 0;
    QStringList Labels;
    QStringList Caption;
};

TAxisRun PaintAxisRun(double start, double end, bool calendar)
{
    TRecordingCanvas canvas;
    TTimeAxis axis;
    axis.Start = start;
    axis.End = end;
    axis.Calendar = calendar;
    axis.FontHeight = 100;
    axis.TickLength = 100;
    TAxisRun run;
    run.Step = PaintTimeAxis(canvas, axis);
    canvas.Flush();
    for (const auto& line : canvas.Lines)
        if (line.From.x() == line.To.x() && line.From.y() == 0) {
            ++run.Ticks;
            run.MajorTicks += line.To.y() == -150;
        }
    for (const auto& text : canvas.Texts)
        (text.At.y() == -150 ? run.Labels : run.Caption) << text.Text;
    return run;
}

class TimeAxisTest : public ::testing::Test {
protected:
    TFixedFormats formats;
};

TEST_F(TimeAxisTest, OneCalendarDay)
{
    const TAxisRun run = PaintAxisRun(Midnight, Midnight + 1, true);
    EXPECT_EQ(run.Step, 3600);
    EXPECT_EQ(run.Ticks, 25);
    EXPECT_EQ(run.Labels,
              QStringList({"00:00", "03:00", "06:00", "09:00", "12:00", "15:00", "18:00", "21:00", "00:00"}));
    EXPECT_EQ(run.Caption, QStringList({"15.03.2023", "16.03.2023", "[1h]"}));
}

// A zoomed range starts within a second; the labels still name the whole hours of their ticks.
TEST_F(TimeAxisTest, AZoomedStartWithinASecondLabelsTheWholeHours)
{
    for (const double part : {0.3, 0.7}) {
        const double start = Midnight + (16 * 3600 + 38 * 60 + 46 + part) / 86400;
        const TAxisRun run = PaintAxisRun(start, start + 52947.0 / 86400, true);
        EXPECT_EQ(run.Labels, QStringList({"18:00", "21:00", "00:00", "03:00", "06:00"})) << part;
    }
}

TEST_F(TimeAxisTest, SevenCalendarDaysLabelEachDayInItsMiddle)
{
    TRecordingCanvas canvas;
    TTimeAxis axis;
    axis.Start = Midnight;
    axis.End = Midnight + 7;
    axis.FontHeight = 100;
    EXPECT_EQ(PaintTimeAxis(canvas, axis), 86400);
    const auto first = canvas.TextsOf(QStringLiteral("15.03"));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].At.x(), 6000 / 14 - 125); // centred in the first day
    EXPECT_EQ(canvas.TextsOf(QStringLiteral("21.03")).size(), 1u);
    EXPECT_TRUE(canvas.TextsOf(QStringLiteral("22.03")).empty());
    EXPECT_EQ(canvas.TextsOf(QStringLiteral("[1d]")).size(), 1u);
}

struct TSpanCase {
    double Start, End;
    bool Calendar;
    int Step, Ticks;
    const char* Labels; // joined by blanks
};

TEST_F(TimeAxisTest, SpansFromMinutesToDecades)
{
    const double y2000 = EncodeDate(2000, 1, 1);
    const TSpanCase cases[] = {
        // Seconds and two days in calendar mode.
        {Midnight + 0.5, Midnight + 0.5 + 30 / 86400.0, true, 1, 31,
         "12:00:00 12:00:05 12:00:10 12:00:15 12:00:20 12:00:25 12:00:30"},
        {Midnight, Midnight + 2, true, 21600, 9, "00:00 12:00 00:00 12:00 00:00"},
        // Relative durations: the end's hours choose hours and minutes or plain minutes.
        {0, 4 / 24.0, false, 600, 25, "00:00 00:30 01:00 01:30 02:00 02:30 03:00 03:30 04:00"},
        {0, 2 / 24.0, false, 600, 13, "0 30 60 90 120"},
        {0, 1 / 24.0, false, 120, 31, "0 10 20 30 40 50 60"},
        {0, 5, false, 86400, 6, "0 1 2 3 4"}, // a label at the right end is left out
        // Ninety days: ticks every 5 days, labels every 15 at their tick.
        {Midnight, Midnight + 90, true, 432000, 19, "15.03 30.03 14.04 29.04 14.05 29.05"},
        // Two hundred days: the month scale names every month in its stretch.
        {Midnight, Midnight + 200, true, 0, 7, "Mar Apr May Jun Jul Aug Sep"},
        // Odd months from 401 days, January, May and September from 801; each label names the
        // month that ends at its tick.
        {EncodeDate(2023, 1, 1), EncodeDate(2023, 1, 1) + 500, true, 0, 17,
         "Feb Apr Jun Aug Oct Dec Feb Apr"},
        {EncodeDate(2023, 1, 1), EncodeDate(2023, 1, 1) + 900, true, 0, 30, "Apr Aug Dec Apr Aug Dec Apr"},
        // Years: all below 20 years, even tick years from 20, multiples of four from 30.
        {y2000, EncodeDate(2010, 1, 1), true, 0, 11, "2000 2001 2002 2003 2004 2005 2006 2007 2008 2009"},
        {y2000, EncodeDate(2025, 1, 1), true, 0, 26,
         "2001 2003 2005 2007 2009 2011 2013 2015 2017 2019 2021 2023"},
        {y2000, EncodeDate(2035, 1, 1), true, 0, 36, "2003 2007 2011 2015 2019 2023 2027 2031"},
        // More than 3650 days is always the ten-year span.
        {Midnight, Midnight + 3651, true, 0, 10, "2023 2024 2025 2026 2027 2028 2029 2030 2031 2032"},
    };
    for (const TSpanCase& c : cases) {
        const TAxisRun run = PaintAxisRun(c.Start, c.End, c.Calendar);
        EXPECT_EQ(run.Step, c.Step) << c.Labels;
        EXPECT_EQ(run.Ticks, c.Ticks) << c.Labels;
        EXPECT_EQ(run.Labels.join(QLatin1Char(' ')).toStdString(), c.Labels);
    }
}

TEST_F(TimeAxisTest, YearLabelsOfLongSpansKeepApart)
{
    // With a font this large a label is wider than two years of the axis: labels thin out to
    // every fourth or eighth year instead of running together.
    for (int years : {30, 40}) {
        TRecordingCanvas canvas;
        TTimeAxis axis;
        axis.Start = EncodeDate(1995, 1, 1);
        axis.End = EncodeDate(1995 + years, 1, 1);
        axis.FontHeight = 300;
        PaintTimeAxis(canvas, axis);
        std::vector<int> centres;
        for (const auto& text : canvas.Texts)
            if (text.Text.size() == 4 && text.Text.at(0).isDigit())
                centres.push_back(text.At.x() + 300); // the recorded cell starts half its width left
        ASSERT_GE(centres.size(), 3u) << years;
        for (size_t i = 1; i < centres.size(); ++i)
            EXPECT_GE(centres[i] - centres[i - 1], 600) << years << " years, label " << i;
    }
}

// Labels that would run into each other take the next larger interval of the scale that falls
// on the ticks, and twice as large beyond the scale's largest.
TEST(SpacedLabelIntervalTest, TheNextLargerIntervalWhereLabelsWouldTouch)
{
    const double oneDayWide = 6000.0 / 86400; // a day across the plot
    const double tenDaysWide = 600.0 / 86400; // a day of ten across the plot
    const struct {
        const char* Name;
        qint64 Interval, TickStep, Unit;
        double PixelsPerSecond, Room;
        qint64 Expected;
    } cases[] = {
        {"three hours fit", 10800, 3600, 1, oneDayWide, 600, 10800},
        {"four hours", 10800, 3600, 1, oneDayWide, 990, 14400},
        {"eight hours", 10800, 3600, 1, oneDayWide, 1990, 28800},
        {"each day fits", 1, 86400, 86400, tenDaysWide, 600, 1},
        {"every second day", 1, 86400, 86400, tenDaysWide, 937.5, 2},
        {"every fifth day", 1, 86400, 86400, tenDaysWide, 2000, 5},
        {"thirty days on five-day ticks", 15, 432000, 86400, 100.0 / 86400, 2500, 30},
        {"270 days miss the 60-day ticks", 180, 5184000, 86400, 10.0 / 86400, 3000, 360},
        {"no width at all", 1, 86400, 86400, 0, 100, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpacedLabelInterval(c.Interval, c.TickStep, c.Unit, c.PixelsPerSecond, c.Room), c.Expected)
            << c.Name;
}

// A large font on ten days: the day labels thin out to every second day instead of touching.
TEST_F(TimeAxisTest, DayLabelsOfANarrowAxisKeepApart)
{
    TRecordingCanvas canvas;
    TTimeAxis axis;
    axis.Start = Midnight;
    axis.End = Midnight + 10;
    axis.FontHeight = 300; // "15.03" is 750 wide, a day 600
    PaintTimeAxis(canvas, axis);
    QStringList labels;
    for (const auto& text : canvas.Texts)
        if (text.At.y() == -200)
            labels << text.Text;
    EXPECT_EQ(labels, QStringList({"15.03", "17.03", "19.03", "21.03", "23.03"}));
}

TEST_F(TimeAxisTest, RelativeCaptionsAndEmptySpan)
{
    EXPECT_EQ(PaintAxisRun(0, 2 / 24.0, false).Caption, QStringList({"0", "120min.", "[10min]"}));
    EXPECT_EQ(PaintAxisRun(0, 5.5, false).Caption, QStringList({"0", "5 12:00:00", "[1d]"}));
    const TAxisRun empty = PaintAxisRun(Midnight, Midnight, true);
    EXPECT_EQ(empty.Step, 0);
    EXPECT_EQ(empty.Ticks, 0);
    EXPECT_TRUE(empty.Caption.isEmpty());
}

TEST_F(TimeAxisTest, GridLinesAndCaptionClearOfTheLabels)
{
    TRecordingCanvas canvas;
    TTimeAxis axis;
    axis.Start = Midnight;
    axis.End = Midnight + 1;
    axis.Grid = true;
    axis.FontHeight = 400; // larger than the caption's usual room
    axis.TickLength = 100;
    PaintTimeAxis(canvas, axis);
    canvas.Flush();
    int grid = 0;
    for (const auto& line : canvas.Lines)
        if (line.Pen.Mode == TPenMode::Overlay) {
            ++grid;
            EXPECT_EQ(line.To.y(), 6000);
        }
    EXPECT_EQ(grid, 25);
    // Labels this large stand every eight hours.
    const int labelBottom = canvas.TextsOf(QStringLiteral("08:00")).at(0).At.y() - 400;
    EXPECT_LT(canvas.TextsOf(QStringLiteral("[1h]")).at(0).At.y(), labelBottom);
}

// A live graph slides its axis by a second per reading and draws the labels from kept layouts:
// every picture must equal one whose texts were laid out afresh.
TEST_F(TimeAxisTest, KeptTextLayoutsDrawTheSamePixelsAsFreshOnes)
{
    TLogicalMapping mapping;
    mapping.WindowOrigin = {-600, 7000};
    mapping.WindowExtent = {7200, 8400};
    mapping.ViewportExtent = {640, -400};
    auto paint = [&](double start, TTextLayoutCache* layouts) {
        QImage image(640, 400, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        TPainterCanvas canvas(painter, TTargetKind::Bitmap, TGraphDrawOptions());
        if (layouts)
            canvas.KeepTextLayoutsIn(*layouts);
        canvas.SetMapping(mapping);
        TTimeAxis axis;
        axis.Start = start;
        axis.End = start + 60.0 / 86400;
        axis.Grid = true;
        axis.Color = Qt::darkBlue;
        PaintTimeAxis(canvas, axis);
        DrawRotatedText(canvas, -400, 3000, 90, 300, QStringLiteral("Wasserstand [cm]"), taCentre);
        DrawRotatedText(canvas, 3000, 3000, 0, 450, QStringLiteral("Gjq \u00e4\u00df \u00b0C"), taEnd);
        return image;
    };
    TTextLayoutCache layouts;
    for (int second = 0; second < 20; ++second) {
        const double start = Midnight + 0.5 + second / 86400.0;
        ASSERT_EQ(paint(start, &layouts), paint(start, nullptr)) << "second " << second;
    }
    // Only the texts of the last two pictures are kept (about ten each, most of them shared), not
    // every caption of the twenty.
    EXPECT_LE(layouts.Size(), 14);
}

} // namespace
