/*
 * Draws the curves of stored interval records and gathers the range statistics on the way.
 * PaintAggregatedCurve clears the statistics and builds one short-lived line object for each line
 * wanted. Its Paint picks the records the view covers, skips unusable ones at the front and walks
 * the rest, counting, feeding the trend and drawing each value or gap. The canvas's pen position
 * carries over from one record to the next, so the records must be walked in rising order. Lines
 * painted later lie over earlier ones.
 */
#include "graph/window/AggregatedCurve.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "graph/draw/GraphCanvas.h"
#include "graph/draw/GraphMarkers.h"
#include "graph/draw/GraphText.h"
#include "graph/draw/SeriesPainter.h"
#include "graph/window/IntervalRecords.h"

#include <algorithm>

namespace {
enum TLineKind { lkValue = 1, lkSmoothed = 2, lkMinimum = 3, lkMaximum = 4 };

// One line through the interval records; one object per line keeps the walk's state together.
class TIntervalLine {
public:
    TIntervalLine(TGraphCanvas& canvas, const TIntervalRecords& records, const TGraphView& view,
                  const TAggregateRequest& request, TLineKind kind, int graphType, bool draw = true)
        : canvas(canvas), records(records), view(view), request(request), kind(kind), type(graphType),
          width(std::clamp(request.Lines.FilterWidth, 1, 300)), y0(view.ValueToY(0)), draw(draw)
    {
    }

    // n: the intervals of the view; stats grow only for the value line.
    TCurveOutcome Paint(int n, TRangeStats& stats);

private:
    TGraphCanvas& canvas;
    const TIntervalRecords& records;
    const TGraphView& view;
    const TAggregateRequest& request;
    const TLineKind kind;
    const int type;
    // The constructor bounds it to 1..300, so the window calls get a usable width whatever the
    // request holds.
    const int width;
    // Canvas y of the value 0, where bars and peaks have their foot.
    const int y0;
    const bool draw; // false: the line is only evaluated, for the statistics and the trend
    bool drewValue = false; // a value of this line has been drawn
    QPoint lastValue;       // the polygon's last point drawn

