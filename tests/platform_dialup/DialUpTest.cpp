#include "platform/dialup/DialUp.h"

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An executable shell script in folder, as the command that runs it.
QString Script(const QTemporaryDir& folder, const QString& name, const QByteArray& body)
{
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return file.fileName();
}

// Waits for the dial's outcome, processing the events that deliver it.
std::pair<int, int> DialOutcome(TDialUp& dialUp, const QString& entry, const QString& password)
{
    std::pair<int, int> outcome{-1, -1};
    const int started = dialUp.Dial(entry, QStringLiteral("user"), password, [&](int state, int error) {
        outcome = {state, error};
    });
    EXPECT_EQ(started, 0);
    QElapsedTimer waited;
    waited.start();
    while (outcome.first < 0 && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return outcome;
}

} // namespace

TEST(DialUpTest, PasswordGoesToStandardInputAndTheOutcomeComesBackAsAState)
{
    QTemporaryDir folder;
    TDialUpCommands commands;
    // Connects only when the entry is an argument and the password line arrives on its input.
    commands.Connect =
        Script(folder, QStringLiteral("dial"),
               "read line\n"
               "test \"$1:$line\" = 'Home:gsm.password:s3 cret' || { echo refused; exit 7; }\n") +
        QStringLiteral(" %ENTRY%");
    TDialUp dialUp(commands);
    EXPECT_EQ(DialOutcome(dialUp, QStringLiteral("Home"), QStringLiteral("s3 cret")),
              std::make_pair(DialStateConnected, 0));
    EXPECT_EQ(DialOutcome(dialUp, QStringLiteral("Home"), QStringLiteral("wrong")),
              std::make_pair(DialStateDisconnected, 7));
    EXPECT_EQ(dialUp.ErrorText(7), "refused");
    for (const QString& argument :
         DialUpArguments(commands.Connect, QStringLiteral("Home"), QStringLiteral("user")))
        EXPECT_FALSE(argument.contains(QStringLiteral("s3 cret"))) << argument.toStdString();
}

TEST(DialUpTest, ActiveConnectionsAreFoundWithoutRegardToCaseAndAMissingToolListsNone)
{
    QTemporaryDir folder;
    TDialUpCommands commands;
    commands.ListActive = Script(folder, QStringLiteral("list"), "echo Home\necho 'Office Modem'\n");
    TDialUp dialUp(commands);
    EXPECT_EQ(dialUp.ActiveConnections(), (QStringList{"Home", "Office Modem"}));
    EXPECT_TRUE(dialUp.ConnectionActive(QStringLiteral("office modem")));
    EXPECT_FALSE(dialUp.ConnectionActive(QStringLiteral("Office")));

    commands.ListActive = QStringLiteral("/nonexistent/dial-tool list");
    commands.Connect = QStringLiteral("/nonexistent/dial-tool up");
    TDialUp missing(commands);
    EXPECT_TRUE(missing.ActiveConnections().isEmpty());
    EXPECT_EQ(missing.Dial(QStringLiteral("Home"), QString(), QString(), {}), TDialUp::ErrorCannotStart);
}
