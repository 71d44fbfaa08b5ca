// The request clock on a made-up time line.

#include "automation/web/RequestClock.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct TStep {
    int Ms;
    bool HeaderComplete; // the header completes at this moment
    int64_t Received;    // body bytes there
    bool InTime;
    int WaitMs; // the next read's wait, when in time
};

struct TCase {
    const char* Name;
    std::vector<TStep> Steps;
};

} // namespace

// Header 1 s and request 3 s from the start, the body at least 100 bytes in every second.
TEST(RequestClockTest, DeadlinesAndTheBodyRate)
{
    TWebServerLimits limits;
    limits.HeaderTimeoutMs = 1000;
    limits.RequestTimeoutMs = 3000;
    limits.BodyMinBytesPerSecond = 100;
    limits.BodyRateWindowMs = 1000;
    const TCase cases[] = {
        {"a silent connection",
         {{0, false, 0, true, 1000}, {999, false, 0, true, 1}, {1000, false, 0, false, 0}}},
        {"a body at the rate",
         {{200, true, 0, true, 1000}, {1200, false, 100, true, 1000}, {2200, false, 250, true, 800}}},
        {"a body that slows down",
         {{200, true, 0, true, 1000}, {1200, false, 100, true, 1000}, {2200, false, 150, false, 0}}},
        {"a body that stops after a fast start",
         {{0, true, 5000, true, 1000}, {1000, false, 5000, false, 0}}},
        {"a body that never ends",
         {{0, true, 0, true, 1000}, {2500, false, 9000, true, 500}, {3000, false, 99000, false, 0}}},
    };
    const std::chrono::steady_clock::time_point start{};
    for (const TCase& c : cases) {
        TRequestClock clock(limits, start);
        for (const TStep& step : c.Steps) {
            const auto now = start + std::chrono::milliseconds(step.Ms);
            if (step.HeaderComplete)
                clock.HeaderComplete(step.Received, now);
            ASSERT_EQ(clock.InTime(step.Received, now), step.InTime) << c.Name << " at " << step.Ms << " ms";
            if (step.InTime) {
                EXPECT_EQ(clock.WaitMs(now), step.WaitMs) << c.Name << " at " << step.Ms << " ms";
            }
        }
    }
}
