// The single-value curve, its cache and the decorations, drawn to recorded primitives.

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/db/DatabaseUtils.h"
#include "core/stations/StationRecords.h"
#include "graph/draw/DateTexts.h"
#include "graph/draw/GraphMapping.h"
#include "graph/draw/SeriesPainter.h"
#include "graph/window/CurveDecorations.h"
#include "graph/window/SingleValueCurve.h"
#include "tests/graph_draw/RecordingCanvas.h"
#include "tests/graph_draw/VectorCursor.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {
const double D = EncodeDate(2024, 3, 1);
constexpr double TenMin = 1.0 / 144;

TSsParameter Sensor(bool aperiodic, int interval = 6000)
{
    TSsParameter s;
    s.Aperiodic = aperiodic ? 1 : 0;
    s.Interval = interval;
    return s;
}

struct TPainted {
    TRecordingCanvas Canvas;
    TGraphCache Cache;
    TRangeStats Stats;
    TCurveOutcome Outcome = TCurveOutcome::Drawn;

    TPainted(std::vector<TVectorValue> values, const TSsParameter& sensor, TGraphView view, int graphType = 0,
             int tolerance = 0)
    {
        TVectorCursor cursor(std::move(values));
        SetGraphMapping(800, 1000, Canvas, false);
        TSingleCurveRequest request;
        request.GraphType = graphType;
        request.Tolerance = tolerance;
        request.Colors = {Qt::black, Qt::red, Qt::cyan};
        Outcome = PaintSingleValueCurve(Canvas, cursor, sensor, view, request, Cache, Stats);
        Canvas.Flush();
    }
    int DottedVerticals() const
    {
        return int(std::count_if(Canvas.Lines.begin(), Canvas.Lines.end(), [](const TRecordedLine& l) {
            return l.Pen.Style == TPenStyle::Dot && l.From.x() == l.To.x() && l.From.y() == 6000 &&
                   l.To.y() == 0;
        }));
    }
    bool AnyLineIn(const QColor& color) const
    {
        return std::any_of(Canvas.Lines.begin(), Canvas.Lines.end(),
                           [&](const TRecordedLine& l) { return l.Pen.Color == color; }) ||
               std::any_of(Canvas.Shapes.begin(), Canvas.Shapes.end(),
                           [&](const TRecordedShape& s) { return s.Pen.Color == color; });
    }
};
} // namespace

TEST(SingleValueCurve, TimeWeightedMeanOfAnAperiodicSeries)
{
    TPainted p({{D + 10.0 / 24, 3}, {D + 16.0 / 24, 5}}, Sensor(true), {D, D + 1, 0, 10});
    EXPECT_EQ(p.Outcome, TCurveOutcome::Drawn);
    EXPECT_NEAR(p.Stats.Mean, 3.75, 1e-9);
    EXPECT_DOUBLE_EQ(p.Stats.Sum, 8);
    EXPECT_EQ(p.Stats.Min, 3);
    EXPECT_EQ(p.Stats.Max, 5);
    EXPECT_EQ(p.Stats.ValidCount, 2);
    TPainted equidistant({{D + 10.0 / 24, 3}, {D + 16.0 / 24, 5}}, Sensor(false, 36000), {D, D + 1, 0, 10}, 0,
                         1);
    EXPECT_DOUBLE_EQ(equidistant.Stats.Mean, 4.0);
}

