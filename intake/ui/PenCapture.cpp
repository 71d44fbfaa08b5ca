/*
 * Turns pen and mouse events into digitiser packets and hands them to one callback. An
 * application-wide event filter reads the pen events sent to the program's widgets, while the
 * tinted surface itself reports just the mouse events that land on it, so a stroke isn't counted
 * by both. The surface's mask is cut out around the kept-free windows and rebuilt when one of them
 * moves, resizes or shows.
 */
#include "intake/ui/PenCapture.h"

#include <QApplication>
#include <QInputDevice>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QTabletEvent>

namespace {

constexpr int SurfaceTint = 24; // alpha: visible enough to show that the pen is captured

bool IsPen(QInputDevice::DeviceType type)
{
    return type == QInputDevice::DeviceType::Stylus || type == QInputDevice::DeviceType::Airbrush ||
           type == QInputDevice::DeviceType::Puck;
}

bool IsTabletEvent(QEvent::Type type)
{
    return type == QEvent::TabletPress || type == QEvent::TabletMove || type == QEvent::TabletRelease;
}

} // namespace

bool StylusPresent()
{
    for (const QInputDevice* device : QInputDevice::devices())
        if (IsPen(device->type()))
            return true;
    return false;
}

TDigiPacket PacketOfEvent(const QInputEvent& event)
{
    TDigiPacket packet;
    // The cast is unchecked, so the caller must pass a mouse or tablet event; both derive from
    // QSinglePointEvent.
    const auto& pointer = static_cast<const QSinglePointEvent&>(event);
    packet.X = pointer.globalPosition().x();
    packet.Y = pointer.globalPosition().y();
    packet.Buttons = std::uint32_t(pointer.buttons().toInt());
    if (IsTabletEvent(event.type())) {
        const auto& pen = static_cast<const QTabletEvent&>(event);
        packet.Pressure = pen.pressure();
        // A move with pressure 0.4 and no button gives Buttons 1; a hovering pen with pressure 0
        // adds nothing, and neither does a release.
        if (event.type() != QEvent::TabletRelease && pen.pressure() > 0)
            packet.Buttons |= 1;
    } else if (event.type() == QEvent::MouseButtonPress) {
        packet.Buttons |= std::uint32_t(pointer.button());
    }
    return packet;
}

TPenCaptureSurface::TPenCaptureSurface(std::function<void(const TDigiPacket&)> onPacket)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      onPacket(std::move(onPacket))
{
    setObjectName(QStringLiteral("PenCaptureSurface"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setCursor(Qt::CrossCursor);
    // The virtual geometry spans all screens of the desktop, so its origin can be negative when a
    // screen stands left of the primary one.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->virtualGeometry());
}

void TPenCaptureSurface::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, SurfaceTint));
}

void TPenCaptureSurface::tabletEvent(QTabletEvent* event)
{
    // The capture's event filter took the packet; accepting it keeps Qt from sending it again as
    // a mouse event.
    event->accept();
}

void TPenCaptureSurface::mousePressEvent(QMouseEvent* event)
{
    MouseEvent(event);
}

void TPenCaptureSurface::mouseMoveEvent(QMouseEvent* event)
{
    MouseEvent(event);
}

void TPenCaptureSurface::mouseReleaseEvent(QMouseEvent* event)
{
    MouseEvent(event);
}

void TPenCaptureSurface::MouseEvent(QMouseEvent* event)
{
    event->accept();
    // Mouse events synthesised from a pen are dropped, because the event filter reports the pen
    // itself.
    if (event->source() == Qt::MouseEventNotSynthesized && onPacket)
        onPacket(PacketOfEvent(*event));
}

// The surface copies the member, since the parameter is already moved from; this needs onPacket
// declared before surface.
TPenCapture::TPenCapture(std::function<void(const TDigiPacket&)> onPacket, std::vector<QPointer<QWidget>> keptFree)
    : onPacket(std::move(onPacket)), keptFree(std::move(keptFree)), surface(new TPenCaptureSurface(this->onPacket))
{
    qApp->installEventFilter(this);
    FreeWindows();
    surface->show();
    for (const QPointer<QWidget>& window : this->keptFree)
        if (window)
            window->raise();
}

TPenCapture::~TPenCapture()
{
    qApp->removeEventFilter(this);
    // The surface has no parent widget, so the capture owns it and must delete it.
    delete surface;
}

bool TPenCapture::eventFilter(QObject* watched, QEvent* event)
{
    if (IsTabletEvent(event->type()) && watched->isWidgetType()) {
        // A pen event that a control ignores passes on to its parents; it counts once.
        const auto& pen = static_cast<const QTabletEvent&>(*event);
        const TSeenEvent seen{event->type(), pen.timestamp(), pen.globalPosition()};
        if (!(seen == lastSeen) && onPacket)
            onPacket(PacketOfEvent(pen));
        lastSeen = seen;
    } else if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show) {
        for (const QPointer<QWidget>& window : keptFree)
            if (watched == window.data()) {
                FreeWindows();
                break;
            }
    }
    // False lets the event travel on, so the controls under the pen still get it.
    return false;
}

void TPenCapture::FreeWindows()
{
    // The mask is in surface coordinates, so window frames are shifted by the surface's position:
    // with the surface at x -1920, a window at x 100 is cut out at 2020.
    QRegion covered(surface->rect());
    for (const QPointer<QWidget>& window : keptFree)
        if (window && window->isVisible())
            covered -= QRegion(window->frameGeometry().translated(-surface->pos()));
    surface->setMask(covered);
}
