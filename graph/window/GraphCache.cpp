/*
 * Condenses painted values into columns and redraws the curve from them. Add files each value
 * under the x its time has in the view of the painting, while a bit set records which columns are
 * filled. Draw then walks the filled columns from left to right and recomputes x from the stored
 * times, which is what lets the same columns serve a zoomed view. Clear has to run before the
 * cache is filled for another range, as Add merges into whatever a column already holds.
 */
#include "graph/window/GraphCache.h"

#include "core/base/DateHelpers.h"
#include "graph/draw/GraphCanvas.h"
#include "graph/draw/GraphMarkers.h"
#include "graph/draw/SeriesPainter.h"

#include <algorithm>
#include <bit>
#include <cmath>

// The pen is put back afterwards because callers draw on with the colour and style they had set.
void DrawGapLine(TGraphCanvas& canvas, int x, const QColor& color)
{
    const TGraphPen saved = canvas.Pen();
    canvas.SetPen(TGraphPen{color, saved.Width, TPenStyle::Dot, TPenMode::Copy});
    canvas.Line(x, PlotY1, x, PlotY0);
    canvas.SetPen(saved);
}

int TColumnSet::NextFrom(int c) const
{
    if (c < 0)
        c = 0;
    if (c >= CacheColumns)
        return CacheColumns;
    size_t w = size_t(c / 64);
    // The mask drops the columns below c within its word: for c = 70 that is word 1 without its
    // lowest 6 bits, so the search starts at column 70 itself.
    std::uint64_t bits = words[w] & (~std::uint64_t(0) << (c % 64));
    while (bits == 0) {
        if (++w == words.size())
            return CacheColumns;
        bits = words[w];
    }
    return int(w * 64) + std::countr_zero(bits);
}

int TColumnSet::LastBefore(int c) const
{
    if (c <= 0)
        return -1;
    if (c > CacheColumns)
        c = CacheColumns;
    const int last = c - 1;
    size_t w = size_t(last / 64);
    // The mirror of the mask in NextFrom: for c = 70 the last candidate is 69, and the shift by 58
    // keeps the lowest 6 bits of word 1, columns 64 to 69.
    std::uint64_t bits = words[w] & (~std::uint64_t(0) >> (63 - last % 64));
    while (bits == 0) {
        if (w == 0)
            return -1;
        bits = words[--w];
    }
    return int(w * 64) + 63 - std::countl_zero(bits);
}

void TGraphCache::Clear()
{
    // A disabled cache is left untouched, its Valid flag included.
    if (Disabled)
        return;
    // Only the columns written since the last clearing hold anything.
    for (int c : written) {
        columns[size_t(c)] = TColumn{};
        filled.Erase(c);
    }
    written.clear();
    Valid = false;
}

void TGraphCache::Add(const TTimeToX& timeToX, bool isVoid, bool changed, bool notForStat, double time,
                      float value, int counted)
{
    // A NaN is dropped before anything is counted, so it appears neither in the curve nor in the
    // column's counts.
    if (Disabled || std::isnan(value))
        return;
    const int g = timeToX(time);
    if (g < 0 || g >= CacheColumns)
        return;
    TColumn& c = columns[g];
    // Has to be tested before the count and the time are set below, since Clear resets only the
    // columns listed here.
    if (c.Time == 0 && c.Count == 0)
        written.push_back(g);
    c.Count += counted;
    if (!isVoid && !notForStat)
        ++c.ValidCount;
    // The first value fixes the column's time; later ones only move the last value and the
    // extremes. Once a column is void, its last value no longer changes.
    if (c.Time != 0) {
        if (!c.Void) {
            c.LastValue = value;
            c.Multi = true;
        }
    } else {
        c.Time = time;
        if (!isVoid)
            c.FirstValue = c.LastValue = value;
    }
    if (c.Time != 0)
        filled.Insert(g);
    c.Changed |= changed;
    c.NotForStat |= notForStat;
    // The flags only accumulate: a single gap point makes the whole column void, whatever values
    // share it. GapValue then also enters the maximum, which does no harm because the walk tests
    // Void before it uses the values.
    c.Void |= isVoid;
    if (value > c.MaxValue)
        c.MaxValue = value;
    if (value < c.MinValue)
        c.MinValue = value;
}

namespace {
// Draws the cached columns; one object per Draw call keeps the walk's state together.
class TCacheWalk {
public:
    TCacheWalk(TGraphCanvas& canvas, const TGraphView& view, int graphType, const TCurveColors& colors,
               const std::array<TGraphCache::TColumn, CacheColumns>& columns, const TColumnSet& filled)
        : canvas(canvas), view(view), timeToX(view), type(graphType), colors(colors), cols(columns),
          filled(filled), y0(view.ValueToY(0)), cross(CurveCrossSize(canvas))
    {
    }

