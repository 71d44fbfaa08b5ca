/*
 * Checks how sensor readings become shapes, lines and texts by painting them on a canvas that
 * records what it receives. A vector-backed cursor supplies the readings, or a fake statistics
 * service registered globally supplies daily values and sums. The painter scales these into a
 * square of 6000 units, so the expected coordinates can be worked out by hand. The minimum and
 * maximum go in and out by reference: different bounds are used as given, equal bounds ask for a
 * range to be chosen and written back. The last tests take the range search and the column reducer
 * on their own.
 */
#include "graph/draw/SeriesPainter.h"

#include "core/base/LangTexts.h"
#include "core/stations/StationParams.h"
#include "graph/draw/ColumnReducer.h"
#include "graph/draw/PeriodStatistics.h"
#include "graph/draw/ScriptGraphOptions.h"
#include "tests/graph_draw/FixedFormats.h"
#include "tests/graph_draw/RecordingCanvas.h"
#include "tests/graph_draw/VectorCursor.h"

#include <gtest/gtest.h>

namespace {

constexpr double Day = 45000; // 15 March 2023
constexpr double Hour = 1.0 / 24;

// Hourly values from 01:00; the plot spans ten hours, 600 units each.
std::vector<TVectorValue> Hourly(std::initializer_list<float> values)
{
    std::vector<TVectorValue> v;
    int h = 1;
    for (float value : values)
        v.push_back({Day + h++ * Hour, value, 0});
    return v;
}

TSeriesPlot TenHours(int graphType)
{
    TSeriesPlot plot;
    plot.Start = Day;
    plot.End = Day + 10 * Hour;
    plot.GraphType = graphType;
    return plot;
}

class SeriesPainterTest : public ::testing::Test {
protected:
    TSsParameter sensor;
    TRecordingCanvas canvas;
};

TEST_F(SeriesPainterTest, BarWidthSetsTheInsetOfEachBar)
{
    struct TCase {
        double BarWidth;
        int Left, Right; // of the bar of 02:00, from 01:00 to 02:00 (600 .. 1200)
    };
    // The width is a percentage of the 600 units between two readings, centred in them: 50 gives
    // 300 units with 150 free on either side, so 750 to 1050. 0 still leaves a bar of 6 units, one
    // percent, and 120 is held to the full interval.
    for (const TCase c : {TCase{50, 750, 1050}, TCase{0, 897, 903}, TCase{120, 600, 1200}}) {
        TRecordingCanvas bars;
        TVectorCursor cursor(Hourly({1, 2, 3}));
        TScriptGraphOptions script;
        script.BarWidth = c.BarWidth;
        TSeriesPlot plot = TenHours(gtBars);
        plot.Script = &script;
        float min = 0, max = 10;
        PaintSensorGraph(bars, cursor, sensor, min, max, plot);
        ASSERT_EQ(bars.Shapes.size(), 3u);
        // The second shape belongs to the reading of 02:00. Its two points are opposite corners,
        // and taking the smaller and larger coordinate keeps the checks independent of which
        // corner comes first.
        const QPolygon r = bars.Shapes[1].Points;
        EXPECT_EQ(std::min(r[0].x(), r[1].x()), c.Left) << c.BarWidth;
        EXPECT_EQ(std::max(r[0].x(), r[1].x()), c.Right) << c.BarWidth;
        EXPECT_EQ(std::max(r[0].y(), r[1].y()), 1200); // value 2 of 0..10
        EXPECT_FALSE(bars.Shapes[1].Brush.Solid);
    }
}

TEST_F(SeriesPainterTest, NoValidValuesWritesTheNoticeAndGivesUnitRange)
{
    TVectorCursor cursor({{Day + Hour, 4, vfNoValue}, {Day + 2 * Hour, 5, vfNoValue}});
    float min = 0, max = 0;
    PaintSensorGraph(canvas, cursor, sensor, min, max, TenHours(gtPolygon));
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 1);
    const auto notice = canvas.TextsOf(LangText(243));
    ASSERT_EQ(notice.size(), 1u);
    EXPECT_EQ(notice[0].At, QPoint(3000 - LangText(243).size() * 300 / 2, 3000));
    EXPECT_TRUE(canvas.Lines.empty());
}

