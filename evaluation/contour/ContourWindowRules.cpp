/*
 * Holds the contour window's calculations as independent functions without shared state: fitting a
 * coordinate range to the sample points, stepping through the kinds of value, finding the node
 * under a picture position and sizing printed text. Where there may be no answer, the result is an
 * empty optional.
 */
#include "evaluation/contour/ContourWindowRules.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int MeasuredValuesText = 7;
constexpr int FirstAggregateText = 14; // + value type x 3 + source type

} // namespace

// Both axes get the same half width, 0.6 of the larger extent, so the range is square. Points
// spanning 100 get a range of 120, a margin of 10 at each end; the lower limit of 1 still gives a
// single point a range 2 wide.
std::optional<TCoordinateRange> SampleExtent(const std::vector<TSamplePoint>& points)
{
    if (points.empty())
        return std::nullopt;
    const auto [left, right] = std::minmax_element(points.begin(), points.end(),
                                                   [](const TSamplePoint& a, const TSamplePoint& b) { return a.X < b.X; });
    const auto [bottom, top] = std::minmax_element(points.begin(), points.end(),
                                                   [](const TSamplePoint& a, const TSamplePoint& b) { return a.Y < b.Y; });
    // Halves and centres in double: real coordinates in millions leave a float too few digits.
    const double half = std::max(0.6 * std::max(double(right->X) - left->X, double(top->Y) - bottom->Y), 1.0);
    const double x = (double(left->X) + right->X) / 2;
    const double y = (double(bottom->Y) + top->Y) / 2;
    TCoordinateRange range;
    range.XMin = float(x - half);
    range.XMax = float(x + half);
    range.YMin = float(y - half);
    range.YMax = float(y + half);
    return range;
}

// The ends may be given in either order, and points exactly on the border count as inside.
bool AnyPointInRange(const std::vector<TSamplePoint>& points, const TCoordinateRange& range)
{
    return std::any_of(points.begin(), points.end(), [&](const TSamplePoint& p) {
        return p.X >= std::min(range.XMin, range.XMax) && p.X <= std::max(range.XMin, range.XMax) &&
               p.Y >= std::min(range.YMin, range.YMax) && p.Y <= std::max(range.YMin, range.YMax);
    });
}

// Cycles through ten states: 0, then types 1 to 3 with sources 0 to 2 each, then back to 0.
void StepValueKind(int& valueType, int& sourceType)
{
    if (valueType == 0) {
        valueType = 1;
        sourceType = 0;
    } else if (sourceType < 2) {
        ++sourceType;
    } else {
        valueType = valueType < 3 ? valueType + 1 : 0;
        sourceType = 0;
    }
}

int ValueKindText(int valueType, int sourceType)
{
    // Type 1 with source 0 gives 17 and type 3 with source 2 gives 25; the nine texts between
    // follow without gaps.
    return valueType == 0 ? MeasuredValuesText : valueType * 3 + sourceType + FirstAggregateText;
}

std::optional<QPoint> PictureNodeAt(const QPoint& at, int pictureSize, int n)
{
    if (n <= 0)
        return std::nullopt;
    const double cell = double(pictureSize) / n;
    const int c = int(std::trunc(at.x() / cell));
    // Picture y grows downwards but rows grow upwards, hence the subtraction. In a picture of 500
    // with n = 50, position (25, 470) is node (2, 3).
    const int r = int(std::trunc((pictureSize - at.y()) / cell));
    if (c >= 1 && c <= n - 1 && r >= 1 && r <= n - 1)
        return QPoint(c, r);
    return std::nullopt;
}

int PrintedTextHeight(const QSizeF& pageMillimetres, int printFontHeight, bool fullSizePortrait)
{
    const double f = 0.4 * (pageMillimetres.width() / pageMillimetres.height());
    const int h = printFontHeight;
    // Averages the font height with its page-dependent share: on a 210 x 297 page f is about
    // 0.283, so height 100 gives 64, and 48 for a full-size portrait print.
    int height = int(std::trunc((h * f + h) / 2));
    if (fullSizePortrait)
        height = int(std::trunc(height * 0.75));
    return height;
}
