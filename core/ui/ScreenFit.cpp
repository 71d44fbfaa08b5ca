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
#include <algorithm>
#include <vector>

namespace {

// How often and how long a shown window is watched for the frame its window manager adds. X11
// window managers report the frame in a window property, which Qt takes without an event to the
// widget; a window manager that adds none leaves the window unwatched after the last look.
constexpr int FrameLookMilliseconds = 40;
constexpr int FrameLooks = 75;

// The frame of the last window whose window manager reported one: the one place frames are known.
QMargins& LastKnownFrame()
{
    static QMargins frame;
    return frame;
}

// Where window frames are read from: the platform, or what KeepWindowsOnScreen was given.
std::function<QMargins(const QWidget&)>& FrameSource()
{
    static std::function<QMargins(const QWidget&)> source = PlatformFrame;
    return source;
}

bool Reported(const QMargins& frame)
{
    return !frame.isNull() && frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 && frame.bottom() >= 0;
}

bool IsOwnWindow(const QWidget* widget)
{
    return widget && widget->isWindow() && widget->windowType() != Qt::Popup &&
           widget->windowType() != Qt::ToolTip && widget->windowType() != Qt::SplashScreen;
}

bool Usable(const QWidget* window, const QWidget* except)
{
    return window && window != except && window->isVisible() && !window->isMinimized();
}

constexpr char ClosesItselfProperty[] = "closesItself";

bool ClosesItself(const QWidget* window)
{
    return window && window->property(ClosesItselfProperty).toBool();
}

// A window that closes itself hands what it would own on to its own owner: a window owned by it
// would go with it, or drop under whatever stays on top once it has gone.
QWidget* Settled(QWidget* window)
{
    while (ClosesItself(window))
        window = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    return window;
}

bool StaysOnTop(const QWidget* window)
{
    return window->windowFlags() & Qt::WindowStaysOnTopHint;
}

// Marks a window that took the stay-on-top mark only to open above a stay-on-top window.
constexpr char KeptAboveProperty[] = "keptAboveStayOnTop";

bool KeptAbove(const QWidget* window)
{
    return window->property(KeptAboveProperty).toBool();
}

// A window that stays on top of its own accord, not for another one.
bool StaysOnTopItself(const QWidget* window)
{
    return StaysOnTop(window) && !KeptAbove(window);
}

void DropStayOnTopMark(QWidget& window)
{
    window.setProperty(KeptAboveProperty, false);
    const Qt::WindowFlags flags = window.windowFlags() & ~Qt::WindowStaysOnTopHint;
    if (!window.isVisible()) {
        window.setWindowFlags(flags);
        return;
    }
    // Setting the widget's flags would hide a shown window, and end a dialog's exec: the window
    // system is told alone.
    window.overrideWindowFlags(flags);
    if (QWindow* handle = window.windowHandle())
        handle->setFlags(flags);
}

// Once no window of the program stays on top of its own accord any more (the last one hidden,
// closed or freed), the windows that took the mark to open above it lose it again: they would
// float above every other program.
class TKeptAboveWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && !event->spontaneous() && watched->isWidgetType()) {
            const auto* window = static_cast<QWidget*>(watched);
            // Looked at once the hiding is done: a window being freed is gone by then.
            if (window->isWindow() && StaysOnTopItself(window) && !lookPending) {
                lookPending = true;
                QTimer::singleShot(0, this, &TKeptAboveWatch::DropMarksWhenAlone);
            }
        }
        return false;
    }

private:
    void DropMarksWhenAlone()
    {
        lookPending = false;
        const QWidgetList windows = QApplication::topLevelWidgets();
        if (std::any_of(windows.begin(), windows.end(), [](const QWidget* window) {
                return window->isVisible() && IsOwnWindow(window) && StaysOnTopItself(window);
            }))
            return;
        for (QWidget* window : windows)
            if (KeptAbove(window))
                DropStayOnTopMark(*window);
    }

    bool lookPending = false;
};

// Watches hidden windows from the first window kept above on, for the application's lifetime.
void WatchKeptAbove()
{
    static QPointer<TKeptAboveWatch> watch;
    if (!watch) {
        watch = new TKeptAboveWatch(qApp);
        qApp->installEventFilter(watch);
    }
}

// The windows the user worked in last, the latest first, for windows and boxes that open while no
// window is active (between two windows, after a box closed, or started by a timer).
class TActiveWindowTrail : public QObject {
public:
    using QObject::QObject;
    void Note(QWidget* window)
    {
        if (!IsOwnWindow(window))
            return;
        std::erase_if(trail, [window](const QPointer<QWidget>& w) { return !w || w == window; });
        trail.insert(trail.begin(), window);
        if (trail.size() > TrailLength)
            trail.pop_back();
    }
    QWidget* Latest(const QWidget* except) const
    {
        for (const QPointer<QWidget>& window : trail)
            if (Usable(window, except) && !ClosesItself(window))
                return window;
        return nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate && watched->isWidgetType())
            Note(static_cast<QWidget*>(watched));
        return false;
    }

