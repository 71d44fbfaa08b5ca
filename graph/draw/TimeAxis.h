#pragma once

// The horizontal time axis under or over a plot in the graph page: axis line, minor and major
// ticks whose spacing follows the calendar from seconds to decades, labels at the major ticks,
// optional dotted grid lines, and a caption line with start, end and tick step. Calendar mode
// labels date-times; relative mode labels durations from 0.

#include <QColor>
#include <QtGlobal>

class TGraphCanvas;

struct TTimeAxis {
    int Position = 0; // 0 at the bottom (at AxisY), 1 at the top (at FarY)
    bool Grid = false;
    double Start = 0;
    double End = 1;
    bool Caption = true;
    QColor Color = Qt::black;
    bool Calendar = true;
    int AxisY = 0; // the plot's lower and upper edge in logical y
    int FarY = 6000;
    int XLeft = 0; // start maps to XLeft, end to XRight
    int XRight = 6000;
    int FontHeight = 300;
    int TickLength = 133; // minor ticks; major ones are 1.5 times as long
    bool YUpward = true;
};

// Draws the axis; returns the tick step in seconds (0 for the month and year scales and for an
// empty span).
int PaintTimeAxis(TGraphCanvas& canvas, const TTimeAxis& axis);

// The label interval of the regular scale: the scale's own interval (in seconds while labels
// name times of the day, in days otherwise: unitSeconds) or, when labels that far apart would
// run into each other, the next larger interval of the scale that falls on the ticks (tickStep
// seconds), doubled beyond the largest. labelRoom: the stretch a label needs, its gap included.
qint64 SpacedLabelInterval(qint64 interval, qint64 tickStep, qint64 unitSeconds, double pixelsPerSecond,
                           double labelRoom);
