/*
 * Finds a line's label place by walking its points as a ring and turning each segment into a
 * whole-degree angle. Successive segments close to a reference direction form a run, and a segment
 * that breaks the run supplies the next reference and candidate point.
 */
#include "evaluation/contour/ContourLabels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int AngleTolerance = 20;
constexpr int AxisTolerance = 5;

bool NearAxis(int angle)
{
    for (int axis : {0, 90, 180, 270})
        if (angle > axis - AxisTolerance && angle < axis + AxisTolerance)
            return true;
    return false;
}

int SnapToAxis(int angle)
{
    for (int axis : {0, 90, 180, 270})
        if (angle > axis - AxisTolerance && angle < axis + AxisTolerance)
            return axis;
    return angle;
}

// A reference away from the axes matches nothing, so its run stays at 0 and can never yield a
// label.
bool Similar(int angle, int reference)
{
    if (!NearAxis(reference))
        return false;
    if (std::abs(angle - reference) < AngleTolerance)
        return true;
    const int low = std::min(angle, reference);
    const int high = std::max(angle, reference);
    // Compares across the jump from 359 to 0: 345 against 0 differs by 0 + 360 - 345 = 15 and
    // counts as similar.
    return low < AngleTolerance && high > 330 && low + 360 - high < AngleTolerance;
}

} // namespace

int SegmentAngle(float dx, float dy)
{
    if (dx == 0)
        return dy > 0 ? 90 : 270;
    // For dx = 2, dy = -1 the arctangent is -26.57, cut to -26 and shifted to 334.
    int angle = int(std::trunc(std::atan(double(dy) / double(dx)) * 180 / std::numbers::pi));
    if (angle < 0)
        angle += 360;
    return angle;
}

std::optional<TLabelPlace> FindLabelPosition(const std::vector<float>& x, const std::vector<float>& y)
{
    const std::size_t n = std::min(x.size(), y.size());
    if (n < 5)
        return std::nullopt;
    int minimumRun = 5;
    int run = 0;
    int reference = 0;
    std::size_t candidate = 0;
    std::optional<TLabelPlace> result;
    auto take = [&] {
        result = TLabelPlace{x[candidate], y[candidate], reference};
        // Raising the threshold to this run's length means a later run must be at least as long;
        // of equal runs the last wins.
        minimumRun = run;
    };
    // Going six segments past the ring's end lets a run that crosses the first point keep
    // counting.
    for (std::size_t k = 0; k <= n + 5; ++k) {
        const std::size_t i = k % n;
        const std::size_t j = (k + 1) % n;
        const int angle = SegmentAngle(x[j] - x[i], y[j] - y[i]);
        if (Similar(angle, reference)) {
            ++run;
            continue;
        }
        if (run >= minimumRun)
            take();
        run = 0;
        reference = SnapToAxis(angle);
        candidate = i;
    }
    if (run >= minimumRun)
        take();
    return result;
}