private:
    static constexpr size_t TrailLength = 8;
    std::vector<QPointer<QWidget>> trail;
};

// Watches activations from the first use on, for the application's lifetime.
TActiveWindowTrail& Trail()
{
    static QPointer<TActiveWindowTrail> trail;
    if (!trail) {
        trail = new TActiveWindowTrail(qApp);
        qApp->installEventFilter(trail);
    }
    return *trail;
}

// How far each further window that would open exactly over another one is moved right and down.
constexpr int CascadeStep = 24;
constexpr int CascadeSteps = 8;

class TScreenFitFilter : public QObject {
public:
    TScreenFitFilter(QObject* parent, std::function<QMargins(const QWidget&)> frameOf)
        : QObject(parent), frameOf(frameOf ? std::move(frameOf) : PlatformFrame)
    {
        FrameSource() = this->frameOf;
        frameLook.setInterval(FrameLookMilliseconds);
        connect(&frameLook, &QTimer::timeout, this, &TScreenFitFilter::LookForFrames);
    }
    ~TScreenFitFilter() override { FrameSource() = PlatformFrame; }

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

    // The show event reaches this filter before the window's own handler. A window nobody placed
    // is put over its owner now, before it is mapped, so the window manager does not choose a
    // corner for it. A dialog with a parent is centred over that parent by its own show handler
    // afterwards: it is only shrunk now and fitted once placed.
    void Shown(QWidget& window)
    {
        if (!Fits(window))
            return;
        const QMargins own = frameOf(window);
        const bool framed = Reported(own) || (window.windowFlags() & Qt::FramelessWindowHint);
        const QMargins frame = framed ? own : LastKnownFrame();
        const bool parentedDialog = qobject_cast<QDialog*>(&window) && window.parentWidget();
        if (window.testAttribute(Qt::WA_Moved)) {
            Fit(window, frame);
        } else if (!parentedDialog) {
            PlaceOver(window, frame);
        } else {
            Shrink(window, frame);
            QTimer::singleShot(0, &window, [this, target = QPointer<QWidget>(&window)] { FitPlaced(target); });
        }
        if (framed)
            return;
        awaited.push_back({&window, FrameLooks});
        // One timer looks for every awaited window: a restart would put off the looks of all.
        if (!frameLook.isActive())
            frameLook.start();
    }

    // Centred over the owner (on the screen without one), whole on the screen, and a step aside
    // when another window already stands exactly there.
    void PlaceOver(QWidget& window, const QMargins& frame) const
    {
        const QWidget* owner = OwnerWindow(&window);
        if (owner && !owner->isVisible())
            owner = nullptr;
        const QScreen* screen = owner ? owner->screen() : window.screen();
        if (!screen)
            return;
        const QRect available = screen->availableGeometry();
        QRect place(QPoint(), window.size().grownBy(frame));
        place.moveCenter(owner ? (owner->geometry() + frameOf(*owner)).center() : available.center());
        place = FittedIntoScreen(place, available);
        for (int step = 0; step < CascadeSteps && OverAnother(window, place - frame); ++step) {
            // Right and down, or left and up where the screen's edge stops it.
            const QRect aside = FittedIntoScreen(place.translated(CascadeStep, CascadeStep), available);
            place = aside.topLeft() != place.topLeft()
                        ? aside
                        : FittedIntoScreen(place.translated(-CascadeStep, -CascadeStep), available);
        }
        window.setGeometry(place - frame);
    }