TEST(SingleValueCurve, RangeEndsAndWeightStarts)
{
    constexpr double Tenth = 1.0 / 864000;
    struct Case {
        const char* name;
        std::vector<TVectorValue> values;
        double days; // the view runs from D over this many days
        TCurveOutcome outcome;
        int count;
        double mean;
        int voidColumns;
    } cases[] = {
        {"a value at the start belongs to the period before", {{D, 1}, {D + 0.5, 3}}, 1, TCurveOutcome::Drawn, 1,
         3, 0},
        {"a value just after the start is shown", {{D + Tenth, 1}, {D + 0.5, 3}}, 1, TCurveOutcome::Drawn, 2,
         (1 * Tenth + 3 * (0.5 - Tenth)) / 0.5, 0},
        {"a first value at the end leaves the range empty", {{D, 1}, {D + 1, 5}}, 1, TCurveOutcome::NoValues, 0, 0,
         0},
        {"a value at the end after others is shown", {{D + 0.5, 1}, {D + 1, 5}}, 1, TCurveOutcome::Drawn, 2,
         (1 * 0.5 + 5 * 0.5) / 1.0, 0},
        // The first value lies on a later day: its weight starts at that day's midnight.
        {"first value on a later day", {{D + 1.25, 2}, {D + 1.75, 4}}, 3, TCurveOutcome::Drawn, 2,
         (2 * 0.25 + 4 * 0.5) / 0.75, 0},
        // After a gap of days the next value weighs from the middle of the day before it; a gap
        // over more than two days is marked at both ends.
        {"gap over several days", {{D + 0.5, 2}, {D + 3.25, 4}}, 5, TCurveOutcome::Drawn, 2,
         (2 * 0.5 + 4 * 0.75) / 1.25, 2},
        {"gap over one day", {{D + 0.5, 2}, {D + 2.25, 4}}, 5, TCurveOutcome::Drawn, 2, (2 * 0.5 + 4 * 0.75) / 1.25,
         1},
    };
    for (const Case& c : cases) {
        TPainted p(c.values, Sensor(true, 0), {D, D + c.days, 0, 10});
        EXPECT_EQ(p.Outcome, c.outcome) << c.name;
        EXPECT_EQ(p.Stats.Count, c.count) << c.name;
        EXPECT_NEAR(p.Stats.Mean, c.mean, 1e-9) << c.name;
        int voidColumns = 0;
        for (int i = 0; i < CacheColumns; ++i)
            voidColumns += p.Cache.Column(i).Void ? 1 : 0;
        EXPECT_EQ(voidColumns, c.voidColumns) << c.name;
    }
}

TEST(SingleValueCurve, MissingValuesCountedByRoundedGaps)
{
    struct Case {
        double minutes;
        int count;
        int gaps;
    } cases[] = {{20, 3, 1}, {16, 3, 1}, {14, 2, 0}};
    for (const Case& c : cases) {
        const double second = D + TenMin + c.minutes / 1440;
        TPainted p({{D + TenMin, 1}, {second, 2}}, Sensor(false), {D, D + 0.05, 0, 10});
        EXPECT_EQ(p.Stats.Count, c.count) << c.minutes;
        EXPECT_EQ(p.Stats.ValidCount, 2);
        // The gap point of a missing value lands in a void column; the first value lies on the
        // first interval and the series ends in the view, so there is no other gap.
        int voidColumns = 0;
        for (int i = 0; i < CacheColumns; ++i)
            voidColumns += p.Cache.Column(i).Void ? 1 : 0;
        EXPECT_EQ(voidColumns, c.gaps) << c.minutes;
    }
    // Tolerance 1: no per-value gaps.
    TPainted tolerant({{D + TenMin, 1}, {D + 3 * TenMin, 2}}, Sensor(false), {D, D + 0.05, 0, 10}, 0, 1);
    EXPECT_EQ(tolerant.Stats.Count, 2);
}

