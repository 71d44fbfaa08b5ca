/*
 * Carries out a canvas's strokes, shapes and texts on a QPainter. Shape points go through the
 * current logical mapping to whole device pixels, with the pen set anew from the canvas state for
 * each shape. Text is measured in logical units but laid out at a pixel size, from a layout cache
 * when one is set and suits the text, else from font metrics. While tracking is on, shapes and
 * texts also add their bounds to the painted area. The painter is held by reference and must
 * outlive the canvas.
 */
#include "graph/draw/PainterCanvas.h"

#include "graph/draw/SymbolGlyphs.h"
#include "graph/draw/TextLayoutCache.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

QSize PainterDeviceSize(QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    return device ? QSize(device->width(), device->height()) : QSize(1, 1);
}

} // namespace

TPainterCanvas::TPainterCanvas(QPainter& painter, TTargetKind kind, const TGraphDrawOptions& options)
    : TGraphCanvas(kind, PainterDeviceSize(painter), options), painter(painter)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Pen widths count as pixels at 96 dpi: a 600 dpi printer gives a factor of 6.25, and the
    // factor does not drop below 1.
    if (kind == TTargetKind::Printer && painter.device())
        penScale = std::max(1.0, painter.device()->logicalDpiX() / 96.0);
}

TPainterCanvas::~TPainterCanvas()
{
    Flush();
}

void TPainterCanvas::KeepTextLayoutsIn(TTextLayoutCache& cache)
{
    // Only the address is kept, so the cache must stay alive while this canvas measures or paints.
    layouts = &cache;
    layouts->StartPainting();
}

QPolygon TPainterCanvas::ToDevice(const QPolygon& points) const
{
    QPolygon device(points.size());
    const TLogicalMapping& m = Mapping();
    for (qsizetype i = 0; i < points.size(); ++i)
        device[i] = m.ToDevice(points[i]);
    return device;
}

void TPainterCanvas::ApplyPen(const QColor& color, Qt::PenStyle style, qreal dashOffset)
{
    QPen p(color);
    // Cosmetic keeps the width in device pixels whatever the painter's transform. Width 2 at a pen
    // scale of 6.25 gives 12.5, rounded to 13.
    p.setCosmetic(true);
    p.setWidth(std::max(1, int(std::lround(Pen().Width * penScale))));
    if (style == Qt::CustomDashLine) {
        // Dash lengths and offset count in pen widths, so the dots grow with the pen.
        p.setDashPattern({1, 1});
        p.setDashOffset(dashOffset);
    } else {
        p.setStyle(style);
    }
    if (p.width() > 1) {
        p.setCapStyle(Qt::RoundCap);
        p.setJoinStyle(Qt::RoundJoin);
    }
    painter.setPen(p);
}

void TPainterCanvas::AddPenArea(const QRect& bounds)
{
    if (!tracking)
        return;
    // The pen reaches past the points by about half its width; the whole width plus 2 leaves room
    // for rounding and caps.
    const int margin = int(std::ceil(Pen().Width * penScale)) + 2;
    painted |= bounds.adjusted(-margin, -margin, margin, margin);
}

void TPainterCanvas::AddTextArea(QSizeF size, double pixelHeight)
{
    if (!tracking)
        return;
    // Glyphs may reach out of their cell (a descender's left bearing, an accent over a capital).
    const double margin = pixelHeight / 2 + 2;
    const QRectF cell(-margin, -margin, size.width() + 2 * margin, size.height() + 2 * margin);
    // Maps the cell through the painter's present transform, so the caller must have translated
    // and rotated already.
    painted |= painter.transform().mapRect(cell).toAlignedRect();
}

void TPainterCanvas::ApplyBrush()
{
    painter.setBrush(Brush().Solid ? QBrush(Brush().Color) : QBrush(Qt::NoBrush));
}