    bool ExtremeLine() const { return kind == lkMinimum || kind == lkMaximum; }
    // The extreme pair the minimum and maximum lines draw.
    int Pair() const { return request.Lines.MinMaxMode == 2 ? 2 : 1; }
    // Only daily records (value type 1) judge the second pair by its own block flag; other cases
    // go by the record's Flags.
    bool SecondPairOfDays() const { return ExtremeLine() && records.ValueType() == 1 && Pair() == 2; }
    // Decides whether record k gives this line a value. Gaps, line breaks and the trend all follow
    // from it, so ValueOf is asked only after it has said yes.
    bool Usable(int k) const
    {
        if (kind == lkSmoothed)
            return records.WindowFlags(k, width) == 0;
        if (!ExtremeLine())
            return records.Record(k).Flags == 0;
        // An interval its rule counts may still hold no values behind the pair: a gap too.
        const bool counted =
            SecondPairOfDays() ? !(records.Record(k).BlockFlags & 0x10) : records.Record(k).Flags == 0;
        return counted && records.Extremes(k).Pair(Pair()).Valid;
    }
    bool CountsAsValid(int k) const
    {
        return kind == lkSmoothed ? records.WindowFlags(k, width) == 0 : records.Record(k).Flags == 0;
    }
    // An empty function tests false. Otherwise exactly one kind matches, so the extreme lines
    // never feed the trend.
    bool FeedsTrend() const
    {
        return request.TrendFeed && kind == (request.TrendFromSmoothed ? lkSmoothed : lkValue);
    }
    QColor Color() const
    {
        return kind == lkValue ? request.Curve : kind == lkSmoothed ? request.Filter : request.MinMax;
    }
    double ValueOf(int k) const;
    int X(double t) const { return view.TimeToX(t); }
    // Changes a copy of the current pen, so the colour and width set at the start of Paint survive
    // a change of style.
    void SetStyle(TPenStyle style)
    {
        TGraphPen pen = canvas.Pen();
        pen.Style = style;
        canvas.SetPen(pen);
    }
    void Note(int text)
    {
        // A line that is only evaluated must leave no text over the lines that are shown.
        if (!draw)
            return;
        canvas.SetFontColor(text == 242 ? QColor(Qt::black) : Color());
        DrawUnclippedText(canvas, (PlotX0 + PlotX1) / 2, (PlotY0 + PlotY1) / 2 + request.FontHeight, 0,
                          2 * request.FontHeight, LangText(text), taCentre);
        canvas.SetFontColor(Qt::black);
    }
    void DrawUsable(int k, int u, int x, int xP, int y);
    void DrawUnusable(int k, int u, int x, int xP);
};

// The smoothed line reads FilterSourceType and the value line SourceType, so the two may show
// different quantities. Paint reads the value line's records itself and comes here for the other
// kinds.
double TIntervalLine::ValueOf(int k) const
{
    switch (kind) {
    case lkSmoothed:
        return records.FilterValue(k, width, request.Lines.FilterType, request.FilterSourceType);
    case lkMinimum:
        return records.Extremes(k).Pair(Pair()).Min;
    case lkMaximum:
        return records.Extremes(k).Pair(Pair()).Max;
    default:
        return records.Record(k).Of(request.SourceType);
    }
}

// Draws the value of record k at x, the end of its interval; xP is the end of the interval before
// and u the first record of the walk. At k == u the record before is not looked at, so no gap is
// marked there.
void TIntervalLine::DrawUsable(int k, int u, int x, int xP, int y)
{
    const bool prevUsable = k > u && Usable(k - 1);
    const bool gapMarks = request.Tolerance < 2;
    switch (type) {
    case gtPolygon:
        // A missing value is a gap, never 0: the line runs on from the last value, dotted across
        // a marked gap.
        if (k > u && !prevUsable && gapMarks) {
            DrawGapLine(canvas, xP, Color());
            SetStyle(TPenStyle::Dot);
        }
        if (drewValue) {
            // Marking a gap may have moved the pen, so the polygon first goes back to its last
            // value.
            if (canvas.PenPosition() != lastValue)
                canvas.MoveTo(lastValue.x(), lastValue.y());
            canvas.LineTo(x, y);
        } else {
            // The first value only places the pen; a polygon with a single value therefore shows
            // no line.
            canvas.MoveTo(x, y);
        }
        SetStyle(TPenStyle::Solid);
        drewValue = true;
        lastValue = QPoint(x, y);
        break;
    case gtSteps:
        if (prevUsable) {
            // The pen still stands at xP on the previous level, so this draws the riser and the
            // LineTo after the branch draws the tread.
            canvas.LineTo(xP, y);
        } else {
            if (k > u && gapMarks)
                DrawGapLine(canvas, xP, Color());
            SetStyle(TPenStyle::Solid);
            // Without gap marks the riser stands where the last drawn value ended, and the tread
            // then spans the missing intervals. With marks the line starts afresh at xP.
            if (!gapMarks && drewValue)
                canvas.LineTo(canvas.PenPosition().x(), y);
            else
                canvas.MoveTo(xP, y);
        }
        canvas.LineTo(x, y);
        drewValue = true;
        break;
    case gtBars:
        if (k > u && !prevUsable && gapMarks)
            DrawGapLine(canvas, xP, Color());
        // When both interval ends fall on the same x, a rectangle would have no width, so a line
        // stands in for the bar.
        if (xP == x) {
            canvas.Line(x, y, x, y0);
        } else {
            canvas.SetBrush(TGraphBrush{Color(), true});
            canvas.Rectangle(xP, y, x, y0);
            canvas.SetBrush(TGraphBrush{Color(), false});
        }
        break;
    case gtCrosses: {
        const QSize cross = CurveCrossSize(canvas);
        DrawCrossMarker(canvas, x, y, cross.width(), cross.height());
        break;
    }
    case gtDots:
        canvas.Line(x, y, x + 2, y);
        break;
    default: // peaks
        canvas.Line(x, y0, x, y);
        break;
    }
}

// Marks a gap only at its first record. With records 4 and 7 usable and 5 and 6 not, record 5
// draws a mark here, record 6 none, and for polygons, steps and bars DrawUsable marks the other
// end at record 7.
void TIntervalLine::DrawUnusable(int k, int u, int x, int xP)
{
    if (request.Tolerance >= 2 || k <= u || !Usable(k - 1))
        return;
    // The gap begins where the line's last value stands (the end of the record before).
    const bool lineEndsAtPrevious = type == gtPolygon || type == gtSteps || type == gtBars;
    DrawGapLine(canvas, lineEndsAtPrevious ? xP : x, Color());
}

TCurveOutcome TIntervalLine::Paint(int n, TRangeStats& stats)
{
    if (draw) {
        canvas.SetPen(TGraphPen{Color(), request.PenWidth, TPenStyle::Solid, TPenMode::Copy});
        canvas.SetBrush(TGraphBrush{Color(), false});
    }
    const int count = records.Count();
    int u = 1;
    // Stops at the last record that begins no later than the view. With records beginning on days
    // 1, 2, 3 and 4 and a view from day 3, u becomes 3.
    while (u < count && TimeNotAfter(records.Record(u + 1).Time, view.StartTime))
        ++u;
    if (count <= 1 || u >= count) {
        Note(242);
        return TCurveOutcome::NoValues;
    }
    // Last record of the walk: u = 3 and n = 10 give 11, or the last record there is if that comes
    // earlier.
    int w = std::min(u + n - 2, count);
    // Keeps the whole smoothing window inside the records. With 10 records a width of 5 leaves
    // records 3 to 8; an even width of 4 reaches two back and one ahead, leaving 3 to 9.
    if (kind == lkSmoothed) {
        while (w >= 1 && w + (width - 1) / 2 > count)
            --w;
        u = std::max(u, width / 2 + 1);
    }
    int i = u;
    // With nothing usable i ends at w + 1, the search below does not run and text 243 results.
    while (i <= w && !Usable(i))
        ++i;
    bool anyValid = false;
    for (int k = i; k <= w && !anyValid; ++k)
        anyValid = CountsAsValid(k);
    if (!anyValid) {
        Note(243);
        return TCurveOutcome::NoValidValues;
    }
    if (i > u && draw)
        DrawGapLine(canvas, X(records.Record(i).Time), Color());
    for (int k = i; k <= w; ++k) {
        const TIntervalRecord& r = records.Record(k);
        const bool usable = Usable(k);
        double v = 0;
        if (kind == lkValue) {
            // Counts flagged records too, but not the unusable ones skipped at the front. Ten
            // records walked with two flagged give Count 10 and ValidCount 8.
            ++stats.Count;
            if (r.Flags == 0) {
                v = r.Of(request.SourceType);
                stats.Sum += v;
                if (v < stats.Min) {
                    stats.Min = float(v);
                    stats.MinTime = r.Time;
                }
                if (v > stats.Max) {
                    stats.Max = float(v);
                    stats.MaxTime = r.Time;
                }
                ++stats.ValidCount;
            }
        } else if (usable) {
            v = ValueOf(k);
        }
        if (usable && FeedsTrend())
            request.TrendFeed(kind == lkValue ? r.Of(request.SourceType) : v, records.IntervalEnd(k));
        // Statistics and trend must stay above this point, as a hidden value line still has to
        // supply both.
        if (!draw)
            continue;
        const int x = X(records.IntervalEnd(k));
        // Record 1 has no interval before it, so its bar or step begins at x 0.
        const int xP = k == 1 ? 0 : X(records.IntervalEnd(k - 1));
        if (usable)
            DrawUsable(k, u, x, xP, view.ValueToY(kind == lkValue ? r.Of(request.SourceType) : v));
        else
            DrawUnusable(k, u, x, xP);
    }
    canvas.Flush();
    return TCurveOutcome::Drawn;
}
} // namespace

