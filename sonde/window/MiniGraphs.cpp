/*
 * Paints a stack of strip graphs on a 1000 by 1000 page with y upward. For each curve the place of
 * its plot is worked out first, then the value range over the last minute; axes, curve and name
 * take their coordinates from these, so they line up. The caller sets the mapping on the canvas
 * beforehand, since the drawing here doesn't apply it.
 */
#include "sonde/window/MiniGraphs.h"

#include "graph/draw/AxisRange.h"
#include "graph/draw/GraphCanvas.h"
#include "graph/draw/SeriesPainter.h"
#include "graph/draw/TimeAxis.h"
#include "graph/draw/ValueAxis.h"

#include <cmath>

namespace {
constexpr int PlotLeft = 150;
constexpr int PlotRight = 950;
constexpr int FontHeight = 25;
// Time stamps count days, and a day has 1440 minutes.
constexpr double OneMinute = 1.0 / 1440;

// The plot of strip k of n, from the top; it leaves room below for the time axis's labels.
struct TStripPlot {
    int Bottom = 0;
    int Top = 0;
};
// k counts from 0. With two strips the first reaches from 1000 down to 500: its Top is 1000 - 25 =
// 975 and its Bottom 975 - 400 = 575, which leaves 75 units below for labels.
TStripPlot StripPlot(int k, int n)
{
    const int stripTop = MiniGraphExtent - k * MiniGraphExtent / n;
    const int top = stripTop - int(std::lround(50.0 / n));
    return {top - int(std::lround(800.0 / n)), top};
}

void DrawValueAxis(TGraphCanvas& canvas, const TStripPlot& strip, float min, float max)
{
    TValueAxis axis;
    axis.Min = min;
    axis.Max = max;
    axis.Format = QStringLiteral("0.00");
    axis.X0 = PlotLeft;
    axis.X1 = PlotRight;
    axis.Y0 = strip.Bottom;
    axis.Y1 = strip.Top;
    axis.FontHeight = FontHeight;
    axis.TickLength = FontHeight;
    // Divides by max - min, so the two must differ; MiniGraphRange widens a flat range for this
    // reason.
    axis.ValueToCoordinate = [=](double v) { return int(std::lround(strip.Bottom + (v - min) * (strip.Top - strip.Bottom) / (max - min))); };
    PaintValueAxis(nullptr, canvas, axis);
}

void DrawSeries(TGraphCanvas& canvas, const TStripPlot& strip, const TMiniGraphCurve& curve, float min, float max, TDateTime start,
                TDateTime end)
{
    TSeriesPlot plot;
    plot.Start = start;
    plot.End = end;
    plot.X0 = PlotLeft;
    plot.X1 = PlotRight;
    plot.Y0 = strip.Bottom;
    plot.Y1 = strip.Top;
    plot.GraphType = gtPolygon;
    PaintSensorGraph(canvas, *curve.Series, *curve.Record, min, max, plot);
}

void DrawTimeAxis(TGraphCanvas& canvas, const TStripPlot& strip, TDateTime start, TDateTime end)
{
    TTimeAxis axis;
    axis.Start = start;
    axis.End = end;
    axis.Caption = false;
    axis.AxisY = strip.Bottom;
    axis.FarY = strip.Top;
    axis.XLeft = PlotLeft;
    axis.XRight = PlotRight;
    axis.FontHeight = FontHeight;
    axis.TickLength = FontHeight / 2;
    PaintTimeAxis(canvas, axis);
}

// The name in medium grey, centred over the plot.
void DrawName(TGraphCanvas& canvas, const TStripPlot& strip, const QString& name)
{
    const QSizeF extent = canvas.TextExtent(name, FontHeight * 2, TFontFace::Text);
    canvas.SetFontColor(QColor(128, 128, 128));
    canvas.TextOut(int(std::lround((PlotLeft + PlotRight - extent.width()) / 2)),
                   int(std::lround((strip.Top + strip.Bottom + extent.height()) / 2)), 0, FontHeight * 2, TFontFace::Text, name);
    // The next strip is drawn on the same canvas and must not inherit the grey.
    canvas.SetFontColor(Qt::black);
}
} // namespace

TLogicalMapping MiniGraphMapping(QSize size)
{
    TLogicalMapping m;
    m.WindowOrigin = {0, 0};
    m.WindowExtent = {MiniGraphExtent, MiniGraphExtent};
    m.ViewportOrigin = {0, size.height()};
    // The negative height turns y upward: logical 0 falls on the lower edge, 1000 on the upper. An
    // empty size still gives extents of 1 and -1, never zero.
    m.ViewportExtent = {std::max(1, size.width()), -std::max(1, size.height())};
    return m;
}

void MiniGraphRange(TSensorData& series, TDateTime start, TDateTime end, float& min, float& max)
{
    if (!GetSeriesValueRange(series, min, max, start, end)) {
        min = 0;
        max = 1;
    }
    // A series constant at 5 becomes 5..6 before the rounding.
    if (min == max)
        max = min + 1;
    RoundAxisRange(min, max, 10, 0, -1e14f, 1e14f);
}

void DrawMiniGraphs(TGraphCanvas& canvas, const QList<TMiniGraphCurve>& curves, TDateTime stamp)
{
    const int n = int(curves.size());
    const TDateTime start = stamp - OneMinute;
    for (int k = 0; k < n; ++k) {
        const TMiniGraphCurve& curve = curves[k];
        // A skipped curve still counts in k and n, so its strip stays blank and the others keep
        // their places.
        if (!curve.Series || !curve.Record)
            continue;
        const TStripPlot strip = StripPlot(k, n);
        float min = 0, max = 1;
        MiniGraphRange(*curve.Series, start, stamp, min, max);
        DrawValueAxis(canvas, strip, min, max);
        DrawSeries(canvas, strip, curve, min, max, start, stamp);
        DrawTimeAxis(canvas, strip, start, stamp);
        DrawName(canvas, strip, curve.Name);
    }
    canvas.Flush();
}
