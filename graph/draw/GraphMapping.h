#pragma once

// The graph page: one logical coordinate system, 8000 units wide and 10000 high with y upward,
// logical (-1000, -2000) at the bottom left corner of the target, the plot at x 0..6000,
// y 0..6000. These routines put it (or a wider page with room for a multigraph's axes) onto a
// canvas, and convert points between device and logical units. W and H are the target's size
// in pixels on the screen or a picture; printer mode maps onto the canvas's page instead.

#include "graph/draw/LogicalMapping.h"

#include <QSize>

class TGraphCanvas;
struct TGraphDrawOptions;

constexpr int GraphPageWidth = 8000;
constexpr int GraphPageHeight = 10000;
constexpr int GraphLeftMargin = 1000;
constexpr int GraphBottomMargin = 2000;

// Width and left margin of the page for curveCount value axes.
struct TAxisRoom {
    int ExtentX = GraphPageWidth;
    int LeftMargin = GraphLeftMargin;
    bool operator==(const TAxisRoom&) const = default;
};
TAxisRoom MultigraphAxisRoom(int curveCount, bool allAxes, bool dynamicAxes);
// How many extra value axes (1000 units each) stand left and right of the plot: none unless every
// curve's axis is shown; with dynamic axes as many as the curves take (odd slots left, even
// right), else room for two on each side.
struct TExtraAxes {
    int Left = 0;
    int Right = 0;
};
TExtraAxes MultigraphExtraAxes(int curveCount, bool allAxes, bool dynamicAxes);

// The mapping SetLogicalMapping sets, as a value. pageSize is the printer's page in pixels and
// landscape its orientation (both read only in printer mode). A scale of 0 or below in the
// options is taken as 1, with a program-log line.
TLogicalMapping LogicalMappingFor(int w, int h, bool printerMode, QSize pageSize, bool landscape,
                                  const TGraphDrawOptions& options, int extentX, int extentY, int leftMargin,
                                  int bottomMargin);

void SetLogicalMapping(int w, int h, TGraphCanvas& canvas, bool printerMode, int extentX, int extentY,
                       int leftMargin, int bottomMargin);
void SetGraphMapping(int w, int h, TGraphCanvas& canvas, bool printerMode);
void SetGraphMappingForAxes(int w, int h, int curveCount, TGraphCanvas& canvas, bool printerMode,
                            bool allAxes, bool dynamicAxes);
// Device units again: one logical unit per pixel, y down.
void ResetMapping(int w, int h, TGraphCanvas& canvas);

// Conversions through the canvas's current mapping (the one the last mapping call set). Windows
// that convert mouse points later keep that mapping as a value and convert through it the same way.
void LogicalToDevice(const TGraphCanvas& canvas, QPoint& point);
void DeviceToLogical(const TGraphCanvas& canvas, QPoint& point);
