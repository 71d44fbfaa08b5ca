#include "app/wiring/WebScriptPages.h"
#include "automation/web/WebUsers.h"
#include "core/base/LangTexts.h"
#include "core/base/ServiceRegistry.h"
#include "script/env/functions/SystemScriptFunctions.h"
#include "tests/core/WorkspaceFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class WebScriptPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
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
    std::optional<TWebPageReply> Run(const char* name)
    {
        return TService<IWebScriptPageService>::Get()->RunScriptPage(dir.filePath(QLatin1String(name)).toUtf8(),
                                                                     {"GET", "/page.v3s", "a=1&b=%41", {}, {}});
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
    AddSystemScriptFunctions();
    QFile file(dir.filePath(QStringLiteral("links.v3s")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<%= CreateSensorLinkList('SENSOR.v3s', '1', '3') %>");
    file.close();
    const std::optional<TWebPageReply> page = TService<IWebScriptPageService>::Get()->RunScriptPage(
        file.fileName().toUtf8(), {"GET", "/links.v3s", "workspace=1&sid=s%3D7", {}, {}});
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

}  // namespace
