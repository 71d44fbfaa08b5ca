/*
 * Computes map extents and converts between map units, where y grows upwards, and pixels, where it
 * grows downwards. FullExtentOf joins the layer areas and reads image sizes and world files anew
 * through ImageLayerArea. SetMapExtent passes an extent through FitExtent and stores it in the
 * map, where the conversions find it. The fit holds for the client size at that moment, so a
 * resized map needs its extent set again.
 */
#include "shell/map/MapGeometry.h"

#include "core/base/TextHelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTextStream>
#include <algorithm>
#include <cmath>

namespace {

// Side of the square a point-sized area becomes, in map units.
constexpr double PointAreaSide = 1.0;

QRectF LayerArea(const TMapLayer& layer)
{
    return layer.Kind == TMapLayerKind::Image ? ImageLayerArea(layer.FileName) : layer.Bounds;
}

QString WorldFileOf(const QString& imageFile)
{
    const QFileInfo info(imageFile);
    const QString suffix = info.suffix();
    const QString base = info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.');
    // For map.jpg this tries map.jgw, map.jpgw and map.wld, and the first one present wins.
    for (const QString& candidate : {base + suffix.left(1) + suffix.right(1) + QLatin1Char('w'),
                                     base + suffix + QLatin1Char('w'), base + QStringLiteral("wld")}) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return QString();
}

} // namespace

QRectF ExtentRect(const TMapExtent& extent)
{
    // A QRectF's top is its smaller y, so it takes the extent's Bottom.
    return QRectF(extent.Left, extent.Bottom, extent.Width, extent.Height);
}

TMapExtent ExtentOfRect(const QRectF& rect)
{
    const QRectF r = rect.normalized();
    return {r.left(), r.top(), r.width(), r.height()};
}

TMapExtent FullExtentOf(const TMapLayers& map)
{
    double left = 0, right = 0, bottom = 0, top = 0;
    bool any = false;
    for (const TMapLayer& layer : map.Layers) {
        const QRectF area = LayerArea(layer).normalized();
        // A shape layer is judged by its shapes and not by its area, since a single point has an
        // area of size 0 that still counts.
        const bool empty = layer.Kind == TMapLayerKind::Image ? area.isNull() && area.topLeft().isNull()
                                                              : layer.Shapes.empty();
        if (empty) // an unreadable image or a shape file without shapes
            continue;
        left = any ? std::min(left, area.left()) : area.left();
        right = any ? std::max(right, area.right()) : area.right();
        bottom = any ? std::min(bottom, area.top()) : area.top();
        top = any ? std::max(top, area.bottom()) : area.bottom();
        any = true;
    }
    if (!any)
        return {0, 0, PointAreaSide, PointAreaSide};
    double width = right - left;
    double height = top - bottom;
    if (width <= 0 || height <= 0)
        width = height = std::max({width, height, PointAreaSide});
    const double centreX = (left + right) / 2;
    const double centreY = (bottom + top) / 2;
    return {centreX - width / 2, centreY - height / 2, width, height};
}

TMapExtent FitExtent(const TMapExtent& extent, double width, double height)
{
    TMapExtent fitted = extent;
    if (fitted.Width <= 0)
        fitted.Width = PointAreaSide;
    if (fitted.Height <= 0)
        fitted.Height = PointAreaSide;
    if (width < 1 || height < 1)
        return fitted;
    const double centreX = fitted.Left + fitted.Width / 2;
    const double centreY = fitted.Bottom + fitted.Height / 2;
    // The larger scale lets both sides fit: 100 x 100 units in 200 x 100 pixels gives max(0.5, 1)
    // = 1, so the width grows to 200 and nothing is cut off.
    const double unitsPerPixel = std::max(fitted.Width / width, fitted.Height / height);
    fitted.Width = unitsPerPixel * width;
    fitted.Height = unitsPerPixel * height;
    fitted.Left = centreX - fitted.Width / 2;
    fitted.Bottom = centreY - fitted.Height / 2;
    return fitted;
}

void SetMapExtent(TMapLayers& map, const TMapExtent& extent)
{
    map.Extent = FitExtent(extent, map.ClientWidth, map.ClientHeight);
}

QPointF MapToPixel(const TMapLayers& map, QPointF point)
{
    double x = 0;
    double y = 0;
    MapPointToPixel(map, point, x, y);
    return {x, y};
}

QPointF PixelToMap(const TMapLayers& map, QPointF pixel)
{
    // Pixel row 0 is the top edge and gives Bottom + Height. The client's width and height are
    // divisors here and must not be 0.
    const TMapExtent& e = map.Extent;
    return {e.Left + pixel.x() * e.Width / map.ClientWidth,
            e.Bottom + (map.ClientHeight - pixel.y()) * e.Height / map.ClientHeight};
}

double PixelsToMapDistance(const TMapLayers& map, double pixels)
{
    return map.ClientWidth > 0 ? pixels * map.Extent.Width / map.ClientWidth : 0;
}

QRectF ImageLayerArea(const QString& file)
{
    const QSize size = QImageReader(file).size();
    if (!size.isValid())
        return QRectF();
    const QString worldFile = WorldFileOf(file);
    QFile world(worldFile);
    if (worldFile.isEmpty() || !world.open(QIODevice::ReadOnly | QIODevice::Text))
        return QRectF(0, 0, size.width(), size.height());
    QTextStream in(&world);
    double v[6] = {};
    for (double& value : v) {
        // One missing or unreadable number drops the whole world file, and the area falls back to
        // the pixel size.
        if (!TryStrToFloatLocal(in.readLine(), value))
            return QRectF(0, 0, size.width(), size.height());
    }
    // A (pixel width), D, B (rotations, ignored), E (pixel height, negative), C, F (centre of the
    // upper-left pixel).
    const double left = v[4] - v[0] / 2;
    // Half a pixel leads from the centre to the outer corner: with E = -2 and F = 299 the top is
    // 300, and 50 rows reach down to 200. That negative height is why the result is normalized.
    const double top = v[5] - v[3] / 2;
    return QRectF(QPointF(left, top), QPointF(left + v[0] * size.width(), top + v[3] * size.height()))
        .normalized();
}
