#pragma once

// A year of day means drawn on a script's canvas, as a table (12 month columns under a header of
// month names, up to 31 day rows in groups of five, each month's highest and lowest day marked
// with "+" and "-") or as a diagram (the day curve over a value axis and month grid, with the
// duration curve of the same values). Coordinates are the logical units of the drawing; with y-up
// the table's header stands at the top edge y + dy.

#include "script/engine/runtime/ScriptFormats.h"

#include <QRect>
#include <optional>

class TScriptDrawing;
class TYearStatistic;

struct TYearTableLabels {
    bool Left = false;  // day numbers before January
    bool Right = false; // day numbers after December
};

// The logical y of day (1..31) in a table body of height bodyHeight below a header of headerHeight.
int YearTableRowY(int y, int dy, int headerHeight, int bodyHeight, int day, bool yUp);

void DrawYearTable(TScriptDrawing& drawing, const TYearStatistic& year, const QRect& area, TYearTableLabels labels,
                   const TScriptFormats& formats);

// What a year diagram takes from the script's settings besides the drawing.
struct TYearDiagramStyle {
    bool VerticalGrid = false;   // a dotted line at every month boundary
    bool HorizontalGrid = false; // a dotted line at every inner value tick
    int CurveWidth = 1;          // the day curve is at least 2 wide
};

// The axis range a diagram of the year uses: the day means of every day, whatever their flags,
// rounded outward to axis steps.
struct TYearDiagramRange {
    float Min = 0;
    float Max = 0;
    float Step = 0;
};
TYearDiagramRange YearDiagramRange(const TYearStatistic& year);

// Draws the diagram into area and returns the range it used; nothing and none without a canvas.
// Days flagged incomplete break the day curve and are left out of the duration curve.
std::optional<TYearDiagramRange> DrawYearDiagram(TScriptDrawing& drawing, const TYearStatistic& year, const QRect& area,
                                  const TYearDiagramStyle& style);