TCurveOutcome PaintAggregatedCurve(TGraphCanvas& canvas, const TIntervalRecords& records,
                                   const TGraphView& view, const TAggregateRequest& request,
                                   TRangeStats& stats)
{
    // Cleared once here, because Paint only adds to what it is given.
    stats = TRangeStats{};
    const int n = TIntervalRecords::IntervalCount(records.ValueType(), view.StartTime, view.EndTime);
    const TAggregateLines& lines = request.Lines;
    // A width below 1 switches smoothing off here; it is not raised to 1.
    const bool smoothed = lines.FilterShown && lines.FilterWidth >= 1;
    TCurveOutcome outcome = TCurveOutcome::Drawn;
    // Lines other than the value line get statistics that are thrown away, so they cannot disturb
    // the caller's. Each call replaces the outcome.
    auto line = [&](TLineKind kind, int graphType, bool draw = true) {
        TRangeStats unused;
        outcome = TIntervalLine(canvas, records, view, request, kind, graphType, draw)
                      .Paint(n, kind == lkValue ? stats : unused);
    };
    // Daily lines are painted as maximum, value, minimum in the chosen graph type, so with bars of
    // positive values the shorter bar lies over the longer one. Other records get both extremes as
    // polygons, before the value line.
    const bool daily = records.ValueType() == 1;
    if (lines.MinMaxShown)
        line(daily ? lkMaximum : lkMinimum, daily ? request.GraphType : gtPolygon);
    if (lines.MinMaxShown && !daily)
        line(lkMaximum, gtPolygon);
    // Hidden behind the smoothed line, the value line still counts its records for the
    // statistics line and feeds a trend taken from the unsmoothed values.
    const bool valueLineShown = !(smoothed && lines.SmoothedOnly);
    if (valueLineShown || (request.TrendFeed && !request.TrendFromSmoothed))
        line(lkValue, request.GraphType, valueLineShown);
    if (lines.MinMaxShown && daily)
        line(lkMinimum, request.GraphType);
    if (smoothed)
        line(lkSmoothed, request.GraphType);
    // Without a valid record the mean is 0, which avoids a division by zero.
    stats.Mean = stats.ValidCount > 0 ? stats.Sum / stats.ValidCount : 0;
    canvas.SetPen(TGraphPen{Qt::black, 1, TPenStyle::Solid, TPenMode::Copy});
    canvas.SetBrush(TGraphBrush{Qt::white, false});
    return outcome;
}
