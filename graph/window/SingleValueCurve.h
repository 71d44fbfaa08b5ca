#pragma once

// The single-value curve of one sensor in a graph window: reads the shown range from the cursor,
// records every value and gap in the curve cache, computes the range statistics (the
// time-weighted mean for aperiodic sensors, missing values of an equidistant series counted) and
// draws the curve from the cache. A valid cache is drawn without reading the series.

#include "graph/window/GraphCache.h"

class TGraphCanvas;
struct TGraphSensor;
class TSensorData;
struct TSsParameter;

struct TSingleCurveRequest {
    int GraphType = 0;
    int Tolerance = 0; // Graph_Tolerance: 0 gaps per missing value, 1 only day gaps, 2 none
    TCurveColors Colors;
    QColor LockColor = Qt::red; // of the lock marker of a locked redundant sensor
    int FontHeight = 150;
    int PenWidth = 1; // device pixels
};

// A sensor's curve colours: its own colour, and on a single graph the program's colours of changed
// values and of values not for statistics where the sensor marks them.
TCurveColors SingleCurveColors(const TGraphSensor& sensor, bool multigraph);

enum class TCurveOutcome { Drawn, NoValues, NoValidValues };

// The texts of an outcome without a curve (242, 243), drawn centred in the plot.
void DrawNoValuesNote(TGraphCanvas& canvas, TCurveOutcome outcome, int fontHeight);

// Fills the cache from the cursor (unless it is valid) and draws the curve with the lock marker;
// stats receive the range statistics.
TCurveOutcome PaintSingleValueCurve(TGraphCanvas& canvas, TSensorData& cursor, const TSsParameter& sensor,
                                    const TGraphView& view, const TSingleCurveRequest& request,
                                    TGraphCache& cache, TRangeStats& stats);
