/*
 * Draws the small picture for an entry's kind and shows it as a label on the paint box. The mouse
 * handlers accept the left button and let other presses and releases travel on to the parent,
 * while a left double click runs the callback.
 */
#include "graph/ui/InfoMarker.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace {

constexpr int PictureSize = 16;

// Drawn at twice the size for sharp scaling.
QPixmap KindPicture(int kind)
{
    QPixmap pixmap(PictureSize * 2, PictureSize * 2);
    // With this ratio the painter works in 16 by 16 units over 32 by 32 pixels, so all coordinates
    // below are in marker size.
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x33, 0x33, 0x33), 1));
    switch (kind) {
    case 1: { // sound: a loudspeaker
        const QPointF cone[] = {{2.5, 6}, {5.5, 6}, {9.5, 2.5}, {9.5, 13.5}, {5.5, 10}, {2.5, 10}};
        p.setBrush(QColor(0x9f, 0xc5, 0xe8));
        p.drawPolygon(cone, 6);
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree: from -60, spanning 120, the arc opens
        // around the cone's right side.
        p.drawArc(QRectF(9, 5, 4, 6), -60 * 16, 120 * 16);
        p.drawArc(QRectF(9, 3, 6.5, 10), -60 * 16, 120 * 16);
        break;
    }
    case 2: { // image: a framed landscape
        p.setBrush(QColor(0xd6, 0xec, 0xfa));
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setBrush(QColor(0x5a, 0xa0, 0x46));
        const QPointF hills[] = {{2, 13}, {6, 7.5}, {9, 11}, {11, 9}, {14, 13}};
        p.drawPolygon(hills, 5);
        p.setBrush(QColor(0xf2, 0xc1, 0x2e));
        p.drawEllipse(QPointF(11.5, 5.5), 1.5, 1.5);
        break;
    }
    // Any kind other than 1 and 2 ends up here.
    default: { // text: a note with lines
        p.setBrush(QColor(0xff, 0xf4, 0xb0));
        p.drawRect(QRectF(2.5, 1.5, 11, 13));
        for (double y : {5.0, 7.5, 10.0})
            p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
        break;
    }
    }
    return pixmap;
}

} // namespace

TInfoMarker::TInfoMarker(int kind, const QString& hint, QWidget* paintBox) : QLabel(paintBox)
{
    setObjectName(QStringLiteral("InfoMarker"));
    setPixmap(KindPicture(kind));
    setFixedSize(PictureSize, PictureSize);
    setToolTip(hint);
    setAttribute(Qt::WA_TranslucentBackground);
    // Stays hidden until its user has placed it and shows it.
    hide();
}

void TInfoMarker::mousePressEvent(QMouseEvent* event)
{
    // Other buttons reach the graph, whose pop-up menu opens over the marker as well.
    event->setAccepted(event->button() == Qt::LeftButton);
}

// Follows the same rule as the press, so the graph does not get a left release without its press.
void TInfoMarker::mouseReleaseEvent(QMouseEvent* event)
{
    event->setAccepted(event->button() == Qt::LeftButton);
}

void TInfoMarker::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && OnDoubleClick)
        OnDoubleClick();
}
