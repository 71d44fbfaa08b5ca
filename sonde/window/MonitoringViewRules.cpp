/*
 * Stateless arithmetic and text for live displays. Both widening functions end in RoundRange, so a
 * range that has taken in a value ends on axis steps; the directed one first asks OutsideRange and
 * leaves a range that already holds the value as it is.
 */
#include "sonde/window/MonitoringViewRules.h"

#include "core/series/ValueReaders.h"
#include "graph/draw/AxisRange.h"
#include "graph/draw/NumberFormat.h"

#include <algorithm>

namespace {
constexpr float AxisLimit = 10000000.0f;

// The two ends rounded outward to axis steps.
void RoundRange(double& min, double& max)
{
    float low = float(min);
    float high = float(max);
    RoundAxisRange(low, high, 0, 0, -AxisLimit, AxisLimit);
    min = low;
    max = high;
}
} // namespace

bool SlidePeriod(double& start, double& end, double t)
{
    if (!(t > end))
        return false;
    // start moves first because the shift needs the old end: 10..20 with t = 23 becomes 13..23.
    start += t - end;
    end = t;
    return true;
}

// The negated test is also true for NaN, which value < min would miss.
bool OutsideRange(double value, double min, double max) { return value > max || !(value >= min); }

void WidenRange(double& min, double& max, double value)
{
    min = std::min(min, value);
    max = std::max(max, value);
    RoundRange(min, max);
}

bool WidenDirectedRange(double& min, double& max, double value)
{
    if (min == max)
        return false;
    double low = std::min(min, max);
    double high = std::max(min, max);
    if (!OutsideRange(value, low, high))
        return false;
    WidenRange(low, high, value);
    // Read before min is overwritten, or the direction would be lost.
    const bool reversed = min > max;
    min = reversed ? high : low;
    max = reversed ? low : high;
    return true;
}

QString OnlineNumberFormat(int decimals) { return QStringLiteral("0.") + QString(std::clamp(decimals, 0, 13), QLatin1Char('0')); }

QString OnlineCellText(float value, const QString& format, std::uint16_t flags)
{
    const QString quality = QualityCodeText(flags);
    if (quality == QLatin1String("N/A"))
        return QStringLiteral("N/A ");
    return FormatFloatPattern(value, format) + (quality.isEmpty() ? QStringLiteral(" ") : quality);
}
