#pragma once

// The square grid of a contour map: N x N nodes over a rectangular coordinate range, filled by
// inverse-distance weighting of the sample points. Nodes are addressed (column, row) from 1;
// node N lies one cell short of the range's upper end. Every node carries the visited marks of
// its horizontal and vertical edge for the tracing of one level.

#include <cstdint>
#include <vector>

struct TSamplePoint {
    float X = 0;
    float Y = 0;
    float Value = 0;
};

struct TCoordinateRange {
    float XMin = 1;
    float XMax = 500;
    float YMin = 1;
    float YMax = 500;

    float XRange() const { return XMax - XMin; }
    float YRange() const { return YMax - YMin; }
    // The distance scale: the larger range over 500.
    float DistanceScale() const;
};

// Size and coordinate range of a grid: all a row's interpolation needs.
struct TGridShape {
    int N = 2;
    TCoordinateRange Range;

    float NodeX(int c) const;
    float NodeY(int r) const;
};

struct TGridNode {
    float Value = 0;
    bool HorizontalVisited = false;
    bool VerticalVisited = false;
};

class TContourGrid {
public:
    TContourGrid() = default;
    // A zeroed grid of n x n nodes (n at least 2).
    TContourGrid(int n, const TCoordinateRange& range);

    int Size() const { return n; }
    const TCoordinateRange& Range() const { return range; }
    TGridShape Shape() const { return {n, range}; }

    float Value(int c, int r) const { return Node(c, r).Value; }
    void SetValue(int c, int r, float value) { Node(c, r).Value = value; }
    TGridNode& Node(int c, int r) { return nodes[Index(c, r)]; }
    const TGridNode& Node(int c, int r) const { return nodes[Index(c, r)]; }
    // One row's values, columns 1..N, as the worker computed them.
    void SetRow(int r, const std::vector<float>& values);

    // Clears both visited marks of every node and, when asked, sets every value.
    void Reset(bool setValues, float value = 0);

    float NodeX(int c) const;
    float NodeY(int r) const;
    float GridToWorldX(float gx) const;
    float GridToWorldY(float gy) const;
    float WorldToGridX(float x) const;
    float WorldToGridY(float y) const;

private:
    std::size_t Index(int c, int r) const { return std::size_t(r) * std::size_t(n + 1) + std::size_t(c); }

    int n = 0;
    TCoordinateRange range;
    std::vector<TGridNode> nodes;
};

// The interpolated values of row r (columns 1..N) of grid from points with the exponent. A node
// that coincides with a point weighs that point 10; an exponent of 0 gives every other point
// weight 1. Needs only the grid's shape, so rows can be computed in any thread.
std::vector<float> InverseDistanceRow(const TGridShape& grid, int r, const std::vector<TSamplePoint>& points,
                                      int exponent);

// The grey level 0..255 of value between minimum and minimum + range.
int GridShade(float value, float minimum, float range);

// Value range of the stored sample points; empty while Minimum > Maximum.
struct TSampleRange {
    float Minimum = 1e10f;
    float Maximum = -1e10f;

    void Take(float value);
    bool Empty() const { return Minimum > Maximum; }
    float Range() const { return Maximum - Minimum; }
};
