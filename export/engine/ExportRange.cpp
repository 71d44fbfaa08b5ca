/*
 * Bounds a walk over a sensor's values: LocateFirstAfter places the cursor, ValueNotAfter is the
 * test before each value, and the other helpers settle the end and its day.
 */
#include "export/engine/ExportRange.h"

#include "core/base/DateHelpers.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationRecords.h"

#include <algorithm>

namespace {

constexpr int MaxDecimals = 10;

} // namespace

void LocateFirstAfter(TSensorData& data, double start)
{
    // One grid step past start, so a value stamped exactly at start is left out.
    data.Locate(start + TenthOfSecond);
}

bool ValueNotAfter(const TSensorData& data, double end)
{
    return !data.AtEnd && TimeNotAfter(data.CurTime, end);
}

double LastTimeNotAfter(TSensorData& data, double end)
{
    if (!data.Locate(end) && !data.AtEnd)
        data.MoveBy(-1);
    return data.CurTime;
}

double EndAtLastValid(const TSensorData& data, double end)
{
    if (dynamic_cast<const TBinSensorData*>(&data) && TimeAfter(end, data.LastValidTime))
        return data.LastValidTime;
    return end;
}

int ExportDecimals(const TSsParameter& p)
{
    return std::clamp(p.Decimals, 0, MaxDecimals);
}

bool AtMidnight(double t)
{
    return TenthIndex(t) == 0;
}

double DayClosedBy(double end)
{
    const double day = WholePart(end);
    // An end of 5.0 closes day 4, an end of 5.25 closes day 5.
    return AtMidnight(end) ? day - 1 : day;
}
