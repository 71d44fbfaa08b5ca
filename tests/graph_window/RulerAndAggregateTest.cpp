// Ruler stepping, interval records with their lines and smoothing, the axis-limit clicks,
// following new data and the lock marker, drawn to recorded primitives where they paint.

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/stations/StationRecords.h"
#include "graph/draw/DateTexts.h"
#include "graph/draw/GraphMapping.h"
#include "graph/window/AggregatedCurve.h"
#include "graph/window/AxisLimits.h"
#include "graph/window/CurveDecorations.h"
#include "graph/window/DayOverview.h"
#include "graph/window/GraphPeriods.h"
#include "graph/window/IntervalRecords.h"
#include "graph/window/RulerPosition.h"
#include "graph/window/SingleValueCurve.h"
#include "tests/graph_draw/RecordingCanvas.h"
#include "tests/graph_draw/VectorCursor.h"

#include <algorithm>
#include <set>
#include <gtest/gtest.h>

namespace {
const double D = EncodeDate(2024, 3, 1);
constexpr double TenMin = 1.0 / 144;

// Daily records from D on, one (value, statistic flags) pair per day.
TIntervalRecords Days(const std::vector<std::pair<double, std::uint16_t>>& days, double start, double end)
{
    std::vector<TIntervalRecord> records;
    for (size_t k = 0; k < days.size(); ++k) {
        TIntervalRecord r;
        r.Flags = days[k].second;
        r.BlockFlags = 0;
        r.Time = D + double(k);
        r.Mean = r.WeightedMean = r.Sum = days[k].first;
        records.push_back(r);
    }
    TIntervalRecords result;
    result.Assign(1, 0, std::move(records), start, end);
    return result;
}

int DottedVerticals(const TRecordingCanvas& canvas)
{
    return int(std::count_if(canvas.Lines.begin(), canvas.Lines.end(), [](const TRecordedLine& l) {
        return l.Pen.Style == TPenStyle::Dot && l.From.x() == l.To.x() && l.From.y() == 6000 && l.To.y() == 0;
    }));
}

bool Wrote(const TRecordingCanvas& canvas, const QString& text)
{
    return std::any_of(canvas.Texts.begin(), canvas.Texts.end(),
                       [&](const TRecordedText& t) { return t.Text == text; });
}
} // namespace

TEST(RulerStepping, PeriodicSeriesStopsOnMissingGridPointsAndStepsPeriods)
{
    // Ten-minute values with 00:20 and 00:30 missing.
    TVectorCursor cursor({{D, 1}, {D + TenMin, 2}, {D + 4 * TenMin, 5}, {D + 5 * TenMin, 6}});
    TRulerStep step = StepRuler(cursor, D, 1, 6000, D - 1, D + 1);
    ASSERT_TRUE(step.Moved);
    EXPECT_TRUE(SameTime(step.Point.Time, D + TenMin));
    EXPECT_EQ(step.Point.Value, 2);
    // Across the gap the ruler stops on the first missing point, without a value.
    step = StepRuler(cursor, D + TenMin, 1, 6000, D - 1, D + 1);
    EXPECT_TRUE(SameTime(step.Point.Time, D + 2 * TenMin));
    EXPECT_EQ(RulerValueText(step.Point, 2, false), QStringLiteral("---"));
    step = StepRuler(cursor, D + 2 * TenMin, 1, 6000, D - 1, D + 1);
    EXPECT_TRUE(SameTime(step.Point.Time, D + 3 * TenMin));
    step = StepRuler(cursor, D + 3 * TenMin, 1, 6000, D - 1, D + 1);
    EXPECT_TRUE(SameTime(step.Point.Time, D + 4 * TenMin));
    EXPECT_EQ(step.Point.Value, 5);
    step = StepRuler(cursor, D + 4 * TenMin, -1, 6000, D - 1, D + 1);
    EXPECT_TRUE(SameTime(step.Point.Time, D + 3 * TenMin));
    EXPECT_EQ(step.Point.Flags, RulerNoValueFlags);
    // The next value after the shown range: the graph steps one period forward.
    step = StepRuler(cursor, D, 1, 6000, D - 1, D);
    EXPECT_TRUE(step.Moved);
    EXPECT_EQ(step.PeriodStep, 1);
    EXPECT_TRUE(SameTime(step.Point.Time, D + TenMin));
    step = StepRuler(cursor, D + TenMin, -1, 6000, D + 0.5 * TenMin, D + 1);
    EXPECT_EQ(step.PeriodStep, -1);
    // At the last value the series ends: the ruler stays.
    EXPECT_FALSE(StepRuler(cursor, D + 5 * TenMin, 1, 6000, D - 1, D + 1).Moved);
}

