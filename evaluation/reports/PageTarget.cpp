/*
 * Draws report pages given in logical units onto a QPainter output. StartPage has to run before
 * anything is drawn: it whitens the output and sets Qt's window and viewport, after which the
 * target passes logical coordinates straight to the painter. Pen widths and texts leave that
 * mapping and are sized in device pixels, since an uneven stretch would distort them.
 * PageDeviceToLogical goes the other way, from a device point back to the page.
 */
#include "evaluation/reports/PageTarget.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

QFont PageFont(double pixelHeight, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    // Qt accepts only pixel sizes above zero, so a height that rounds to 0 on a tiny image is held
    // at 1.
    font.setPixelSize(std::max(1, int(std::lround(pixelHeight))));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

} // namespace

void StartPage(QPainter& painter, const TPageMapping& mapping)
{
    painter.resetTransform();
    // With the view transform off the rectangle counts in device pixels, so the fill covers the
    // whole viewport whatever window was set before.
    painter.setViewTransformEnabled(false);
    painter.fillRect(QRect(QPoint(0, 0), mapping.Viewport), Qt::white);
    painter.setWindow(mapping.Window);
    painter.setViewport(QRect(QPoint(0, 0), mapping.Viewport));
    painter.setViewTransformEnabled(true);
}

QPoint PageDeviceToLogical(const TPageMapping& mapping, QPoint device)
{
    // With a window from -100, 2000 units wide, on 1000 pixels, ScaleX is 0.5 and device x 300
    // becomes -100 + 600 = 500.
    return {mapping.Window.left() + int(std::lround(device.x() / mapping.ScaleX())),
            mapping.Window.top() + int(std::lround(device.y() / mapping.ScaleY()))};
}

TPainterPageTarget::TPainterPageTarget(QPainter& painter, const TPageMapping& mapping, bool screen)
    : painter(painter), mapping(mapping), screen(screen)
{
    // This brush gives Rectangle its white filling; the pen is set so that drawing works before
    // the first SetPen.
    painter.setBrush(Qt::white);
    SetPen(1, TPageLine::Solid);
}

void TPainterPageTarget::SetPen(int width, TPageLine style)
{
    // Widths in device pixels: a thin logical pen stays one pixel wide on a small screen image.
    const bool solid = style == TPageLine::Solid;
    QPen pen(Qt::black);
    pen.setCosmetic(true);
    // The smaller scale decides: width 26 at scales 0.05 and 0.04 gives 1.04 pixels, while width
    // 10 would give 0.4 and is raised to 1.
    pen.setWidthF(solid ? std::max(1.0, width * std::min(mapping.ScaleX(), mapping.ScaleY())) : 1.0);
    pen.setStyle(style == TPageLine::Dot ? Qt::DotLine : style == TPageLine::Dash ? Qt::DashLine : Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
}

void TPainterPageTarget::Line(int x1, int y1, int x2, int y2)
{
    painter.drawLine(x1, y1, x2, y2);
}

void TPainterPageTarget::Polyline(const QPolygon& points)
{
    painter.drawPolyline(points);
}

void TPainterPageTarget::Rectangle(int x1, int y1, int x2, int y2)
{
    painter.drawRect(QRect(QPoint(x1, y1), QPoint(x2, y2)).normalized());
}

void TPainterPageTarget::FillBox(const QRect& box, const QColor& color)
{
    painter.fillRect(box, color);
}

void TPainterPageTarget::Picture(const QRect& box, const QImage& picture)
{
    painter.drawImage(box, picture);
}

void TPainterPageTarget::SetClip(const std::optional<QRect>& box)
{
    if (box)
        painter.setClipRect(*box);
    else
        painter.setClipping(false);
}

int TPainterPageTarget::TextWidth(const QString& text, int height, bool bold)
{
    const QFontMetricsF metrics(PageFont(height * mapping.ScaleY(), bold));
    // The font follows ScaleY but the width is divided by ScaleX: 100 pixels at ScaleX 0.04 are
    // 2500 units. Alignment relies on this matching what Text draws.
    return int(std::lround(metrics.horizontalAdvance(text) / mapping.ScaleX()));
}

void TPainterPageTarget::Text(int x, int y, double angle, int height, bool bold, const QString& text)
{
    // Drawn in device pixels from the mapped point, so a stretched page keeps its letters' shape.
    const QFont font = PageFont(height * mapping.ScaleY(), bold);
    // The point must be mapped before the transforms are switched off below.
    const QPointF origin = painter.combinedTransform().map(QPointF(x, y));
    painter.save();
    painter.setViewTransformEnabled(false);
    painter.setWorldTransform(QTransform());
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.translate(origin);
    // Qt turns clockwise for positive angles, hence the minus sign.
    painter.rotate(-angle);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // drawText expects the baseline, so the ascent moves the cell's top left onto the origin.
    painter.drawText(QPointF(0, QFontMetricsF(font).ascent()), text);
    painter.restore();
}
