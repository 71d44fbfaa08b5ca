#pragma once

// Follows the isolines of one level through a contour grid, cell edge by cell edge. Every line
// is drawn on the current targets as it grows (IContourPen, grid units) and, when it holds more
// than 4 points, handed over whole (grid units). Nodes equal to the level are nudged so the
// line passes them; the nudged values stay in the grid.

#include "evaluation/contour/ContourGrid.h"

#include <functional>
#include <vector>

class IContourPen {
public:
    virtual ~IContourPen() = default;
    virtual void MoveTo(float gx, float gy) = 0;
    virtual void LineTo(float gx, float gy) = 0;
};

struct TContourLine {
    std::vector<float> X;
    std::vector<float> Y;
    std::size_t Size() const { return X.size(); }
};

class TContourTracer {
public:
    using TLineHandler = std::function<void(const TContourLine& line)>;

    // pen may be null (nothing drawn); onLine gets every line of more than 4 points.
    TContourTracer(TContourGrid& grid, IContourPen* pen, TLineHandler onLine);

    // One level pass over the whole grid.
    void TraceLevel(float level);

    // True when the edge is not visited and the level lies strictly between its two node values.
    bool EdgeCrossed(int c, int r, bool horizontal) const;
    // Where the level lies between start and end value, as a fraction.
    float Interpolate(float endValue, float startValue) const;
    // Adds a point at the end of the line (or its front while it grows backwards); a point equal
    // to its neighbour in both coordinates is dropped.
    void AddLinePoint(float gx, float gy);
    const TContourLine& CurrentLine() const { return line; }

private:
    enum TSide { sideBoth = 0, sideOne = 1, sideTwo = 2 };
    struct TEdge {
        int C = 0;
        int R = 0;
        bool Horizontal = false;
    };

    void PrepareLevel();
    void StartTraces(int c, int r);
    void TraceLine(TEdge start);
    bool NextEdge(const TEdge& current, TSide side, TEdge& next, TSide& nextSide) const;
    bool InInnerZone(const TEdge& edge) const;
    void EnterEdge(const TEdge& edge, bool draw);
    void MarkVisited(const TEdge& edge);
    void CrossingPoint(const TEdge& edge, float& gx, float& gy) const;
    void FinishLine(bool closed);

    TContourGrid& grid;
    IContourPen* pen;
    TLineHandler onLine;
    float level = 0;
    TContourLine line;
    bool prepend = false;
    int startC = 0;
    int startR = 0;
    float startX = 0;
    float startY = 0;
};
