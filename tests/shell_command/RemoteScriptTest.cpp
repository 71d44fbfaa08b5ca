#include "core/base/Services.h"
#include "shell/command/CommandRequests.h"
#include "shell/command/CommandServer.h"
#include "shell/command/RemoteScript.h"
#include "tests/shell_command/CommandPeer.h"

#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

// Echoes script code; "nested" tries a second remote call while the first one waits.
class TNestingScripts : public ICommandScriptService {
public:
    void RunRemoteScript(const QString& text, QString& result, QStringList& messages) override
    {
        if (text == QLatin1String("nested")) {
            bool isError = false;
            QString answer = QStringLiteral("untouched");
            ExecuteRemoteScript(QStringLiteral("x"), QStringLiteral("127.0.0.1"), Port, 1, isError, answer);
            result = QStringLiteral("inner %1 [%2]").arg(isError).arg(answer);
        } else if (text.startsWith(QLatin1String("bad"))) {
            messages << QStringLiteral("Syntax Error");
        } else {
            result = QStringLiteral("ran ") + text;
        }
    }
    void RunAliveScript(const QString&, const TScriptVariableList&) override {}
    int Port = 0;
};

class TRecordingNotices : public IAlarmListService {
public:
    void AddAlarmListEntry(int, int, double, int, const QString&, const QString&, const QString& message, int, int,
                           int) override
    {
        Messages << message;
    }
    QStringList Messages;
};

class RemoteScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TService<ICommandScriptService>::Register(&scripts);
        TService<IAlarmListService>::Register(&notices);
        ASSERT_TRUE(server.Listen(0));
        scripts.Port = server.Port();
    }
    void TearDown() override
    {
        TService<IAlarmListService>::Register(nullptr);
        TService<ICommandScriptService>::Register(nullptr);
    }
    void Call(const QString& script, int kind, const TRemoteScriptWaits& waits = {})
    {
        ExecuteRemoteScript(script, QStringLiteral("127.0.0.1"), server.Port(), kind, isError, answer, waits);
    }

    TNestingScripts scripts;
    TRecordingNotices notices;
    TCommandServer server;
    bool isError = false;
    QString answer;
};

}  // namespace

TEST(ParseCommandReplyTest, ResultBeforeErrorAndOnlyWhenComplete)
{
    const struct {
        QByteArray buffer;
        bool complete, isError;
        QByteArray text;
    } cases[] = {
        {"ALIVE:20261215 140709<RESULT>42</RESULT>", true, false, "42"},
        {"ALIVE:20261215 140709<ERROR>bad</ERROR>", true, true, "bad"},
        {"ALIVE:20261215 140709<RESULT>4", false, false, ""},
        {"<ERROR>x</ERROR><RESULT>y</RESULT>", true, false, "y"},
    };
    for (const auto& c : cases) {
        QByteArray text;
        bool isError = false;
        EXPECT_EQ(ParseCommandReply(c.buffer, text, isError), c.complete) << c.buffer.constData();
        if (c.complete) {
            EXPECT_EQ(isError, c.isError);
            EXPECT_EQ(text, c.text);
        }
    }
}

TEST_F(RemoteScriptTest, AnswersAndErrorsOfThePeer)
{
    Call("a:=1;", 1);
    EXPECT_FALSE(isError);
    EXPECT_EQ(answer, "ran a:=1;");
    Call("bad", 1);
    EXPECT_TRUE(isError);
    EXPECT_EQ(answer, "Syntax Error");
    Call("x", 7);  // no such kind: nothing is sent
    EXPECT_TRUE(isError);
    EXPECT_EQ(answer, "");
}

TEST_F(RemoteScriptTest, ASecondCallWhileOneWaitsIsRefused)
{
    Call("nested", 1);
    EXPECT_FALSE(isError);
    EXPECT_EQ(answer, "inner 1 []");
    Call("after", 1);  // the refusal left nothing behind
    EXPECT_EQ(answer, "ran after");
}

TEST_F(RemoteScriptTest, WaitsEndWithoutAnAnswer)
{
    Call("", 1, {10000, 300});  // an empty script gets no reply: the reply wait ends it
    EXPECT_TRUE(isError);
    EXPECT_EQ(answer, "");

    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const int port = closed.serverPort();
    closed.close();
    ExecuteRemoteScript("x", QStringLiteral("127.0.0.1"), port, 1, isError, answer);
    EXPECT_TRUE(isError);
    EXPECT_EQ(answer, "");
    EXPECT_EQ(notices.Messages, QStringList({QStringLiteral("ERROR: %1").arg(int(QAbstractSocket::ConnectionRefusedError))}));
}
