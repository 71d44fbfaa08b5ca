#pragma once

#include "graph/ui/GraphForm.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <gtest/gtest.h>

// Whether the item of the window's popup is enabled, read from the popup a right click opens.
inline bool PopupItemEnabled(TGraphForm& form, const char* name)
{
    bool enabled = false;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(popup);
        for (QAction* item : popup->findChildren<QAction*>(QString::fromLatin1(name))) {
            enabled = item->isEnabled();
            seen = true;
        }
        popup->close();
    });
    QWidget* box = form.findChild<QWidget*>("PaintBox");
    const QPoint at = box->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), box->mapToGlobal(QPointF(at)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(box, &press);
    EXPECT_TRUE(seen) << name;
    return enabled;
}
