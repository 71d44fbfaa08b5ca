#pragma once

// Pen packets for the digitising window. A tablet is a pointing device here: while the capture
// runs, a faint stay-on-top surface over the screen takes the pen's events (and, for pens whose
// driver reports a mouse, the mouse's) wherever the program's own windows are not; over those
// windows the pen's events are read as they pass, so their controls stay usable. Positions are
// screen coordinates with the pen's sub-pixel precision.

#include "intake/digitize/Digitizer.h"

#include <QEvent>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QInputEvent;

// Whether a pen (stylus, airbrush or puck) is among the input devices.
bool StylusPresent();
// What the digitising service asks before it opens its window (tests replace it).
inline std::function<bool()> TabletPresent = StylusPresent;

// The packet of a pen or mouse event; a pressed tip counts as the first button.
TDigiPacket PacketOfEvent(const QInputEvent& event);

class TPenCaptureSurface : public QWidget {
public:
    explicit TPenCaptureSurface(std::function<void(const TDigiPacket&)> onPacket);

protected:
    void paintEvent(QPaintEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void(const TDigiPacket&)> onPacket;
    void MouseEvent(QMouseEvent* event);
};

class TPenCapture : public QObject {
public:
    // keptFree: the program's windows the surface leaves uncovered (followed as they move).
    TPenCapture(std::function<void(const TDigiPacket&)> onPacket, std::vector<QPointer<QWidget>> keptFree);
    ~TPenCapture() override;

    TPenCaptureSurface& Surface() { return *surface; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TSeenEvent {
        QEvent::Type Type = QEvent::None;
        quint64 Timestamp = 0;
        QPointF Position;
        bool operator==(const TSeenEvent&) const = default;
    };
    std::function<void(const TDigiPacket&)> onPacket;
    std::vector<QPointer<QWidget>> keptFree;
    TPenCaptureSurface* surface;
    TSeenEvent lastSeen;
    void FreeWindows();
};
