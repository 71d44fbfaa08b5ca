#include "automation/wiring/JobHostService.h"

#include "automation/jobs/JobServices.h"
#include "core/base/MessageService.h"
#include "core/base/Services.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

class TFakeGraphWindows : public IGraphWindowService {
public:
    bool CloseAllGraphWindows() override { return true; }
    void RefreshAfterNewData() override { ++refreshes; }
    int refreshes = 0;
};

class JobHostServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterJobHostService(true);
        previousSink = SetProgramLogSink([this](const QString& line) { logLines << line; });
    }
    void TearDown() override
    {
        SetProgramLogSink(previousSink);
        TService<IGraphWindowService>::Register(nullptr);
        RegisterJobHostService(false);
    }
    IJobHostService& Host() { return *TService<IJobHostService>::Get(); }

    TProgramLogSink previousSink;
    QStringList logLines;
};

}  // namespace

TEST_F(JobHostServiceTest, GraphWindowsAreRefreshedThroughTheirServiceWhenThereIsOne)
{
    ASSERT_NE(TService<IJobHostService>::Get(), nullptr);
    Host().RefreshGraphWindowsAfterNewData();  // no graph service: nothing to do, no crash
    TFakeGraphWindows graphs;
    TService<IGraphWindowService>::Register(&graphs);
    Host().RefreshGraphWindowsAfterNewData();
    EXPECT_EQ(graphs.refreshes, 1);
}

TEST_F(JobHostServiceTest, ScriptJobsOfAWorkspaceWithoutTablesFailInTheLogNeverSilently)
{
    QString error;
    EXPECT_FALSE(Host().RunScriptConfiguration(3, 7, 1, 0, 0, error));
    EXPECT_TRUE(error.contains(QStringLiteral("SCR_CFG"))) << error.toStdString();
    ASSERT_EQ(logLines.size(), 1);
    EXPECT_TRUE(logLines[0].contains(QStringLiteral("workspace 3")));
    EXPECT_TRUE(logLines[0].contains(QStringLiteral("configuration 001")));

    bool converted = false;
    Host().RunRawDataConversion(4, true, [&] { converted = true; }); // no such workspace: no pool
    ASSERT_TRUE(PumpUntil([&] { return converted; }));
    EXPECT_FALSE(Host().CheckRedundantSensors(4, 1));
    ASSERT_EQ(logLines.size(), 2);
    EXPECT_TRUE(logLines[1].contains(QStringLiteral("polling configuration 1")));
}