TEST(SingleValueCurve, AGapOfSeveralMissingValuesIsMarkedAtBothEnds)
{
    // 15-minute values at 00:15 and 00:30, then 01:45 after four missing ones: the gap is marked
    // one interval after the last value and one interval before the next, and the step or bar of
    // the next value covers its own interval only, not the missing ones.
    constexpr double Quarter = 1.0 / 96;
    const std::vector<TVectorValue> values = {{D + Quarter, 1}, {D + 2 * Quarter, 2}, {D + 7 * Quarter, 3}};
    const TGraphView view{D, D + 8 * Quarter, 0, 10};
    const TTimeToX x(view);
    const struct {
        int type;
        std::vector<int> gapLines;
    } cases[] = {{gtPolygon, {x(D + 3 * Quarter), x(D + 6 * Quarter)}},
                 {gtSteps, {x(D + 2 * Quarter), x(D + 6 * Quarter)}},
                 {gtBars, {x(D + 2 * Quarter), x(D + 6 * Quarter)}}};
    for (const auto& c : cases) {
        TPainted p(values, Sensor(false, 9000), view, c.type);
        EXPECT_EQ(p.Stats.Count, 7) << c.type;
        std::vector<int> gapLines;
        for (const TRecordedLine& l : p.Canvas.Lines)
            if (l.Pen.Style == TPenStyle::Dot && l.From.x() == l.To.x() && l.From.y() == PlotY1 && l.To.y() == PlotY0)
                gapLines.push_back(l.From.x());
        EXPECT_EQ(gapLines, c.gapLines) << c.type;
        // Nothing solid is drawn across the missing values.
        const int gapStart = x(D + 3 * Quarter);
        const int gapEnd = x(D + 6 * Quarter);
        for (const TRecordedLine& l : p.Canvas.Lines)
            if (l.Pen.Style == TPenStyle::Solid)
                EXPECT_FALSE(std::min(l.From.x(), l.To.x()) < gapEnd && std::max(l.From.x(), l.To.x()) > gapStart)
                    << c.type << ": line from " << l.From.x() << " to " << l.To.x();
        for (const TRecordedShape& s : p.Canvas.Shapes)
            if (std::max(s.Points[0].x(), s.Points[1].x()) > gapStart)
                EXPECT_GE(std::min(s.Points[0].x(), s.Points[1].x()), gapEnd) << c.type;
    }
}

TEST(SingleValueCurve, EmptyAndFlaggedSeriesGiveNotes)
{
    TPainted empty({}, Sensor(false), {D, D + 1, 0, 10});
    EXPECT_EQ(empty.Outcome, TCurveOutcome::NoValues);
    TPainted flagged({{D + 0.1, 1, 0x1000}, {D + 0.2, 1, 0x1000}}, Sensor(false), {D, D + 1, 0, 10});
    EXPECT_EQ(flagged.Outcome, TCurveOutcome::NoValidValues);
    EXPECT_EQ(flagged.Stats.Count, 2);
    TPainted one({{D + 0.5, 7}}, Sensor(true), {D, D + 1, 0, 10});
    EXPECT_EQ(one.Outcome, TCurveOutcome::Drawn);
    EXPECT_EQ(one.Stats.Mean, 7);
    TRecordingCanvas canvas;
    DrawNoValuesNote(canvas, TCurveOutcome::NoValidValues, 300);
    EXPECT_EQ(canvas.TextList(), QStringList{LangText(243)});
}

TEST(SingleValueCurve, ValuesKeptFromStatisticsAreDrawnWithoutANote)
{
    // Every value flagged "not for statistics": the curve is drawn, only the statistics are empty.
    TPainted p({{D + 0.25, 4, 0x2000}, {D + 0.5, 6, 0x2000}}, Sensor(true), {D, D + 1, 0, 10});
    EXPECT_EQ(p.Outcome, TCurveOutcome::Drawn);
    EXPECT_EQ(p.Stats.ValidCount, 0);
    EXPECT_EQ(p.Stats.Count, 2);
    EXPECT_TRUE(p.AnyLineIn(Qt::cyan));
    // The repaint from the cache says the same.
    TVectorCursor nothing({});
    TRecordingCanvas canvas;
    SetGraphMapping(800, 1000, canvas, false);
    TRangeStats stats;
    EXPECT_EQ(PaintSingleValueCurve(canvas, nothing, Sensor(true), {D, D + 1, 0, 10}, {}, p.Cache, stats),
              TCurveOutcome::Drawn);
    // Entries without a value only are still reported as such, also from the cache.
    TPainted flagged({{D + 0.1, 1, 0x1000}, {D + 0.2, 1, 0x1000}}, Sensor(false), {D, D + 1, 0, 10});
    EXPECT_EQ(PaintSingleValueCurve(canvas, nothing, Sensor(false), {D, D + 1, 0, 10}, {}, flagged.Cache, stats),
              TCurveOutcome::NoValidValues);
}

