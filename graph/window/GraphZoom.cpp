/*
 * Turns a dragged rectangle into a new view and remembers earlier views in a small stack.
 * ZoomedView only computes the view; storing the current one with Push is up to the caller.
 */
#include "graph/window/GraphZoom.h"

#include "core/base/DateHelpers.h"

#include <algorithm>
#include <cmath>

void TZoomHistory::Push(const TGraphView& view)
{
    if (count == Depth) {
        // The rotation brings the oldest view to the last place, where the new one overwrites it.
        std::rotate(views.begin(), views.begin() + 1, views.end());
        views[Depth - 1] = view;
        return;
    }
    views[count++] = view;
}

TGraphView TZoomHistory::Pop()
{
    if (count == 0)
        return {};
    return views[--count];
}

void TZoomHistory::MapValues(const std::function<double(double)>& map)
{
    for (int i = 0; i < count; ++i) {
        views[size_t(i)].YMin = map(views[size_t(i)].YMin);
        views[size_t(i)].YMax = map(views[size_t(i)].YMax);
    }
}

bool IsZoomClick(double a, double b)
{
    return std::abs(b - a) < 1.0 / 86400;
}

bool ZoomedView(const TGraphView& current, double a, double b, double lo, double hi, double step,
                int valueType, bool statusSensor, TGraphView& zoomed)
{
    if (lo > hi)
        std::swap(lo, hi);
    // Returns before zoomed is touched, so the caller's view stays as it was.
    if (lo == hi)
        return false;
    zoomed = current;
    zoomed.StartTime = std::min(a, b);
    zoomed.EndTime = std::max(a, b);
    if (!statusSensor && step > 0) {
        // With step 5, values from 12 to 23 widen to 10 to 25.
        const double down = std::floor(lo / step) * step;
        const double up = std::ceil(hi / step) * step;
        // An axis running downward keeps its direction. As lo is below hi, the ends can only meet
        // through floating-point rounding; one step then restores a height.
        if (current.YMin < current.YMax) {
            zoomed.YMin = down;
            zoomed.YMax = up;
            if (zoomed.YMin == zoomed.YMax)
                zoomed.YMin -= step;
        } else {
            zoomed.YMin = up;
            zoomed.YMax = down;
            if (zoomed.YMin == zoomed.YMax)
                zoomed.YMin += step;
        }
    }
    if (valueType == 1) {
        zoomed.StartTime = std::floor(zoomed.StartTime);
        zoomed.EndTime = std::ceil(zoomed.EndTime);
    } else if (valueType == 2) {
        // Compared with the unrounded end: 1 May stays, while 5 May moves on to 1 June so that May
        // is shown whole.
        const double end = FirstDayOfMonth(zoomed.EndTime);
        zoomed.StartTime = FirstDayOfMonth(zoomed.StartTime);
        zoomed.EndTime = end == zoomed.EndTime ? end : NextMonthSameDay(end);
    }
    return true;
}
