#pragma once

class QWidget;

// Enter in the control moves the focus on to the next control of its window instead of
// triggering the window's default button, as the system's small entry dialogs do.
void MoveFocusOnEnter(QWidget* control);
