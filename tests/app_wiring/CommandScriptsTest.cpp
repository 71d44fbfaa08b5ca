/*
 * Runs a valid and a faulty script through one TCommandScripts object and checks the printed
 * result and the reported messages.
 */
#include "app/wiring/CommandScripts.h"

#include <gtest/gtest.h>

TEST(CommandScriptsTest, RemoteScriptsGiveTheirResultOrEveryMessage)
{
    TCommandScripts scripts;
    QString result;
    QStringList messages;
    scripts.RunRemoteScript(QStringLiteral("Print('done')"), result, messages);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(result, "done");

    scripts.RunRemoteScript(QStringLiteral("x := 1"), result, messages);
    // Stops the test here on an empty list, because first() below needs an element.
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.first().startsWith("Syntax Error")) << messages.first().toStdString();
}
