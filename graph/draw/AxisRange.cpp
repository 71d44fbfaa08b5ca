/*
 * Turns raw value limits into axis ends and tick steps by decade arithmetic on the span.
 * RoundToAxisStep moves one value to a multiple of a unit; RoundAxisRange applies it to both ends
 * and repeats it after each widening, because a larger span can change the unit. CalcAxisTickStep
 * works on its own from the finished limits.
 */
#include "graph/draw/AxisRange.h"

#include <cmath>

double RoundToAxisStep(bool up, double x, double min, double max)
{
    const double span = max - min;
    int e = 0;
    bool half = true;
    if (span == 0) {
        e = x == 0 ? 0 : int(std::trunc(std::log10(std::abs(x))));
    } else {
        e = int(std::trunc(std::log10(std::abs(span))));
        half = std::trunc(span / std::pow(10.0, e)) < 5;
    }
    const double unit = std::pow(10.0, e) * (half ? 0.5 : 1.0);
    // Truncation goes toward zero, so the loops correct the side it missed. For 13..47 the unit is
    // 5: 13 goes down to 10, 47 starts at 45 and goes up to 50.
    double f = std::trunc(x / unit) * unit;
    if (up) {
        while (f < x)
            f += unit;
    } else {
        while (f > x)
            f -= unit;
    }
    return f;
}

namespace {

void Clamp(float& min, float& max, float lower, float upper)
{
    if (min < lower)
        min = lower;
    if (max > upper)
        max = upper;
}

} // namespace

void RoundAxisRange(float& min, float& max, int marginPercent, float minSpan, float lower, float upper)
{
    const double min0 = min;
    const double max0 = max;
    if (min == max && minSpan > 0) {
        min -= minSpan / 4;
        max += minSpan / 4;
    } else if (min == max && minSpan == 0) {
        if (min == 0) {
            min = -0.5f;
            max = 0.5f;
        } else {
            min -= std::abs(min / 10);
            max += std::abs(max / 10);
        }
    }
    double m1 = RoundToAxisStep(false, min, min, max);
    double m2 = RoundToAxisStep(true, max, min, max);
    min = float(m1);
    max = float(m2);
    Clamp(min, max, lower, upper);
    if (minSpan > 0) {
        if (max - min < minSpan) {
            const double centre = (min0 + max0) / 2;
            min = float(centre - minSpan / 2.0);
            max = float(centre + minSpan / 2.0);
            m1 = RoundToAxisStep(false, min, min, max);
            m2 = RoundToAxisStep(true, max, min, max);
        }
        min = float(m1);
        max = float(m2);
    }
    Clamp(min, max, lower, upper);
    if (marginPercent > 0 && marginPercent < 50) {
        // Room already won by rounding counts toward the margin. Data 0..100 with 10 percent gives
        // p = 10, so min becomes -10 and m1 -50; q is then 11 of the widened span, max 111 and m2
        // 150.
        const double p = double(max - min) * marginPercent / 100;
        if (p > std::abs(min0 - min)) {
            min = float(min - p);
            m1 = RoundToAxisStep(false, min, min, max);
        }
        const double q = double(max - min) * marginPercent / 100;
        if (q > std::abs(max - max0)) {
            max = float(max + q);
            m2 = RoundToAxisStep(true, max, min, max);
        }
    }
    min = float(m1);
    max = float(m2);
    Clamp(min, max, lower, upper);
}

float CalcAxisTickStep(float min, float max)
{
    if (min == max)
        max = min + 1;
    const double d = double(max) - double(min);
    int e = int(std::trunc(std::log10(std::abs(d))));
    auto decade = [&e] { return std::pow(10.0, e); };
    // Truncating the negative logarithm of 0.3 gives e = 0, one decade too high, hence the
    // correction to -1.
    if (std::trunc(d / decade()) == 0 && std::trunc(0.5 * d / decade()) == 0 &&
        std::trunc(2 * d / decade()) == 0)
        --e;
    double a = std::abs(std::trunc(d / decade()));
    bool lowered = false;
    // A leading digit of 1 is counted in the next lower decade: span 100 gives 10 and step 10,
    // span 150 gives 15 and step 20.
    if (a <= 1) {
        --e;
        a = std::abs(std::trunc(d / decade()));
        lowered = true;
    }
    if (a < 5)
        return float(decade() / 2);
    if (lowered && a > 12)
        return float(2 * decade());
    return float(decade());
}
