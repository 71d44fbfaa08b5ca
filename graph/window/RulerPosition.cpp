#include "graph/window/RulerPosition.h"

#include "core/base/DateHelpers.h"
#include "core/series/SensorDataUnit.h"
#include "graph/draw/DateTexts.h"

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

QString RulerTimeText(double t, int valueType)
{
    switch (valueType) {
    case 1:
        return ShortDateText(t - 1);
    case 2:
        return FormatDatePattern(PrevMonthSameDay(t), QStringLiteral("MM/yyyy"));
    case 3:
        return YearText(PrevYearSameDay(t));
    default:
        return DateTimeText(t);
    }
}

QString RulerValueText(const TRulerPoint& point, int decimals, bool aggregated)
{
    const bool none = aggregated ? point.Flags != 0 : (point.Flags & 0x1000) != 0;
    return none ? QStringLiteral("---") : QString::number(point.Value, 'f', decimals);
}
