#include "app/wiring/WebScriptPages.h"

#include "automation/web/FairTurns.h"
#include "automation/web/HttpServer.h"
#include "automation/web/WebUsers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ServiceRegistry.h"
#include "script/engine/runtime/ProgramRun.h"
#include "script/env/functions/SystemScriptFunctions.h"
#include "tests/automation_web/WebClient.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/EventLoopProbe.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <future>
#include <vector>
#include <gtest/gtest.h>

namespace {

class WebScriptPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddSystemScriptFunctions();
        RegisterWebScriptPages(true);
        QFile file(dir.filePath(QStringLiteral("page.v3s")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<b><%= 1 + 2 %></b>");
    }
    void TearDown() override
    {
        RegisterWebScriptPages(false);
        SetWebUserList({});
    }
    std::optional<TWebPageReply>
    Run(const char* name, const QByteArray& query = "a=1&b=%41",
        std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max(),
        const QByteArray& address = "127.0.0.1")
    {
        const TWebPageRequest request{"GET", "/" + QByteArray(name), query, {}, address, deadline};
        return FinishWebPage(TService<IWebScriptPageService>::Get()->RunScriptPage(
                                 dir.filePath(QLatin1String(name)).toUtf8(), request),
                             request, turns);
    }
    void Write(const QString& name, const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(dir.filePath(name)).path());
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QTemporaryDir dir;
    TWebTurns turns{0, 0, 32};
};

// The real server on an ephemeral loopback port over the test's folder.
std::unique_ptr<TWebServer> StartServer(const QString& root, int pageTimeoutMs)
{
    TWebServerSettings settings;
    settings.WebRoot = QDir::cleanPath(root).toUtf8();
    settings.Port = 0;
    settings.BindAddress = htonl(INADDR_LOOPBACK);
    settings.Limits.PageTimeoutMs = pageTimeoutMs;
    auto server = std::make_unique<TWebServer>(
        settings, THostCache::TResolver{[](uint32_t) { return std::optional<QByteArray>(); },
                                        [](const QByteArray&) { return std::optional<uint32_t>(); }});
    QString error;
    EXPECT_TRUE(server->Start(error)) << error.toStdString();
    return server;
}

// A request on a connection of its own from the loopback address source (network order),
// answered in a thread.
std::future<TParsedReply> AskFrom(uint16_t port, uint32_t source, const QByteArray& path)
{
    return std::async(std::launch::async, [port, source, path] {
        TWebClient client(port, source);
        client.Send("GET " + path + " HTTP/1.0\r\n\r\n");
        return ParseReply(client.ReadToEnd());
    });
}

// Lets the user-interface thread build pages until the reply is there.
bool AnsweredWhileServing(std::future<TParsedReply>& reply)
{
    return WaitUntil([&] {
        QCoreApplication::processEvents();
        return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
}

TEST_F(WebScriptPagesTest, APageRunsAndItsFailuresAreItsReply)
{
    const std::optional<TWebPageReply> page = Run("page.v3s");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Body.trimmed(), "<b>3</b>");
    EXPECT_EQ(page->ContentType, "text/html");
    EXPECT_TRUE(Run("missing.v3s")->Body.contains("missing.v3s"));
}

// A picture that a page draws and returns reaches the browser byte for byte; text stays UTF-8.
TEST_F(WebScriptPagesTest, APagesPictureIsSentByteForByte)
{
    Write("picture.v3s", "BeginGraphic('PNG', 1000, 1000, 0, 0, 40, 30); ClearArea(0, 0, 1000, 1000, 'RED'); "
                         "SetResult(EndGraphic, 'image/png')");
    const std::optional<TWebPageReply> page = Run("picture.v3s");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->ContentType, "image/png");
    EXPECT_TRUE(page->Body.startsWith("\x89PNG\r\n\x1a\n"));
    const QImage image = QImage::fromData(page->Body, "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(40, 30));
    Write("text.v3s", "SetResult('gr' + Chr(252) + 'n', 'text/plain')");
    EXPECT_EQ(Run("text.v3s")->Body, QString::fromUtf8("gr\u00fcn").toUtf8());
}

// The request's session reaches the script's context, so the sensor links a page builds carry it.
TEST_F(WebScriptPagesTest, APagesSensorLinksCarryTheRequestsSession)
{
    TWorkspaceFixture workspace;
    Write("links.v3s", "<%= CreateSensorLinkList('SENSOR.v3s', '1', '3') %>");
    const std::optional<TWebPageReply> page = Run("links.v3s", "workspace=1&sid=s%3D7");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Body.trimmed(), "<Table><TR><TD><A href=\"SENSOR.v3s?workspace=1&amp;station=0000000003&amp;"
                                    "sensor=0001&amp;sid=s%3D7\">Grundwasser</A></TD></TR></Table>");
}

TEST_F(WebScriptPagesTest, NoPageRunsWhileALoginIsRequired)
{
    SetWebUserList({{1, QStringLiteral("anna"), {}, true}});
    EXPECT_EQ(Run("page.v3s")->Body, InvalidSessionPage(LanguageOffset()));
    EXPECT_TRUE(InvalidSessionPage(10000).contains("Invalid session ID"));
    EXPECT_TRUE(InvalidSessionPage(0).contains("anmelden"));
}

TEST_F(WebScriptPagesTest, APageThatNeverEndsIsStoppedAtItsTimeOutAndTheStopIsLogged)
{
    Write("loop.v3s", "while True do ;");
    QStringList log;
    const TProgramLogSink saved = SetProgramLogSink([&log](const QString& line) { log << line; });
    const std::optional<TWebPageReply> page =
        Run("loop.v3s", {}, std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
    SetProgramLogSink(saved);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->TimedOut) << page->Body.toStdString();
    EXPECT_TRUE(log.contains("Web script page /loop.v3s was stopped at its time-out"))
        << log.join('|').toStdString();
}

TEST_F(WebScriptPagesTest, AScriptThatAPageStartsIsStoppedAtThePagesTimeOut)
{
    Write("loop.v3s", "while True do ;");
    Write("caller.v3s", "<% ExecuteScript('loop.v3s'); %>");
    const std::optional<TWebPageReply> page =
        Run("caller.v3s", {}, std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->TimedOut) << page->Body.toStdString();
}

// A sleeping page ends at its time-out, not when its sleep would have ended.
TEST_F(WebScriptPagesTest, APageThatSleepsIsStoppedAtItsTimeOutAndLoggedOnceStopped)
{
    Write("sleep.v3s", "Sleep(20000);");
    QStringList log;
    const TProgramLogSink saved = SetProgramLogSink([&log](const QString& line) { log << line; });
    QElapsedTimer clock;
    clock.start();
    const std::optional<TWebPageReply> page =
        Run("sleep.v3s", {}, std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
    const qint64 elapsed = clock.elapsed();
    SetProgramLogSink(saved);
    EXPECT_LT(elapsed, 5000);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->TimedOut) << page->Body.toStdString();
    EXPECT_EQ(log, QStringList{"Web script page /sleep.v3s was stopped at its time-out"});
}

// Page scripts never run side by side: one that does not get its turn within its time is not run.
// The server's stop ends the one that runs.
TEST_F(WebScriptPagesTest, APageThatMissesItsTurnIsNotRunAndTheServersStopEndsTheRunningOne)
{
    Write("busy.v3s", "SaveStringToFile('busy.txt', 'x'); while True do ;");
    Write("second.v3s", "SaveStringToFile('second.txt', 'x');");
    QStringList log;
    const TProgramLogSink saved = SetProgramLogSink([&log](const QString& line) { log << line; });
    auto busy = std::async(std::launch::async, [this] {
        return Run("busy.v3s", {}, std::chrono::steady_clock::now() + std::chrono::seconds(60));
    });
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(dir.filePath(QStringLiteral("busy.txt"))); }));
    const std::optional<TWebPageReply> second =
        Run("second.v3s", {}, std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->TimedOut);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("second.txt"))));
    TService<IWebScriptPageService>::Get()->StopRunningPages();
    ASSERT_EQ(busy.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_TRUE(busy.get()->TimedOut);
    SetProgramLogSink(saved);
    EXPECT_EQ(log, QStringList{"Web script page /busy.v3s was stopped with the server"});
    EXPECT_FALSE(Run("second.v3s")->TimedOut);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("second.txt"))));
}

