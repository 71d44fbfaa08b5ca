#include "graph/draw/ValueAxis.h"

#include "graph/draw/AxisRange.h"
#include "graph/draw/GraphCanvas.h"
#include "graph/draw/GraphDescription.h"
#include "graph/draw/GraphHeader.h"
#include "graph/draw/GraphMapping.h"
#include "graph/draw/GraphText.h"
#include "graph/draw/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr int MaxPatternLength = 11;

QString LabelPattern(const TGraphDescription* graph, const TValueAxis& axis)
{
    if (!axis.Format.isEmpty())
        return axis.Format;
    if (!graph)
        return QStringLiteral("0");
    if (graph->SensorCount <= 1)
        return DecimalsPattern(graph->Decimals, 11);
    const int slot = axis.Position == apRight ? graph->RightAxisSensor : graph->ActiveSensor;
    return DecimalsPattern(graph->Slot(slot).Decimals, 11);
}

// Interior tick values from lo (exclusive) up to hi, in single precision as they are stepped.
std::vector<float> InteriorTicks(double lo, double hi, double step)
{
    std::vector<float> ticks;
    if (!(step > 0))
        return ticks;
    float t = float(lo >= 0 ? step * (std::trunc(lo / step) + 1) : step * std::trunc(lo / step));
    // A tick that single precision cannot tell from the axis's start is the start itself; its
    // label would otherwise lengthen every label into rounding noise (130.55002).
    const double sameAsStart = std::max(0.0001 * step, 4 * std::numeric_limits<float>::epsilon() * std::abs(lo));
    if (std::abs(t - lo) < sameAsStart)
        t = float(t + step);
    for (; t < hi; t = float(t + step)) {
        ticks.push_back(t);
        if (ticks.size() > 10000) // a step far too small for the range draws no ticks at all
            return {};
    }
    return ticks;
}

// Lengthens the pattern until neighbouring labels differ (or it reaches 11 characters).
QString DistinctPattern(QString pattern, double start, const std::vector<float>& ticks)
{
    for (;;) {
        bool equal = false;
        QString previous = FormatFloatPattern(start, pattern);
        for (float t : ticks) {
            const QString label = FormatFloatPattern(t, pattern);
            if (label == previous) {
                equal = true;
                break;
            }
            previous = label;
        }
        if (!equal || pattern.size() >= MaxPatternLength)
            return pattern;
        pattern = pattern.contains(QLatin1Char('.')) ? pattern + QLatin1Char('0') : QStringLiteral("0.0");
    }
}

// Labels keep this far apart and from the end labels.
constexpr int LabelGap = 40;

// Every tick whose label keeps clear of the end labels at the plot's ends and of the last label
// placed (in either direction, for a reversed range or a y that grows downward): a small step or a
// zoomed range that starts just below a tick would otherwise write labels over each other.
std::vector<bool> PlaceVerticalLabels(const std::vector<TTickLabel>& ticks, const TLabelRoom& room)
{
    std::vector<bool> placed;
    const int apart = room.FontHeight + LabelGap; // from one label's centre to the next one's
    std::optional<int> last;
    for (const TTickLabel& t : ticks) {
        const bool inside = room.Low + apart <= t.At && t.At <= room.High - apart;
        placed.push_back(inside && (!last || std::abs(t.At - *last) >= apart));
        if (placed.back())
            last = t.At;
    }
    return placed;
}

std::vector<bool> PlaceHorizontalLabels(const std::vector<TTickLabel>& ticks, const TLabelRoom& room)
{
    std::vector<bool> placed;
    std::optional<std::pair<int, int>> lastSpan; // left and right edge of the last label placed
    for (const TTickLabel& t : ticks) {
        const int left = t.At - t.Width / 2;
        const int right = left + t.Width;
        const bool inside = left > room.Low + LabelGap && right < room.High - LabelGap;
        const bool clear = !lastSpan || left > lastSpan->second + LabelGap ||
                           right < lastSpan->first - LabelGap;
        placed.push_back(inside && clear);
        if (placed.back())
            lastSpan = std::make_pair(left, right);
    }
    return placed;
}

class TAxisPainter {
public:
    TAxisPainter(TGraphCanvas& canvas, const TValueAxis& axis)
        : canvas(canvas), a(axis), half(axis.TickLength / 2), m(axis.FontHeight / 2),
          k(axis.X0 + int(std::nearbyint(axis.PositionFactor * (axis.X1 - axis.X0)))),
          vertical(axis.Position == apLeft || axis.Position == apRight)
    {
    }

