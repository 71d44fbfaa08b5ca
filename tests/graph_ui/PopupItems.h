#pragma once

#include "graph/ui/GraphForm.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

// Opens the window's popup with a right click and hands its item of that name to use once the
// popup is closed again.
inline void UsePopupItem(TGraphForm& form, const char* name, const std::function<void(QAction& item)>& use)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(popup);
        QAction* found = nullptr;
        for (QAction* item : popup->findChildren<QAction*>(QString::fromLatin1(name)))
            found = item;
        popup->close();
        if (found) {
            seen = true;
            use(*found);
        }
    });
    QWidget* box = form.findChild<QWidget*>("PaintBox");
    const QPoint at = box->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), box->mapToGlobal(QPointF(at)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(box, &press);
    EXPECT_TRUE(seen) << name;
}

// Whether the item of the window's popup is enabled, read from the popup a right click opens.
inline bool PopupItemEnabled(TGraphForm& form, const char* name)
{
    bool enabled = false;
    UsePopupItem(form, name, [&](QAction& item) { enabled = item.isEnabled(); });
    return enabled;
}

// Chooses the item of the window's popup as a user would.
inline void TriggerPopupItem(TGraphForm& form, const char* name)
{
    UsePopupItem(form, name, [](QAction& item) { item.trigger(); });
}