// Served by the real server: the user-interface thread stays free while a page loops, sleeps or
// starts a looping script, and each such page is stopped at its time-out and answers 503.
TEST_F(WebScriptPagesTest, TheDesktopIsServedWhileAPageLoopsSleepsOrStartsALoopingScript)
{
    Write("loop.v3s", "while True do ;");
    Write("sleep.v3s", "Sleep(45000);");
    Write("caller.v3s", "<% ExecuteScript('loop.v3s'); %>");
    const std::unique_ptr<TWebServer> server = StartServer(dir.path(), 1500);
    for (const char* page : {"/loop.v3s", "/sleep.v3s", "/caller.v3s"}) {
        TEventLoopProbe probe;
        std::future<TParsedReply> reply = AskFrom(server->Port(), 0, page);
        ASSERT_TRUE(AnsweredWhileServing(reply)) << page;
        EXPECT_LT(probe.LongestGapMs(), TestStallLimitMs) << page;
        EXPECT_EQ(reply.get().Status, 503) << page;
    }
    server->Stop();
}

// Pages that sleep give the turn up while they sleep: four sleeping pages of one address sleep
// together, and the page of another address is answered meanwhile.
TEST_F(WebScriptPagesTest, SleepingPagesOfOneAddressLeaveAnotherAddressTheTurn)
{
    Write("sleep.v3s", "SaveStringToFile(GetGlobalVar('N') + '.txt', 'x'); Sleep(60000);");
    Write("hello.v3s", "<%= FileExists('1.txt') and FileExists('4.txt') %>");
    const std::unique_ptr<TWebServer> server = StartServer(dir.path(), 3000);
    const uint32_t sleeper = htonl(0x7F000002);
    std::vector<std::future<TParsedReply>> sleeping;
    for (int n = 1; n <= 4; ++n) {
        sleeping.push_back(AskFrom(server->Port(), sleeper, "/sleep.v3s?n=" + QByteArray::number(n)));
        ASSERT_TRUE(WaitUntil([&] {
            QCoreApplication::processEvents();
            return QFile::exists(dir.filePath(QString::number(n) + QStringLiteral(".txt")));
        })) << n;
    }
    std::future<TParsedReply> hello = AskFrom(server->Port(), htonl(0x7F000003), "/hello.v3s");
    ASSERT_TRUE(AnsweredWhileServing(hello));
    const TParsedReply answer = hello.get();
    EXPECT_EQ(answer.Status, 200);
    EXPECT_EQ(answer.Body.trimmed(), "True");
    for (std::future<TParsedReply>& page : sleeping) {
        ASSERT_TRUE(AnsweredWhileServing(page));
        EXPECT_EQ(page.get().Status, 503);
    }
    server->Stop();
}

