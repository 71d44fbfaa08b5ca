#pragma once

// The daily, monthly or yearly curve of a sensor in a graph window, drawn from its interval
// records: the value line, the smoothed line and the minimum and maximum lines, each value at the
// end of its interval, unusable intervals as gaps. The value line gives the range statistics.

#include "graph/window/SingleValueCurve.h"

#include <functional>

class TIntervalRecords;

// Lines of aggregated values the window shows besides the value line.
struct TAggregateLines {
    bool MinMaxShown = false;
    int MinMaxMode = 1; // 1: the first extreme pair of the records, 2: the second
    bool FilterShown = false;
    int FilterWidth = 2;       // records, 1 to 300
    int FilterType = 1;        // 1 arithmetic mean, 2 median
    bool SmoothedOnly = false; // the value line is left out while the smoothed one is shown
};

struct TAggregateRequest {
    int GraphType = 0;
    int Tolerance = 0;        // Graph_Tolerance: 2 draws no gap marks
    int SourceType = 0;       // of the painted curve: 0 mean, 1 time-weighted mean, 2 sum
    int FilterSourceType = 0; // of the window's active curve; the smoothed line reads it
    QColor Curve = Qt::black;
    QColor Filter = Qt::blue;
    QColor MinMax = Qt::magenta;
    int FontHeight = 150;
    int PenWidth = 1; // device pixels
    TAggregateLines Lines;
    // Receives (value, interval end) of every usable value of the value line, or of the smoothed
    // line with TrendFromSmoothed; empty: no trend is fed.
    std::function<void(double, double)> TrendFeed;
    bool TrendFromSmoothed = false;
};

// Draws the lines of the records over the view and writes text 242 (a range of one interval)
// or 243 (no usable interval, in the line's colour) itself. stats get the value line's
// statistics; the outcome is that of the last line painted.
TCurveOutcome PaintAggregatedCurve(TGraphCanvas& canvas, const TIntervalRecords& records,
                                   const TGraphView& view, const TAggregateRequest& request,
                                   TRangeStats& stats);