TEST(RulerStepping, AperiodicSeriesMovesValueByValue)
{
    TVectorCursor cursor({{D + 0.1, 3}, {D + 0.37, 4}, {D + 0.8, 7}});
    TRulerStep step = StepRuler(cursor, D + 0.1, 1, 0, D, D + 1);
    EXPECT_DOUBLE_EQ(step.Point.Time, D + 0.37);
    step = StepRuler(cursor, D + 0.37, 1, 0, D, D + 1);
    EXPECT_DOUBLE_EQ(step.Point.Time, D + 0.8);
    EXPECT_EQ(step.Point.Value, 7);
    step = StepRuler(cursor, D + 0.8, -1, 0, D, D + 1);
    EXPECT_DOUBLE_EQ(step.Point.Time, D + 0.37);
}

TEST(RulerStepping, AggregatedRulersReadTheRecordBefore)
{
    const TIntervalRecords records = Days({{1, 0}, {2, 0}, {3, 0x8000}, {4, 0}}, D, D + 3);
    // A ruler at midnight of 2 March shows 1 March and its mean.
    const int row = records.RowAtOrAfter(D + 1);
    EXPECT_EQ(row, 2);
    const TRulerPoint point = RulerOnRow(records, row, 0);
    EXPECT_DOUBLE_EQ(point.Time, D + 1);
    EXPECT_EQ(point.Value, 1);
    EXPECT_EQ(RulerTimeText(point.Time, 1), DisplayDateText(D));
    // Steps stay inside the shown range: rows after the start, not after the end.
    EXPECT_EQ(StepRow(records, 2, 1, D, D + 3), 3);
    EXPECT_EQ(StepRow(records, 3, 5, D, D + 3), 4);
    EXPECT_EQ(StepRow(records, 4, 5, D, D + 2), 3);
    EXPECT_EQ(StepRow(records, 2, -5, D, D + 3), 2);
    // The record of an incomplete day shows "---".
    EXPECT_EQ(RulerValueText(RulerOnRow(records, 4, 0), 1, true), QStringLiteral("---"));
    // Dragged half way between the ends of days 1 and 2: the value between their means.
    const TRulerPoint dragged = DraggedRulerOnRecords(records, D + 1.5, 0, point);
    EXPECT_DOUBLE_EQ(dragged.Value, 1.5);
    EXPECT_EQ(RulerTimeText(D + 1.5, 1, true), DisplayDateText(D + 1.5));
}

TEST(IntervalRecords, CountsDaysMonthsAndYears)
{
    EXPECT_EQ(TIntervalRecords::IntervalCount(1, D, D + 10), 11);
    EXPECT_EQ(TIntervalRecords::IntervalCount(1, D + 0.25, D + 0.75), 1);
    const double jan = EncodeDate(2024, 1, 1);
    EXPECT_EQ(TIntervalRecords::IntervalCount(2, jan, EncodeDate(2024, 3, 1)), 3);
    EXPECT_EQ(TIntervalRecords::IntervalCount(3, jan, EncodeDate(2026, 1, 1)), 3);
    EXPECT_DOUBLE_EQ(TIntervalRecords::IntervalEndOf(2, EncodeDate(2024, 1, 31)), EncodeDate(2024, 2, 29));
}

TEST(IntervalRecords, ComputedThroughTheStatisticsAndReusedInside)
{
    class TDayCounter : public IPeriodStatisticService {
    public:
        int Asked = 0;
        TPeriodValue PeriodValue(TSensorData&, const TSsParameter&, int, int, double start) override
        {
            ++Asked;
            return {start < D + 2, start - D, 0, 0};
        }
        double RangeSum(TSensorData&, int, int, double, double) override { return 0; }
    } statistics;
    PeriodStatisticService::Register(&statistics);
    TVectorCursor cursor({});
    TSsParameter sensor;
    TIntervalRecords records;
    EXPECT_TRUE(records.Update(cursor, sensor, 1, 0, D, D + 10, 0));
    EXPECT_EQ(statistics.Asked, 11);
    EXPECT_EQ(records.Record(3).Flags, 0x8000);
    EXPECT_DOUBLE_EQ(records.Record(2).Mean, 1);
    EXPECT_FALSE(records.Update(cursor, sensor, 1, 0, D + 2, D + 5, 0)); // zoomed inside
    EXPECT_TRUE(records.Update(cursor, sensor, 1, 2, D + 2, D + 5, 0));  // another source
    records.MarkDirty();
    EXPECT_TRUE(records.Update(cursor, sensor, 1, 2, D + 2, D + 5, 0));
    PeriodStatisticService::Register(nullptr);
}

