#include "graph/window/RulerPosition.h"

#include "core/base/DateHelpers.h"
#include "core/series/SensorDataUnit.h"

TRulerPoint SnapRuler(TSensorData& cursor, double t, int intervalTenths)
{
    cursor.Locate(t);
    const bool found = !cursor.AtEnd && cursor.CurTime != 0;
    if (intervalTenths <= 0) {
        if (!found)
            return {t, 0, RulerNoValueFlags};
        return {cursor.CurTime, cursor.CurValue, cursor.CurFlags};
    }
    const double interval = intervalTenths / 864000.0;
    const double grid = CeilToInterval(intervalTenths, t);
    if (!found)
        return {grid, 0, RulerNoValueFlags};
    if (TimeNotBefore(cursor.CurTime, grid + interval)) {
        // A gap: the latest point of the located value's grid before the next grid point.
        double time = cursor.CurTime;
        while (TimeNotBefore(time, grid + interval))
            time = RoundToMilliseconds(time - interval);
        return {time, 0, RulerNoValueFlags};
    }
    if (SameTime(cursor.CurTime, grid))
        return {grid, cursor.CurValue, cursor.CurFlags};
    return {grid, 0, RulerNoValueFlags};
}
