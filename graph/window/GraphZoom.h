#pragma once

// The zoom of a graph window: the short history of views to step back to, and the view a zoom
// rectangle gives (value ends rounded outward to a tenth of the axis step, days and months of
// aggregated graphs kept whole).

#include "graph/window/GraphView.h"

#include <array>
#include <functional>

class TZoomHistory {
public:
    static constexpr int Depth = 3;
    // Beyond three views the oldest is dropped.
    void Push(const TGraphView& view);
    bool CanPop() const { return count > 0; }
    TGraphView Pop();
    void Clear() { count = 0; }
    int Count() const { return count; }
    // The remembered value ranges taken into other units (another curve made active).
    void MapValues(const std::function<double(double)>& map);

private:
    std::array<TGraphView, Depth> views{};
    int count = 0;
};

// The view of a zoom rectangle from time a to time b and value lo to hi (the rectangle's ends
// in either order) on the current view; false when the rectangle has no height (no zoom).
// step is the rounding step of the value ends; statusSensor keeps the value range.
bool ZoomedView(const TGraphView& current, double a, double b, double lo, double hi, double step,
                int valueType, bool statusSensor, TGraphView& zoomed);

// Whether a drag from a to b is a click (narrower than one second): it moves a ruler.
bool IsZoomClick(double a, double b);
