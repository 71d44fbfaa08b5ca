#pragma once

// Typing a new end of the value axis after clicking near it: which clicks count, and how the
// answer changes the axis; the number format of the axis labels.

#include <QString>

// The curve (slot from 1) whose value axis lies at logical x, 0 for none: a single graph's axis
// from -500 to 0; in a multigraph with one axis per curve the odd slots' axes left of the plot
// and the even slots' right of it, 1000 apart; otherwise the active curve's axis on the left and
// the right-axis curve's on the right.
int ClickedAxisSlot(int x, int sensorCount, bool allAxes, int activeSlot, int rightAxisSlot);

// Where the value axis of a multigraph's curve stands when every curve has one: slots 1 and 2 at
// the plot's edges, 3 and 4 1000 further out, 5 and 6 2000.
int AxisXOfSlot(int slot);

// A click at logical y on a value axis edits its upper or lower end when within halfFont of it.
bool IsAxisLimitClick(int y, int halfFont, bool& upper);

// Applies the typed answer (either decimal separator) to the upper or lower end; false, and
// nothing changed, when it is not a number or equals the other end.
bool ApplyAxisLimit(const QString& answer, bool upper, double& yMin, double& yMax);

// The pattern of a value axis's labels for a sensor of decimals decimals: "0" without decimals,
// else "0." and one to ten zeros.
QString ValueAxisFormat(int decimals);

// A click just under an end of the time axis types that end of the shown range: under its start
// (logical y -1000..0, x -600..600) always, under its end (x 5400..6600) only on the free range
// page, where the end is a picker of its own.
enum class TTimeAxisEnd { None, Start, End };
TTimeAxisEnd ClickedTimeAxisEnd(int x, int y, bool rangePage);
