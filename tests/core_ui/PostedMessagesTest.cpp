// Messages posted by worker threads open one after another, so that the raw conversion's
// self-closing error text is read before the window's problem message opens.

#include "core/ui/PostedMessages.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>

TEST(PostedMessagesTest, AMessagePostedWhileAnotherIsOpenOpensWhenThatOneCloses)
{
    QStringList events;
    const auto post = [](std::function<void()> show) {
        QTimer::singleShot(0, qApp, [show = std::move(show)] { ShowPostedInTurn(show); });
    };
    post([&] {
        events << QStringLiteral("error opens");
        // The open box runs an event loop, in which the next posted message arrives.
        post([&] { events << QStringLiteral("problem opens") << QStringLiteral("problem closes"); });
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        events << QStringLiteral("error closes");
    });
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(events, QStringList({QStringLiteral("error opens"), QStringLiteral("error closes"),
                                   QStringLiteral("problem opens"), QStringLiteral("problem closes")}));

    // Once all are closed, the next posted message opens at once.
    events.clear();
    post([&] { events << QStringLiteral("later"); });
    QCoreApplication::processEvents();
    EXPECT_EQ(events, QStringList({QStringLiteral("later")}));
}