TEST_F(SeriesPainterTest, RangeRules)
{
    sensor.MonthSumYMin = 5;
    sensor.MonthSumYMax = 900;
    TVectorCursor cursor(Hourly({12.3f, 17.8f}));
    TSeriesPlot plot = TenHours(gtPolygon);
    plot.Draw = false;
    // Equal bounds, even when not zero, leave the choice to the painter, which takes the sensor's
    // monthly sum limits for this value and source type.
    float min = 1, max = 1;
    plot.ValueType = 2;
    plot.SourceType = 2;
    PaintSensorGraph(canvas, cursor, sensor, min, max, plot);
    EXPECT_EQ(min, 5);
    EXPECT_EQ(max, 900);
    // Automatic: rounded with a 10 % margin.
    plot.ValueType = 0;
    // The call before wrote 5 and 900 back, and unequal bounds would be taken as a fixed range.
    // Equal again, they give 12.3 to 17.8 a margin of 0.55 on each side, and 11.75 and 18.35 round
    // outwards to 11 and 19.
    min = max = 0;
    PaintSensorGraph(canvas, cursor, sensor, min, max, plot);
    EXPECT_EQ(min, 11);
    EXPECT_EQ(max, 19);
    TScriptGraphOptions script;
    // A maximum set by the script replaces the rounded 19 and is not rounded itself.
    script.AxisMax = 18.5;
    plot.Script = &script;
    min = max = 0;
    PaintSensorGraph(canvas, cursor, sensor, min, max, plot);
    EXPECT_EQ(max, 18.5f);
    EXPECT_TRUE(canvas.Lines.empty());
}

TEST_F(SeriesPainterTest, StepsHoldEachValueBackToThePreviousTime)
{
    TVectorCursor cursor({{Day + 10 * Hour, 5, 0}, {Day + 11 * Hour, 7, 0}});
    TSeriesPlot plot = TenHours(gtSteps);
    plot.Start = Day + 9 * Hour;
    plot.End = Day + 12 * Hour; // 2000 units per hour
    float min = 0, max = 10;
    PaintSensorGraph(canvas, cursor, sensor, min, max, plot);
    canvas.Flush();
    ASSERT_EQ(canvas.Lines.size(), 3u);
    EXPECT_EQ(canvas.Lines[0].From, QPoint(0, 3000)); // from the start at level 5
    EXPECT_EQ(canvas.Lines[0].To, QPoint(2000, 3000));
    EXPECT_EQ(canvas.Lines[2].From, QPoint(2000, 4200)); // level 7 from 10:00 to 11:00
    EXPECT_EQ(canvas.Lines[2].To, QPoint(4000, 4200));
}

TEST_F(SeriesPainterTest, GapsLiftThePenAndTheLockEndsTheCurve)
{
    auto values = Hourly({1, 2, 3, 4, 5, 6, 7, 8});
    values[2].Flags = vfNoValue;
    TVectorCursor cursor(values);
    sensor.RedundantMode = 1;
    // Half past six lies at 6.5 * 600 = 3900, between two readings, so the curve ends at the
    // reading of 06:00 (3600) and not at the lock line.
    sensor.RedLockTime = Day + 6.5 * Hour;
    float min = 0, max = 10;
    PaintSensorGraph(canvas, cursor, sensor, min, max, TenHours(gtPolygon));
    canvas.Flush();
    // 1-2, then 4-5-6 up to the lock; the red lock line at 06:30.
    EXPECT_EQ(canvas.Polylines, 3);
    // The lock line is recorded among the same lines as the curve; only the pen colour tells them
    // apart.
    std::vector<TRecordedLine> curve;
    for (const auto& l : canvas.Lines)
        if (l.Pen.Color == Qt::black)
            curve.push_back(l);
    ASSERT_EQ(curve.size(), 3u);
    EXPECT_EQ(curve[0].From, QPoint(600, 600));
    EXPECT_EQ(curve[1].From, QPoint(2400, 2400));
    EXPECT_EQ(curve[2].To, QPoint(3600, 3600));
    EXPECT_EQ(canvas.Lines.back().From, QPoint(3900, 0));
    EXPECT_EQ(canvas.Lines.back().To, QPoint(3900, 6000));
    EXPECT_EQ(canvas.Lines.back().Pen.Color, QColor(Qt::red));
    EXPECT_EQ(canvas.Clips.front(), QRect(QPoint(0, 0), QPoint(6000, 6000)));
    // A null rectangle lifts the clipping again, so that whatever is drawn after the curve is not
    // cut to the plot.
    EXPECT_TRUE(canvas.Clips.back().isNull());
}

