#include "graph/draw/GraphMarkers.h"

#include "graph/draw/GraphCanvas.h"

#include <cmath>

void DrawCrossMarker(TGraphCanvas& canvas, int x, int y, int width, int height)
{
    // Each end rounded as a whole, halves to even.
    auto end = [](int centre, double offset) { return int(std::nearbyint(centre + offset)); };
    canvas.Line(x, y, x, end(y, -0.15 * height));
    canvas.Line(x, y, x, end(y, 0.15 * height));
    canvas.Line(x, y, end(x, -0.15 * width), y);
    canvas.Line(x, y, end(x, 0.15 * width), y);
}

void DrawTriangleMarker(bool pointingUp, int x, int y, TGraphCanvas& canvas)
{
    const int base = pointingUp ? y - 180 : y + 180;
    canvas.SetBrush({Qt::red, true});
    canvas.Polygon(QPolygon({QPoint(x, y), QPoint(x + 60, base), QPoint(x - 60, base)}));
}