TEST(AggregatedCurve, DrawsEachDayAtItsEndWithGapsForUnusableDays)
{
    const TIntervalRecords records = Days({{1, 0}, {2, 0}, {3, 0xC000}, {4, 0}, {5, 0}, {6, 0}}, D, D + 5);
    const TGraphView view{D, D + 5, 0, 10};
    TRecordingCanvas canvas;
    SetGraphMapping(800, 1000, canvas, false);
    TAggregateRequest request;
    TRangeStats stats;
    EXPECT_EQ(PaintAggregatedCurve(canvas, records, view, request, stats), TCurveOutcome::Drawn);
    canvas.Flush();
    // Days D..D+4 are drawn, one of them unusable; D+5 is kept for a later range.
    EXPECT_EQ(stats.Count, 5);
    EXPECT_EQ(stats.ValidCount, 4);
    EXPECT_DOUBLE_EQ(stats.Sum, 1 + 2 + 4 + 5);
    EXPECT_DOUBLE_EQ(stats.Mean, 3);
    EXPECT_DOUBLE_EQ(stats.MaxTime, D + 4);
    EXPECT_GE(DottedVerticals(canvas), 2); // before and after the missing day
    // The first value stands at the end of its day.
    const bool atDayEnd = std::any_of(canvas.Lines.begin(), canvas.Lines.end(), [&](const TRecordedLine& l) {
        return l.To == QPoint(view.TimeToX(D + 2), view.ValueToY(2)) && l.Pen.Style == TPenStyle::Solid;
    });
    EXPECT_TRUE(atDayEnd);

    // A range inside one day has one record only.
    const TIntervalRecords one = Days({{1, 0}}, D + 0.25, D + 0.75);
    TRecordingCanvas small;
    EXPECT_EQ(PaintAggregatedCurve(small, one, {D + 0.25, D + 0.75, 0, 10}, request, stats),
              TCurveOutcome::NoValues);
    EXPECT_TRUE(Wrote(small, LangText(242)));
    // No usable day at all.
    const TIntervalRecords none = Days({{1, 0x8000}, {2, 0xC000}, {3, 0}}, D, D + 2);
    TRecordingCanvas empty;
    EXPECT_EQ(PaintAggregatedCurve(empty, none, {D, D + 2, 0, 10}, request, stats),
              TCurveOutcome::NoValidValues);
    EXPECT_TRUE(Wrote(empty, LangText(243)));
}

TEST(AggregatedCurve, MissingValuesAreGapsNeverZero)
{
    // A missing first day, a value, a missing day, a value: the polygon runs from value to value,
    // dotted across the marked gap (solid without gap marks), and never down to the bottom.
    const TIntervalRecords records = Days({{5, 0xC000}, {5, 0}, {5, 0xC000}, {5, 0}, {5, 0}}, D, D + 4);
    const TGraphView view{D, D + 4, 0, 10};
    for (int tolerance : {0, 2}) {
        TRecordingCanvas canvas;
        SetGraphMapping(800, 1000, canvas, false);
        TAggregateRequest request;
        request.Tolerance = tolerance;
        TRangeStats stats;
        PaintAggregatedCurve(canvas, records, view, request, stats);
        canvas.Flush();
        const int gapLines = DottedVerticals(canvas);
        EXPECT_EQ(gapLines, tolerance == 0 ? 4 : 1) << tolerance; // the first stretch is always marked
        ASSERT_EQ(int(canvas.Lines.size()) - gapLines, 1) << tolerance;
        for (const TRecordedLine& l : canvas.Lines) {
            if (l.From.x() == l.To.x())
                continue;
            EXPECT_EQ(l.From, QPoint(view.TimeToX(D + 2), 3000)) << tolerance;
            EXPECT_EQ(l.To, QPoint(view.TimeToX(D + 4), 3000)) << tolerance;
            EXPECT_EQ(l.Pen.Style, tolerance == 0 ? TPenStyle::Dot : TPenStyle::Solid) << tolerance;
        }
    }
}

