/*
 * Tests how polling configurations become jobs, runs and run windows. The fixture fixes the clock
 * and puts a temporary data folder in place before registering the service, since configurations
 * are written there and jobs read them on construction. A run publishes its texts through a shared
 * feed, which the window factory receives and a reader polls with its own counter.
 */
#include "automation/jobs/CommJobs.h"
#include "automation/wiring/PollingRunService.h"
#include "automation/wiring/RunWindowFactory.h"
#include "comm/polling/AzaConfig.h"
#include "core/base/LangTexts.h"
#include "shell/ShellState.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

class PollingRunServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        savedDataDir = ProgramDataDir;
        ProgramDataDir = folder.path();
        RegisterPollingRunService(true);
    }
    void TearDown() override
    {
        RegisterPollingRunService(false);
        ProgramDataDir = savedDataDir;
    }
    QTemporaryDir folder;
    QString savedDataDir;
    TClockScope clock{[] { return EncodeDate(2024, 3, 5) + EncodeTime(10, 20, 0); }};
};

TEST_F(PollingRunServiceTest, NewJobTakesItsFirstRunFromTheConfiguration)
{
    TAZAObj c;
    c.Params.Workspace = 1;
    c.Params.StandardCycle = 3600;
    // The cycle is in seconds, the offset in minutes: hourly slots at a quarter past. 10:15 is
    // over at 10:20, so the first run is 11:15.
    c.Params.StandardOffset = 15;
    c.Entries.resize(1);
    WriteAzaConfig(c, 2);
    TAZAJob job(2, 1);
    EXPECT_NEAR(job.NextRun, EncodeDate(2024, 3, 5) + EncodeTime(11, 15, 0), 1e-7);

    // A configuration whose table is missing gives no run object, so the job fails visibly.
    TAZAJob missing(9, 1);
    EXPECT_EQ(missing.NextRun, 0);
    EXPECT_FALSE(missing.Prepare());
}

TEST_F(PollingRunServiceTest, RunWindowFollowsTheTextsOfTheJobsCurrentRun)
{
    TAZAObj c;
    c.Params.Workspace = 1;
    c.Params.StandardCycle = 3600;
    c.Entries.resize(1);
    WriteAzaConfig(c, 2);
    TAZAJob job(2, 1);
    TPollingRunService service;
    std::shared_ptr<const TRunTextsFeed> followed;
    // The factory keeps the feed and opens nothing, so the test can read what a window would get.
    SetRunWindowFactory([&followed](TJob&, std::shared_ptr<const TRunTextsFeed> texts) {
        followed = std::move(texts);
        return nullptr;
    });
    EXPECT_EQ(service.OpenStatusWindow(job), nullptr);
    EXPECT_EQ(followed, nullptr);  // no run, no window

    job.RunObject = service.CreateRun(job, 2, 1, false);
    ASSERT_NE(job.RunObject, nullptr);
    service.OpenStatusWindow(job);
    ASSERT_NE(followed, nullptr);
    std::uint64_t seen = 0;
    TKomRuntimeText texts;
    ASSERT_TRUE(followed->TakeIfNewer(seen, texts));
    // The first take moved seen forward, so without a new text the same call must find nothing.
    EXPECT_FALSE(followed->TakeIfNewer(seen, texts));

    // A start with nothing due reports its wait to the window.
    const TDateTime next = job.RunObject->StartRun(false);
    EXPECT_GT(next, 0);
    ASSERT_TRUE(followed->TakeIfNewer(seen, texts));
    EXPECT_EQ(texts.StatusText, LangText(5582));
    EXPECT_DOUBLE_EQ(texts.NextCallTime, next);

    // The feed outlives the run, so a window still open when the run goes reads nothing new.
    job.RunObject.reset();
    EXPECT_FALSE(followed->TakeIfNewer(seen, texts));
    // The factory refers to the local feed pointer and must not outlive it.
    SetRunWindowFactory({});
}