// Daily values of a fake statistic: the mean is the day number's last digit, day 3 has none.
class TFakeStatistics : public IPeriodStatisticService {
public:
    TPeriodValue PeriodValue(TSensorData&, const TSsParameter&, int, int, double periodStart) override
    {
        const int d = int(periodStart) % 10;
        if (d == 3)
            return {};
        return {true, double(d), 0, 10.0 * d};
    }
    double RangeSum(TSensorData&, int, int, double start, double) override
    {
        // The small addend keeps a start just below a whole day, as sums of fractions can give,
        // from being truncated to the day before and swapping the two results.
        return int(start + 1e-6) % 2 == 0 ? 4.5 : -2.5;
    }
};

// Registers the fake for the length of one test. The destructor withdraws the pointer before the
// member it points to is destroyed, also when a failed ASSERT leaves the test early.
class StatisticsScope {
public:
    StatisticsScope() { PeriodStatisticService::Register(&fake); }
    ~StatisticsScope() { PeriodStatisticService::Register(nullptr); }
    TFakeStatistics fake;
};

TEST_F(SeriesPainterTest, DailyValuesStandAtTheEndOfTheirDay)
{
    StatisticsScope statistics;
    // No readings are needed, as the daily values come from the registered service.
    TVectorCursor cursor({});
    TSeriesPlot plot;
    plot.Start = 45000; // days 45000 .. 45006; day 45003 has no value
    plot.End = 45006;
    plot.ValueType = 1;
    plot.GraphType = gtPolygon;
    float min = 0, max = 10;
    PaintSensorGraph(canvas, cursor, sensor, min, max, plot);
    canvas.Flush();
    // Day 44999 (9) at 45000, then 0, 1, 2 at the ends of days 45000..45002; a gap; 4 and 5.
    ASSERT_EQ(canvas.Polylines, 2);
    EXPECT_EQ(canvas.Lines[0].From, QPoint(0, 5400));
    EXPECT_EQ(canvas.Lines[0].To, QPoint(1000, 0));
    EXPECT_EQ(canvas.Lines[2].To, QPoint(3000, 1200));
    EXPECT_EQ(canvas.Lines[3].From, QPoint(5000, 2400));
    EXPECT_EQ(canvas.Lines[3].To, QPoint(6000, 3000));

    // The range covers 0 to 5, which a margin of 0.5 and rounding widen to -1 and 6. The 9 of day
    // 44999 is drawn at the left edge but does not count here; with it the maximum would be 10.
    min = max = 0;
    plot.Draw = false;
    PaintSensorGraph(canvas, cursor, sensor, min, max, plot);
    EXPECT_EQ(min, -1);
    EXPECT_EQ(max, 6);
}

