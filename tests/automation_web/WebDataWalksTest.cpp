// The data pages that walk a period's values (table, XML, listing): built outside the
// user-interface thread, ended when the page's time is out or its server stops.

#include "WebClient.h"
#include "automation/web/HttpServer.h"
#include "automation/web/WebDataPages.h"
#include "automation/web/WebPageService.h"
#include "core/base/ServiceRegistry.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/EventLoopProbe.h"
#include "tests/support/TestSensorStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <future>
#include <gtest/gtest.h>

namespace {

// Minutes in a day (24 * 60): the count of values a day gets and, as its reciprocal, the step
// between two of them, since times are counted in days.
constexpr int ValuesPerDay = 1440;

class WebDataWalksTest : public ::testing::Test {
protected:
    // Station 1's sensor 0001 with one value a minute over days from 1 January 2004 on.
    void WriteMinuteValues(int days)
    {
        const QString folder = fixture.StationFolder("0000000001");
        ASSERT_TRUE(CreateSensorDataStore(folder, "0001", TWorkspaceFixture::Workspace));
        std::vector<TValueRow> rows;
        rows.reserve(size_t(days) * ValuesPerDay);
        const double first = seriestest::At(2004, 1, 1);
        // Starting at 1 puts the first value at 00:01 and the last at the midnight that ends the
        // last day: 2 days give 2880 rows, up to 3 January 00:00. The values repeat from 0.0 to
        // 99.9.
        for (int i = 1; i <= days * ValuesPerDay; ++i)
            rows.push_back({RoundToMilliseconds(first + double(i) / ValuesPerDay), double(i % 1000) / 10, 0});
        seriestest::WriteStoreRows(folder, "0001", rows, 600);
    }

    TWorkspaceFixture fixture;
};

}  // namespace

TEST_F(WebDataWalksTest, AWalkThatRunsOutOfTimeOrWhoseServerStopsGivesNothing)
{
    WriteMinuteValues(2);
    const double start = seriestest::At(2004, 1, 1);
    std::stop_source serverStop;
    serverStop.request_stop();
    // Each deadline has one cause: the first time has passed by the time a walk checks it, while
    // the second never comes, so only the stop requested above can end that walk.
    const std::pair<const char*, TPageDeadline> ends[] = {
        {"time out", std::chrono::steady_clock::now()},
        {"server stop", {std::chrono::steady_clock::time_point::max(), serverStop.get_token()}}};
    for (const auto& [name, deadline] : ends) {
        EXPECT_FALSE(BuildDataTablePage(1, "0000000001", "0001", start, start + 2, deadline)) << name;
        EXPECT_FALSE(BuildDataXml(1, "0000000001", "0001", {}, start, start + 2, deadline)) << name;
        EXPECT_FALSE(BuildDataTextListing(1, "0000000001", "0001", "20040101", "20040103", deadline)) << name;
    }
    // The same store without a deadline does give a listing, so the empty results above are not
    // for want of data. Its 1440 lines run from 00:01 to the midnight of 2 January.
    const std::optional<QByteArray> day = BuildDataTextListing(1, "0000000001", "0001", "20040101", "20040102");
    ASSERT_TRUE(day);
    EXPECT_EQ(day->count('\n'), ValuesPerDay);
}

// Served by the real server with the built-in pages: months of minute values as XML and as text
// leave the user-interface thread free while they are walked.
TEST_F(WebDataWalksTest, ALongDataPageLeavesTheDesktopServed)
{
    WriteMinuteValues(120);
    QTemporaryDir root;
    TWebServerSettings settings;
    settings.WebRoot = root.path().toUtf8();
    // Port 0 lets the system choose a free port, which server.Port() tells afterwards.
    settings.Port = 0;
    settings.BindAddress = htonl(INADDR_LOOPBACK);
    TWebServer server(settings, THostCache::TResolver{[](uint32_t) { return std::optional<QByteArray>(); },
                                                      [](const QByteArray&) { return std::optional<uint32_t>(); }});
    QString error;
    ASSERT_TRUE(server.Start(error)) << error.toStdString();
    TBuiltInWebPages pages;
    // The registry gets the address of a local object, so it is cleared below before pages goes
    // out of scope.
    TService<IWebPageService>::Register(&pages);
    const QByteArray data = "/DATA.HTM?workspace=1&station=1&sensor=1&start=20040101&end=20041231&submit=";
    // Each ending shows that the walk reached its end: 2004 is a leap year, so 120 days from 1
    // January end at midnight on 30 April.
    const std::pair<const char*, QByteArray> cases[] = {{"XML", "</data>\r\n"}, {"text", "20040430000000;"}};
    for (const auto& [submit, ending] : cases) {
        TEventLoopProbe probe;
        const QByteArray request = "GET " + data + submit + " HTTP/1.0\r\n\r\n";
        // The client blocks until its reply is complete, so it needs its own thread while this one
        // runs the event loop.
        auto reply = std::async(std::launch::async, [&] { return ParseReply(AskServer(server.Port(), request)); });
        ASSERT_TRUE(WaitUntil(
            [&] {
                QCoreApplication::processEvents();
                // A wait of zero only polls; a longer one would itself hold up the loop and count
                // as a gap in the probe.
                return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            },
            60000))
            << submit;
        EXPECT_LT(probe.LongestGapMs(), TestStallLimitMs) << submit;
        const TParsedReply answer = reply.get();
        EXPECT_EQ(answer.Status, 200) << submit;
        EXPECT_TRUE(answer.Body.contains(ending)) << submit;
    }
    TService<IWebPageService>::Register(nullptr);
    server.Stop();
}