TEST(GraphCache, EachGraphTypeDrawsGapsAndFlagColours)
{
    // Hourly values with a flagged (void) entry and a changed and a not-for-statistics value.
    std::vector<TVectorValue> values;
    for (int h = 1; h <= 12; ++h) {
        std::uint16_t flags = h == 5 ? 0x1000 : h == 8 ? 0x4000 : h == 10 ? 0x2000 : 0;
        values.push_back({D + h / 24.0, float(h), flags});
    }
    for (int type = gtPolygon; type <= gtPeaks; ++type) {
        TPainted p(values, Sensor(false, 36000), {D, D + 0.5, 0, 20}, type);
        EXPECT_EQ(p.Outcome, TCurveOutcome::Drawn) << type;
        EXPECT_GE(p.DottedVerticals(), 1) << "gap line, type " << type;
        EXPECT_TRUE(p.AnyLineIn(Qt::red)) << "changed colour, type " << type;
        EXPECT_TRUE(p.AnyLineIn(Qt::cyan)) << "not-for-statistics colour, type " << type;
        EXPECT_EQ(p.Cache.CountTotal, 12) << type;
        EXPECT_EQ(p.Cache.ValidTotal, 10) << type; // as the statistics count them
        EXPECT_EQ(p.Stats.ValidCount, 10) << type; // the not-for-statistics value is drawn, not counted
    }
    TPainted bars(values, Sensor(false, 36000), {D, D + 0.5, 0, 20}, gtBars);
    EXPECT_FALSE(bars.Canvas.Shapes.empty());
}

TEST(GraphCache, RepaintsFromMemoryAndKeepsModerateZooms)
{
    std::vector<TVectorValue> values;
    for (int i = 0; i < 2000; ++i)
        values.push_back({D + i / 1440.0, float(i % 50)});
    TPainted p(values, Sensor(false, 600), {D, D + 1, 0, 50});
    ASSERT_TRUE(p.Cache.Valid);
    // A second painting with a cursor that holds nothing still draws the curve: it comes from the cache.
    TVectorCursor nothing({});
    TRecordingCanvas canvas;
    SetGraphMapping(800, 1000, canvas, false);
    TRangeStats stats;
    PaintSingleValueCurve(canvas, nothing, Sensor(false, 600), {D, D + 1, 0, 50}, {}, p.Cache, stats);
    canvas.Flush();
    EXPECT_FALSE(canvas.Lines.empty());
    EXPECT_EQ(stats.ValidCount, p.Stats.ValidCount);
    EXPECT_TRUE(p.Cache.KeepsZoom(0.5));
    EXPECT_FALSE(p.Cache.KeepsZoom(0.1));
}

