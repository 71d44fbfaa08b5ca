/*
 * Turns Enter into a step to the next control, through event filters that share IsEnter and
 * FocusNext. The filter on a control takes the press before the control sees it; the one on a
 * window gets only presses that the focused control left unused. Each filter is a child of the
 * widget it watches and is deleted with it.
 */
#include "core/ui/EnterMovesFocus.h"

#include <QKeyEvent>
#include <QWidget>

namespace {

// The next control after this one (and its inner widgets) that takes the focus by Tab.
void FocusNext(QWidget* control)
{
    // The focus chain is a ring, so coming back to the control means no other one qualifies and
    // the focus stays. The policy is tested by bit: StrongFocus (11) contains TabFocus (1),
    // ClickFocus (2) does not.
    for (QWidget* next = control->nextInFocusChain(); next && next != control; next = next->nextInFocusChain())
        if (!control->isAncestorOf(next) && next->isEnabled() && next->isVisible() &&
            (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
}

bool IsEnter(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    // Return is the main key, Enter the one on the keypad.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

class TEnterMovesFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (auto* control = qobject_cast<QWidget*>(watched); control && IsEnter(event)) {
            FocusNext(control);
            // Consumed even when the focus found no place to go, so the default button is not
            // clicked.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// On the window: an Enter that no control used reaches it on its way to the default button.
class TWindowEnterMovesFocus : public QObject {
public:
    TWindowEnterMovesFocus(QWidget* window, const QList<const QWidget*>& keepEnter)
        : QObject(window), window(window), keepEnter(keepEnter)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window || !IsEnter(event))
            return QObject::eventFilter(watched, event);
        QWidget* focused = window->focusWidget();
        // A control in keepEnter keeps the focus, but its unused Enter still ends here. The list
        // is matched by pointer, so an inner widget must be listed itself.
        if (focused && !keepEnter.contains(focused))
            FocusNext(focused);
        return true;
    }

private:
    QWidget* window;
    QList<const QWidget*> keepEnter;
};

}  // namespace

void MoveFocusOnEnter(QWidget* control)
{
    control->installEventFilter(new TEnterMovesFocus(control));
}

void MoveFocusOnEnterIn(QWidget* window, const QList<const QWidget*>& keepEnter)
{
    window->installEventFilter(new TWindowEnterMovesFocus(window, keepEnter));
}