    void Run(int& countTotal, int& validTotal);

private:
    TGraphCanvas& canvas;
    const TGraphView& view;
    TTimeToX timeToX;
    int type;
    const TCurveColors& colors;
    const std::array<TGraphCache::TColumn, CacheColumns>& cols;
    const TColumnSet& filled;
    int y0;
    QSize cross;

    int X(int c) const { return timeToX(cols[c].Time); }
    int Y(float v) const { return view.ValueToY(v); }
    // The first non-empty column from c on; CacheColumns when there is none.
    int NextNonEmpty(int c) const { return filled.NextFrom(c); }
    // The last non-empty column before i from column 1 on; 0 when there is none.
    int PreviousNonEmpty(int i) const { return std::max(0, filled.LastBefore(i)); }
    QColor ColorOf(bool changed, bool nfs) const
    {
        QColor color = changed ? colors.Changed : colors.Curve;
        return nfs ? colors.NotForStat : color;
    }
    void SetPen(const QColor& color, TPenStyle style)
    {
        TGraphPen pen = canvas.Pen();
        pen.Color = color;
        pen.Style = style;
        canvas.SetPen(pen);
    }
    void DrawColumn(int i, int prevX, bool afterGap, bool prevChanged, bool prevNfs);
};

// Draws one column that is not void. Polygons and steps continue from the pen position the
// previous column left, so each of these cases has to end at the column's last value; prevX is the
// left edge of a step or bar.
void TCacheWalk::DrawColumn(int i, int prevX, bool afterGap, bool prevChanged, bool prevNfs)
{
    const auto& c = cols[i];
    const int x = X(i);
    const int y = Y(c.FirstValue);
    const TPenStyle style = afterGap && type == gtPolygon ? TPenStyle::Dot : TPenStyle::Solid;
    switch (type) {
    case gtPolygon:
        // The segment joins two columns, so a flag on either end colours it.
        SetPen(ColorOf(c.Changed || prevChanged, c.NotForStat || prevNfs), style);
        canvas.LineTo(x, y);
        // A vertical stroke through minimum and maximum shows the spread of the values that share
        // this x, then returns to the last one for the next segment.
        if (c.Multi) {
            canvas.LineTo(x, Y(c.MinValue));
            canvas.LineTo(x, Y(c.MaxValue));
            canvas.LineTo(x, Y(c.LastValue));
        }
        break;
    case gtSteps:
        SetPen(ColorOf(c.Changed, c.NotForStat), TPenStyle::Solid);
        // A value holds for the stretch that ends at its time: the pen goes to the left edge at
        // the old height, changes height there, then runs right to x. After a gap the change of
        // height is moved over, not drawn.
        canvas.MoveTo(prevX, canvas.PenPosition().y());
        if (afterGap)
            canvas.MoveTo(prevX, y);
        else
            canvas.LineTo(prevX, y);
        canvas.LineTo(x, y);
        if (c.Multi) {
            canvas.LineTo(x, Y(c.MaxValue));
            canvas.LineTo(x, Y(c.MinValue));
            canvas.LineTo(x, Y(c.LastValue));
        }
        break;
    case gtBars: {
        const QColor color = ColorOf(c.Changed, c.NotForStat);
        SetPen(color, TPenStyle::Solid);
        // A bar without width is drawn as a line.
        if (prevX == x) {
            canvas.Line(x, y, x, y0);
        } else {
            canvas.SetBrush(TGraphBrush{color, true});
            canvas.Rectangle(prevX, y, x, y0);
            canvas.SetBrush(TGraphBrush{Qt::white, false});
        }
        if (c.Multi) {
            canvas.MoveTo(x, Y(c.MaxValue));
            canvas.LineTo(x, Y(c.MinValue));
            canvas.LineTo(x, y0);
        }
        canvas.MoveTo(x, y);
        break;
    }
    case gtCrosses: {
        SetPen(ColorOf(c.Changed, c.NotForStat), TPenStyle::Solid);
        DrawCrossMarker(canvas, x, y, cross.width(), cross.height());
        if (c.Multi) {
            for (const float v : {c.MinValue, c.MaxValue, c.LastValue})
                DrawCrossMarker(canvas, x, Y(v), cross.width(), cross.height());
        }
        break;
    }
    case gtDots:
        SetPen(ColorOf(c.Changed, c.NotForStat), TPenStyle::Solid);
        canvas.Line(x, y, x + 2, y);
        if (c.Multi) {
            canvas.Line(x, Y(c.MinValue), x + 2, Y(c.MinValue));
            canvas.Line(x, Y(c.MaxValue), x + 2, Y(c.MaxValue));
        }
        break;
    default: // peaks
        SetPen(ColorOf(c.Changed, c.NotForStat), TPenStyle::Solid);
        canvas.Line(x, y0, x, c.Multi ? Y(c.MaxValue) : y);
        break;
    }
    // Ends the dotted style a polygon segment after a gap may have set, while the colour stays.
    SetPen(canvas.Pen().Color, TPenStyle::Solid);
}

// Skips what lies before the view, handles leading gaps, then draws up to the end limit. Counts
// are summed for void columns as well as drawn ones, so the totals match the part of the range
// that was walked.
void TCacheWalk::Run(int& countTotal, int& validTotal)
{
    countTotal = validTotal = 0;
    canvas.SetBrush(TGraphBrush{Qt::white, false});
    // Empty columns count nothing: the walk goes from one written column to the next.
    int j = NextNonEmpty(0);
    // Columns at or before the start time are neither drawn nor counted.
    while (j < CacheColumns - 1 && !TimeAfter(cols[j].Time, view.StartTime))
        j = NextNonEmpty(j + 1);
    if (j >= CacheColumns - 1)
        return;
    int i = j;
    // Gap columns ahead of the first value have no curve to attach to, so they are only counted
    // here and marked as one gap below.
    while (i < CacheColumns && cols[i].Void) {
        countTotal += cols[i].Count;
        validTotal += cols[i].ValidCount;
        i = NextNonEmpty(i + 1);
    }
    // Either the last of those leading gaps or, when there were none, a column before the view's
    // start; 0 means there is neither.
    int prev = PreviousNonEmpty(i);
    if (i >= CacheColumns) {
        if (prev > 0)
            DrawGapLine(canvas, X(prev), colors.Curve);
        return;
    }
    // Only when a leading gap was skipped is prev a gap column. The polygon then rises dotted from
    // the plot's base line to its first value.
    if (j < i && prev > 0) {
        DrawGapLine(canvas, X(prev), colors.Curve);
        if (type == gtPolygon) {
            SetPen(colors.Curve, TPenStyle::Dot);
            canvas.Line(X(prev), PlotY0, X(i), Y(cols[i].FirstValue));
        }
    }
    int prevX;
    if (type == gtPolygon || prev > 0) {
        prevX = type == gtPolygon ? X(i) : X(prev);
    } else {
        // With no earlier column to start from, the first step or bar begins at the start of its
        // day.
        prevX = view.TimeToX(DayOfTimeStamp(cols[i].Time));
    }
    canvas.MoveTo(type == gtPolygon ? X(i) : prevX, Y(cols[i].FirstValue));
    bool prevVoid = false, prevChanged = false, prevNfs = false;
    int prevColumn = -1;
    const double endLimit = view.EndLimit();
    while (i < CacheColumns && cols[i].Time < endLimit) {
        const auto& c = cols[i];
        countTotal += c.Count;
        validTotal += c.ValidCount;
        const int x = X(i);
        if (c.Void) {
            if (type == gtPolygon) {
                SetPen(colors.Curve, TPenStyle::Dot);
                canvas.LineTo(x, PlotY0);
                DrawGapLine(canvas, x, colors.Curve);
            } else {
                // Steps and bars end at the last value's time, so their gap is marked there and
                // not at the gap point.
                DrawGapLine(canvas, type == gtSteps || type == gtBars ? prevX : x, colors.Curve);
            }
            prevVoid = true;
        } else {
            if (prevVoid) {
                const int p = PreviousNonEmpty(i);
                const bool always = type == gtSteps || type == gtBars;
                // p is the last column of the void run. Its start is already marked, so a second
                // line is needed only if the run spans several columns; steps and bars need it
                // regardless, as their first line stood at the last value.
                if (p > 0 && (always || p != prevColumn))
                    DrawGapLine(canvas, X(p), colors.Curve);
                // The next step or bar starts where the gap ends.
                if (p > 0)
                    prevX = X(p);
            }
            DrawColumn(i, prevX, prevVoid, prevChanged, prevNfs);
            prevVoid = false;
        }
        prevChanged = c.Changed;
        prevNfs = c.NotForStat;
        prevX = x;
        prevColumn = i;
        // On to the next non-empty column; a run of void columns counts as one gap.
        int next = NextNonEmpty(i + 1);
        // Only the first column of a void run reaches the drawing code above; the others add their
        // counts and are skipped.
        if (c.Void)
            while (next < CacheColumns && cols[next].Void && cols[next].Time < endLimit) {
                countTotal += cols[next].Count;
                validTotal += cols[next].ValidCount;
                next = NextNonEmpty(next + 1);
            }
        i = next;
    }
    canvas.Flush();
}
} // namespace

void TGraphCache::Draw(TGraphCanvas& canvas, const TGraphView& view, int graphType,
                       const TCurveColors& colors)
{
    TCacheWalk(canvas, view, graphType, colors, columns, filled).Run(CountTotal, ValidTotal);
}
