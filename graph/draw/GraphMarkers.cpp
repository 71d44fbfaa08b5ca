/*
 * Draws small shapes at logical points through the canvas's pen and brush. The cross takes its
 * size from the caller, for which CurveCrossSize can turn a fixed pixel cell into logical units.
 */
#include "graph/draw/GraphMarkers.h"

#include "graph/draw/GraphCanvas.h"

#include <cmath>
#include <cstdlib>

void DrawCrossMarker(TGraphCanvas& canvas, int x, int y, int width, int height)
{
    // Each end rounded as a whole, halves to even.
    auto end = [](int centre, double offset) { return int(std::nearbyint(centre + offset)); };
    canvas.Line(x, y, x, end(y, -0.15 * height));
    canvas.Line(x, y, x, end(y, 0.15 * height));
    canvas.Line(x, y, end(x, -0.15 * width), y);
    canvas.Line(x, y, end(x, 0.15 * width), y);
}

QSize CurveCrossSize(const TGraphCanvas& canvas)
{
    // The logical distance between the device points 10 and 50, on either axis.
    const QPoint near = canvas.Mapping().ToLogical(QPoint(10, 10));
    // At 10 logical units per pixel, the 40 pixels between the points give 400 units.
    const QPoint far = canvas.Mapping().ToLogical(QPoint(50, 50));
    return {std::abs(far.x() - near.x()), std::abs(far.y() - near.y())};
}

void DrawTriangleMarker(bool pointingUp, int x, int y, TGraphCanvas& canvas)
{
    const int base = pointingUp ? y - 180 : y + 180;
    // The brush stays red and solid on the canvas after the call.
    canvas.SetBrush({Qt::red, true});
    canvas.Polygon(QPolygon({QPoint(x, y), QPoint(x + 60, base), QPoint(x - 60, base)}));
}
