/*
 * Converts between times or values and plot coordinates by linear scaling. Only the way into the
 * plot is clamped; XToTime and YToValue also extrapolate beyond its edges.
 */
#include "graph/window/GraphView.h"

#include <algorithm>
#include <cmath>

namespace {
int ClampToShort(double v)
{
    // Clamping would let NaN through, and converting that to int is undefined.
    if (std::isnan(v))
        return -32768;
    return int(std::trunc(std::clamp(v, -32768.0, 32767.0)));
}
} // namespace

int TGraphView::TimeToX(double t) const
{
    if (t == 0)
        return 0;
    const double x = (t - StartTime) * (PlotX1 - PlotX0) / (EndTime - StartTime) + PlotX0;
    if (!std::isfinite(x))
        return 0;
    return ClampToShort(x);
}

// Copies the range, so a changed view needs a new object. The member valid is computed from scale
// and must stay declared after it.
TTimeToX::TTimeToX(const TGraphView& view)
    : start(view.StartTime), scale((PlotX1 - PlotX0) / (view.EndTime - view.StartTime)),
      valid(std::isfinite(scale))
{
}

int TTimeToX::operator()(double t) const
{
    if (t == 0 || !valid)
        return 0;
    return ClampToShort((t - start) * scale + PlotX0);
}

int TGraphView::ValueToY(double v) const
{
    return ClampToShort((v - YMin) * (PlotY1 - PlotY0) / (YMax - YMin) + PlotY0);
}

double TGraphView::XToTime(int x) const
{
    return StartTime + (EndTime - StartTime) * x / double(PlotX1 - PlotX0);
}

double TGraphView::YToValue(int y) const
{
    return YMin + (YMax - YMin) * (y - PlotY0) / double(PlotY1 - PlotY0);
}
