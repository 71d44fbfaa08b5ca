// The table of addresses told to come back later.

#include "automation/web/PacedPeers.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// An address waits until its time and is forgotten then; a newcomer to a full table takes the
// place of the address whose wait ends first.
TEST(PacedPeersTest, AnAddressWaitsUntilItsTimeAndAFullTableGivesUpTheWaitThatEndsFirst)
{
    TPacedPeers paced(2);
    const auto now = std::chrono::steady_clock::now();
    EXPECT_FALSE(paced.Until(1, now));
    paced.Pace(1, now + 5s);
    EXPECT_EQ(paced.Until(1, now + 4s), now + 5s);
    EXPECT_FALSE(paced.Until(1, now + 5s));
    EXPECT_FALSE(paced.Until(1, now)) << "forgotten once its wait ended";

    paced.Pace(1, now + 9s);
    paced.Pace(2, now + 3s);
    paced.Pace(1, now + 7s); // told again: its new time, no place taken
    EXPECT_EQ(paced.Until(2, now), now + 3s);
    paced.Pace(3, now + 5s);
    EXPECT_FALSE(paced.Until(2, now));
    EXPECT_EQ(paced.Until(1, now), now + 7s);
    EXPECT_EQ(paced.Until(3, now), now + 5s);
}

} // namespace