    void AxisLine()
    {
        switch (a.Position) {
        case apLeft:
            canvas.Line(a.X0, a.Y0, a.X0, a.Y1);
            break;
        case apRight:
            canvas.Line(k, a.Y0, k, a.Y1);
            break;
        case apBottom:
            canvas.Line(a.X0, a.Y0, k, a.Y0);
            break;
        default:
            canvas.Line(a.X0, a.Y1, k, a.Y1);
            break;
        }
    }

    void Tick(int v)
    {
        switch (a.Position) {
        case apLeft:
            canvas.Line(a.X0 - half, v, a.X0, v);
            break;
        case apRight:
            canvas.Line(k + half, v, k, v);
            break;
        case apBottom:
            canvas.Line(v, a.Y0 - half, v, a.Y0);
            break;
        default:
            canvas.Line(v, a.Y1 + half, v, a.Y1);
            break;
        }
    }

    // A dotted overlay line from (x1, y1) to (x2, y2), then the axis pen again.
    void GridLine(int x1, int y1, int x2, int y2)
    {
        canvas.SetPen({Qt::black, 1, TPenStyle::Dot, TPenMode::Overlay});
        canvas.Line(x1, y1, x2, y2);
        canvas.SetSolidPen(a.Color);
    }

    void InteriorGridLine(int v)
    {
        switch (a.Position) {
        case apLeft:
            if (v > a.Y0)
                GridLine(a.X0, v, k, v);
            break;
        case apRight:
            GridLine(k, v, a.X0, v);
            break;
        case apBottom:
            GridLine(v, a.Y0, v, a.Y1);
            break;
        default:
            GridLine(v, a.Y1, v, a.Y0);
            break;
        }
    }

    void ClosingGridLine()
    {
        switch (a.Position) {
        case apLeft:
            GridLine(a.X0, a.Y1, k, a.Y1);
            break;
        case apRight:
            GridLine(k, a.Y1, a.X0, a.Y1);
            break;
        case apBottom:
            GridLine(k, a.Y0, k, a.Y1);
            break;
        default:
            GridLine(k, a.Y1, k, a.Y0);
            break;
        }
    }

    int Width(const QString& text) { return DrawRotatedText(canvas, 0, 0, 0, a.FontHeight, text, taMeasure); }

    // A label of a vertical axis beside v, right-aligned at labelX; returns its width.
    int VerticalLabel(const QString& text, int v)
    {
        return DrawRotatedText(canvas, labelX, a.YUpward ? v + m : v - m, 0, a.FontHeight, text, taEnd);
    }

    // A label of a horizontal axis centred on v.
    void HorizontalLabel(const QString& text, int v)
    {
        DrawRotatedText(canvas, v, HorizontalLabelY(), 0, a.FontHeight, text, taCentre);
    }

    int HorizontalLabelY() const
    {
        return a.Position == apBottom ? a.Y0 - a.TickLength : a.Y1 + a.TickLength + a.FontHeight;
    }

    TGraphCanvas& canvas;
    const TValueAxis& a;
    const int half;
    const int m;
    const int k;
    const bool vertical;
    int labelX = 0;
};

// The unit, trimmed and a little smaller, just past the axis's end.
void PaintUnit(TGraphCanvas& canvas, const TValueAxis& a, const TAxisPainter& p)
{
    const int unitHeight = int(std::trunc(0.85 * a.FontHeight));
    const QString unit = a.Unit.trimmed();
    const int unitY =
        a.YUpward ? int(std::trunc(a.Y1 + 1.3 * a.FontHeight)) : int(std::trunc(a.Y0 - 1.3 * a.FontHeight));
    switch (a.Position) {
    case apLeft:
        DrawRotatedText(canvas, a.X0, unitY, 0, unitHeight, unit, taStart);
        break;
    case apRight:
        DrawRotatedText(canvas, p.k, unitY, 0, unitHeight, unit, taEnd);
        break;
    case apBottom:
        DrawRotatedText(canvas, p.k + a.TickLength, a.Y0 + p.m, 0, unitHeight, unit, taStart);
        break;
    default:
        DrawRotatedText(canvas, p.k + a.TickLength, a.Y1 + p.m, 0, unitHeight, unit, taStart);
        break;
    }
}

// The x of a vertical axis's turned title, clear of its widest label.
int VerticalTitleX(TGraphCanvas& canvas, const TValueAxis& a, const TAxisPainter& p, int widest)
{
    if (a.Position != apLeft)
        return p.k + a.TickLength + int(std::trunc(1.2 * widest));
    // The turned title's cell lies right of x: it keeps clear of the widest label.
    const int cell = int(std::lround(canvas.TextExtent(a.Title, a.FontHeight, TFontFace::Text).height()));
    const int x = std::min(a.X0 - a.TickLength - p.m - int(std::trunc(1.25 * widest)),
                           a.X0 - a.TickLength - widest - p.m / 2 - cell);
    // On a narrow target it still stays on the page.
    QPoint leftEdge(0, 0);
    DeviceToLogical(canvas, leftEdge);
    const int pageLeft = leftEdge.x();
    if (canvas.Mapping().ScaleX() > 0 && x < pageLeft && pageLeft < a.X0)
        return pageLeft;
    return x;
}

