/*
 * Draws four small pictures with QPainter and hands them out as icons by index. The first call to
 * TreeIcon draws the whole set and keeps it in a static array, so later calls just return a copy
 * of a finished QIcon. The shapes are laid out on a 16 by 16 grid, whatever the real pixel size of
 * the pixmap.
 */
#include "shell/ui/TreeIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>

namespace {

constexpr int IconSize = 16;
constexpr int IconCount = 4;

QPixmap DrawIcon(int imageIndex)
{
    QPixmap pixmap(IconSize * 2, IconSize * 2);  // drawn at twice the size for sharp scaling
    // With a ratio of 2 the painter works in logical units: the pixmap has 32 by 32 pixels, yet x
    // and y below run from 0 to 16.
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (imageIndex) {
    case 0: {  // workspace: a stack of two discs, like a database
        p.setPen(QPen(QColor(0x1f, 0x5f, 0xa8), 1));
        p.setBrush(QColor(0x4a, 0x90, 0xd9));
        p.drawRoundedRect(QRectF(2.5, 3.5, 11, 10), 2, 2);
        p.setBrush(QColor(0xd6, 0xe8, 0xfa));
        p.drawEllipse(QRectF(2.5, 2, 11, 4));
        p.drawLine(QPointF(2.5, 8.5), QPointF(13.5, 8.5));
        break;
    }
    case 1: {  // region: a folded map
        QPainterPath path;
        path.moveTo(1.5, 4);
        path.lineTo(5.5, 2.5);
        path.lineTo(10.5, 4);
        path.lineTo(14.5, 2.5);
        path.lineTo(14.5, 12.5);
        path.lineTo(10.5, 14);
        path.lineTo(5.5, 12.5);
        path.lineTo(1.5, 14);
        path.closeSubpath();
        p.setPen(QPen(QColor(0x7a, 0x6a, 0x1e), 1));
        p.setBrush(QColor(0xf2, 0xd7, 0x6b));
        p.drawPath(path);
        p.drawLine(QPointF(5.5, 2.5), QPointF(5.5, 12.5));
        p.drawLine(QPointF(10.5, 4), QPointF(10.5, 14));
        break;
    }
    case 2: {  // station: a map pin
        QPainterPath pin;
        pin.moveTo(8, 15);
        pin.cubicTo(3, 9.5, 3, 7, 3, 6);
        // Starts at 180 degrees, the left point (3, 6) where the curve ended; the sweep of -180
        // runs clockwise over the top to (13, 6), where the next curve begins.
        pin.arcTo(QRectF(3, 1, 10, 10), 180, -180);
        pin.cubicTo(13, 7, 13, 9.5, 8, 15);
        p.setPen(QPen(QColor(0xa3, 0x1f, 0x1f), 1));
        p.setBrush(QColor(0xe0, 0x4a, 0x3f));
        p.drawPath(pin);
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(8, 6), 2, 2);
        break;
    }
    default: {  // sensor: a small gauge
        p.setPen(QPen(QColor(0x2e, 0x7d, 0x32), 1.2));
        p.setBrush(QColor(0xc8, 0xe6, 0xc9));
        p.drawEllipse(QRectF(2, 2, 12, 12));
        p.drawLine(QPointF(8, 8), QPointF(11, 4.5));
        p.setBrush(QColor(0x2e, 0x7d, 0x32));
        p.drawEllipse(QPointF(8, 8), 1.3, 1.3);
        break;
    }
    }
    return pixmap;
}

}  // namespace

QIcon TreeIcon(int imageIndex)
{
    // Built on first use rather than at program start, since a QPixmap needs a running
    // QGuiApplication.
    static const std::array<QIcon, IconCount> icons = [] {
        std::array<QIcon, IconCount> result;
        for (int i = 0; i < IconCount; ++i)
            result[static_cast<size_t>(i)] = QIcon(DrawIcon(i));
        return result;
    }();
    // A negative index, or one of 4 and above, gives a null icon instead of reading past the
    // array.
    return imageIndex >= 0 && imageIndex < IconCount ? icons[static_cast<size_t>(imageIndex)] : QIcon();
}