    static bool OverAnother(const QWidget& window, const QRect& contents)
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(), [&](const QWidget* other) {
            return other != &window && IsOwnWindow(other) && other->isVisible() &&
                   other->geometry().topLeft() == contents.topLeft();
        });
    }

    // A dialog after its own show handler placed it.
    void FitPlaced(QWidget* window)
    {
        if (!window || !window->isVisible() || !Fits(*window))
            return;
        const QMargins own = frameOf(*window);
        Fit(*window, Reported(own) ? own : LastKnownFrame());
    }

    void LookForFrames()
    {
        for (auto it = awaited.begin(); it != awaited.end();) {
            QWidget* window = it->Window;
            const QMargins own = window && window->isVisible() ? frameOf(*window) : QMargins();
            const bool lastLook = --it->LooksLeft <= 0;
            const bool reported = Reported(own);
            if (reported)
                LastKnownFrame() = own;
            if (reported && Fits(*window))
                Fit(*window, own);
            if (reported || !window || !window->isVisible() || lastLook)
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
        owner = OwnerWindow(&window);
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

QMargins PlatformFrame(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

QMargins KnownFrame(const QWidget& window)
{
    const QMargins own = FrameSource()(window);
    if (!Reported(own))
        return LastKnownFrame();
    LastKnownFrame() = own;
    return own;
}

QRect WidenedContents(const QRect& geometry, int width, const QMargins& frame, const QRect& available)
{
    const int widest = available.width() - frame.left() - frame.right();
    if (std::min(width, widest) <= geometry.width())
        return geometry;
    QRect widened(geometry.topLeft(), QSize(std::min(width, widest), geometry.height()));
    const int overhang = widened.right() + frame.right() - available.right();
    if (overhang > 0)
        widened.moveLeft(std::max(widened.left() - overhang, available.left() + frame.left()));
    return widened;
}

QRect FittedContents(const QRect& geometry, const QMargins& frame, const QRect& available)
{
    return FittedIntoScreen(geometry + frame, available) - frame;
}

QObject* KeepWindowsOnScreen(QApplication& app, std::function<QMargins(const QWidget&)> frameOf)
{
    auto* filter = new TScreenFitFilter(&app, std::move(frameOf));
    app.installEventFilter(filter);
    Trail();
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

QWidget* OwnerWindow(const QWidget* window)
{
    if (window && window->parentWidget())
        return window->parentWidget()->window();
    TActiveWindowTrail& trail = Trail();
    trail.Note(QApplication::activeWindow());
    for (QWidget* candidate : {QApplication::activeModalWidget(), QApplication::activeWindow()})
        if (QWidget* settled = Settled(candidate); Usable(settled, window) && IsOwnWindow(settled))
            return settled;
    return trail.Latest(window);
}

QWidget* DialogOwner()
{
    return OwnerWindow(nullptr);
}

void MarkClosesItself(QWidget& window)
{
    window.setProperty(ClosesItselfProperty, true);
}

QWidget* ShownStayOnTopWindow(const QWidget* except)
{
    const auto counts = [except](QWidget* window) {
        return Usable(window, except) && IsOwnWindow(window) && StaysOnTop(window) && !ClosesItself(window);
    };
    if (QWidget* active = QApplication::activeWindow(); counts(active))
        return active;
    const QWidgetList windows = QApplication::topLevelWidgets();
    const auto found = std::find_if(windows.begin(), windows.end(), counts);
    return found != windows.end() ? *found : nullptr;
}

void KeepAboveStayOnTopWindows(QWidget& window)
{
    if (window.isVisible() || StaysOnTop(&window))
        return;
    const QWidgetList windows = QApplication::topLevelWidgets();
    if (std::none_of(windows.begin(), windows.end(), [&window](const QWidget* other) {
            return Usable(other, &window) && IsOwnWindow(other) && StaysOnTop(other);
        }))
        return;
    window.setWindowFlag(Qt::WindowStaysOnTopHint);
    window.setProperty(KeptAboveProperty, true);
    WatchKeptAbove();
}

// Whether a modal window keeps the user out of a window: an application-modal one out of all but
// its own, a window-modal one out of the windows it belongs to.
bool BlockedByModal(const QWidget* window, const QWidget* modal)
{
    // A window the modal one owns (a picture it opened) is within reach, as Qt's modality has it.
    for (const QWidget* owner = window; owner; owner = owner->parentWidget())
        if (owner == modal)
            return false;
    if (modal->windowModality() == Qt::ApplicationModal)
        return true;
    for (const QWidget* owner = modal->parentWidget(); owner; owner = owner->window()->parentWidget())
        if (owner->window() == window)
            return true;
    return false;
}

namespace {
QPointer<QWidget> boxesOver;
}  // namespace

TBoxesOver::TBoxesOver(QWidget& window) : previous(boxesOver)
{
    boxesOver = window.window();
}

TBoxesOver::~TBoxesOver()
{
    boxesOver = previous;
}

QWidget* MessageBoxOwner()
{
    if (QWidget* modal = QApplication::activeModalWidget();
        Usable(boxesOver, nullptr) && (!modal || !BlockedByModal(boxesOver, modal)))
        return boxesOver;
    // A modal box that closes itself leaves its boxes to its owner, modal or not.
    QWidget* modal = Settled(QApplication::activeModalWidget());
    if (Usable(modal, nullptr) && modal->windowModality() != Qt::NonModal) {
        // A window worked in beside a window-modal one (a sonde window opened from the sondes
        // list) owns its boxes: over the modal window they would pull it in front of that window.
        // The trail also knows that window between two boxes, while none is active.
        Trail().Note(QApplication::activeWindow());
        QWidget* latest = Trail().Latest(nullptr);
        return latest && !BlockedByModal(latest, modal) ? latest : modal;
    }
    QWidget* owner = OwnerWindow(nullptr);
    if (owner && StaysOnTop(owner))
        return owner;
    QWidget* onTop = ShownStayOnTopWindow();
    return onTop ? onTop : owner;
}

void RunOwnedBox(QDialog* box, const std::function<void()>& whenAnswered)
{
    const QPointer<QDialog> alive(box);
    box->exec();
    if (!alive)
        return;
    if (whenAnswered)
        whenAnswered();
    delete box;
}