// The title along the axis, centred on it.
void PaintTitle(TGraphCanvas& canvas, const TValueAxis& a, TAxisPainter& p, int widest)
{
    const int titleWidth = p.Width(a.Title);
    if (p.vertical) {
        const int y = a.Y0 + (a.Y1 - a.Y0) / 2 - titleWidth / 2;
        DrawRotatedText(canvas, VerticalTitleX(canvas, a, p, widest), y, 270, a.FontHeight, a.Title, taStart);
    } else {
        const int x = a.X0 + int(std::trunc(0.5 * a.PositionFactor * (a.X1 - a.X0)));
        const int y = a.Position == apBottom ? a.Y0 - (a.Y1 - a.Y0) / 18 - p.m
                                             : a.Y1 + (a.Y1 - a.Y0) / 18 + a.FontHeight + p.m;
        DrawRotatedText(canvas, x, y, 0, a.FontHeight, a.Title, taCentre);
    }
}

} // namespace

std::vector<bool> PlaceInteriorLabels(const std::vector<TTickLabel>& ticks, const TLabelRoom& room)
{
    return room.Vertical ? PlaceVerticalLabels(ticks, room) : PlaceHorizontalLabels(ticks, room);
}

double PaintValueAxis(const TGraphDescription* graph, TGraphCanvas& canvas, const TValueAxis& axis)
{
    TValueAxis a = axis;
    if (a.Min == a.Max)
        a.Max = a.Min + 1;
    if (!a.ValueToCoordinate)
        return 0;
    TAxisPainter p(canvas, a);
    canvas.SetSolidPen(a.Color);
    canvas.SetFontColor(a.Color);

    p.AxisLine();
    const double step = a.Step != 0 ? a.Step : CalcAxisTickStep(float(a.Min), float(a.Max));
    p.Tick(p.vertical ? a.Y0 : a.X0);

    const bool reversed = a.Min > a.Max;
    const double lo = reversed ? a.Max : a.Min;
    const double hi = reversed ? a.Min : a.Max;
    const std::vector<float> ticks = InteriorTicks(lo, hi, step);
    const QString pattern = DistinctPattern(LabelPattern(graph, a), lo, ticks);
    auto label = [&pattern](double v) { return FormatFloatPattern(v, pattern); };

    const QString minLabel = label(a.Min);
    const QString maxLabel = label(a.Max);
    const int endLabelWidth = p.Width(minLabel.size() >= maxLabel.size() ? minLabel : maxLabel);
    p.labelX = a.Position == apRight ? p.k + a.TickLength + endLabelWidth : a.X0 - a.TickLength;

    int widest = 0;
    TLabelRoom room{p.vertical, a.Y0, a.Y1, a.FontHeight};
    if (p.vertical) {
        widest = std::max(widest, p.VerticalLabel(a.YUpward ? minLabel : maxLabel, a.Y0));
    } else {
        room.Low = a.X0 + p.Width(minLabel) / 2;
        p.HorizontalLabel(minLabel, a.X0);
    }
    p.Tick(p.vertical ? a.Y1 : p.k);
    if (a.Grid)
        p.ClosingGridLine();
    if (p.vertical) {
        widest = std::max(widest, p.VerticalLabel(a.YUpward ? maxLabel : minLabel, a.Y1));
    } else {
        room.High = p.k - p.Width(maxLabel) / 2;
        p.HorizontalLabel(maxLabel, p.k);
    }

    std::vector<TTickLabel> tickLabels;
    for (float t : ticks)
        tickLabels.push_back({a.ValueToCoordinate(t), p.vertical ? 0 : p.Width(label(t))});
    const std::vector<bool> labelled = PlaceInteriorLabels(tickLabels, room);
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const int v = tickLabels[i].At;
        p.Tick(v);
        if (a.Grid)
            p.InteriorGridLine(v);
        if (!labelled[i])
            continue;
        if (p.vertical)
            widest = std::max(widest, p.VerticalLabel(label(ticks[i]), v));
        else
            p.HorizontalLabel(label(ticks[i]), v);
    }

    PaintUnit(canvas, a, p);
    PaintTitle(canvas, a, p, widest);
    if (a.Header && graph)
        PaintGraphHeader(graph, canvas, a.Y0, a.Y1, a.X0, a.X1, a.FontHeight);
    canvas.SetFontColor(Qt::black);
    return step;
}
