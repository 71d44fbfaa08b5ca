#include "core/base/TimeBound.h"

#include <cmath>

TTimeBound::TTimeBound(TDateTime bound) : bound(bound)
{
    // A day number beyond int is not compared here.
    if (!(bound >= 0 && bound < 2147483647.0))
        return;
    constexpr double margin = 1e-3; // tenths; far above the rounding of a fraction's product
    const double tenth = double(TenthIndex(bound));
    dayStart = std::trunc(bound);
    dayEnd = dayStart + 1;
    dayLimit = 2147483647.0;
    below = (tenth + 0.5 - margin) / TenthsPerDay;
    above = (tenth + 0.5 + margin) / TenthsPerDay;
}
