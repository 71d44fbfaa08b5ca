/*
 * Converts device points back to logical ones by undoing the viewport shift and the scale, the
 * reverse of ToDeviceF.
 */
#include "graph/draw/LogicalMapping.h"

#include <cmath>

TLogicalMapping TLogicalMapping::Identity(int width, int height)
{
    TLogicalMapping m;
    // Equal extents of at least 1 keep the scale at 1 and its division defined for an empty
    // target.
    m.WindowExtent = m.ViewportExtent = QPoint(width > 0 ? width : 1, height > 0 ? height : 1);
    return m;
}

QPointF TLogicalMapping::ToLogicalF(double x, double y) const
{
    return {(x - ViewportOrigin.x()) / ScaleX() + WindowOrigin.x(),
            (y - ViewportOrigin.y()) / ScaleY() + WindowOrigin.y()};
}

QPoint TLogicalMapping::ToLogical(QPoint device) const
{
    const QPointF l = ToLogicalF(device.x(), device.y());
    return {int(std::lround(l.x())), int(std::lround(l.y()))};
}
