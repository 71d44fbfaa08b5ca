/*
 * Stores a time with its day and tenth taken from the rounded value, while YDATETIME keeps t
 * unrounded.
 */
#include "core/base/FormelParaSet.h"

void TFormelParaSet::SetValueTime(TDateTime t, TDateTime rounded)
{
    SetValueTime(t, DayNumber(rounded), int32_t(TenthIndex(rounded)));
}
