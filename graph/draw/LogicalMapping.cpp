#include "graph/draw/LogicalMapping.h"

#include <cmath>

TLogicalMapping TLogicalMapping::Identity(int width, int height)
{
    TLogicalMapping m;
    m.WindowExtent = m.ViewportExtent = QPoint(width > 0 ? width : 1, height > 0 ? height : 1);
    return m;
}

QPointF TLogicalMapping::ToDeviceF(double x, double y) const
{
    return {(x - WindowOrigin.x()) * ScaleX() + ViewportOrigin.x(),
            (y - WindowOrigin.y()) * ScaleY() + ViewportOrigin.y()};
}

QPoint TLogicalMapping::ToDevice(QPoint logical) const
{
    const QPointF d = ToDeviceF(logical.x(), logical.y());
    return {int(std::lround(d.x())), int(std::lround(d.y()))};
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
