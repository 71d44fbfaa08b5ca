/*
 * Follows one level through the grid by moving from one crossed cell edge to the next. TraceLevel
 * first resets the marks and nudges nodes, then scans the inner nodes for open edges and traces a
 * line from each. NextEdge picks the following edge, EnterEdge marks, draws and stores it, and
 * FinishLine hands the result over. The line, its start and the growth direction are members
 * reused for each line, so only one can be traced at a time.
 */
#include "evaluation/contour/ContourTracer.h"

TContourTracer::TContourTracer(TContourGrid& grid, IContourPen* pen, TLineHandler onLine)
    : grid(grid), pen(pen), onLine(std::move(onLine))
{
    line.X.reserve(2000);
    line.Y.reserve(2000);
}

void TContourTracer::TraceLevel(float value)
{
    level = value;
    PrepareLevel();
    const int n = grid.Size();
    // Scanning from 2 to n - 2 leaves a margin, so every starting node has neighbours on all
    // sides.
    for (int r = 2; r <= n - 2; ++r)
        for (int c = 2; c <= n - 2; ++c)
            StartTraces(c, r);
}

void TContourTracer::PrepareLevel()
{
    grid.Reset(false);
    const int n = grid.Size();
    for (int i = 1; i <= n; ++i) {
        // Marks stop traces from using the edges owned by border nodes. An edge belongs to its
        // lower-numbered node, so the one from n - 1 to n stays open.
        for (TGridNode* node : {&grid.Node(i, 1), &grid.Node(i, n), &grid.Node(1, i), &grid.Node(n, i)}) {
            node->HorizontalVisited = true;
            node->VerticalVisited = true;
        }
    }
    // A node exactly on the level would give no strict crossing on its edges.
    for (int r = 1; r <= n - 1; ++r) {
        for (int c = 1; c <= n - 1; ++c) {
            TGridNode& node = grid.Node(c, r);
            // Scaling cannot move a 0, so that gets a small fixed value; a node of 10 on level 10
            // becomes 10.0001.
            if (node.Value == level)
                node.Value = node.Value == 0 ? 0.00001f : float(double(node.Value) * 1.00001);
        }
    }
}

bool TContourTracer::EdgeCrossed(int c, int r, bool horizontal) const
{
    const int n = grid.Size();
    const int c2 = horizontal ? c + 1 : c;
    const int r2 = horizontal ? r : r + 1;
    // Must come before any node is read, because NextEdge also asks about edges beyond the grid.
    if (c < 1 || r < 1 || c2 > n || r2 > n)
        return false;
    const TGridNode& node = grid.Node(c, r);
    if (horizontal ? node.HorizontalVisited : node.VerticalVisited)
        return false;
    const float a = node.Value;
    const float b = grid.Value(c2, r2);
    // Strict comparison on both sides also guarantees different end values, which keeps the
    // divisor in Interpolate from being 0.
    return (a < level && b > level) || (a > level && b < level);
}

float TContourTracer::Interpolate(float endValue, float startValue) const
{
    // Level 5 between start 2 and end 10 gives 3 / 8 = 0.375 of the way from the start node.
    return float((double(level) - startValue) / (double(endValue) - startValue));
}

void TContourTracer::AddLinePoint(float gx, float gy)
{
    if (line.X.empty()) {
        line.X.push_back(gx);
        line.Y.push_back(gy);
        return;
    }
    if (prepend) {
        if (gx == line.X.front() && gy == line.Y.front())
            return;
        line.X.insert(line.X.begin(), gx);
        line.Y.insert(line.Y.begin(), gy);
    } else {
        if (gx == line.X.back() && gy == line.Y.back())
            return;
        line.X.push_back(gx);
        line.Y.push_back(gy);
    }
}

// The horizontal edge is tested only after the first trace has finished, since that line may
// already have used it. TraceLine needs startC and startR for its run back.
void TContourTracer::StartTraces(int c, int r)
{
    startC = c;
    startR = r;
    prepend = false;
    if (EdgeCrossed(c, r, false))
        TraceLine({c, r, false});
    if (EdgeCrossed(c, r, true))
        TraceLine({c, r, true});
}

void TContourTracer::CrossingPoint(const TEdge& e, float& gx, float& gy) const
{
    if (e.Horizontal) {
        gx = float(e.C) + Interpolate(grid.Value(e.C + 1, e.R), grid.Value(e.C, e.R));
        gy = float(e.R);
    } else {
        gx = float(e.C);
        gy = float(e.R) + Interpolate(grid.Value(e.C, e.R + 1), grid.Value(e.C, e.R));
    }
}

void TContourTracer::MarkVisited(const TEdge& e)
{
    TGridNode& node = grid.Node(e.C, e.R);
    (e.Horizontal ? node.HorizontalVisited : node.VerticalVisited) = true;
}

