#pragma once

// The value axes of a graph page: a single curve's on the left of the plot; in a multigraph either
// one axis per curve (odd curves left of the plot, even ones right of it, each pair 1000 further
// out) or the active curve's on the left and the right-axis curve's on the right. Status sensors
// have none. The graph window and the web server's multigraph picture draw them alike.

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
};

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
