#include "automation/web/WebPageService.h"
#include "automation/wiring/WebJobPages.h"
#include "core/base/ServiceRegistry.h"

#include <gtest/gtest.h>

TEST(WebJobPagesTest, CycleTextsAndSecondsConvertBothWays)
{
    struct TCase {
        const char* text;
        int seconds;
    } texts[] = {{"10 min", 600}, {"1 h", 3600}, {"12 h", 43200}, {"24 H", 86400}, {"min", 0}, {"", 0}};
    for (const TCase& c : texts)
        EXPECT_EQ(CycleTextToSeconds(c.text), c.seconds) << c.text;
    struct TShown {
        int seconds;
        const char* text;
    } shown[] = {{5400, "1 h"}, {3600, "60 min"}, {45, "45 sec"}, {600, "10 min"}};
    for (const TShown& c : shown)
        EXPECT_EQ(CycleSecondsText(c.seconds), c.text) << c.seconds;
}

TEST(WebJobPagesTest, ACycleTooLargeForAStoredCycleChangesNothing)
{
    // 1193047 hours are 2^32 + 1904 seconds: no wrap to a short cycle.
    EXPECT_EQ(CycleTextToSeconds(QStringLiteral("1193047 h")), 0);
    EXPECT_EQ(CycleTextToSeconds(QStringLiteral("596523 h")), 596523 * 3600);
}

TEST(WebJobPagesTest, UnknownJobsChangeNothingAndShowTheErrorPage)
{
    RegisterWebJobPages(true);
    IWebJobPages* pages = TService<IWebJobPages>::Get();
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(pages->BuildJobProtocolPage("AZA99", {}).contains("Job not found!"));
    EXPECT_TRUE(pages->BuildEditJobPage("AZA99", {}).isEmpty());
    pages->SetWebJobCycle("limit", "12 h", "AZA99");
    pages->TriggerWebJob("nonsense");
    EXPECT_TRUE(pages->BuildJobsPage("S").contains("<H2 align=\"center\">Jobs</H2>"));
    RegisterWebJobPages(false);
    EXPECT_EQ(TService<IWebJobPages>::Get(), nullptr);
}
