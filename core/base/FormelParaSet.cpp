#include "core/base/FormelParaSet.h"

void TFormelParaSet::SetValueTime(TDateTime t)
{
    YDATETIME = t;
    TDateTime rounded = RoundToMilliseconds(t);
    YDATE = DayNumber(rounded);
    YTIME = int32_t(TenthIndex(rounded));
}
