#pragma once

#include <QSize>

class TGraphCanvas;

// A plus sign centred on (x, y) in the current pen, its arms 0.15 of width and height long.
void DrawCrossMarker(TGraphCanvas& canvas, int x, int y, int width, int height);
// The width and height, in logical units of the canvas's current mapping, of the cross of a
// curve drawn as crosses: a cell of 40 device pixels each way.
QSize CurveCrossSize(const TGraphCanvas& canvas);
// A solid red triangle with its tip at (x, y) and its 120 units wide base 180 units below the tip
// (pointing up) or above it; the pen stays as it is.
void DrawTriangleMarker(bool pointingUp, int x, int y, TGraphCanvas& canvas);
