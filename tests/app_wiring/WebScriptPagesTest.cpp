#include "app/wiring/WebScriptPages.h"

#include "automation/web/WebUsers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ServiceRegistry.h"
#include "script/env/functions/SystemScriptFunctions.h"
#include "tests/core/WorkspaceFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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
        std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max())
    {
        return TService<IWebScriptPageService>::Get()->RunScriptPage(
            dir.filePath(QLatin1String(name)).toUtf8(),
            {"GET", "/" + QByteArray(name), query, {}, {}, deadline});
    }
    void Write(const QString& name, const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(dir.filePath(name)).path());
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QTemporaryDir dir;
};

TEST_F(WebScriptPagesTest, APageRunsAndItsFailuresAreItsReply)
{
    const std::optional<TWebPageReply> page = Run("page.v3s");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Body.trimmed(), "<b>3</b>");
    EXPECT_EQ(page->ContentType, "text/html");
    EXPECT_TRUE(Run("missing.v3s")->Body.contains("missing.v3s"));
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
    EXPECT_TRUE(page->Body.contains("Script was stopped.")) << page->Body.toStdString();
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
    EXPECT_TRUE(page->Body.contains("Script was stopped.")) << page->Body.toStdString();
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
