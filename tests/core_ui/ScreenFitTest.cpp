#include "core/ui/ScreenFit.h"

#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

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

TEST(ScreenFit, AWindowIsWidenedWithinTheFreeArea)
{
    const QRect area(0, 0, 1280, 700);
    const QMargins frame(1, 24, 1, 5);
    const struct {
        QRect contents;
        int width;
        QRect widened;
    } cases[] = {
        {{100, 24, 900, 600}, 1000, {100, 24, 1000, 600}},  // room enough: grows to the right
        {{300, 24, 900, 600}, 1100, {179, 24, 1100, 600}},  // moved left as far as it sticks out
        {{300, 24, 900, 600}, 1500, {1, 24, 1278, 600}},    // no wider than the area less the frame
        {{100, 24, 900, 600}, 800, {100, 24, 900, 600}},    // never narrower
    };
    for (const auto& c : cases)
        EXPECT_EQ(WidenedContents(c.contents, c.width, frame, area), c.widened) << c.width;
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
    // As shown, the frame would push its bottom out, unless a frame known from a window before
    // (the program's frames are known in one place) fitted it already.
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

namespace {

constexpr QMargins ManagerFrame(4, 26, 4, 4);

bool WholeOnScreen(const QWidget& window)
{
    return window.screen()->availableGeometry().contains(window.geometry() + ManagerFrame);
}

// Looks at the events for a while, as the fitting does.
void PumpFor(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

// A dialog is centred over its parent by its own show handler, after the fitting saw it: it opens
// there, not in the screen's corner, and is then moved in by what its frame sticks out.
TEST(ScreenFit, ADialogOpensCentredOverItsParentAndThenWholeOnTheScreen)
{
    QObject* filter = KeepWindowsOnScreen(*qApp, [](const QWidget&) { return ManagerFrame; });
    QWidget parent;
    parent.setObjectName(QStringLiteral("ParentWindow"));
    const QRect area = parent.screen()->availableGeometry();
    const struct {
        QPoint parentAt;
        bool centred;
    } cases[] = {
        {area.topLeft() + QPoint(200, 150), true},     // room around: centred
        {area.bottomRight() - QPoint(250, 40), false}, // parent low at the right
    };
    for (const auto& c : cases) {
        parent.setGeometry(QRect(c.parentAt, QSize(400, 300)));
        parent.show();
        QDialog dialog(&parent);
        dialog.setObjectName(QStringLiteral("ChildDialog"));
        dialog.resize(260, 180);
        dialog.show();
        PumpFor(50);
        const QPoint offCentre = dialog.geometry().center() - parent.geometry().center();
        if (c.centred) {
            EXPECT_LE(offCentre.manhattanLength(), 4) << offCentre.x() << "," << offCentre.y();
        }
        EXPECT_TRUE(WholeOnScreen(dialog)) << dialog.x() << "," << dialog.y();
        parent.hide();
    }
    delete filter;
}

// A window the program did not place (a list, an editor, a viewer without a parent) opens centred
// over the window it was opened from, whole on the screen; one opened from nowhere, centred on the
// screen; a second one just like it, a step aside. A window with a stored place keeps it.
TEST(ScreenFit, AWindowWithoutAPlaceOpensOverItsOwnerWholeOnTheScreen)
{
    QObject* filter = KeepWindowsOnScreen(*qApp, [](const QWidget&) { return ManagerFrame; });
    QWidget owner;
    owner.setObjectName(QStringLiteral("OwnerWindow"));
    const QRect area = owner.screen()->availableGeometry();
    const QPoint centre = area.topLeft() + QPoint(area.width() / 2, area.height() / 2);
    const auto frameCentre = [](const QWidget& window) { return (window.geometry() + ManagerFrame).center(); };
    const struct {
        QRect owner; // none when empty
        QPoint centre;
    } cases[] = {
        {{area.topLeft() + QPoint(100, 80), QSize(600, 400)}, area.topLeft() + QPoint(400, 280)},
        {{area.bottomRight() - QPoint(300, 200), QSize(300, 200)}, {}}, // at the corner: moved in
        {{}, centre},
    };
    for (const auto& c : cases) {
        if (!c.owner.isEmpty()) {
            owner.setGeometry(c.owner - ManagerFrame);
            owner.show();
            QApplication::setActiveWindow(&owner);
        }
        QWidget window;
        window.setObjectName(QStringLiteral("UnplacedWindow"));
        window.resize(500, 300);
        window.show();
        EXPECT_TRUE(WholeOnScreen(window)) << window.x() << "," << window.y();
        if (!c.centre.isNull())
            EXPECT_LE((frameCentre(window) - c.centre).manhattanLength(), 2)
                << window.x() << "," << window.y() << " for owner " << c.owner.x();
        QWidget second;
        second.setObjectName(QStringLiteral("SecondUnplacedWindow"));
        second.resize(500, 300);
        second.show();
        EXPECT_NE(second.pos(), window.pos());
        EXPECT_TRUE(WholeOnScreen(second));
        owner.hide();
        QApplication::setActiveWindow(nullptr);
    }

    QWidget stored;
    stored.setObjectName(QStringLiteral("StoredPlaceWindow"));
    stored.setGeometry(area.left() + 30, area.bottom() - 100, 400, 300); // a place from a larger screen
    stored.show();
    EXPECT_LE(std::abs(stored.x() - (area.left() + 30)), 2) << stored.x(); // not centred: kept
    EXPECT_TRUE(WholeOnScreen(stored));
    delete filter;
}

// A window opened from a window-modal one (a sonde window from the sondes list) owns its message
// boxes, also while no window is active after an input box closed; the windows the modal one
// blocks do not.
TEST(ScreenFit, AMessageBoxOpensOverTheActiveWindowBesideAWindowModalOne)
{
    QWidget main;
    main.show();
    QDialog list(&main);
    list.setWindowModality(Qt::WindowModal);
    list.show();
    QWidget sondeWindow;
    sondeWindow.show();
    QApplication::setActiveWindow(&sondeWindow);
    EXPECT_EQ(MessageBoxOwner(), &sondeWindow);
    QApplication::setActiveWindow(nullptr);
    EXPECT_EQ(MessageBoxOwner(), &sondeWindow) << "between two boxes, the window worked in last";
    QApplication::setActiveWindow(&list);
    EXPECT_EQ(MessageBoxOwner(), &list);
    QApplication::setActiveWindow(&main);
    EXPECT_EQ(MessageBoxOwner(), &list) << "the window the modal one blocks";
    list.hide();
    QApplication::setActiveWindow(nullptr);
}

// A message box opens over a stay-on-top window of the program, even when another window is
// active or none is: under it, the box could be neither seen nor answered.
TEST(ScreenFit, AMessageBoxOpensOverAStayOnTopWindow)
{
    QObject* filter = KeepWindowsOnScreen(*qApp);
    QWidget main;
    main.setObjectName(QStringLiteral("MainWindow"));
    main.show();
    QApplication::setActiveWindow(&main);
    EXPECT_EQ(MessageBoxOwner(), &main);
    QWidget onTop(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    onTop.setObjectName(QStringLiteral("StayOnTopWindow"));
    onTop.show();
    EXPECT_EQ(MessageBoxOwner(), &onTop);
    QApplication::setActiveWindow(nullptr); // between two windows
    EXPECT_EQ(MessageBoxOwner(), &onTop);
    onTop.hide();
    EXPECT_EQ(MessageBoxOwner(), &main) << "the window active last";
    delete filter;
}

// A window that closes itself (a timed message over the stay-on-top communication window, an
// alarm pop-up) owns nothing: what opens while it is up belongs to the window under it, so nothing
// drops under the stay-on-top window when it has gone.
TEST(ScreenFit, AWindowThatClosesItselfOwnsNoWindowOrBox)
{
    QWidget main;
    main.setObjectName(QStringLiteral("MainWindow"));
    main.show();
    QWidget comm(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    comm.setObjectName(QStringLiteral("CommunicationWindow"));
    comm.show();
    QApplication::setActiveWindow(&comm);

    QDialog timed(MessageBoxOwner());
    timed.setObjectName(QStringLiteral("TimedBox"));
    MarkClosesItself(timed);
    timed.setWindowModality(Qt::ApplicationModal);
    timed.show();
    QApplication::setActiveWindow(&timed);
    ASSERT_EQ(QApplication::activeModalWidget(), &timed);
    EXPECT_EQ(timed.parentWidget(), &comm);
    EXPECT_EQ(MessageBoxOwner(), &comm);
    EXPECT_EQ(DialogOwner(), &comm);
    EXPECT_EQ(OwnerWindow(nullptr), &comm);
    timed.hide();

    QWidget popup(&main, Qt::Window | Qt::WindowStaysOnTopHint);
    popup.setObjectName(QStringLiteral("AlarmPopup"));
    MarkClosesItself(popup);
    popup.show();
    QApplication::setActiveWindow(&popup);
    EXPECT_EQ(DialogOwner(), &main) << "the pop-up's own owner";
    EXPECT_EQ(MessageBoxOwner(), &comm) << "the stay-on-top window that stays";
    EXPECT_EQ(ShownStayOnTopWindow(), &comm);
    comm.hide();
    EXPECT_EQ(MessageBoxOwner(), &main);
    EXPECT_EQ(ShownStayOnTopWindow(), nullptr);
    popup.hide();
    QApplication::setActiveWindow(nullptr);
}

// A window about to open while a window of the program stays on top takes the mark too, so that
// it opens above that window; without one, or once shown, a window stays as it is.
TEST(ScreenFit, AWindowOpeningBesideAStayOnTopWindowOpensAboveIt)
{
    QWidget onTop(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    const auto marked = [](const QWidget& window) { return window.windowFlags().testFlag(Qt::WindowStaysOnTopHint); };
    QDialog before;
    KeepAboveStayOnTopWindows(before);
    EXPECT_FALSE(marked(before)) << "no stay-on-top window shown";
    QDialog shown;
    shown.show();
    onTop.show();
    KeepAboveStayOnTopWindows(shown);
    EXPECT_FALSE(marked(shown)) << "a shown window is left as it is";
    EXPECT_TRUE(shown.isVisible());
    QDialog opening;
    KeepAboveStayOnTopWindows(opening);
    EXPECT_TRUE(marked(opening));
    onTop.hide();
}

// A window that took the mark to open above a stay-on-top window loses it once no window of the
// program stays on top any more, hidden or freed: it would float above every other program. A
// dialog waiting in exec stays open meanwhile; a window that stays on top itself keeps its mark.
TEST(ScreenFit, AWindowKeptAboveAStayOnTopWindowLosesTheMarkWhenNoneIsLeft)
{
    const auto marked = [](const QWidget& window) {
        return window.windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
               (!window.windowHandle() || window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    };
    QWidget comm(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    comm.show();
    auto alarms = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    alarms->show();
    QDialog form;
    KeepAboveStayOnTopWindows(form);
    form.show();
    QDialog notShown;
    KeepAboveStayOnTopWindows(notShown);
    ASSERT_TRUE(marked(form) && marked(notShown));

    comm.hide();
    QApplication::processEvents();
    EXPECT_TRUE(marked(form)) << "another stay-on-top window is still up";

    QDialog waiting;
    KeepAboveStayOnTopWindows(waiting);
    bool openWithoutMark = false;
    QTimer::singleShot(0, [&] {
        alarms.reset();
        QTimer::singleShot(0, [&] {
            openWithoutMark = waiting.isVisible() && !marked(waiting);
            waiting.accept();
        });
    });
    EXPECT_EQ(waiting.exec(), QDialog::Accepted);
    EXPECT_TRUE(openWithoutMark);
    EXPECT_FALSE(marked(form));
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(marked(notShown));
    EXPECT_FALSE(notShown.isVisible());
    comm.show();
    EXPECT_TRUE(marked(comm));
    comm.hide();
    QApplication::processEvents();
    EXPECT_TRUE(marked(comm)) << "a window that stays on top itself keeps its mark";
}

// One timer looks for the frames of every window shown: windows opening one after another, faster
// than it looks, must not keep putting off the looks of those shown before.
TEST(ScreenFit, WindowsOpeningInQuickSuccessionDoNotPutOffTheFrameLooks)
{
    QWidget first;
    first.setObjectName(QStringLiteral("FramedLaterWindow"));
    bool framed = false;
    int looks = 0;
    QObject* filter = KeepWindowsOnScreen(*qApp, [&](const QWidget& window) {
        if (&window != &first)
            return QMargins();
        ++looks;
        return framed ? ManagerFrame : QMargins();
    });
    first.setGeometry(100, 100, 300, 200);
    first.show();
    framed = true;
    looks = 0;
    std::vector<std::unique_ptr<QWidget>> more;
    QTimer opening;
    QObject::connect(&opening, &QTimer::timeout, [&more] {
        more.push_back(std::make_unique<QWidget>());
        more.back()->setGeometry(120, 120, 100, 80);
        more.back()->show();
    });
    opening.start(10);
    EXPECT_TRUE(PumpUntil([&] { return looks > 0; }, 400)) << more.size() << " windows opened, no look";
    opening.stop();
    delete filter;
}
