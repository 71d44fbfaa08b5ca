/*
 * Checks what jobs get from the host service: refreshed graph windows, script runs, raw data
 * conversion and the check for redundant sensors. The fixture registers the service and redirects
 * the program log into a list, which lets tests count the failures reported there. Fake window
 * services record the calls that reach them through their registration, and the conversion
 * callbacks tell the tests when work has ended.
 */
#include "automation/wiring/JobHostService.h"

#include "automation/jobs/JobServices.h"
#include "core/base/MessageService.h"
#include "core/base/Services.h"
#include "intake/pool/RawConversionWindow.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

class TFakeGraphWindows : public IGraphWindowService {
public:
    bool CloseAllGraphWindows() override { return true; }
    void RefreshAfterNewData() override { ++refreshes; }
    int refreshes = 0;
};

// The pool window's runs, heard and ended at once.
class TFakeConversionWindows : public IRawConversionWindow {
public:
    void ConvertInWindow(int workspace, TRawRunRows rows, std::function<void()> done) override
    {
        // Recorded before done is called, so the run is listed even for code that done itself
        // starts. done may be empty and is then skipped.
        Runs.push_back({workspace, rows});
        if (done)
            done();
    }
    bool Busy() const override { return false; }
    void Stop() override {}
    std::vector<std::pair<int, TRawRunRows>> Runs;
};

class JobHostServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterJobHostService(true);
        // The sink writes into this fixture, so TearDown has to bring the previous one back before
        // the fixture is destroyed.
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
    // The conversion for the missing workspace called back without logging: the second line comes
    // from the redundancy check.
    ASSERT_EQ(logLines.size(), 2);
    EXPECT_TRUE(logLines[1].contains(QStringLiteral("polling configuration 1")));
}

TEST_F(JobHostServiceTest, APollingJobsConversionIsShownInThePoolWindowUnlessTheJobIsHidden)
{
    TFakeConversionWindows windows;
    TRawConversionWindowService::Register(&windows);
    bool shownDone = false, hiddenDone = false;
    Host().RunRawDataConversion(4, false, [&] { shownDone = true; });
    Host().RunRawDataConversion(4, true, [&] { hiddenDone = true; }); // converted without a window
    // The wait also keeps hiddenDone alive until the callback has written to it; the shown run has
    // already ended inside its call.
    ASSERT_TRUE(PumpUntil([&] { return hiddenDone; }));
    EXPECT_TRUE(RawConversionsEnded());
    TRawConversionWindowService::Register(nullptr);
    EXPECT_TRUE(shownDone);
    // Two conversions were asked for, but the hidden one must not reach the window.
    ASSERT_EQ(windows.Runs.size(), 1u);
    EXPECT_EQ(windows.Runs[0].first, 4);
    EXPECT_EQ(windows.Runs[0].second, TRawRunRows::Job);
}