// A day, month or year between two good ones that its completeness rule counts (the medium
// tolerant rule at 0 %) although no value stands behind the extreme pair drawn: a day whose values
// are all flagged 0x2000 keeps 0 at midnight, a month without a usable day its starting extremes.
TEST(AggregatedCurve, ExtremeLinesLeaveAGapWhereThePairHoldsNoValues)
{
    class TMiddleWithoutValues : public IPeriodStatisticService {
    public:
        TExtremePair Invented;
        int Pair = 1;
        int Asked = 0;
        TPeriodValue PeriodValue(TSensorData&, const TSsParameter&, int, int, double) override { return {}; }
        double RangeSum(TSensorData&, int, int, double, double) override { return 0; }
        TIntervalRecord IntervalRecord(TSensorData&, const TSsParameter&, int, int, double start, int,
                                       TIntervalExtremes& extremes) override
        {
            const bool middle = Asked++ == 1;
            const TExtremePair good{8, start + 0.5, 2, start + 0.25, true};
            const TExtremePair pair = middle ? Invented : good;
            extremes = {good.Max, good.MaxTime, good.Min, good.MinTime, good.Max, good.MaxTime, good.Min, good.MinTime};
            (Pair == 1 ? extremes.Max1 : extremes.Max2) = pair.Max;
            (Pair == 1 ? extremes.Min1 : extremes.Min2) = pair.Min;
            (Pair == 1 ? extremes.FirstValid : extremes.SecondValid) = pair.Valid;
            TIntervalRecord record;
            record.Flags = 0;
            record.BlockFlags = 0;
            record.Time = start;
            record.Mean = record.WeightedMean = record.Sum = 5;
            return record;
        }
    };
    const double jan = EncodeDate(2024, 1, 1);
    const struct {
        const char* name;
        int valueType;
        int pair;
        TExtremePair invented;
        double start, end;
    } cases[] = {
        {"day, stored values", 1, 1, {0, D + 1, 0, D + 1, false}, D, D + 3},
        {"month, stored values", 2, 2, {-1e12f, 0, 1e12f, 0, false}, jan, EncodeDate(2024, 4, 1)},
        {"year, monthly values", 3, 1, {-3.4e38f, 0, 3.4e38f, 0, false}, jan, EncodeDate(2027, 1, 1)},
    };
    for (const auto& c : cases) {
        TMiddleWithoutValues statistics;
        statistics.Invented = c.invented;
        statistics.Pair = c.pair;
        PeriodStatisticService::Register(&statistics);
        TVectorCursor cursor({});
        TIntervalRecords records;
        records.Update(cursor, TSsParameter{}, c.valueType, 0, c.start, c.end, 0);
        PeriodStatisticService::Register(nullptr);
        const TGraphView view{c.start, c.end, 0, 10};
        TAggregateRequest request;
        request.Lines.MinMaxShown = true;
        request.Lines.MinMaxMode = c.pair;
        TRecordingCanvas canvas;
        SetGraphMapping(800, 1000, canvas, false);
        TRangeStats stats;
        EXPECT_EQ(PaintAggregatedCurve(canvas, records, view, request, stats), TCurveOutcome::Drawn) << c.name;
        canvas.Flush();
        // Every line that is not a gap mark runs between real figures: the value 5, the minimum 2
        // and the maximum 8; the middle interval is crossed by a marked gap.
        const std::set<int> real = {view.ValueToY(2), view.ValueToY(5), view.ValueToY(8)};
        for (const TRecordedLine& l : canvas.Lines) {
            if (l.From.x() != l.To.x()) {
                EXPECT_TRUE(real.count(l.From.y()) && real.count(l.To.y()))
                    << c.name << ": " << l.From.y() << " to " << l.To.y();
            }
        }
        EXPECT_GE(DottedVerticals(canvas), 2) << c.name;
    }
}

TEST(AggregatedCurve, SmoothingWindowsStayInsideTheRecords)
{
    std::vector<std::pair<double, std::uint16_t>> values;
    for (double v : {1, 2, 3, 10, 5, 6})
        values.push_back({v, 0});
    const TIntervalRecords records = Days(values, D, D + 5);
    EXPECT_TRUE(records.WindowInside(2, 3));
    EXPECT_FALSE(records.WindowInside(1, 3));
    EXPECT_FALSE(records.WindowInside(6, 3));
    EXPECT_FLOAT_EQ(float(records.FilterValue(2, 3, 1, 0)), 2);
    EXPECT_FLOAT_EQ(float(records.FilterValue(4, 3, 2, 0)), 5);    // median of 3, 10, 5
    EXPECT_FLOAT_EQ(float(records.FilterValue(4, 2, 1, 0)), 6.5f); // records 3 and 4
    EXPECT_EQ(records.FilterValue(3, 1, 1, 0), 3);                 // width 1: the value itself
    const TIntervalRecords flagged = Days({{1, 0}, {2, 0x8000}, {3, 0}, {4, 0}}, D, D + 3);
    EXPECT_EQ(flagged.WindowFlags(3, 3), 0x8000);
    EXPECT_EQ(flagged.WindowFlags(4, 2), 0);

    // Only the smoothed line: the value line is not evaluated, the smoothed one starts at the
    // second record (its window would reach before the first) in the filter colour.
    TAggregateRequest request;
    request.Filter = Qt::blue;
    request.Lines.FilterShown = true;
    request.Lines.FilterWidth = 3;
    request.Lines.SmoothedOnly = true;
    TRecordingCanvas canvas;
    TRangeStats stats;
    const TGraphView view{D, D + 5, 0, 10};
    EXPECT_EQ(PaintAggregatedCurve(canvas, records, view, request, stats), TCurveOutcome::Drawn);
    canvas.Flush();
    EXPECT_EQ(stats.Count, 0);
    ASSERT_FALSE(canvas.Lines.empty());
    EXPECT_TRUE(std::all_of(canvas.Lines.begin(), canvas.Lines.end(),
                            [](const TRecordedLine& l) { return l.Pen.Color == QColor(Qt::blue); }));
    const int firstX = std::min_element(canvas.Lines.begin(), canvas.Lines.end(), [](auto& a, auto& b) {
                           return std::min(a.From.x(), a.To.x()) < std::min(b.From.x(), b.To.x());
                       })->From.x();
    EXPECT_EQ(firstX, view.TimeToX(D + 2)); // the end of record 2
}

