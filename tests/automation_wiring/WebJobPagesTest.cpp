/*
 * Tests the job pages of the web interface: converting cycle texts to seconds and back, and
 * building pages through the registered page service. The conversions need no registration, while
 * the page tests register the service, ask it for HTML and remove it again. The last test also
 * swaps the global scheduler for its own with two jobs in it and restores the pointer before that
 * scheduler is destroyed.
 */
#include "automation/jobs/JobScheduler.h"
#include "automation/jobs/TableJobs.h"
#include "automation/web/WebPageService.h"
#include "automation/wiring/WebJobPages.h"
#include "core/base/ServiceRegistry.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(WebJobPagesTest, CycleTextsAndSecondsConvertBothWays)
{
    // The unit is read regardless of case, and a text without a number gives 0.
    struct TCase {
        const char* text;
        int seconds;
    } texts[] = {{"10 min", 600}, {"1 h", 3600}, {"12 h", 43200}, {"24 H", 86400}, {"min", 0}, {"", 0}};
    for (const TCase& c : texts)
        EXPECT_EQ(CycleTextToSeconds(c.text), c.seconds) << c.text;
    // Hours are shown above 3600 s and rounded down: 5400 / 3600 = 1, whereas 3600 itself stays 60
    // min. The text therefore need not lead back to the same seconds.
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
    // 596523 * 3600 = 2147482800 still fits a signed 32-bit int (at most 2147483647); one hour
    // more would not.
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

// The job list's two tables and a job's protocol carry their headings centred, as every page does.
TEST(WebJobPagesTest, TheJobPagesHeadingsAreCentred)
{
    RegisterWebJobPages(true);
    TJobScheduler scheduler;
    TJobScheduler* savedScheduler = JobScheduler;
    JobScheduler = &scheduler;
    for (const bool triggered : {false, true}) {
        auto job = std::make_unique<TExportJob>(triggered);
        job->Name = triggered ? QStringLiteral("On demand") : QStringLiteral("Nightly");
        scheduler.AddJob(std::move(job));
    }
    IWebJobPages* pages = TService<IWebJobPages>::Get();
    const QByteArray list = pages->BuildJobsPage("S");
    const QByteArray protocol = pages->BuildJobProtocolPage(JobIdText(*scheduler.Jobs().front()), "S");
    const QRegularExpression heading(QStringLiteral("<H[1-6][^>]*>"), QRegularExpression::CaseInsensitiveOption);
    for (const QByteArray& page : {list, protocol}) {
        int headings = 0;
        for (const QRegularExpressionMatch& match : heading.globalMatch(QString::fromUtf8(page))) {
            ++headings;
            EXPECT_TRUE(match.captured().contains(QStringLiteral("align=\"center\""))) << page.toStdString();
        }
        // A lower limit on the count, so a page without headings cannot pass the loop unnoticed.
        EXPECT_GE(headings, page == list ? 3 : 1) << page.toStdString();
    }
    JobScheduler = savedScheduler;
    RegisterWebJobPages(false);
}
