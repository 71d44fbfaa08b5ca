#pragma once

#include <QList>

class QWidget;

// Enter in the control moves the focus on to the next control of its window instead of
// triggering the window's default button, as the system's small entry dialogs do.
void MoveFocusOnEnter(QWidget* control);

// The same for every control of a window that leaves Enter unused (edits, lists, check boxes):
// the window sees the key before its default button does. A focused button still takes Enter;
// the controls in keepEnter keep it for themselves, and where they leave it unused it does nothing.
void MoveFocusOnEnterIn(QWidget* window, const QList<const QWidget*>& keepEnter = {});