TEST(AggregatedCurve, SmoothedGraphOnlyStillFeedsATrendOfUnsmoothedValuesAndCountsThem)
{
    const TIntervalRecords records = Days({{1, 0}, {2, 0}, {3, 0x8000}, {4, 0}, {5, 0}, {6, 0}}, D, D + 5);
    TAggregateRequest request;
    request.Curve = Qt::black;
    request.Filter = Qt::blue;
    request.Lines.FilterShown = true;
    request.Lines.FilterWidth = 3;
    request.Lines.SmoothedOnly = true;
    std::vector<double> fed;
    request.TrendFeed = [&](double v, double) { fed.push_back(v); };
    TRecordingCanvas canvas;
    TRangeStats stats;
    const TGraphView view{D, D + 5, 0, 10};
    EXPECT_EQ(PaintAggregatedCurve(canvas, records, view, request, stats), TCurveOutcome::Drawn);
    canvas.Flush();
    // The value line is not drawn, but the trend gets its usable values and the statistics line
    // counts every record of the range.
    EXPECT_EQ(fed, (std::vector<double>{1, 2, 4, 5}));
    EXPECT_EQ(stats.Count, 5);
    EXPECT_EQ(stats.ValidCount, 4);
    EXPECT_DOUBLE_EQ(stats.Sum, 12);
    ASSERT_FALSE(canvas.Lines.empty());
    EXPECT_TRUE(std::all_of(canvas.Lines.begin(), canvas.Lines.end(),
                            [](const TRecordedLine& l) { return l.Pen.Color == QColor(Qt::blue); }));
}

TEST(AxisLimits, ClicksNearTheAxisEndsAndTypedAnswers)
{
    bool upper = false;
    EXPECT_TRUE(IsAxisLimitClick(6050, 75, upper));
    EXPECT_TRUE(upper);
    EXPECT_TRUE(IsAxisLimitClick(-60, 75, upper));
    EXPECT_FALSE(upper);
    EXPECT_FALSE(IsAxisLimitClick(3000, 75, upper));
    // Which axis: single graph; multigraph with the active and the right axis; one per curve.
    EXPECT_EQ(ClickedAxisSlot(-500, 1, true, 1, 1), 1);
    EXPECT_EQ(ClickedAxisSlot(1, 1, true, 1, 1), 0);
    EXPECT_EQ(ClickedAxisSlot(-500, 3, false, 2, 3), 0);
    EXPECT_EQ(ClickedAxisSlot(-200, 3, false, 2, 3), 2);
    EXPECT_EQ(ClickedAxisSlot(6200, 3, false, 2, 3), 3);
    struct Case {
        int X, Slot;
    };
    for (const Case c : {Case{-1, 1}, Case{-1200, 3}, Case{-2499, 5}, Case{6001, 2}, Case{7300, 4}, Case{8499, 6},
                         Case{-1000, 0}, Case{6500, 0}})
        EXPECT_EQ(ClickedAxisSlot(c.X, 6, true, 1, 2), c.Slot) << c.X;
    EXPECT_EQ(ClickedAxisSlot(8200, 5, true, 1, 2), 0); // no sixth curve
    double lo = 0, hi = 50;
    EXPECT_TRUE(ApplyAxisLimit(QStringLiteral("12,5"), true, lo, hi));
    EXPECT_EQ(hi, 12.5);
    EXPECT_FALSE(ApplyAxisLimit(QStringLiteral("abc"), false, lo, hi));
    EXPECT_FALSE(ApplyAxisLimit(QStringLiteral("12.5"), false, lo, hi)); // equal to the other end
    EXPECT_EQ(lo, 0);
    EXPECT_TRUE(ApplyAxisLimit(QStringLiteral("-3"), false, lo, hi));
    EXPECT_EQ(lo, -3);
}

