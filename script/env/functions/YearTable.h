#pragma once

// A year of day means drawn as a table on a script's canvas: 12 month columns under a header of
// month names, up to 31 day rows in groups of five, each month's highest and lowest day marked
// with "+" and "-". Coordinates are the logical units of the drawing; with y-up the header stands
// at the top edge y + dy.

#include "script/engine/library/ScriptFormats.h"

#include <QRect>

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
