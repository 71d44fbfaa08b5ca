#include "comm/polling/AzaSchedule.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double SecondsPerDay = 86400.0;

// The day of x and its whole seconds (the fraction dropped). Rounded to the millisecond first, so
// a time stored a hair below a full second counts that second; a time in the last half second of
// a day stays on that day instead of becoming 00:00 of it.
struct TDayAndSeconds {
    double Day;
    int Seconds;
};

TDayAndSeconds SplitDay(TDateTime x)
{
    double day = std::floor(x);
    long long ms = std::llround((x - day) * SecondsPerDay * 1000.0);
    if (ms >= 86400000LL) {
        day += 1;
        ms -= 86400000LL;
    }
    return {day, int(ms / 1000)};
}

// 1 = Sunday .. 7 = Saturday; day 0 (30 December 1899) was a Saturday.
int DayOfWeekSundayFirst(TDateTime day)
{
    const int d = int(std::floor(day));
    return ((d % 7) + 7 + 6) % 7 + 1;
}

}  // namespace

TDateTime NextCycleTime(int s, int m, TDateTime x)
{
    const auto [day, secs] = SplitDay(x);
    if (s <= 0)
        return day + 1;
    if (s < 86400) {
        int t = (secs / s + 1) * s + (m * 60) % s;
        if (t - s > secs)
            t -= s;
        return day + t / SecondsPerDay;
    }
    if (s >= 604801 && s <= 604807) {
        int d = s - 604800 - DayOfWeekSundayFirst(day);
        if (d < 0)
            d += 7;
        if (d == 0 && m * 60 < secs)
            d = 7;
        return day + d + m / 1440.0;
    }
    const int t = m * 60 > secs ? m * 60 : m * 60 + s;
    return day + t / SecondsPerDay;
}

TDateTime ComputeAzaNextRun(TAZAObj& c, TDateTime now)
{
    const TDateTime x = now + 2 / SecondsPerDay;
    c.NextStandard = NextCycleTime(c.Params.StandardCycle, c.Params.StandardOffset, x);
    TDateTime result = c.NextStandard;
    c.NextLimit = NextCycleTime(c.Params.LimitCycle, c.Params.LimitOffset, x);
    if (c.LimitTriggered > 0 && c.NextLimit < result)
        result = c.NextLimit;
    const auto [day, secs] = SplitDay(x);
    int best = 9999;
    for (int m : c.Params.FixedTimes) {
        if (m == AzaTimeNotSet)
            continue;
        if (m * 60 <= secs)
            m += 1440;
        best = std::min(best, m);
    }
    c.NextFixed = best <= 2880 ? day + best / 1440.0 : -1;
    if (c.NextFixed > 0 && c.NextFixed < result)
        result = c.NextFixed;
    return result;
}