// A page that waits, on a sleep or on the desktop, gives the turn up for its wait: another
// address's page runs meanwhile, and the waiting page takes the turn back and gives its whole reply.
TEST_F(WebScriptPagesTest, APageThatWaitsLeavesTheTurnToAnotherAddressesPageAndEndsAfter)
{
    using namespace std::chrono_literals;
    Write("hello.v3s", "<b><%= 'hello' %></b>");
    const std::pair<const char*, QByteArray> waits[] = {
        {"sleep.v3s", "<% SaveStringToFile('sleep.txt', 'x'); Sleep(3000); %>slept"},
        {"desktop.v3s", "<% SaveStringToFile('desktop.txt', 'x'); AliveCount(); %>asked"},
    };
    for (const auto& [name, script] : waits) {
        Write(QString::fromLatin1(name), script);
        auto waiting = std::async(std::launch::async, [this, name = name] {
            return Run(name, {}, std::chrono::steady_clock::now() + 60s, "127.0.0.2");
        });
        const QString started =
            dir.filePath(QString::fromLatin1(name).replace(QStringLiteral(".v3s"), QStringLiteral(".txt")));
        ASSERT_TRUE(WaitUntil([&] { return QFile::exists(started); })) << name;
        const std::optional<TWebPageReply> hello =
            Run("hello.v3s", {}, std::chrono::steady_clock::now() + 2s);
        ASSERT_TRUE(hello) << name;
        EXPECT_EQ(hello->Body.trimmed(), "<b>hello</b>") << name;
        ASSERT_TRUE(WaitUntil([&] {
            QCoreApplication::processEvents();
            return waiting.wait_for(0s) == std::future_status::ready;
        })) << name;
        const std::optional<TWebPageReply> page = waiting.get();
        ASSERT_TRUE(page) << name;
        EXPECT_EQ(page->Body.trimmed(), script.mid(script.indexOf("%>") + 2)) << name;
    }
}

