/*
 * Scans a cursor's stored values between two times and derives sums, integrals, means and
 * extremes. CalcRangeStatistic does the main work: for an integral it first fetches an opening and
 * a closing value, then runs one forward scan that adds up the values between them. CalcRangeSum
 * wraps it and drops the extra results, while CalcRangeMean has a scan of its own. All helpers
 * move the same cursor, so each step locates its start again before it reads on.
 */
#include "evaluation/statistics/RangeStatistics.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/TimeBound.h"
#include "core/series/SensorDataUnit.h"
#include "evaluation/statistics/StatisticTypes.h"

namespace {

bool IsValid(std::uint16_t flags)
{
    return (flags & vfNotForStatistics) == 0;
}

// The value that opens the integral at start: the value stored there, else the interpolated one,
// else the first valid value at or after start and not after end. False when there is none.
bool StartValue(TSensorData& data, double start, double end, double& value)
{
    if (data.Locate(start) && IsValid(data.CurFlags)) {
        value = data.CurValue;
        return true;
    }
    // The next stored value already lies behind end, so the range holds nothing; returning here
    // keeps the integral from being interpolated across an empty range.
    if (!data.AtEnd && TimeAfter(data.CurTime, end))
        return false;
    std::uint16_t flags = 0;
    value = data.InterpolatedValue(start, flags);
    if (IsValid(flags))
        return true;
    // Interpolation gave no valid value. Locate again, because the search has to begin at start
    // wherever the cursor stands now.
    data.Locate(start);
    for (; !data.AtEnd && TimeNotAfter(data.CurTime, end); data.MoveBy(1)) {
        if (IsValid(data.CurFlags)) {
            value = data.CurValue;
            return true;
        }
    }
    return false;
}

// The value that closes the integral at end, and the time it stands for: the value stored at
// end, else the interpolated one, else the last valid value at or before end and not before
// start (whose time then ends the integral). False when there is none.
bool EndValue(TSensorData& data, double start, double end, double& value, double& endTime)
{
    // The closing value stands for end itself unless the backward search below has to fall back on
    // an earlier value.
    endTime = end;
    if (data.Locate(end) && IsValid(data.CurFlags)) {
        value = data.CurValue;
        return true;
    }
    std::uint16_t flags = 0;
    value = data.InterpolatedValue(end, flags);
    if (IsValid(flags))
        return true;
    data.Locate(end);
    while (!data.AtBegin && TimeAfter(data.CurTime, end))
        data.MoveBy(-1);
    for (; !data.AtBegin && TimeNotBefore(data.CurTime, start); data.MoveBy(-1)) {
        if (TimeNotAfter(data.CurTime, end) && IsValid(data.CurFlags)) {
            value = data.CurValue;
            // The integral then stops at this value's time; nothing is extrapolated from here to
            // end.
            endTime = data.CurTime;
            return true;
        }
    }
    return false;
}

} // namespace

double CalcRangeStatistic(TSensorData& data, int mode, int unitSeconds, double start, double end, float& mean,
                          float& minimum, float& maximum, double& minTime, double& maxTime)
{
    const bool integral = mode == rmIntegral;
    if (integral && unitSeconds < 1)
        throw EStatisticError(LangText(7700));
    // Times are in days, so the factor turns days into units. With unitSeconds 3600 it is 24:
    // values 2 and 4 one hour apart give 3 * (1/24) * 24 = 3.
    const double scale = integral ? 86400.0 / unitSeconds : 0;
    long double sum = 0;
    minimum = 1e12f;
    maximum = -1e12f;
    minTime = maxTime = 0;
    int count = 0;

    double previousValue = 0;
    double endValue = 0;
    double endTime = end;
    // Must run before the scan, since both helpers move the cursor. On failure the extremes
    // already hold their start values.
    if (integral && (!StartValue(data, start, end, previousValue) || !EndValue(data, start, end, endValue, endTime)))
        return 0;

    // The opening value counts from start even if it was found later: a first valid value 5 at
    // time t gives a level piece 5 * (t - start).
    double previousTime = start;
    // Steps past a value stored exactly at start: mode 0 excludes it, and mode 1 already has it as
    // the opening value.
    data.Locate(start + TenthOfSecond);
    ScanForward(data, [&](double t, float value, std::uint16_t flags) {
        if (!TimeBefore(t, end))
            return false;
        if (!IsValid(flags))
            return true;
        const double v = value;
        if (integral)
            sum += (previousValue + v) / 2 * (t - previousTime) * scale;
        else
            sum += v;
        if (v < minimum) {
            minimum = float(v);
            minTime = t;
        }
        if (v > maximum) {
            maximum = float(v);
            maxTime = t;
        }
        ++count;
        previousTime = t;
        previousValue = v;
        return true;
    });
    if (integral) {
        // Closes the last piece. If the closing value was the last valid one in the range, the
        // scan has already reached its time and this piece has zero width.
        sum += (previousValue + endValue) / 2 * (endTime - previousTime) * scale;
    } else if (!data.AtEnd && SameTime(data.CurTime, end) && IsValid(data.CurFlags)) {
        sum += data.CurValue;
        ++count;
    }
    mean = count > 0 ? float(sum / count) : 0.0f;
    return double(sum);
}

double CalcRangeSum(TSensorData& data, int mode, int unitSeconds, double start, double end)
{
    float mean = 0, minimum = 0, maximum = 0;
    double minTime = 0, maxTime = 0;
    return CalcRangeStatistic(data, mode, unitSeconds, start, end, mean, minimum, maximum, minTime, maxTime);
}

double CalcRangeMean(TSensorData& data, double start, double end)
{
    double sum = 0;
    int count = 0;
    const TTimeBound last(end);
    // Begins behind start as above, but takes a value at end within the scan, so no extra step
    // follows.
    data.Locate(start + TenthOfSecond);
    ScanForward(data, [&](double t, float value, std::uint16_t flags) {
        if (last.After(t))
            return false;
        if (IsValid(flags)) {
            sum += value;
            ++count;
        }
        return true;
    });
    return count > 0 ? sum / count : 0;
}