void TPainterCanvas::PaintPolyline(const std::vector<QPoint>& points)
{
    QPolygon device(qsizetype(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        device[qsizetype(i)] = Mapping().ToDevice(points[i]);
    AddPenArea(device.boundingRect());
    if (Pen().Mode == TPenMode::Overlay) {
        // Alternate black and white dots: one of the two always stands out.
        ApplyPen(Qt::white, Qt::CustomDashLine, 1);
        painter.drawPolyline(device);
        // Offset 1 began the white line with a gap, offset 0 begins the black one with a dot, so
        // each fills the other's gaps.
        ApplyPen(Qt::black, Qt::CustomDashLine, 0);
        painter.drawPolyline(device);
        return;
    }
    ApplyPen(Pen().Color, Pen().Style == TPenStyle::Dot ? Qt::DotLine : Qt::SolidLine);
    // A line shorter than a pixel (the dash of a dot graph on a page of thousands of units) is a
    // dot: Qt paints nothing for a polyline that stays on one pixel.
    if (std::all_of(device.begin(), device.end(), [&](QPoint p) { return p == device.first(); }))
        painter.drawPoint(device.first());
    else
        painter.drawPolyline(device);
}

void TPainterCanvas::PaintRectangle(QPoint corner1, QPoint corner2)
{
    ApplyPen(Pen().Color, Pen().Style == TPenStyle::Dot ? Qt::DotLine : Qt::SolidLine);
    ApplyBrush();
    // The corners may come in any order, and a y-up page swaps top and bottom; the minimum and
    // absolute values below even that out.
    const QPoint a = Mapping().ToDevice(corner1);
    const QPoint b = Mapping().ToDevice(corner2);
    // A device context leaves the right and bottom edge out.
    const QRect rect(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()),
                     std::abs(b.y() - a.y()));
    AddPenArea(rect);
    painter.drawRect(rect);
}

void TPainterCanvas::PaintPolygon(const QPolygon& points)
{
    ApplyPen(Pen().Color, Pen().Style == TPenStyle::Dot ? Qt::DotLine : Qt::SolidLine);
    ApplyBrush();
    const QPolygon device = ToDevice(points);
    AddPenArea(device.boundingRect());
    painter.drawPolygon(device);
}

void TPainterCanvas::ApplyClip(const std::optional<QRect>& logicalRect)
{
    if (!logicalRect) {
        painter.setClipping(false);
        return;
    }
    // On a y-up page the logical rectangle's corners swap rows on the device.
    const QRect device = RectThrough(Mapping().ToDevice(logicalRect->topLeft()),
                                     Mapping().ToDevice(logicalRect->bottomRight()));
    painter.setClipRect(device, Qt::ReplaceClip);
}

double TPainterCanvas::PixelHeight(int height) const
{
    // Height 200 on a page of 10000 units over 500 pixels gives 10 pixels. ScaleY is negative on a
    // y-up page, hence the absolute value.
    return std::max(1.0, std::abs(height * Mapping().ScaleY()));
}

int TPainterCanvas::TextPixelSize(int height) const
{
    return std::max(1, int(std::lround(PixelHeight(height))));
}

const TTextLayout* TPainterCanvas::KeptLayout(const QString& text, int height, TFontFace face)
{
    // Null sends the caller down the uncached path: without a cache, for symbols, for
    // right-to-left painters and for texts the cache does not take. Measuring and painting both
    // ask here, so they agree on the layout.
    if (!layouts || face != TFontFace::Text || painter.layoutDirection() == Qt::RightToLeft ||
        !TTextLayoutCache::Takes(text))
        return nullptr;
    return &layouts->Of(text, TextPixelSize(height));
}

QSizeF TPainterCanvas::MeasureText(const QString& text, int height, TFontFace face)
{
    if (const TTextLayout* layout = KeptLayout(text, height, face))
        return {layout->Width / std::abs(Mapping().ScaleX()), layout->Height / std::abs(Mapping().ScaleY())};
    const QFont font = GraphTextFont(TextPixelSize(height));
    const QFontMetricsF metrics(font);
    const double pixelHeight = font.pixelSize();
    double width = metrics.horizontalAdvance(text);
    if (face == TFontFace::Symbols) {
        width = 0;
        // Must use the same advances as the loop in PaintText, or centred and end-aligned symbol
        // text would be shifted.
        for (QChar c : text)
            width += HasSymbolGlyph(c) ? SymbolGlyphAdvance(pixelHeight) : metrics.horizontalAdvance(c);
    }
    return {width / std::abs(Mapping().ScaleX()), metrics.height() / std::abs(Mapping().ScaleY())};
}

void TPainterCanvas::PaintText(int x, int y, double angle, int height, TFontFace face, const QString& text)
{
    const TTextLayout* layout = KeptLayout(text, height, face);
    // Saved because font, pen, transform and antialiasing hint change below; both exits restore
    // them.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Unrounded, unlike the points of shapes. After this and the rotation the text cell starts at
    // (0, 0).
    painter.translate(Mapping().ToDeviceF(x, y));
    // Angles turn from logical x toward logical -y: the rotation runs the other way on a y-up page.
    painter.rotate(Mapping().YUpward() ? angle : -angle);
    painter.setPen(FontColor());
    if (layout) {
        AddTextArea({layout->Width, layout->Height}, TextPixelSize(height));
        for (const QGlyphRun& run : layout->Glyphs)
            painter.drawGlyphRun(QPointF(0, 0), run);
        painter.restore();
        return;
    }
    const QFont font = GraphTextFont(TextPixelSize(height));
    const QFontMetricsF metrics(font);
    const double pixelHeight = font.pixelSize();
    painter.setFont(font);
    if (tracking) {
        const QSizeF logical = MeasureText(text, height, face);
        AddTextArea(
            {logical.width() * std::abs(Mapping().ScaleX()), logical.height() * std::abs(Mapping().ScaleY())},
            pixelHeight);
    }
    if (face == TFontFace::Text) {
        // drawText takes the baseline, so adding the ascent puts the top of the cell at 0.
        painter.drawText(QPointF(0, metrics.ascent()), text);
    } else {
        double left = 0;
        for (QChar c : text) {
            if (HasSymbolGlyph(c)) {
                // Glyphs and ordinary letters share one running position, left, so mixed text
                // lines up.
                const QPainterPath glyph = SymbolGlyphPath(c, pixelHeight).translated(left, 0);
                if (SymbolGlyphHollow(c)) {
                    QPen outline(FontColor());
                    // A glyph 24 pixels high gets an outline of 2 pixels, and small ones keep at
                    // least 1.
                    outline.setWidthF(std::max(1.0, pixelHeight / 12));
                    painter.strokePath(glyph, outline);
                } else {
                    painter.fillPath(glyph, FontColor());
                }
                left += SymbolGlyphAdvance(pixelHeight);
            } else {
                painter.drawText(QPointF(left, metrics.ascent()), QString(c));
                left += metrics.horizontalAdvance(c);
            }
        }
    }
    painter.restore();
}
