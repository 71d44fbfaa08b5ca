/*
 * Draws a running total of the values over the shown time range, as a plain sum or as a trapezoid
 * integral, with its own axis and a total text. For an integral, values for both edges of the view
 * are found or interpolated first. The same pass over the series then runs twice, once for the
 * total that fixes the vertical scale and once to draw with that scale. The helpers move the
 * caller's cursor, so each pass locates its start anew and the caller must not rely on the
 * position afterwards.
 */
#include "graph/window/SumLine.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "graph/draw/GraphText.h"
#include "graph/draw/NumberFormat.h"
#include "graph/draw/ValueAxis.h"

#include <cmath>

namespace {

// Values that carry no value, or are left out of statistics, add nothing.
bool Counts(const TSensorData& data)
{
    return !(data.CurFlags & (vfNoValue | vfNotForStatistics));
}

struct TBoundary {
    bool Found = false;
    double Time = 0;
    double Value = 0;
};

TBoundary StartBoundary(TSensorData& data, const TGraphView& view)
{
    if (data.Locate(view.StartTime) && Counts(data))
        return {true, view.StartTime, data.CurValue};
    // A cursor off the series or past the end of the view means there is nothing to integrate, so
    // no value is interpolated from outside.
    if (data.AtEnd || TimeAfter(data.CurTime, view.EndTime))
        return {};
    std::uint16_t flags = 0;
    const double value = data.InterpolatedValue(view.StartTime, flags);
    if (!(flags & (vfNoValue | vfNotForStatistics)))
        return {true, view.StartTime, value};
    // The first counting value in view is carried back to the view start, so the integral still
    // covers the whole stretch before it.
    for (data.Locate(view.StartTime); !data.AtEnd && !TimeAfter(data.CurTime, view.EndTime); data.MoveBy(1))
        if (Counts(data))
            return {true, view.StartTime, data.CurValue};
    return {};
}

// Tries the view end itself, then interpolation there, then walks back for a counting value. That
// last case returns the value's own time, so the integral stops there instead of running on to the
// edge.
TBoundary EndBoundary(TSensorData& data, const TGraphView& view)
{
    if (data.Locate(view.EndTime) && Counts(data))
        return {true, view.EndTime, data.CurValue};
    std::uint16_t flags = 0;
    const double value = data.InterpolatedValue(view.EndTime, flags);
    if (!(flags & (vfNoValue | vfNotForStatistics)))
        return {true, view.EndTime, value};
    data.Locate(view.EndTime);
    if (data.AtEnd || TimeAfter(data.CurTime, view.EndTime))
        data.MoveBy(data.AtEnd ? 0 : -1);
    for (; !data.AtBegin && !TimeBefore(data.CurTime, view.StartTime); data.MoveBy(-1))
        if (!TimeAfter(data.CurTime, view.EndTime) && Counts(data))
            return {true, data.CurTime, data.CurValue};
    return {};
}

// One pass over the values in view; point(time, sum so far) for every value that counts.
template <class Point>
double SumOverView(TSensorData& data, const TGraphView& view, double factor, TSumLineMode mode, TBoundary start,
                   TBoundary end, Point point)
{
    double sum = 0;
    double previousValue = start.Value;
    double previousTime = view.StartTime;
    // A value stamped at the view start belongs to the period before, and an integral already has
    // it as its start value.
    data.Locate(view.StartTime + TenthOfSecond);
    for (; !data.AtEnd && TimeBefore(data.CurTime, view.EndTime); data.MoveBy(1)) {
        if (!Counts(data))
            continue;
        // The integral adds mean height times width in days times factor. With divisor 3600 the
        // factor is 24, so 2 and 4 one hour apart add 3 * 1/24 * 24 = 3.
        if (mode == slmSum)
            sum += data.CurValue;
        else
            sum += (data.CurValue + previousValue) / 2 * (data.CurTime - previousTime) * factor;
        previousValue = data.CurValue;
        previousTime = data.CurTime;
        point(data.CurTime, sum);
    }
    // The loop stops short of the view end, so what is due there is added here, without a call to
    // point.
    if (mode == slmSum) {
        if (data.Locate(view.EndTime) && Counts(data))
            sum += data.CurValue;
    } else {
        sum += factor * (end.Value + previousValue) / 2 * (end.Time - previousTime);
    }
    return sum;
}
} // namespace

double PaintSumLine(TGraphCanvas& canvas, TSensorData& data, const TGraphView& view, int divisor, TSumLineMode mode,
                    const TSumLineStyle& style)
{
    const double factor = 86400.0 / divisor;
    TBoundary start{true, view.StartTime, 0};
    TBoundary end{true, view.EndTime, 0};
    if (mode == slmIntegral) {
        start = StartBoundary(data, view);
        if (start.Found)
            end = EndBoundary(data, view);
        if (!start.Found || !end.Found)
            return 0;
    }
    const double total = SumOverView(data, view, factor, mode, start, end, [](double, double) {});
    // The copy keeps the time scale but gets its own value range: a total of 12.3 gives 0 to 13.
    TGraphView sumView = view;
    sumView.YMin = 0;
    sumView.YMax = std::trunc(total) + 1;

    canvas.SetClipRect(PlotX0, PlotY0, PlotX1, PlotY1);
    canvas.SetSolidPen(style.Color);
    bool first = true;
    SumOverView(data, view, factor, mode, start, end, [&](double t, double s) {
        const int x = sumView.TimeToX(t);
        const int y = sumView.ValueToY(s);
        if (first)
            canvas.MoveTo(x, y);
        else
            canvas.LineTo(x, y);
        first = false;
    });
    // This last segment takes in the share added after the loop; with no counted value there is no
    // line to extend.
    if (!first)
        canvas.LineTo(PlotX1, sumView.ValueToY(total));
    canvas.Flush();
    canvas.ResetClip();

    canvas.SetFontColor(style.Color);
    DrawTextForDevice(canvas, 5920, PlotY1 + style.FontHeight, 0, style.FontHeight, style.FontHeight,
                      LangText(13) + QStringLiteral(": ") + FormatFloatPattern(total, QStringLiteral("0.###")), taEnd);
    TValueAxis axis;
    axis.Min = sumView.YMin;
    axis.Max = sumView.YMax;
    axis.Color = style.Color;
    axis.Position = apRight;
    axis.Format = QStringLiteral("0");
    axis.FontHeight = style.FontHeight;
    axis.TickLength = style.TickLength;
    // The function refers to the local sumView, so the axis has to be painted before this method
    // returns.
    axis.ValueToCoordinate = [&sumView](double v) { return sumView.ValueToY(v); };
    PaintValueAxis(nullptr, canvas, axis);
    canvas.SetFontColor(Qt::black);
    canvas.SetSolidPen(Qt::black);
    return total;
}