// Marking here is what ends every trace: NextEdge returns unvisited edges only, so each step uses
// up one of a limited number.
void TContourTracer::EnterEdge(const TEdge& e, bool draw)
{
    MarkVisited(e);
    float gx = 0;
    float gy = 0;
    CrossingPoint(e, gx, gy);
    if (pen) {
        if (draw)
            pen->LineTo(gx, gy);
        else
            pen->MoveTo(gx, gy);
    }
    AddLinePoint(gx, gy);
}

// The candidates of a side in the order they are tried, with the side to search beyond each.
bool TContourTracer::NextEdge(const TEdge& e, TSide side, TEdge& next, TSide& nextSide) const
{
    struct TCandidate {
        int Dc, Dr;
        bool Horizontal;
        TSide Side;
    };
    // Offsets are relative to the current edge. Side one is the cell above a horizontal or right
    // of a vertical edge, side two the cell below or left. Each entry names the cell beyond its
    // edge, so the trace moves on instead of searching the cell it came from. Where all edges of a
    // cell are crossed, the order of the entries decides which way the line turns.
    static const TCandidate horizontalAbove[] = {{0, 0, false, sideTwo}, {0, 1, true, sideOne}, {1, 0, false, sideOne}};
    static const TCandidate horizontalBelow[] = {
        {0, -1, false, sideTwo}, {0, -1, true, sideTwo}, {1, -1, false, sideOne}};
    static const TCandidate verticalRight[] = {{0, 0, true, sideTwo}, {1, 0, false, sideOne}, {0, 1, true, sideOne}};
    static const TCandidate verticalLeft[] = {{-1, 0, true, sideTwo}, {-1, 0, false, sideTwo}, {-1, 1, true, sideOne}};

    for (TSide s : {sideOne, sideTwo}) {
        if (side != sideBoth && side != s)
            continue;
        const TCandidate* candidates = e.Horizontal ? (s == sideOne ? horizontalAbove : horizontalBelow)
                                                    : (s == sideOne ? verticalRight : verticalLeft);
        for (int i = 0; i < 3; ++i) {
            const TCandidate& k = candidates[i];
            if (EdgeCrossed(e.C + k.Dc, e.R + k.Dr, k.Horizontal)) {
                next = {e.C + k.Dc, e.R + k.Dr, k.Horizontal};
                nextSide = k.Side;
                return true;
            }
        }
    }
    return false;
}

// A trace that stops in here, away from the border, is taken to have come round to its start. With
// n = 50 the zone covers nodes 3 to 47.
bool TContourTracer::InInnerZone(const TEdge& e) const
{
    const int n = grid.Size();
    return e.C >= 3 && e.C <= n - 3 && e.R >= 3 && e.R <= n - 3;
}

void TContourTracer::TraceLine(TEdge current)
{
    line.X.clear();
    line.Y.clear();
    prepend = false;
    // Must come first: it stores the point that the start coordinates are read from.
    EnterEdge(current, false);
    startX = line.X.front();
    startY = line.Y.front();
    TSide side = sideBoth;
    bool returnAllowed = true;
    bool closed = true;
    // A line from a vertical edge next to the bottom border can only run one way.
    if (!current.Horizontal && startR == 2) {
        side = sideTwo;
        returnAllowed = false;
        closed = false;
    }
    for (;;) {
        TEdge next;
        TSide nextSide = sideBoth;
        if (NextEdge(current, side, next, nextSide)) {
            EnterEdge(next, true);
            current = next;
            side = nextSide;
            continue;
        }
        if (InInnerZone(current))
            break;
        closed = false;
        if (!returnAllowed)
            break;
        // Run back to the start and let the line grow at its front.
        if (pen)
            pen->MoveTo(startX, startY);
        // The top edge of the cell left of the start node: from start (10, 7) it runs from (9, 8)
        // to (10, 8). Once entered it counts as visited and fails the test below, so the line runs
        // back at most once.
        const TEdge back{startC - 1, startR + 1, true};
        if (!EdgeCrossed(back.C, back.R, true))
            break;
        prepend = true;
        EnterEdge(back, true);
        current = back;
        side = sideOne;
    }
    FinishLine(closed);
}

void TContourTracer::FinishLine(bool closed)
{
    if (closed) {
        // Repeating the first point closes the ring. Closed lines never grew at the front, so this
        // is also the point the pen started from.
        line.X.push_back(line.X.front());
        line.Y.push_back(line.Y.front());
        if (pen)
            pen->LineTo(startX, startY);
    }
    // The count includes the repeated closing point, so a ring of four different points is still
    // handed over. Shorter lines have been drawn but are dropped here. The handler must copy what
    // it keeps, because the line is cleared straight afterwards.
    if (line.Size() > 4 && onLine)
        onLine(line);
    line.X.clear();
    line.Y.clear();
    prepend = false;
}