// The server's stop ends every page under way: the one that runs and those that wait.
TEST_F(WebScriptPagesTest, TheServersStopEndsThePagesThatWaitToo)
{
    using namespace std::chrono_literals;
    Write("sleep.v3s", "SaveStringToFile('sleep.txt', 'x'); Sleep(60000);");
    Write("loop.v3s", "SaveStringToFile('loop.txt', 'x'); while True do ;");
    std::vector<std::future<std::optional<TWebPageReply>>> pages;
    for (const char* name : {"sleep.v3s", "loop.v3s"}) {
        pages.push_back(std::async(std::launch::async, [this, name] {
            return Run(name, {}, std::chrono::steady_clock::now() + 60s, name);
        }));
        const QString started =
            dir.filePath(QString::fromLatin1(name).replace(QStringLiteral(".v3s"), QStringLiteral(".txt")));
        ASSERT_TRUE(WaitUntil([&] { return QFile::exists(started); })) << name;
    }
    TService<IWebScriptPageService>::Get()->StopRunningPages();
    for (auto& page : pages) {
        ASSERT_EQ(page.wait_for(20s), std::future_status::ready);
        const std::optional<TWebPageReply> reply = page.get();
        ASSERT_TRUE(reply);
        EXPECT_TRUE(reply->TimedOut);
    }
}

TEST_F(WebScriptPagesTest, FailuresComeBackEscaped)
{
    Write("fail.v3s", "<%= StrToInt(GetGlobalVar('Q')) %>");
    const std::optional<TWebPageReply> page = Run("fail.v3s", "q=%3Cscript%3E");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->ContentType, "text/html");
    EXPECT_TRUE(page->Body.contains("&lt;script&gt;")) << page->Body.toStdString();
    EXPECT_FALSE(page->Body.contains("<script>"));
}

TEST_F(WebScriptPagesTest, RelativeNamesStartInThePagesFolder)
{
    Write("pages/files.v3s", "<% SaveStringToFile('../written.txt', 'x'); %><%= GetCurrentPath %>");
    const std::optional<TWebPageReply> page = Run("pages/files.v3s");
    ASSERT_TRUE(page);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("written.txt")))) << page->Body.toStdString();
    EXPECT_EQ(page->Body.trimmed().toStdString(),
              (dir.filePath(QStringLiteral("pages")) + '/').toStdString());
}

}  // namespace

// The web server stops (switched off, or the program closes) while a page waits for the desktop's
// thread, which is the very thread that stops it: the page's wait ends at once, so the stop does
// not hold the desktop for the server's stop wait, and the dropped call does nothing later.
TEST_F(WebScriptPagesTest, TheServersStopWhileAPageWaitsOnTheDesktopEndsThePagesWaitAtOnce)
{
    Write("desk.v3s", "<% while not FileExists('go.txt') do Sleep(10); SaveStringToFile('calling.txt', 'x'); "
                      "if AliveCount() >= 0 then SaveStringToFile('after.txt', 'x'); %>");
    TWebServerSettings settings;
    settings.WebRoot = QDir::cleanPath(dir.path()).toUtf8();
    settings.Port = 0;
    settings.BindAddress = htonl(INADDR_LOOPBACK);
    settings.Limits.PageTimeoutMs = 60000;
    TWebServer server(settings, THostCache::TResolver{[](uint32_t) { return std::optional<QByteArray>(); },
                                                      [](const QByteArray&) { return std::optional<uint32_t>(); }});
    QString error;
    ASSERT_TRUE(server.Start(error)) << error.toStdString();
    auto reply = std::async(std::launch::async,
                            [&] { return AskServer(server.Port(), "GET /desk.v3s HTTP/1.0\r\n\r\n"); });
    // The page is let in by this thread and runs; from then on this thread serves no events, so
    // the page's call to it waits.
    ASSERT_TRUE(PumpUntil([] { return TProgramRun::ProgramCount() > 0; }));
    Write("go.txt", "x");
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(dir.filePath(QStringLiteral("calling.txt"))); }));

    QElapsedTimer stopping;
    stopping.start();
    TService<IWebScriptPageService>::Get()->StopRunningPages();
    server.Stop();
    EXPECT_LT(stopping.elapsed(), 2000);
    EXPECT_EQ(server.LiveConnections(), 0);
    reply.wait();
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("after.txt"))));
}