TEST(GraphCache, ZoomThatKeepsTheCacheCountsTheValuesDrawnNow)
{
    // A day of quarter-hour values, zoomed to 06:00-12:00 with the cache kept.
    std::vector<TVectorValue> day;
    for (int i = 1; i <= 96; ++i)
        day.push_back({D + i / 96.0, float(i)});
    TPainted whole(day, Sensor(false, 9000), {D, D + 1, 0, 100});
    ASSERT_TRUE(whole.Cache.Valid);
    EXPECT_EQ(whole.Stats.Count, 96);
    TVectorCursor nothing({});
    TRecordingCanvas canvas;
    SetGraphMapping(800, 1000, canvas, false);
    TRangeStats stats;
    PaintSingleValueCurve(canvas, nothing, Sensor(false, 9000), {D + 0.25, D + 0.5, 0, 100}, {}, whole.Cache, stats);
    EXPECT_EQ(stats.Count, 24);
    EXPECT_EQ(stats.ValidCount, 24);

    // A repaint of the whole range from the cache counts what the painting from the series
    // counted: missing values, entries passed over, values kept from the statistics.
    struct TCase {
        const char* Name;
        std::vector<TVectorValue> Values;
        int Tolerance;
    };
    const std::vector<TCase> cases{
        {"missing values", {{D + 0.1, 1}, {D + 0.1 + 5 * TenMin, 2}, {D + 0.1 + 6 * TenMin, 3}}, 0},
        {"passed over", {{D + 0.1, 1}, {D + 0.1 + TenMin, 0, 0x1000}, {D + 0.1 + 2 * TenMin, 3}}, 1},
        {"leading without value", {{D + 0.1, 0, 0x1000}, {D + 0.1 + TenMin, 2}}, 0},
        {"not for statistics", {{D + 0.1, 1, 0x2000}, {D + 0.1 + TenMin, 2}}, 0},
    };
    for (const TCase& c : cases) {
        TPainted p(c.Values, Sensor(false, 6000), {D, D + 1, 0, 10}, gtPolygon, c.Tolerance);
        ASSERT_TRUE(p.Cache.Valid) << c.Name;
        TSingleCurveRequest request;
        request.Tolerance = c.Tolerance;
        TRangeStats repaint;
        PaintSingleValueCurve(canvas, nothing, Sensor(false, 6000), {D, D + 1, 0, 10}, request, p.Cache, repaint);
        EXPECT_EQ(repaint.Count, p.Stats.Count) << c.Name;
        EXPECT_EQ(repaint.ValidCount, p.Stats.ValidCount) << c.Name;
    }
}

TEST(GraphCache, CrossesAreSizedOnFortyDevicePixels)
{
    // On an 800-pixel-wide screen a logical unit is a tenth of a pixel: a cell of 40 pixels
    // gives arms of 0.15 x 400 units, six pixels each way, whatever the window's size.
    for (const int width : {800, 1600}) {
        TRecordingCanvas canvas;
        SetGraphMapping(width, 1000, canvas, false);
        TGraphCache cache;
        const TGraphView view{D, D + 1, 0, 10};
        cache.Add(TTimeToX(view), false, false, false, D + 0.5, 5);
        cache.Draw(canvas, view, gtCrosses, {});
        canvas.Flush();
        int widest = 0;
        for (const TRecordedLine& l : canvas.Lines)
            if (l.From.y() == l.To.y())
                widest = std::max(widest, std::abs(l.To.x() - l.From.x()));
        EXPECT_NEAR(widest * canvas.Mapping().ScaleX(), 6, 0.2) << width;
    }
}

TEST(GraphCache, NeighbouringGapRunsMakeOneGap)
{
    TGraphCache cache;
    const TGraphView view{D, D + 1, 0, 10};
    const TTimeToX x(view);
    cache.Add(x, false, false, false, D + 0.1, 1);
    cache.AddGap(x, D + 0.2);
    cache.AddGap(x, D + 0.2 + 1.0 / 6000);
    cache.Add(x, false, false, false, D + 0.4, 2);
    TRecordingCanvas canvas;
    SetGraphMapping(800, 1000, canvas, false);
    cache.Draw(canvas, view, gtSteps, {});
    canvas.Flush();
    int gaps = 0;
    for (const auto& l : canvas.Lines)
        gaps += l.Pen.Style == TPenStyle::Dot && l.From.y() == 6000 ? 1 : 0;
    EXPECT_EQ(gaps, 2); // before the gap run and at its end; the run's second column adds none
    EXPECT_EQ(cache.CountTotal, 2); // gap points the painter adds are no values
}

TEST(GraphCache, ClearingEmptiesEveryColumnWrittenSinceTheLastClearing)
{
    TGraphCache cache;
    const TGraphView view{D, D + 1, 0, 10};
    const TTimeToX x(view);
    for (double t : {0.1, 0.7})
        cache.Add(x, false, true, false, D + t, 5);
    cache.Clear();
    cache.Add(x, false, false, false, D + 0.4, 2);
    cache.Clear();
    cache.Add(x, false, false, false, D + 0.5, 3);
    for (double t : {0.1, 0.4, 0.7}) {
        const TGraphCache::TColumn& column = cache.Column(x(D + t));
        EXPECT_EQ(column.Time, 0) << t;
        EXPECT_EQ(column.Count, 0) << t;
        EXPECT_FALSE(column.Changed) << t;
        EXPECT_EQ(column.MaxValue, -1e12f) << t;
    }
    EXPECT_EQ(cache.Column(x(D + 0.5)).Count, 1);
}

