/*
 * Opens an owner window and waits for its activation, then computes from the owner's frame and
 * screen where a window opened over it belongs.
 */
#include "tests/support/WindowPlacement.h"

#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QScreen>
#include <algorithm>

TActiveOwner::TActiveOwner(const QRect& geometry)
{
    window.setObjectName(QStringLiteral("ActiveOwner"));
    window.setGeometry(geometry);
    window.show();
    window.activateWindow();
    // Activation arrives through the event loop, so it must run here; the wait ends after 5 s at
    // most.
    PumpUntil([this] { return QApplication::activeWindow() == &window; }, 5000);
}

::testing::AssertionResult PlacedOverOwner(const QWidget& window, const QWidget& owner)
{
    const QRect area = owner.screen()->availableGeometry();
    const QRect placed = window.geometry();
    if (!area.contains(placed))
        return ::testing::AssertionFailure() << "not on the screen: " << placed.x() << ',' << placed.y() << ' '
                                             << placed.width() << 'x' << placed.height();
    QRect centred(QPoint(), placed.size());
    centred.moveCenter(owner.frameGeometry().center());
    // The containment check above keeps each upper bound from falling below its lower one, as
    // std::clamp requires. QRect::right() is left + width - 1, hence the + 1: an area 0..1919 and
    // width 400 allow left 0..1520.
    const QPoint expected(std::clamp(centred.left(), area.left(), area.right() + 1 - placed.width()),
                          std::clamp(centred.top(), area.top(), area.bottom() + 1 - placed.height()));
    // The x and y offsets are added: 1 + 1 passes, 2 + 1 fails.
    if ((placed.topLeft() - expected).manhattanLength() > 2)
        return ::testing::AssertionFailure() << "at " << placed.x() << ',' << placed.y() << " instead of "
                                             << expected.x() << ',' << expected.y();
    return ::testing::AssertionSuccess();
}
