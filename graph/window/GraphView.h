#pragma once

// The shown time and value range of a graph window and the mapping of times and values into the
// logical plot space (x and y 0..6000, y upward) and back. Results are clamped to the 16-bit
// range the drawing layer's coordinates allow, so a point far outside the view is drawn at the
// clamp limit instead of wrapping.

constexpr int PlotX0 = 0;
constexpr int PlotX1 = 6000;
constexpr int PlotY0 = 0;
constexpr int PlotY1 = 6000;

struct TGraphView {
    double StartTime = 0;
    double EndTime = 1;
    double YMin = 0;
    double YMax = 50;

    double Span() const { return EndTime - StartTime; }
    // The latest stamp that is not after EndTime on the 0.1 s grid, for plain comparisons in loops
    // over many values.
    double EndLimit() const { return EndTime + 0.5 / 864000; }
    // 0 for t = 0 (no time) and for a zero span.
    int TimeToX(double t) const;
    // A value that is not a number maps to -32768.
    int ValueToY(double v) const;
    double XToTime(int x) const;
    double YToValue(int y) const;
};

// TimeToX with the division done once, for loops over many times of one view.
class TTimeToX {
public:
    explicit TTimeToX(const TGraphView& view);
    int operator()(double t) const;

private:
    double start;
    double scale;
    bool valid;
};
