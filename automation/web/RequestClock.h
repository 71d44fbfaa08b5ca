#pragma once

// The time one request may take to arrive, counted from the moment its connection waits for it
// (so a connection that stays silent is not kept either): its header by one deadline, header and
// body together by another, and the body at a minimum rate over each window, so that a client
// that trickles its body gives its slot up early.

#include "automation/web/HttpServer.h"

#include <chrono>
#include <cstdint>

class TRequestClock {
public:
    using TTime = std::chrono::steady_clock::time_point;

    TRequestClock(const TWebServerLimits& limits, TTime start);
    // The header is complete, with received bytes of the body there already.
    void HeaderComplete(int64_t received, TTime now);
    // Whether the request is still in time at now with received bytes of its (unfinished) body; a
    // rate window that ended with enough of them opens the next one.
    bool InTime(int64_t received, TTime now);
    // The longest the next read may wait from now, in milliseconds.
    int WaitMs(TTime now) const;

private:
    std::chrono::milliseconds window;
    int64_t minBytesPerSecond;
    TTime headerDeadline;
    TTime requestDeadline;
    bool headerComplete = false;
    TTime windowEnd;
    int64_t windowStartBytes = 0;
};
