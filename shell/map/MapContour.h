#pragma once

// The contour layer's hover text: the contour line under the pointer and its level.

#include "core/map/MapLayers.h"

#include <QPointF>
#include <QString>

// The index of the first shape of the layer with a vertex or segment within distance of the
// point (map units); -1 when none.
int ShapeNear(const TMapLayer& layer, QPointF point, double distance);

// The text of attribute field of record in the shape file's table (path without extension);
// empty when it cannot be read.
QString ShapeAttribute(const QString& path, int record, int field);
