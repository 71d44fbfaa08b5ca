#include "automation/web/RequestClock.h"

#include <algorithm>
#include <climits>

TRequestClock::TRequestClock(const TWebServerLimits& limits, TTime start)
    : window(limits.BodyRateWindowMs), minBytesPerSecond(limits.BodyMinBytesPerSecond),
      headerDeadline(start +
                     std::chrono::milliseconds(std::min(limits.HeaderTimeoutMs, limits.RequestTimeoutMs))),
      requestDeadline(start + std::chrono::milliseconds(limits.RequestTimeoutMs))
{
}

void TRequestClock::HeaderComplete(int64_t received, TTime now)
{
    headerComplete = true;
    windowEnd = now + window;
    windowStartBytes = received;
}

bool TRequestClock::InTime(int64_t received, TTime now)
{
    if (now >= (headerComplete ? requestDeadline : headerDeadline))
        return false;
    if (!headerComplete || now < windowEnd)
        return true;
    // A body with less than a window's due left must be complete by the window's end.
    if (received - windowStartBytes < minBytesPerSecond * window.count() / 1000)
        return false;
    windowEnd = now + window;
    windowStartBytes = received;
    return true;
}

int TRequestClock::WaitMs(TTime now) const
{
    const TTime until = headerComplete ? std::min(requestDeadline, windowEnd) : headerDeadline;
    // Rounded up, so that a wait does not end just short of the moment it waits for.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    return int(std::clamp<int64_t>(left, 0, INT_MAX));
}
