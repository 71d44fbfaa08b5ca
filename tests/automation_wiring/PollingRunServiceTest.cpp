#include "automation/jobs/CommJobs.h"
#include "automation/wiring/PollingRunService.h"
#include "comm/polling/AzaConfig.h"
#include "shell/ShellState.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

class PollingRunServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        savedDataDir = ProgramDataDir;
        ProgramDataDir = folder.path();
        previousClock = SetNowSource([] { return EncodeDate(2024, 3, 5) + EncodeTime(10, 20, 0); });
        RegisterPollingRunService(true);
    }
    void TearDown() override
    {
        RegisterPollingRunService(false);
        SetNowSource(previousClock);
        ProgramDataDir = savedDataDir;
    }
    QTemporaryDir folder;
    QString savedDataDir;
    TNowSource previousClock;
};

TEST_F(PollingRunServiceTest, NewJobTakesItsFirstRunFromTheConfiguration)
{
    TAZAObj c;
    c.Params.Workspace = 1;
    c.Params.StandardCycle = 3600;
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
