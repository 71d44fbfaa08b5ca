#include "core/ui/ScreenFit.h"

#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

TEST(ScreenFit, AWindowIsShrunkAndMovedIntoTheFreeArea)
{
    const QRect area(0, 30, 1280, 770);
    const struct {
        QRect frame;
        QRect fitted;
    } cases[] = {
        {{100, 100, 800, 600}, {100, 100, 800, 600}},    // inside: stays
        {{900, 500, 800, 600}, {480, 200, 800, 600}},    // sticks out right and below
        {{-50, 0, 400, 300}, {0, 30, 400, 300}},         // left of and above the area
        {{200, 100, 1600, 1000}, {0, 30, 1280, 770}},    // larger than the area
        {{100, 100, 700, 900}, {100, 30, 700, 770}},     // too tall only
    };
    for (const auto& c : cases)
        EXPECT_EQ(FittedIntoScreen(c.frame, area), c.fitted) << c.frame.x() << "," << c.frame.y();
}

TEST(ScreenFit, AWindowLargerThanTheScreenOpensInsideIt)
{
    QObject* filter = KeepWindowsOnScreen(*qApp);
    QWidget window;
    window.setObjectName(QStringLiteral("LargeWindow"));
    const QRect area = window.screen()->availableGeometry();
    window.setGeometry(area.right() - 100, area.top() + 50, area.width() + 300, area.height() + 200);
    window.show();
    EXPECT_TRUE(area.contains(window.frameGeometry())) << window.frameGeometry().x() << ","
                                                       << window.frameGeometry().width();
    delete filter;
}

// A window manager frames a window only once it is on the screen: the window is fitted again when
// its frame is known, and the next window is fitted with that frame from the start.
TEST(ScreenFit, AWindowWhoseFrameArrivesLaterEndsWholeOnTheScreen)
{
    const QMargins managerFrame(4, 26, 4, 4);
    bool framed = false;
    QObject* filter =
        KeepWindowsOnScreen(*qApp, [&](const QWidget&) { return framed ? managerFrame : QMargins(); });
    const auto whole = [](const QWidget& window, const QMargins& frame) {
        const QRect area = window.screen()->availableGeometry();
        return area.contains(window.geometry() + frame);
    };
    QWidget first;
    first.setObjectName(QStringLiteral("FirstWindow"));
    const QRect area = first.screen()->availableGeometry();
    first.setGeometry(area.left() + 50, area.top() + 20, 600, area.height() - 10);
    first.show();
    EXPECT_TRUE(whole(first, QMargins()));
    EXPECT_FALSE(whole(first, managerFrame)); // as shown, the frame would push its bottom out
    framed = true; // the window manager reports the frame, without an event to the widget
    EXPECT_TRUE(PumpUntil([&] { return whole(first, managerFrame); }));
    EXPECT_EQ(first.width(), 600);

    // The next window is fitted with the frame the first one got, before its own arrives.
    framed = false;
    QWidget second;
    second.setObjectName(QStringLiteral("SecondWindow"));
    second.setGeometry(area.left() + 80, area.top() + 40, 500, area.height());
    second.show();
    EXPECT_TRUE(whole(second, managerFrame));
    delete filter;
}
