/*
 * Buffers consecutive lines as one reduced polyline and passes everything else straight to the
 * paint primitives of a derived class. A polyline is painted with the state in force at that
 * moment, so changes of pen, brush, mapping or clip, and other drawing, flush it first.
 */
#include "graph/draw/GraphCanvas.h"

#include <algorithm>
#include <cmath>

TGraphCanvas::TGraphCanvas(TTargetKind kind, QSize deviceSize, const TGraphDrawOptions& options)
    : kind(kind), deviceSize(deviceSize), options(options),
      mapping(TLogicalMapping::Identity(deviceSize.width(), deviceSize.height()))
{
    // Sets up the column factors; the flush inside finds nothing pending and so calls no pure
    // virtual method.
    SetMapping(mapping);
}

void TGraphCanvas::SetMapping(const TLogicalMapping& m)
{
    Flush();
    mapping = m;
    columnScale = m.ScaleX();
    columnOffset = m.ViewportOrigin.x() - m.WindowOrigin.x() * columnScale;
}

int TGraphCanvas::DeviceColumn(int x) const
{
    // Rounds to the nearest column: with scale 0.1 and offset 0, x = 44 gives 4 and 46 gives 5.
    return int(std::floor(x * columnScale + columnOffset + 0.5));
}

void TGraphCanvas::SetPen(const TGraphPen& p)
{
    // Setting an equal pen again does not break up the open polyline.
    if (p == pen)
        return;
    Flush();
    pen = p;
}

void TGraphCanvas::SetSolidPen(const QColor& color, int width)
{
    SetPen({color, width, TPenStyle::Solid, TPenMode::Copy});
}

void TGraphCanvas::SetBrush(const TGraphBrush& b)
{
    if (b == brush)
        return;
    Flush();
    brush = b;
}

void TGraphCanvas::MoveTo(int x, int y)
{
    Flush();
    position = QPoint(x, y);
}

void TGraphCanvas::LineTo(int x, int y)
{
    // After a flush the next line starts a new polyline at the kept pen position, so the curve
    // stays connected.
    if (pending.Empty())
        pending.Add(position, DeviceColumn(position.x()));
    position = QPoint(x, y);
    pending.Add(position, DeviceColumn(x));
}

QRect RectThrough(QPoint a, QPoint b)
{
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

void TGraphCanvas::Line(int x1, int y1, int x2, int y2)
{
    MoveTo(x1, y1);
    LineTo(x2, y2);
}

void TGraphCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    Flush();
    PaintRectangle(QPoint(x1, y1), QPoint(x2, y2));
}

void TGraphCanvas::Polygon(const QPolygon& points)
{
    Flush();
    PaintPolygon(points);
}

void TGraphCanvas::SetClipRect(int x1, int y1, int x2, int y2)
{
    SetClip(RectThrough(QPoint(x1, y1), QPoint(x2, y2)));
}

void TGraphCanvas::ResetClip()
{
    SetClip(std::nullopt);
}

void TGraphCanvas::SetClip(const std::optional<QRect>& logicalRect)
{
    Flush();
    clip = logicalRect;
    ApplyClip(logicalRect);
}

QSizeF TGraphCanvas::TextExtent(const QString& text, int height, TFontFace face)
{
    return MeasureText(text, height, face);
}

void TGraphCanvas::TextOut(int x, int y, double angle, int height, TFontFace face, const QString& text)
{
    Flush();
    PaintText(x, y, angle, height, face, text);
}

void TGraphCanvas::Flush()
{
    if (pending.Empty())
        return;
    pending.TakeInto(polyline);
    // A line back to its own start reduces to one point and paints nothing.
    if (polyline.size() >= 2)
        PaintPolyline(polyline);
    polyline.clear();
}
