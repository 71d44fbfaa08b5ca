#pragma once

#include <QRect>

class QApplication;
class QObject;

// Where a window whose frame is given goes on a screen's free area: no larger than the area, and
// moved in by as much as it sticks out.
QRect FittedIntoScreen(const QRect& frame, const QRect& available);

// From now on every window that opens is shrunk and moved into the free area of its screen: some
// remember a place on a larger screen, some are taller than a small one. Menus and tool tips
// place themselves. The returned filter belongs to app; deleting it ends the fitting.
QObject* KeepWindowsOnScreen(QApplication& app);
