#include "core/ui/ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// Set on a shown window whose frame the window manager has not reported yet.
const char* const AwaitingFrameProperty = "screenFitAwaitingFrame";

QMargins PlatformFrame(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

class TScreenFitFilter : public QObject {
public:
    TScreenFitFilter(QObject* parent, std::function<QMargins(const QWidget&)> frameOf)
        : QObject(parent), frameOf(frameOf ? std::move(frameOf) : PlatformFrame)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto& widget = *static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Show:
            Shown(widget);
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (widget.property(AwaitingFrameProperty).toBool())
                FrameMayHaveArrived(widget);
            break;
        case QEvent::Hide:
            widget.setProperty(AwaitingFrameProperty, QVariant());
            break;
        default:
            break;
        }
        return false;
    }

private:
    static bool Fits(const QWidget& window)
    {
        return window.isWindow() && window.windowType() != Qt::Popup && window.windowType() != Qt::ToolTip &&
               !(window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
    }

    void Shown(QWidget& window)
    {
        if (!Fits(window))
            return;
        const QMargins own = frameOf(window);
        const bool framed = !own.isNull() || (window.windowFlags() & Qt::FramelessWindowHint);
        if (!framed)
            window.setProperty(AwaitingFrameProperty, true);
        Fit(window, framed ? own : lastFrame);
    }

    void FrameMayHaveArrived(QWidget& window)
    {
        const QMargins own = frameOf(window);
        if (own.isNull())
            return;
        window.setProperty(AwaitingFrameProperty, QVariant());
        lastFrame = own;
        if (Fits(window))
            Fit(window, own);
    }

    static void Fit(QWidget& window, const QMargins& frame)
    {
        const QScreen* screen = window.screen();
        if (!screen)
            return;
        // The contents' own geometry: the window manager keeps them there and puts its frame around.
        const QRect fitted = FittedContents(window.geometry(), frame, screen->availableGeometry());
        if (fitted != window.geometry())
            window.setGeometry(fitted);
    }

    std::function<QMargins(const QWidget&)> frameOf;
    QMargins lastFrame; // the frame of the last window whose frame the window manager reported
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

QRect FittedContents(const QRect& geometry, const QMargins& frame, const QRect& available)
{
    return FittedIntoScreen(geometry + frame, available) - frame;
}

QObject* KeepWindowsOnScreen(QApplication& app, std::function<QMargins(const QWidget&)> frameOf)
{
    auto* filter = new TScreenFitFilter(&app, std::move(frameOf));
    app.installEventFilter(filter);
    return filter;
}
