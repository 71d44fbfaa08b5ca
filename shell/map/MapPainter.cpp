/*
 * Draws the parts of the map with a painter that the caller supplies, converting map units to
 * pixels through MapToPixel. Layers go through TMapLayerCache, whose picture is painted again only
 * when it no longer matches the map; symbols, value boxes and labels are drawn directly on the
 * caller's painter. No function here saves or restores the painter, so pen, brush, font and
 * antialiasing set by one carry over to the next. PaintValueBoxes also hands back the areas it
 * covered, in the form SymbolAtPoint searches.
 */
#include "shell/map/MapPainter.h"

#include "core/db/DatabaseUtils.h"
#include "shell/map/MapGeometry.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <numbers>

namespace {

constexpr int ShapeCount = 7;
constexpr int BoxFontPixels = 10;

// Angles run counter-clockwise from the right, because the sine is subtracted while pixel y grows
// downwards. A start of 90 puts the first corner straight up, 270 straight down; three corners
// from 90 lie at 90, 210 and 330 degrees.
QPolygonF RegularPolygon(QPointF c, double r, int corners, double startDegrees)
{
    QPolygonF polygon;
    for (int i = 0; i < corners; ++i) {
        const double a = (startDegrees + 360.0 * i / corners) * std::numbers::pi / 180;
        polygon << QPointF(c.x() + r * std::cos(a), c.y() - r * std::sin(a));
    }
    return polygon;
}

// Ten corners 36 degrees apart, the first straight up. Even ones lie at r and odd ones at 0.45 r,
// which makes five points; with r = 7 the inner corners are 3.15 from the centre.
QPolygonF Star(QPointF c, double r)
{
    QPolygonF polygon;
    for (int i = 0; i < 10; ++i) {
        const double a = (90 + 36.0 * i) * std::numbers::pi / 180;
        const double radius = i % 2 ? r * 0.45 : r;
        polygon << QPointF(c.x() + radius * std::cos(a), c.y() - radius * std::sin(a));
    }
    return polygon;
}

// Seven shapes; a character's code picks the shape (code mod 7) and whether it is solid or an
// outline with a dot (the next bit), so upper and lower case letters differ as well.
QPainterPath SymbolShape(int shape, QPointF c, double r)
{
    QPainterPath path;
    switch (shape) {
    case 0:
        path.addRect(QRectF(c.x() - r * 0.85, c.y() - r * 0.85, r * 1.7, r * 1.7));
        break;
    case 1:
        path.addPolygon(RegularPolygon(c, r, 3, 90));
        break;
    case 2:
        path.addEllipse(c, r, r);
        break;
    case 3:
        path.addPolygon(RegularPolygon(c, r, 4, 90));
        break;
    case 4:
        path.addPolygon(RegularPolygon(c, r, 3, 270));
        break;
    case 5:
        path.addPolygon(RegularPolygon(c, r, 6, 0));
        break;
    default:
        path.addPolygon(Star(c, r));
        break;
    }
    // addPolygon leaves its subpath open, so without this the outline would lack the edge back to
    // the first corner.
    path.closeSubpath();
    return path;
}

void PaintShapeLayer(QPainter& painter, const TMapLayers& map, const TMapLayer& layer)
{
    const QColor colour = WindowsColor(layer.Color);
    for (const TMapShape& shape : layer.Shapes) {
        const int kind = shape.ShapeType % 10; // Z and M variants draw as their plain type
        for (const std::vector<QPointF>& part : shape.Parts) {
            QPolygonF pixels;
            pixels.reserve(static_cast<qsizetype>(part.size()));
            for (const QPointF& p : part)
                pixels << MapToPixel(map, p);
            // Types 15 and 25 arrive here as 5, and 13 and 23 below as 3. Whatever is left, such
            // as 1, 8 or 11, is drawn as one dot per point.
            if (kind == 5) {
                // Width 0 is Qt's cosmetic pen, one pixel wide under any transformation.
                painter.setPen(QPen(Qt::black, 0));
                painter.setBrush(colour);
                painter.drawPolygon(pixels);
            } else if (kind == 3) {
                painter.setPen(QPen(colour, 1));
                painter.drawPolyline(pixels);
            } else {
                painter.setPen(Qt::NoPen);
                painter.setBrush(colour);
                for (const QPointF& p : pixels)
                    painter.drawEllipse(p, 2.5, 2.5);
            }
        }
    }
}

} // namespace