TEST_F(SeriesPainterTest, SumGraphRangeIncludesZeroAndDrawsItsAxis)
{
    TFixedFormats formats;
    StatisticsScope statistics;
    TVectorCursor cursor({});
    TSumPlot plot;
    plot.Start = 45000;
    plot.End = 45004;
    plot.IntervalSeconds = 86400;
    float min = 0, max = 0;
    TAxisRangeHolder holder;
    // The four daily sums are 4.5, -2.5, 4.5 and -2.5, so the result is the sum of a single
    // interval and not the total of 4. The bounds round outwards to -3 and 5 without the margin of
    // the sensor graph.
    EXPECT_EQ(PaintSumGraph(canvas, cursor, min, max, holder, plot), -2.5);
    EXPECT_EQ(min, -3);
    EXPECT_EQ(max, 5);
    EXPECT_EQ(holder.Max, 5);
    // With eight units of value over 6000, one is 750 high: zero lies at 3 * 750 = 2250 and 4.5 at
    // 7.5 * 750 = 5625.
    ASSERT_EQ(canvas.Shapes.size(), 4u);
    // The first day's bar from 0 to 1500, from the value 4.5 down to 0.
    EXPECT_EQ(canvas.Shapes[0].Points, QPolygon({QPoint(0, 5625), QPoint(1500, 2250)}));
    EXPECT_EQ(canvas.TextList().at(0), QStringLiteral("-3.00"));
}

TEST(SeriesRangeTest, ValidValuesOnly)
{
    // Only vfNoValue excludes a reading: the 8 counts although it is barred from statistics. The
    // end time is inclusive, so the 8 at 02:00 is in and the 20 at 03:00 is out.
    TVectorCursor cursor({{Day, 3, 0},
                          {Day + Hour, -9, vfNoValue},
                          {Day + 2 * Hour, 8, vfNotForStatistics},
                          {Day + 3 * Hour, 20, 0}});
    float min = 0, max = 0;
    EXPECT_TRUE(GetSeriesValueRange(cursor, min, max, Day, Day + 2 * Hour));
    EXPECT_EQ(min, 3);
    EXPECT_EQ(max, 8);
    // Without a reading in the span the bounds hold the search's starting value, so they mean
    // something only when the result is true.
    EXPECT_FALSE(GetSeriesValueRange(cursor, min, max, Day + 4 * Hour, Day + 5 * Hour));
    EXPECT_EQ(min, 3.4e38f);
}

TEST(ColumnReducerTest, KeepsFirstExtremesAndLastOfEachColumn)
{
    TColumnReducer reducer;
    // Column 0 needs all four of its points. In column 2 the repeated point is dropped, and in
    // column 3 the 8 is both first and highest and the 2 both lowest and last, so only the 6 and
    // the second 2 go.
    for (QPoint p : {QPoint(0, 5), QPoint(0, 9), QPoint(0, 1), QPoint(0, 4), QPoint(1, 4), QPoint(2, 7),
                     QPoint(2, 7), QPoint(3, 8), QPoint(3, 2), QPoint(3, 6), QPoint(3, 2)})
        reducer.Add(p, p.x());
    std::vector<QPoint> out;
    reducer.TakeInto(out);
    const std::vector<QPoint> expected = {{0, 5}, {0, 9}, {0, 1}, {0, 4}, {1, 4}, {2, 7}, {3, 8}, {3, 2}};
    EXPECT_EQ(out, expected);
    EXPECT_TRUE(reducer.Empty());
}

TEST(ColumnReducerTest, LongCurvesOnAPictureKeepAFewPointsPerColumn)
{
    // A day of minute values across 100 logical units shown 10 pixels wide.
    TRecordingCanvas canvas(TTargetKind::Bitmap, QSize(10, 10));
    TLogicalMapping m;
    m.WindowExtent = QPoint(100, 100);
    m.ViewportExtent = QPoint(10, 10);
    canvas.SetMapping(m);
    canvas.MoveTo(0, 0);
    for (int i = 1; i < 1440; ++i)
        canvas.LineTo(i * 100 / 1440, i % 2 ? 90 : 10);
    canvas.Flush();
    // The zigzag makes 1439 strokes, but ten logical units share a pixel column, so at most 33
    // lines may remain.
    EXPECT_LE(canvas.Lines.size(), 11u * 3);
}

} // namespace