TEST(FollowNewest, MovesByQuartersAndEndsOnEmptyOrSpanlessRanges)
{
    // Span 12 h, newest 30 min before the end: one step of 3 h forward.
    TTimeRange shown = FollowNewest({D, D + 0.5}, D + 0.5 - 1.0 / 48);
    EXPECT_NEAR(shown.Start, D + 0.125, 1e-8);
    EXPECT_NEAR(shown.End, D + 0.625, 1e-8);
    // Newest in the first half: back by quarters until it lies in the third quarter.
    shown = FollowNewest({D, D + 4}, D - 2.5);
    EXPECT_GT(D - 2.5, shown.Start + 2);
    EXPECT_LT(D - 2.5, shown.End - 1.0 / 3);
    // Already between the middle and the last twelfth: unchanged.
    EXPECT_EQ(FollowNewest({D, D + 4}, D + 3), (TTimeRange{D, D + 4}));
    // No values, no span: the range stays instead of walking back to the date origin.
    EXPECT_EQ(FollowNewest({D, D + 4}, 0), (TTimeRange{D, D + 4}));
    EXPECT_EQ(FollowNewest({D, D}, D + 1), (TTimeRange{D, D}));
}

TEST(CurveDecorations, LockMarkerAndCorruptDays)
{
    TSsParameter sensor;
    sensor.Aperiodic = 1;
    sensor.RedundantMode = 1;
    struct Case {
        double Lock;
        bool Text;
        bool Line;
    };
    for (const Case c : {Case{D + 0.5, true, true}, Case{D - 1, true, false}, Case{D + 1, false, false}}) {
        sensor.RedLockTime = c.Lock;
        TRecordingCanvas canvas;
        DrawLockMarker(canvas, sensor, {D, D + 1, 0, 10}, Qt::red, 150);
        canvas.Flush();
        EXPECT_EQ(Wrote(canvas, LangText(780)), c.Text) << c.Lock - D;
        const bool line = std::any_of(canvas.Lines.begin(), canvas.Lines.end(), [](const TRecordedLine& l) {
            return l.From.x() == 3000 && l.Pen.Color == QColor(Qt::red);
        });
        EXPECT_EQ(line, c.Line) << c.Lock - D;
    }
    // The single-value curve draws the marker and names a day whose values run backwards.
    sensor.RedLockTime = D + 0.5;
    TVectorCursor cursor({{D + 0.2, 1}, {D + 0.4, 2}, {D + 0.3, 3}, {D + 0.6, 4}});
    TRecordingCanvas canvas;
    TGraphCache cache;
    TRangeStats stats;
    PaintSingleValueCurve(canvas, cursor, sensor, {D, D + 1, 0, 10}, TSingleCurveRequest{}, cache, stats);
    EXPECT_TRUE(Wrote(canvas, LangText(780)));
    EXPECT_DOUBLE_EQ(stats.CorruptDay, D);
    TRecordingCanvas again; // from the cache
    PaintSingleValueCurve(again, cursor, sensor, {D, D + 1, 0, 10}, TSingleCurveRequest{}, cache, stats);
    EXPECT_TRUE(Wrote(again, LangText(780)));
    EXPECT_DOUBLE_EQ(stats.CorruptDay, D);
}

TEST(DayOverview, DaysGiveTheirLevelAStrokeWithoutABlockAndNothingWithoutAValue)
{
    // Four days from 10:00 on the 1st to 10:00 on the 5th; the axis runs 0..10.
    const double first = EncodeDate(2024, 5, 1) + 10 / 24.0;
    auto day = [](int k, std::uint16_t flags, std::uint16_t block, double mean, double sum) {
        TIntervalRecord r;
        r.Time = EncodeDate(2024, 5, 1) + k;
        r.Flags = flags;
        r.BlockFlags = block;
        r.Mean = mean;
        r.Sum = sum;
        return r;
    };
    TIntervalRecords days;
    days.Assign(1, 0,
                {day(0, 0, 0, 2.5, 40), day(1, 0xC000, 0x1C, 0, 0), day(2, 0xC000, 0, 0, 0), day(3, 0x8000, 0, 12, -3),
                 day(4, 0, 0, 1, 1)},
                first, first + 4);
    EXPECT_EQ(DayOverview(days, 0, first, first + 4, 0, 10),
              (std::vector<TDayMark>{{0, false, 0.25}, {0.25, true, 0}, {0.75, false, 1.0}}));
    const std::vector<TDayMark> sums = DayOverview(days, 2, first, first + 4, 0, 10);
    ASSERT_EQ(sums.size(), 3u);
    EXPECT_EQ(sums[0].Level, 1.0);
    EXPECT_EQ(sums[2].Level, 0.0);
    EXPECT_TRUE(DayOverview(days, 0, first, first, 0, 10).empty());
}

