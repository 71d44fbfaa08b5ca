/*
 * Turns scattered sample points into node values and converts between node positions and
 * coordinates. InverseDistanceRow works from a TGridShape alone and returns a plain row, which
 * SetRow then stores, so the calculation does not touch the node array. All conversions divide the
 * range into N steps, which puts grid position 1 on the range's minimum and N + 1 on its maximum.
 */
#include "evaluation/contour/ContourGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// x^p for a whole exponent by squaring, as the weights take it (a negative p inverts).
double IntegerPower(double x, int p)
{
    unsigned e = unsigned(p < 0 ? -p : p);
    double result = 1;
    double base = x;
    // Each set bit of the exponent multiplies in the matching square: for p = 5 (binary 101)
    // result takes x and then x^4.
    while (e) {
        if (e & 1u)
            result *= base;
        base *= base;
        e >>= 1u;
    }
    return p < 0 ? 1 / result : result;
}

} // namespace

float TCoordinateRange::DistanceScale() const
{
    return (XRange() > YRange() ? XRange() : YRange()) / 500.0f;
}

// One spare row and column (index 0) let nodes be addressed from 1 without subtracting. The node
// count must use this->n, the member already raised to 2, because the plain name means the
// unchecked parameter here.
TContourGrid::TContourGrid(int n, const TCoordinateRange& range)
    : n(std::max(n, 2)), range(range), nodes(std::size_t(this->n + 1) * std::size_t(this->n + 1))
{
}

void TContourGrid::SetRow(int r, const std::vector<float>& values)
{
    // Surplus values are ignored, and columns a short row does not reach keep their old value.
    for (int c = 1; c <= n && c <= int(values.size()); ++c)
        Node(c, r).Value = values[std::size_t(c - 1)];
}

void TContourGrid::Reset(bool setValues, float value)
{
    for (TGridNode& node : nodes) {
        node.HorizontalVisited = false;
        node.VerticalVisited = false;
        if (setValues)
            node.Value = value;
    }
}

float TGridShape::NodeX(int c) const
{
    return float(c - 1) / float(N) * Range.XRange() + Range.XMin;
}

float TGridShape::NodeY(int r) const
{
    return float(r - 1) / float(N) * Range.YRange() + Range.YMin;
}

float TContourGrid::NodeX(int c) const
{
    return Shape().NodeX(c);
}

float TContourGrid::NodeY(int r) const
{
    return Shape().NodeY(r);
}

float TContourGrid::GridToWorldX(float gx) const
{
    return (gx - 1) / float(n) * range.XRange() + range.XMin;
}

float TContourGrid::GridToWorldY(float gy) const
{
    return (gy - 1) / float(n) * range.YRange() + range.YMin;
}

// The inverse of GridToWorldX, so the range must have a width other than 0. With n = 50 over 0 to
// 100, x = 50 gives 26.
float TContourGrid::WorldToGridX(float x) const
{
    return (x - range.XMin) / range.XRange() * float(n) + 1;
}

float TContourGrid::WorldToGridY(float y) const
{
    return (y - range.YMin) / range.YRange() * float(n) + 1;
}

std::vector<float> InverseDistanceRow(const TGridShape& grid, int r, const std::vector<TSamplePoint>& points,
                                      int exponent)
{
    const int n = grid.N;
    const double scale = grid.Range.DistanceScale();
    const float gy = grid.NodeY(r);
    std::vector<float> row(std::size_t(n), 0.0f);
    for (int c = 1; c <= n; ++c) {
        const float gx = grid.NodeX(c);
        float weightedSum = 0;
        double weightSum = 0;
        for (const TSamplePoint& p : points) {
            double w;
            if (gx == p.X && gy == p.Y) {
                w = 10;
            } else {
                // The scale cancels out of the average between ordinary points, but it decides how
                // they compare with the fixed weight 10. On a range 500 wide it is 1, so with
                // exponent 2 a point 2 units away weighs 0.25.
                const double dx = (double(gx) - p.X) * scale;
                const double dy = (double(gy) - p.Y) * scale;
                const double d = std::sqrt(dx * dx + dy * dy);
                w = d == 0 ? 10 : 1 / IntegerPower(d, exponent);
            }
            weightedSum = float(weightedSum + w * p.Value);
            weightSum += w;
        }
        // Without points the weight sum is 0 and the node becomes 0 instead of dividing by it.
        row[std::size_t(c - 1)] = weightSum == 0 ? 0.0f : float(weightedSum / weightSum);
    }
    return row;
}

int GridShade(float value, float minimum, float range)
{
    // Value 5 in a range of 10 from 0 gives 127.5, cut to 127. Clamping happens before the
    // conversion because a double beyond the int range must not be converted.
    const double k = std::trunc((double(value) - minimum) * (255.0 / range));
    return int(std::clamp(k, 0.0, 255.0));
}

void TSampleRange::Take(float value)
{
    Minimum = std::min(Minimum, value);
    Maximum = std::max(Maximum, value);
}
