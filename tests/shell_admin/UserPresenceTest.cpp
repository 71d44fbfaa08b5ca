// Lines of a workspace's presence log as the workspace properties window lists them.

#include "core/base/DateHelpers.h"
#include "shell/admin/UserPresence.h"

#include <gtest/gtest.h>

TEST(UserPresenceTest, ParsesUsersStatusAndTimes)
{
    const TWorkspaceUser anna = ParseUserListLine(
        "<USER>ANNA</USER><PC>PC7</PC><KEY>12</KEY>=<TIME>20240305143000</TIME><NETDIR></NETDIR><STATUS>active</STATUS>"
        "<IP>10.0.0.7</IP><VERSION>2.10</VERSION>");
    EXPECT_EQ(anna.Name, "ANNA");
    EXPECT_TRUE(anna.Active);
    ASSERT_EQ(anna.Details.size(), 6);
    EXPECT_EQ(anna.Details[0], "PC: PC7");
    // The expected text goes through the same format helpers, so the check does not depend on the
    // date format in use.
    EXPECT_EQ(anna.Details[3], "TIME: " + FormatDateUser(ParseYYYYMMDDHHNNSS("20240305143000")) + " " +
                                   FormatTimeUser(ParseYYYYMMDDHHNNSS("20240305143000")));

    // TIME keeps index 3 although this line has no PC or KEY, so positions do not depend on the
    // tags present. "Inactive" contains "active", so a mere substring test would fail here.
    const TWorkspaceUser nobody = ParseUserListLine("<TIME>05.03.2024 14:30</TIME><STATUS>Inactive</STATUS>");
    EXPECT_EQ(nobody.Name, "[anonymous]");
    EXPECT_FALSE(nobody.Active);
    EXPECT_EQ(nobody.Details[3], "TIME: 05.03.2024 14:30");  // already a shown time
}