TEST(AxisLimits, LabelFormatHasTheSensorsDecimals)
{
    const struct {
        int Decimals;
        const char* Format;
    } cases[] = {{-1, "0"}, {0, "0"}, {1, "0.0"}, {3, "0.000"}, {12, "0.0000000000"}};
    for (const auto& c : cases)
        EXPECT_EQ(ValueAxisFormat(c.Decimals), QString::fromLatin1(c.Format)) << c.Decimals;
}

TEST(RulerPosition, LineTextsNameTheEarlierRulerFirstAndTheDistance)
{
    const QString gap = QStringLiteral("   ");
    const TRulerPoint early{D + 0.25, 1.5, 0};
    const TRulerPoint late{D + 1.5, 4, 0}; // one day and six hours later
    for (const bool swapped : {false, true}) {
        const TRulerLineTexts texts =
            swapped ? RulerLineTexts(late, early, -1, 2, 0, 0) : RulerLineTexts(early, late, -1, 2, 0, 0);
        EXPECT_EQ(texts.Left, RulerTimeText(early.Time, 0) + gap + QStringLiteral("1.50")) << swapped;
        EXPECT_EQ(texts.Middle, QStringLiteral("1 ") + LangText(202) + QStringLiteral("  06:00:00") + gap +
                                    QStringLiteral("2.50"));
        EXPECT_EQ(texts.Right, RulerTimeText(late.Time, 0) + gap + QStringLiteral("4.00")) << swapped;
    }
    // Several days; a ruler without a value leaves the value distance open.
    const TRulerLineTexts open = RulerLineTexts(early, {D + 3.25, 0, RulerNoValueFlags}, -1, 2, 0, 0);
    EXPECT_EQ(open.Middle, QStringLiteral("3 ") + LangText(91) + QStringLiteral("  00:00:00") + gap +
                               QStringLiteral("---"));
    // Monthly values: the dragged ruler names the month it stands in, the other the month before it.
    const TRulerLineTexts dragged = RulerLineTexts({EncodeDate(2024, 1, 1), 1, 0}, {D, 2, 0}, 1, 1, 2, 0);
    EXPECT_EQ(dragged.Left, QStringLiteral("12/2023") + gap + QStringLiteral("1.0"));
    EXPECT_EQ(dragged.Right, QStringLiteral("03/2024") + gap + QStringLiteral("2.0"));
}

// A zoom rectangle dragged leftwards: its left corner is the one under the mouse, and a corner on
// the value 0 is a value, not a missing one.
TEST(RulerPosition, ZoomTextsNameTheLeftCornerFirstAndTheSpan)
{
    const QString gap = QStringLiteral("   ");
    const TRulerLineTexts texts = ZoomLineTexts(D + 2, 12.5, D + 0.5, 0, 1);
    EXPECT_EQ(texts.Left, RulerTimeText(D + 0.5, 0) + gap + QStringLiteral("0.0"));
    EXPECT_EQ(texts.Middle, QStringLiteral("1 ") + LangText(202) + QStringLiteral("  12:00:00") + gap +
                                QStringLiteral("12.5"));
    EXPECT_EQ(texts.Right, RulerTimeText(D + 2, 0) + gap + QStringLiteral("12.5"));
}

// The side texts stand under the extra value axes of a multigraph that shows every curve's axis:
// with dynamic axes as many as the curves take on each side, else room for two.
TEST(RulerPosition, RulerLineSidesMoveOutWithTheExtraAxes)
{
    const struct {
        int Curves;
        bool AllAxes, Dynamic;
        int Left, Right;
    } cases[] = {
        {1, true, false, 0, 6000},     {2, false, false, 0, 6000},    {2, true, false, -2000, 8000},
        {6, true, false, -2000, 8000}, {2, true, true, 0, 6000},      {3, true, true, -1000, 6000},
        {4, true, true, -1000, 7000},  {5, true, true, -2000, 7000},  {6, true, true, -2000, 8000},
    };
    for (const auto& c : cases) {
        const TRulerLineSides sides = RulerLineSides(c.Curves, c.AllAxes, c.Dynamic);
        EXPECT_EQ(sides.LeftX, c.Left) << c.Curves << c.AllAxes << c.Dynamic;
        EXPECT_EQ(sides.RightX, c.Right) << c.Curves << c.AllAxes << c.Dynamic;
    }
}