TEST(GraphCache, ColumnSetFindsItsNeighboursAcrossWordEdges)
{
    TColumnSet set;
    EXPECT_EQ(set.NextFrom(0), CacheColumns);
    EXPECT_EQ(set.LastBefore(CacheColumns), -1);
    for (int c : {0, 63, 64, 130, CacheColumns - 1})
        set.Insert(c);
    set.Insert(500);
    set.Erase(500);
    const struct {
        int From, Next, Before;
    } cases[] = {{0, 0, -1},
                 {1, 63, 0},
                 {63, 63, 0},
                 {64, 64, 63},
                 {65, 130, 64},
                 {131, CacheColumns - 1, 130},
                 {501, CacheColumns - 1, 130},
                 {CacheColumns, CacheColumns, CacheColumns - 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(set.NextFrom(c.From), c.Next) << c.From;
        EXPECT_EQ(set.LastBefore(c.From), c.Before) << c.From;
    }
}

namespace {
// A cursor whose display chain adds a reference value of 100 (a gauge's zero).
class TReferenceCursor : public TVectorCursor {
public:
    using TVectorCursor::TVectorCursor;
    double TransformValue(double stored, double) override { return stored + 100; }
};
} // namespace

TEST(CurveDecorations, AlarmLevelsOfAReferencedSensorStandInShownUnitsWithTheirSymbols)
{
    TSsParameter sensor;
    sensor.RefActive = true;
    sensor.OutputCalc = false;
    sensor.LimitCount = 2;
    sensor.LimitValue[1] = 75;
    sensor.LimitValue[2] = 62;
    sensor.LimitKind[2] = 1;
    sensor.LimitText[1] = QStringLiteral("Warning");
    TReferenceCursor cursor(std::vector<TVectorValue>{});
    TRecordingCanvas canvas;
    const TGraphView view{D, D + 1, 150, 200}; // the curve's 165-180 cm
    DrawAlarmLevelLines(canvas, sensor, cursor, view, 200);
    canvas.Flush();
    ASSERT_EQ(canvas.Lines.size(), 2u);
    EXPECT_EQ(canvas.Lines[0].From.y(), view.ValueToY(175));
    EXPECT_EQ(canvas.Lines[1].From.y(), view.ValueToY(162));
    const auto two = canvas.TextsOf("2");
    const auto three = canvas.TextsOf("3");
    ASSERT_EQ(two.size(), 1u);
    ASSERT_EQ(three.size(), 1u);
    EXPECT_EQ(two[0].Face, TFontFace::Symbols);
    EXPECT_EQ(three[0].Face, TFontFace::Symbols);
    // The level's text follows the symbol.
    const auto text = canvas.TextsOf("Warning");
    ASSERT_EQ(text.size(), 1u);
    EXPECT_GT(text[0].At.x(), two[0].At.x());
    EXPECT_EQ(text[0].Face, TFontFace::Text);
}

TEST(CurveDecorations, AlarmLevelColoursAndStatisticsLine)
{
    AlarmLevelColors = DefaultAlarmLevelColors;
    // Two levels, the first a lower level: entry N - k + 1 = 2; the second upper: entry 2.
    EXPECT_EQ(AlarmLevelLineColor(1, 2, true), QColor(255, 128, 0));
    EXPECT_EQ(AlarmLevelLineColor(2, 2, false), QColor(255, 128, 0));
    EXPECT_EQ(AlarmLevelLineColor(1, 3, false), QColor(255, 0, 0));

    TSsParameter sensor;
    sensor.LimitCount = 2;
    sensor.LimitKind[1] = 1;
    sensor.LimitValue[1] = 2;
    sensor.LimitValue[2] = 8;
    TVectorCursor cursor({});
    TRecordingCanvas canvas;
    DrawAlarmLevelLines(canvas, sensor, cursor, {D, D + 1, 0, 10}, 200);
    canvas.Flush();
    ASSERT_EQ(canvas.Lines.size(), 2u);
    EXPECT_EQ(canvas.Lines[0].From.y(), 1200);
    EXPECT_EQ(canvas.Lines[1].From.y(), 4800);
    EXPECT_EQ(canvas.Texts[0].Text, QStringLiteral("3"));

    TRangeStats stats;
    stats.Mean = 1.5;
    stats.Sum = 3;
    stats.Count = 2;
    stats.ValidCount = 2;
    TRecordingCanvas line;
    DrawStatisticsLine(line, stats, {true, true}, 2, 200);
    ASSERT_EQ(line.Texts.size(), 3u);
    EXPECT_EQ(line.Texts[0].Text, LangText(11) + ": 1.50");
    EXPECT_EQ(line.Texts[2].Text, LangText(64) + ": 2 [2]");
    TRecordingCanvas countsOnly;
    DrawStatisticsLine(countsOnly, stats, {}, 2, 200);
    ASSERT_EQ(countsOnly.Texts.size(), 1u);
    {
        TGermanFormats german; // mean and total as the value axis writes its numbers there
        TRecordingCanvas germanLine;
        DrawStatisticsLine(germanLine, stats, {true, true}, 2, 200);
        ASSERT_EQ(germanLine.Texts.size(), 3u);
        EXPECT_EQ(germanLine.Texts[0].Text, LangText(11) + ": 1,50");
        EXPECT_EQ(germanLine.Texts[1].Text, LangText(13) + ": 3,00");
    }

    // Maximum and minimum beside the plot: single values with their times, months by name and year.
    stats.Max = 7.25f;
    stats.MaxTime = D + 0.5;
    stats.Min = -1;
    stats.MinTime = D + 40;
    TRecordingCanvas extremes;
    DrawExtremeTexts(extremes, stats, 0, 1, 200);
    ASSERT_EQ(extremes.Texts.size(), 8u);
    EXPECT_EQ(extremes.Texts[0].Text, LangText(56) + ":");
    EXPECT_EQ(extremes.Texts[0].At.x() + 50, extremes.Texts[1].At.x()); // values stand indented under the title
    EXPECT_EQ(extremes.Texts[1].Text, QStringLiteral("7.3"));
    EXPECT_EQ(extremes.Texts[2].Text, DisplayDateText(D));
    EXPECT_EQ(extremes.Texts[3].Text, LongTimeText(D + 0.5));
    EXPECT_EQ(extremes.Texts[4].Text, LangText(57) + ":");
    EXPECT_EQ(extremes.Texts[5].Text, QStringLiteral("-1.0"));
    EXPECT_EQ(extremes.Texts[0].At.y() - extremes.Texts[4].At.y(), 3000); // the minimum block lies lower
    // Texts too wide for the room right of the plot shrink to the page's edge; narrow ones keep their height.
    TRecordingCanvas small;
    DrawExtremeTexts(small, stats, 0, 1, 50);
    EXPECT_EQ(small.Texts[2].Height, 50);
    TRecordingCanvas large;
    DrawExtremeTexts(large, stats, 0, 1, 400);
    for (const auto& text : large.Texts)
        EXPECT_LE(text.At.x() + text.Text.size() * text.Height / 2, 7000) << text.Text.toStdString();
    TRecordingCanvas monthly;
    DrawExtremeTexts(monthly, stats, 2, 1, 200);
    ASSERT_EQ(monthly.Texts.size(), 6u);
    EXPECT_EQ(monthly.Texts[2].Text, MonthNameText(D) + " " + YearText(D));
    stats.MinTime = 0; // no extremes found: nothing beside the plot
    TRecordingCanvas none;
    DrawExtremeTexts(none, stats, 0, 1, 200);
    EXPECT_TRUE(none.Texts.empty());
}
