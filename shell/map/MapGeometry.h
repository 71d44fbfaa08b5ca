#pragma once

// Extents and the conversion between map units and pixels of the map's client area. The map
// keeps the client's aspect ratio: an extent set on it is widened around its centre to fit.

#include "core/map/MapLayers.h"

#include <QPointF>
#include <QRectF>

// The extent's left, right, bottom and top as a rectangle in map units.
QRectF ExtentRect(const TMapExtent& extent);
TMapExtent ExtentOfRect(const QRectF& rect);

// The union of the visible and hidden layers' areas (image layers by their world file). An area
// of width or height 0 (one point, an empty layer) is widened to a small square around its
// centre, so that no conversion divides by zero; no layer at all gives the unit square.
TMapExtent FullExtentOf(const TMapLayers& map);

// The extent widened around its centre to the aspect ratio of a client of width x height pixels.
TMapExtent FitExtent(const TMapExtent& extent, double width, double height);

// Sets the map's extent (fitted to its client) and returns it.
void SetMapExtent(TMapLayers& map, const TMapExtent& extent);

QPointF MapToPixel(const TMapLayers& map, QPointF point);
QPointF PixelToMap(const TMapLayers& map, QPointF pixel);
// A distance of pixels in map units along x.
double PixelsToMapDistance(const TMapLayers& map, double pixels);

// The map area an image layer covers: its world file (same name, extension with "w" last or
// ".wld") when there is one, else its pixels from the origin upward. Empty when unreadable.
QRectF ImageLayerArea(const QString& file);
