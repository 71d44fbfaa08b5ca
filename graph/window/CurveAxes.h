#pragma once

// The value axes of a graph page: a single curve's on the left of the plot; in a multigraph either
// one axis per curve (odd curves left of the plot, even ones right of it, each pair 1000 further
// out) or the active curve's on the left and the right-axis curve's on the right. A status sensor
// gets a status axis when its record is given, none otherwise. The graph window and the web
// server's multigraph picture draw them alike.

#include "graph/draw/StatusTraces.h"

#include <QColor>
#include <QString>
#include <optional>
#include <vector>

class TGraphCanvas;
struct TSsParameter;

struct TCurveAxis {
    QString Unit;
    QString Title;
    double Min = 0; // the value range the curve is drawn on
    double Max = 1;
    QColor Color = Qt::black;
    int Decimals = 0;
    bool StatusSensor = false;
    // A status sensor's record for its status axis: all its bits (StatusBit above 15) over the plot
    // height, or one bit in the band Min..Max per cent of the plot height.
    const TSsParameter* Status = nullptr;
    int StatusBit = 100;
};

// The band of a status sensor's one bit in a multigraph: its limits are per cent of the plot
// height (bounded to 0..100, so a record's value range never puts a level off the plot).
TStatusBand StatusChannelBand(double yMin, double yMax);

// The axis of a curve of the sensor, drawn on min..max in its colour.
TCurveAxis CurveAxisOf(const TSsParameter& sensor, double min, double max, const QColor& color);

struct TCurveAxesLayout {
    int Active = 0;    // index of the active curve
    int RightAxis = 0; // index of the right-axis curve, without one axis per curve
    bool AllAxes = false;
    bool Grid = false; // the value grid across the plot, from the first axis drawn
    int FontHeight = 300;
    int TickLength = 133;
};

// Draws the axes of the curves, in their order; the tick step of the active curve's axis, none
// when it has no axis.
std::optional<double> PaintCurveAxes(TGraphCanvas& canvas, const std::vector<TCurveAxis>& curves,
                                     const TCurveAxesLayout& layout);
