#include "core/ui/ScreenFit.h"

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
