#pragma once

#include <QPoint>
#include <QPointF>

// An anisotropic mapping between logical and device coordinates, as a window (origin and
// extent in logical units) shown in a viewport (origin and extent in device pixels):
// device = (logical - window origin) * viewport extent / window extent + viewport origin.
// A negative viewport extent flips the axis (logical y upward on a device whose y runs down).
struct TLogicalMapping {
    QPoint WindowOrigin{0, 0};
    QPoint WindowExtent{1, 1};
    QPoint ViewportOrigin{0, 0};
    QPoint ViewportExtent{1, 1};

    // One logical unit per pixel, both origins 0 (the device's own coordinates).
    static TLogicalMapping Identity(int width, int height);

    double ScaleX() const { return double(ViewportExtent.x()) / WindowExtent.x(); }
    double ScaleY() const { return double(ViewportExtent.y()) / WindowExtent.y(); }
    bool YUpward() const { return ScaleY() < 0; }

    QPointF ToDeviceF(double x, double y) const
    {
        return {(x - WindowOrigin.x()) * ScaleX() + ViewportOrigin.x(),
                (y - WindowOrigin.y()) * ScaleY() + ViewportOrigin.y()};
    }
    // Rounded to the nearest pixel, halves away from zero. Inline: every point of a curve
    // passes here.
    QPoint ToDevice(QPoint logical) const
    {
        const QPointF d = ToDeviceF(logical.x(), logical.y());
        auto round = [](double v) { return v >= 0 ? int(v + 0.5) : -int(-v + 0.5); };
        return {round(d.x()), round(d.y())};
    }
    QPoint ToLogical(QPoint device) const; // rounded to the nearest unit
    QPointF ToLogicalF(double x, double y) const;

    bool operator==(const TLogicalMapping&) const = default;
};