// Red sits in the lowest byte, the reverse of Qt's own QRgb: 0x0080FF gives red 255, green 128,
// blue 0. Bits above the lower 24 are ignored.
QColor WindowsColor(int colour)
{
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// The inverse of WindowsColor; alpha is dropped. Red 255, green 128, blue 0 gives 255 + 128 * 256
// = 33023.
int WindowsColorValue(const QColor& colour)
{
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

void PaintLayers(QPainter& painter, const TMapLayers& map, QStringList* skipped)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Layer 0 is the top one, so the walk runs backwards and paints it last, over the others.
    for (auto layer = map.Layers.rbegin(); layer != map.Layers.rend(); ++layer) {
        if (!layer->Visible)
            continue;
        if (layer->Kind == TMapLayerKind::Shape) {
            PaintShapeLayer(painter, map, *layer);
            continue;
        }
        // The picture is loaded from its file at every call, a cost TMapLayerCache saves while the
        // view stays the same.
        const QImage image(layer->FileName);
        const QRectF area = ImageLayerArea(layer->FileName);
        if (image.isNull() || area.isEmpty()) {
            if (skipped)
                skipped->append(layer->FileName);
            continue;
        }
        // Map y and pixel y can run in opposite directions, so b may lie above a; normalized()
        // gives the target rectangle a positive size either way.
        const QPointF a = MapToPixel(map, area.topLeft());
        const QPointF b = MapToPixel(map, area.bottomRight());
        painter.drawImage(QRectF(a, b).normalized(), image);
    }
}

void PaintSymbol(QPainter& painter, QPointF centre, QChar symbol, const QColor& colour, double size)
{
    const int code = symbol.unicode();
    // One pixel is kept free for the half of the 2-pixel pen that falls outside the path: size 16
    // gives r = 7.
    const double r = size / 2 - 1;
    const QPainterPath path = SymbolShape(code % ShapeCount, centre, r);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // 'A' is 65: 65 mod 7 = 2 picks the circle and 65 / 7 = 9 is odd, so it is solid. 'F' is 70:
    // shape 0 and 70 / 7 = 10, an outlined square.
    if ((code / ShapeCount) % 2 == 1) { // solid shape with a white rim, readable on any layer
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(colour);
        painter.drawPath(path);
    } else { // outlined shape with a dot
        painter.setPen(QPen(colour, 2));
        painter.setBrush(Qt::white);
        painter.drawPath(path);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(centre, r / 4, r / 4);
    }
}

void PaintSymbols(QPainter& painter, const TMapLayers& map, const TSymbolPlacement& placement)
{
    // Each symbol and colour is drawn once into a small picture; thousands of symbols are then
    // copies of a few pictures, which keeps the repaint of a large network within a frame.
    QHash<quint64, QImage> sprites;
    // One spare pixel on each side of the symbol, so that smoothed edges are not cut off.
    const int side = SymbolPixels + 2;
    for (const TPlacedSymbol& symbol : placement.Symbols) {
        // Character in the upper half, colour in the lower. The cast to quint32 keeps a negative
        // colour from extending its sign into the character's bits.
        const quint64 key = (quint64(symbol.Symbol.unicode()) << 32) | quint32(symbol.Color);
        auto sprite = sprites.find(key);
        if (sprite == sprites.end()) {
            QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter spritePainter(&image);
            PaintSymbol(spritePainter, QPointF(side / 2.0, side / 2.0), symbol.Symbol,
                        WindowsColor(symbol.Color), SymbolPixels);
            sprite = sprites.insert(key, image);
        }
        const QPointF centre = MapToPixel(map, symbol.Point);
        // Whole pixels: the painter then copies the picture without resampling it.
        painter.drawImage(QPoint(static_cast<int>(std::lround(centre.x() - side / 2.0)),
                                 static_cast<int>(std::lround(centre.y() - side / 2.0))),
                          *sprite);
    }
}

// Later boxes cover earlier ones, and the areas are returned in that drawing order; SymbolAtPoint
// relies on it when it searches from the back.
std::vector<TArea> PaintValueBoxes(QPainter& painter, const TMapLayers& map,
                                   const std::vector<TValueBox>& boxes)
{
    std::vector<TArea> areas;
    QFont font = painter.font();
    font.setPixelSize(BoxFontPixels);
    painter.setFont(font);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QFontMetrics metrics(font);
    const QColor headerColour = QColor(0xA0, 0xA0, 0xA0);
    for (const TValueBox& box : boxes) {
        // The header shares the column of the names, so a long header widens the box just as a
        // long name does.
        int nameWidth = metrics.horizontalAdvance(box.Header);
        int valueWidth = 0;
        for (const TValueLine& line : box.Lines) {
            nameWidth = std::max(nameWidth, metrics.horizontalAdvance(line.Name + QLatin1Char('=')));
            valueWidth = std::max(valueWidth, metrics.horizontalAdvance(line.Value));
        }
        // The 15 pixels hold the gap before the value (10), the slack in its text rectangle (4)
        // and one spare. Widths 40 and 25 give w = 80, with the value's rectangle starting at 50
        // and 29 wide.
        const int w = valueWidth + nameWidth + 15;
        // The header counts as one line. SymbolAtPoint divides this height by the station's child
        // count plus one, so its line numbers fit only a box with one line per child, in the same
        // order.
        const int h = LiveLineHeight * (static_cast<int>(box.Lines.size()) + 1);
        const QPointF pixel = MapToPixel(map, box.Point);
        // Converting an infinite or NaN coordinate to int is undefined, so this test must come
        // before the casts.
        if (!std::isfinite(pixel.x()) || !std::isfinite(pixel.y()))
            continue;
        const int left = static_cast<int>(pixel.x());
        const int top = static_cast<int>(pixel.y());
        TArea area;
        area.Node = box.Station;
        area.Left = left;
        area.Top = top;
        area.Right = left + w;
        area.Bottom = top + h;
        areas.push_back(area);

        // The frame is painted first and reaches 2 pixels beyond the area on the left and top;
        // header and rows then cover its inside.
        painter.setPen(QPen(Qt::black, 3));
        painter.setBrush(Qt::white);
        painter.drawRect(left - 2, top - 2, w + 4, h + 5);
        painter.fillRect(left, top, w, 12, headerColour);
        painter.setPen(Qt::black);
        painter.drawText(QRect(left + 2, top, w - 2, 12), Qt::AlignVCenter | Qt::AlignLeft, box.Header);
        for (size_t k = 1; k <= box.Lines.size(); ++k) {
            const TValueLine& line = box.Lines[k - 1];
            // Levels 1 to 6 have a colour of their own; any other level gets a white row instead
            // of an index outside that range.
            const int colour = line.Level >= 1 && line.Level <= 6
                                   ? AlarmLevelColors[static_cast<size_t>(line.Level)]
                                   : 0xFFFFFF;
            const QRect rect(left, top + LiveLineHeight * static_cast<int>(k), w, LiveLineHeight);
            painter.setPen(WindowsColor(colour));
            painter.setBrush(WindowsColor(colour));
            painter.drawRect(rect);
            painter.setPen(IsDarkColor(colour) ? Qt::white : Qt::black);
            painter.drawText(QRect(rect.left() + 2, rect.top(), nameWidth, LiveLineHeight), Qt::AlignVCenter,
                             line.Name + QLatin1Char('='));
            painter.drawText(QRect(rect.left() + nameWidth + 10, rect.top(), valueWidth + 4, LiveLineHeight),
                             Qt::AlignVCenter, line.Value);
        }
    }
    return areas;
}

// Measures and draws in the font the painter already carries; after PaintValueBoxes on the same
// painter that is the small box font.
void PaintLabels(QPainter& painter, const TMapLayers& map, const std::vector<TLiveLabel>& labels)
{
    const QFontMetrics metrics(painter.font());
    for (const TLiveLabel& label : labels) {
        const QPointF pixel = MapToPixel(map, label.Point);
        if (!std::isfinite(pixel.x()) || !std::isfinite(pixel.y()))
            continue;
        const QRect rect(static_cast<int>(pixel.x()), static_cast<int>(pixel.y()),
                         metrics.horizontalAdvance(label.Text), metrics.height());
        painter.fillRect(rect, Qt::white);
        painter.setPen(Qt::black);
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, label.Text);
    }
}

// skipped is filled only when the picture is painted again; a cached return leaves it untouched,
// so an empty list does not prove that all files were read. The reference points to the member,
// whose content the next repaint replaces.
const QImage& TMapLayerCache::Picture(const TMapLayers& map, QStringList* skipped)
{
    const QSize size(static_cast<int>(map.ClientWidth), static_cast<int>(map.ClientHeight));
    const bool same = valid && picture.size() == size && extent.Left == map.Extent.Left &&
                      extent.Bottom == map.Extent.Bottom && extent.Width == map.Extent.Width &&
                      extent.Height == map.Extent.Height;
    if (same)
        return picture;
    // A client area without width or height still gets a picture of 1 by 1, because QPainter
    // cannot paint on an empty image.
    picture = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    PaintLayers(painter, map, skipped);
    extent = map.Extent;
    valid = true;
    return picture;
}
