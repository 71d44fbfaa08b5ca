#include "core/ui/ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <vector>

namespace {

// How often and how long a shown window is watched for the frame its window manager adds. X11
// window managers report the frame in a window property, which Qt takes without an event to the
// widget; a window manager that adds none leaves the window unwatched after the last look.
constexpr int FrameLookMilliseconds = 40;
constexpr int FrameLooks = 75;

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
        frameLook.setInterval(FrameLookMilliseconds);
        connect(&frameLook, &QTimer::timeout, this, &TScreenFitFilter::LookForFrames);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            Shown(*static_cast<QWidget*>(watched));
        return false;
    }

private:
    struct TAwaited {
        QPointer<QWidget> Window;
        int LooksLeft = FrameLooks;
    };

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
        Fit(window, framed ? own : lastFrame);
        if (framed)
            return;
        awaited.push_back({&window});
        frameLook.start();
    }

    void LookForFrames()
    {
        for (auto it = awaited.begin(); it != awaited.end();) {
            QWidget* window = it->Window;
            const QMargins own = window && window->isVisible() ? frameOf(*window) : QMargins();
            if (!own.isNull()) {
                lastFrame = own;
                if (Fits(*window))
                    Fit(*window, own);
            }
            if (!own.isNull() || !window || !window->isVisible() || --it->LooksLeft <= 0)
                it = awaited.erase(it);
            else
                ++it;
        }
        if (awaited.empty())
            frameLook.stop();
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
    std::vector<TAwaited> awaited;
    QTimer frameLook;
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
