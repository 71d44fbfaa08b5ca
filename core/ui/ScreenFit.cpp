#include "core/ui/ScreenFit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <optional>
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
        // Where the window stood when shown, for a window the window manager places: it is fitted
        // only once it has left that provisional corner (or the looks run out).
        std::optional<QPoint> Provisional;
        int LooksLeft = FrameLooks;
    };

    static bool Fits(const QWidget& window)
    {
        return window.isWindow() && window.windowType() != Qt::Popup && window.windowType() != Qt::ToolTip &&
               !(window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
    }

    // The show event reaches this filter before the window's own handler: a dialog is centred over
    // its parent there, and a window nobody placed is placed by the window manager once mapped.
    // Moving such a window now would fix it at its provisional corner, so it is only shrunk now
    // and moved once it has its real place.
    void Shown(QWidget& window)
    {
        if (!Fits(window))
            return;
        const QMargins own = frameOf(window);
        const bool framed = !own.isNull() || (window.windowFlags() & Qt::FramelessWindowHint);
        const QMargins frame = framed ? own : lastFrame;
        const bool dialog = qobject_cast<QDialog*>(&window) != nullptr;
        // Placed by the program (a dialog that Qt centred has the mark cleared again).
        const bool placed = window.testAttribute(Qt::WA_Moved);
        if (placed || (framed && !dialog)) {
            Fit(window, frame);
        } else {
            Shrink(window, frame);
            if (dialog)
                QTimer::singleShot(0, &window,
                                   [this, target = QPointer<QWidget>(&window)] { FitPlaced(target); });
        }
        if (framed)
            return;
        const bool managerPlaces = !placed && !dialog;
        awaited.push_back(
            {&window, managerPlaces ? std::optional(window.geometry().topLeft()) : std::nullopt, FrameLooks});
        frameLook.start();
    }

    // A dialog after its own show handler placed it.
    void FitPlaced(QWidget* window)
    {
        if (!window || !window->isVisible() || !Fits(*window))
            return;
        const QMargins own = frameOf(*window);
        Fit(*window, own.isNull() ? lastFrame : own);
    }

    void LookForFrames()
    {
        for (auto it = awaited.begin(); it != awaited.end();) {
            QWidget* window = it->Window;
            const QMargins own = window && window->isVisible() ? frameOf(*window) : QMargins();
            const bool lastLook = --it->LooksLeft <= 0;
            if (!own.isNull())
                lastFrame = own;
            const bool waitsForPlace =
                it->Provisional && window && window->geometry().topLeft() == *it->Provisional && !lastLook;
            if (!own.isNull() && !waitsForPlace && Fits(*window))
                Fit(*window, own);
            if ((!own.isNull() && !waitsForPlace) || !window || !window->isVisible() || lastLook)
                it = awaited.erase(it);
            else
                ++it;
        }
        if (awaited.empty())
            frameLook.stop();
    }

    // Bounds the size alone: a resize leaves the window's place to whoever places it.
    static void Shrink(QWidget& window, const QMargins& frame)
    {
        const QScreen* screen = window.screen();
        if (!screen)
            return;
        const QSize bounded = window.size().boundedTo(screen->availableGeometry().size().shrunkBy(frame));
        if (bounded != window.size() && !bounded.isEmpty())
            window.resize(bounded);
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

void CentreOnScreen(QWidget& window)
{
    if (const QScreen* screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}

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

void PlaceOverOwner(QWidget& window, const QWidget* owner)
{
    if (!owner)
        owner = QApplication::activeWindow();
    if (owner == &window)
        owner = nullptr;
    const QWidget* over = owner && owner->window()->isVisible() ? owner->window() : nullptr;
    const QScreen* screen = over ? over->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The size showing it would give: a layout grows the window to its minimum.
    window.ensurePolished();
    if (QLayout* layout = window.layout())
        layout->activate();
    if (!window.testAttribute(Qt::WA_Resized))
        window.adjustSize();
    QRect place(QPoint(), window.size());
    place.moveCenter(over ? over->frameGeometry().center() : available.center());
    window.setGeometry(FittedIntoScreen(place, available));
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

void BringToFront(QWidget& window)
{
    if (window.isMinimized())
        window.showNormal();
    window.show();
    window.raise();
    window.activateWindow();
}
