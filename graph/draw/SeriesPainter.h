#pragma once

// One sensor's series drawn on a canvas in the graph page, outside the graph window's own curve
// painter: single values or daily, monthly or yearly aggregates in one of five graph types, sums
// over fixed intervals with their own axis, and a series' value range.

#include <QColor>

class TGraphCanvas;
class TSensorData;
struct TScriptGraphOptions;
struct TSsParameter;

enum TGraphType : int { gtPolygon = 0, gtSteps = 1, gtBars = 2, gtCrosses = 3, gtDots = 4, gtPeaks = 5 };

// Where and how a series is drawn.
struct TSeriesPlot {
    double Start = 0;
    double End = 1;
    int X0 = 0, Y0 = 0, X1 = 6000, Y1 = 6000;
    int GraphType = -1; // -1: the sensor's configured graph type
    int ValueType = 0;  // 0 single values, 1 days, 2 months, 3 years
    int SourceType = 0; // 0 mean, 1 time-weighted mean, 2 sum
    bool Draw = true;   // false only settles the range
    bool Fill = false;
    QColor Color = Qt::black;
    int PenWidth = 1;
    const TScriptGraphOptions* Script = nullptr;
};

// min and max: in, the range asked for (both 0: automatic, both 1: the sensor's configured
// range); out, the range used. Writes text 243 in the plot when the range holds no valid value.
void PaintSensorGraph(TGraphCanvas& canvas, TSensorData& cursor, const TSsParameter& sensor, float& min,
                      float& max, const TSeriesPlot& plot);

// The sensor's configured range: of single values, or of daily, monthly or yearly totals for
// aggregated sums.
void ConfiguredAxisRange(const TSsParameter& sensor, int valueType, int sourceType, float& min, float& max);

// The value range of a value axis, read by its value-to-y mapping.
struct TAxisRangeHolder {
    double Min = 0;
    double Max = 1;
    int Y0 = 0;
    int Y1 = 6000;
    int ValueToY(double v) const;
};

struct TSumPlot {
    double Start = 0;
    double End = 1;
    int X0 = 0, Y0 = 0, X1 = 6000, Y1 = 6000;
    int GraphType = gtBars; // polygon, steps or bars
    int SumKind = 0;        // passed to the range sum
    int IntervalSeconds = 86400;
    int UnitSeconds = 1;
    int OffsetSeconds = 0; // the sums are taken this much later than their intervals
    bool Grid = false;
    bool DrawAxis = true;
    int AxisFontHeight = 0; // 0: a twentieth of the plot's height
    bool Fill = false;
    QColor Color = Qt::black;
    int PenWidth = 1;
    double LockTime = 0; // > 0: intervals end before it
    const TScriptGraphOptions* Script = nullptr;
};

// Sums of the series over the intervals of the plot; min == max on entry finds the range first
// (always including 0). Returns the last interval's sum.
double PaintSumGraph(TGraphCanvas& canvas, TSensorData& cursor, float& min, float& max,
                     TAxisRangeHolder& holder, const TSumPlot& plot);

// Minimum and maximum of the valid values from start to end; false (and 3.4e38, -3.4e38) when
// there is none.
bool GetSeriesValueRange(TSensorData& cursor, float& min, float& max, double start, double end);
