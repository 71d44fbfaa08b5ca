#pragma once

// A value axis on the left, right, bottom or top of a plot in the graph page: axis line, ticks at
// a nice step, labels with just enough decimals to tell neighbouring ticks apart, an optional
// dotted grid across the plot, the unit at the axis's end and the title along it.

#include <QColor>
#include <QString>
#include <functional>
#include <vector>

class TGraphCanvas;
struct TGraphDescription;

enum TAxisPosition : int { apLeft = 0, apRight = 1, apBottom = 2, apTop = 3 };

struct TValueAxis {
    QString Unit;   // written trimmed at the end of the axis
    QString Title;  // along the axis
    double Min = 0; // may exceed Max
    double Max = 1;
    bool Grid = false;
    bool Header = false; // also write the graph header (needs a graph description)
    QColor Color = Qt::black;
    int Position = apLeft;
    // The right axis stands at X0 + factor * (X1 - X0); horizontal axes run from X0 to there.
    float PositionFactor = 1.0f;
    // Logical y (vertical axes) or x (horizontal axes) of a value.
    std::function<int(double)> ValueToCoordinate;
    QString Format; // label pattern such as "0.00"; empty: from the graph's decimals
    int Y0 = 0, Y1 = 6000, X0 = 0, X1 = 6000; // the plot, Y0 < Y1
    int FontHeight = 300;
    int TickLength = 133; // labels stand this far from the axis; ticks are half as long
    double Step = 0;      // 0: CalcAxisTickStep
    bool YUpward = true;  // the canvas's logical y grows upward
};

// Draws the axis and returns the tick step used. graph may be null (scripts, web pictures).
double PaintValueAxis(const TGraphDescription* graph, TGraphCanvas& canvas, const TValueAxis& axis);

// An interior tick as the label rule sees it: its coordinate along the axis and its label's width
// (the width matters only on horizontal axes).
struct TTickLabel {
    int At = 0;
    int Width = 0;
};

// The stretch interior labels may use: on a vertical axis the plot's ends, on a horizontal axis
// the inner edges of the two end labels.
struct TLabelRoom {
    bool Vertical = true;
    int Low = 0;
    int High = 0;
    int FontHeight = 300;
};

// Which interior ticks get a label: those whose labels keep a gap from the end labels and from the
// last label placed (in either direction, for a reversed range); on a vertical axis a label is a
// font height high, on a horizontal one as wide as the tick says.
std::vector<bool> PlaceInteriorLabels(const std::vector<TTickLabel>& ticks, const TLabelRoom& room);
