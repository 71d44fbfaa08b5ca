#pragma once

// The sum line of single values: a running sum or a time integral of the shown values, drawn as a
// line with a value axis of its own on the right and its total above the plot.

#include "core/series/SensorDataUnit.h"
#include "graph/draw/GraphCanvas.h"
#include "graph/window/GraphView.h"

#include <QColor>

enum TSumLineMode : int { slmSum = 0, slmIntegral = 1 };

struct TSumLineStyle {
    QColor Color;
    int FontHeight = 150;
    int TickLength = 100;
};

// The sum (mode slmSum) or the integral over time (slmIntegral; divisor: seconds per unit of the
// integral, 1, 60 or 3600) of the values in view that count for statistics; drawn on the
// canvas. 0, and nothing drawn, when an integral finds no value to start or end with.
double PaintSumLine(TGraphCanvas& canvas, TSensorData& data, const TGraphView& view, int divisor, TSumLineMode mode,
                    const TSumLineStyle& style);
