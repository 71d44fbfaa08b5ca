/*
 * Formats a date-time for display, leaving out the time at tenth 0.
 */
#include "intake/raw/DateTimeText.h"

#include "core/base/DateHelpers.h"

QString DateTimeToStr(double time)
{
    if (TenthIndex(time) == 0)
        return FormatDateUser(time);
    return FormatDateUser(time) + QLatin1Char(' ') + FormatTimeUser(time);
}
