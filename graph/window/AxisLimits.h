#pragma once

// Typing a new end of the value axis after clicking near it: which clicks count, and how the
// answer changes the axis.

#include <QString>

// A click at logical (x, y) outside the plot edits the value axis when it lies on the axis
// (x from -500 to 0; in a multigraph -499 to -1) within halfFont of its top or bottom end;
// upper tells which end.
bool IsAxisLimitClick(int x, int y, int halfFont, bool multigraph, bool& upper);

// Applies the typed answer (either decimal separator) to the upper or lower end; false, and
// nothing changed, when it is not a number or equals the other end.
bool ApplyAxisLimit(const QString& answer, bool upper, double& yMin, double& yMax);
