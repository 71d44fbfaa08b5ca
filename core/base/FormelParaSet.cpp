#include "core/base/FormelParaSet.h"

void TFormelParaSet::SetValueTime(TDateTime t, TDateTime rounded)
{
    YDATETIME = t;
    YDATE = DayNumber(rounded);
    YTIME = int32_t(TenthIndex(rounded));
}
