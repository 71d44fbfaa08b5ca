#pragma once

// What a graph window draws around a sensor's curve: the lock marker of a locked redundant
// sensor, horizontal lines at the sensor's alarm levels and the statistics line under the plot
// (mean, total, counts).

#include "graph/window/GraphCache.h"

#include <QColor>

class TGraphCanvas;
class TSensorData;
struct TSsParameter;

// A redundant sensor locked before the end of the view: text 780 over the plot and, when the
// lock lies inside the view, a vertical line at it; in the given colour.
void DrawLockMarker(TGraphCanvas& canvas, const TSsParameter& sensor, const TGraphView& view, const QColor& color,
                    int fontHeight);

// The line colour of alarm level k (1-based) of n: a lower level (kind flag set) counts from the
// other end of the colour table.
QColor AlarmLevelLineColor(int k, int n, bool lowerLevel);

// The alarm levels of the sensor as lines across the plot, each with its level symbol; values in
// the cursor's displayed units at endTime.
void DrawAlarmLevelLines(TGraphCanvas& canvas, const TSsParameter& sensor, TSensorData& cursor,
                         const TGraphView& view, int fontHeight);

struct TStatisticsTexts {
    bool Mean = false;  // "Mittel" checked
    bool Total = false; // "Summe" checked
};

// The statistics line at y -1000: mean left, total centred or left, counts right or centred.
void DrawStatisticsLine(TGraphCanvas& canvas, const TRangeStats& stats, const TStatisticsTexts& shown,
                        int decimals, int fontHeight);
// Maximum and minimum right of the plot, each with its date, and its time for single values
// (value type 0; 2 and 3 name the month or the year only).
void DrawExtremeTexts(TGraphCanvas& canvas, const TRangeStats& stats, int valueType, int decimals, int fontHeight);
