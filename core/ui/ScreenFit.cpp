#include "core/ui/ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace {

class TScreenFitFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            Fit(*static_cast<QWidget*>(watched));
        return false;
    }

private:
    static void Fit(QWidget& window)
    {
        if (!window.isWindow() || window.windowType() == Qt::Popup || window.windowType() == Qt::ToolTip ||
            (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            return;
        const QScreen* screen = window.screen();
        if (!screen)
            return;
        const QRect frame = window.frameGeometry();
        const QRect fitted = FittedIntoScreen(frame, screen->availableGeometry());
        if (fitted == frame)
            return;
        // The frame's border stays what it is; the contents take what the frame lost.
        window.resize(window.size() - (frame.size() - fitted.size()));
        window.move(fitted.topLeft());
    }
};

}  // namespace

QRect FittedIntoScreen(const QRect& frame, const QRect& available)
{
    QRect fitted(frame.topLeft(), frame.size().boundedTo(available.size()));
    if (fitted.right() > available.right())
        fitted.moveRight(available.right());
    if (fitted.bottom() > available.bottom())
        fitted.moveBottom(available.bottom());
    if (fitted.left() < available.left())
        fitted.moveLeft(available.left());
    if (fitted.top() < available.top())
        fitted.moveTop(available.top());
    return fitted;
}

QObject* KeepWindowsOnScreen(QApplication& app)
{
    auto* filter = new TScreenFitFilter(&app);
    app.installEventFilter(filter);
    return filter;
}