// Whatever their lengths, the three ruler texts keep two blanks apart: at the full height with
// the middle text centred when they fit, moved off the centre into the room left, else smaller.
TEST(RulerPosition, RulerLineTextsNeverRunIntoEachOther)
{
    // A font whose letters are half as wide as high.
    const auto widthAt = [](const QString& text, int h) { return text.size() * h / 2.0; };
    const auto chars = [](int n) { return QString(n, QLatin1Char('x')); };
    const struct {
        const char* Name;
        TRulerLineTexts Texts;
        TRulerLineSides Sides;
        int Height, Middle; // expected
    } cases[] = {
        {"short texts", {chars(10), chars(10), chars(10)}, {}, 200, 3000},
        {"a long left text pushes the middle one right", {chars(40), chars(10), chars(5)}, {}, 200, 4700},
        {"a long right text pushes it left", {chars(5), chars(10), chars(40)}, {}, 200, 1300},
        {"three long texts are written smaller", {chars(28), chars(24), chars(28)}, {}, 135, 3000},
        {"under a multigraph's extra axes they fit whole", {chars(28), chars(24), chars(28)}, {-2000, 8000}, 200, 3000},
        {"far too long for the line", {chars(200), chars(200), chars(200)}, {}, 18, 3000},
    };
    for (const auto& c : cases) {
        const TRulerLineLayout line = LayOutRulerLine(widthAt, c.Texts, c.Sides, 200);
        const double gap = widthAt(QStringLiteral("  "), line.Height);
        const double halfMiddle = widthAt(c.Texts.Middle, line.Height) / 2;
        EXPECT_EQ(line.Height, c.Height) << c.Name;
        EXPECT_EQ(line.LeftX, c.Sides.LeftX) << c.Name;
        EXPECT_EQ(line.RightX, c.Sides.RightX) << c.Name;
        EXPECT_EQ(line.MiddleX, c.Middle) << c.Name;
        EXPECT_LE(line.LeftX + widthAt(c.Texts.Left, line.Height) + gap, line.MiddleX - halfMiddle + 0.5) << c.Name;
        EXPECT_LE(line.MiddleX + halfMiddle + gap, line.RightX - widthAt(c.Texts.Right, line.Height) + 0.5) << c.Name;
    }
}

// A multigraph writes both side texts in the active curve's colour; a single graph in black, or
// with the option in the colour of the handle of the ruler each text belongs to.
TEST(RulerPosition, SideTextsTakeTheActiveCurvesOrTheirHandlesColour)
{
    const TRulerPoint early{D, 1, 0};
    const TRulerPoint late{D + 1, 2, 0};
    const QColor curve(Qt::red), active(Qt::green), inactive(Qt::blue), black(Qt::black);
    const struct {
        const char* Name;
        bool Multigraph, Colored;
        TRulerPoint A, B;
        int ActiveRuler;
        QColor Left, Right;
    } cases[] = {
        {"multigraph", true, false, early, late, 0, curve, curve},
        {"multigraph, option on", true, true, late, early, 1, curve, curve},
        {"single graph", false, false, early, late, 0, black, black},
        {"single graph, option on", false, true, early, late, 0, active, inactive},
        {"ruler A on the right", false, true, late, early, 0, inactive, active},
        {"ruler B active", false, true, early, late, 1, inactive, active},
        {"same time: A is the left one", false, true, early, early, 1, inactive, active},
    };
    for (const auto& c : cases) {
        const TRulerColoring coloring{c.Multigraph, curve, c.Colored, active, inactive};
        const TRulerLineColors colors = RulerLineColors(coloring, c.A, c.B, c.ActiveRuler);
        EXPECT_EQ(colors.Left, c.Left) << c.Name;
        EXPECT_EQ(colors.Right, c.Right) << c.Name;
    }
}

// A ruler on single values names date and time, midnight included.
TEST(RulerPosition, TheHandleHasTheSetSizeAndStaysWholeAtTheRightEdge)
{
    struct TCase {
        QPoint Top;
        int Size;
        int ClientWidth;
        QRect Handle;
    };
    const TCase cases[] = {
        {{100, 50}, 9, 800, QRect(96, 41, 9, 9)},
        {{100, 50}, 5, 800, QRect(98, 45, 5, 5)},
        {{100, 50}, 13, 800, QRect(94, 37, 13, 13)},
        {{791, 50}, 9, 800, QRect(787, 41, 9, 9)}, // 791 + 9 is not beyond the width: centred
        {{795, 50}, 9, 800, QRect(792, 41, 9, 9)}, // beyond it: centred on the width less half
        {{800, 50}, 13, 800, QRect(788, 37, 13, 13)},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(RulerHandleRect(c.Top, c.Size, c.ClientWidth), c.Handle)
            << c.Top.x() << " " << c.Size << " " << c.ClientWidth;
}

TEST(RulerPosition, RulerAtMidnightShowsDateAndTime)
{
    for (const double t : {D, D + 0.25})
        EXPECT_EQ(RulerTimeText(t, 0), DisplayDateText(t) + QLatin1Char(' ') + LongTimeText(t)) << t;
}
