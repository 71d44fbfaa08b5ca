#include "core/ui/EnterMovesFocus.h"

#include <QKeyEvent>
#include <QWidget>

namespace {

// The next control after this one (and its inner widgets) that takes the focus by Tab.
void FocusNext(QWidget* control)
{
    for (QWidget* next = control->nextInFocusChain(); next && next != control; next = next->nextInFocusChain())
        if (!control->isAncestorOf(next) && next->isEnabled() && next->isVisible() &&
            (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
}

class TEnterMovesFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            auto* control = qobject_cast<QWidget*>(watched);
            if (control && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                FocusNext(control);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void MoveFocusOnEnter(QWidget* control)
{
    control->installEventFilter(new TEnterMovesFocus(control));
}
