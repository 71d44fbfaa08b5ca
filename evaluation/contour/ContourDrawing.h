#pragma once

// Drawing contour maps on graph canvases: where grid points land on the window picture, the
// printed page and a script's canvas, the grey shading of the grid, the contour run over all
// levels (lines, legend, labels) and the gradient arrows.

#include "evaluation/contour/ContourLevels.h"
#include "evaluation/contour/ContourTracer.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <functional>
#include <vector>

class TGraphCanvas;

// Grid units to target units, truncated.
class TGridPlacement {
public:
    // A W x W picture, row 1 at the bottom.
    static TGridPlacement Picture(int n, int pictureSize);
    // The 6000 x 6000 area of the printed page (logical units, y upward).
    static TGridPlacement PrintedPage(int n);
    // A rectangle of a script's canvas.
    static TGridPlacement ScriptArea(int n, const QRect& area);

    QPoint Map(float gx, float gy) const;
    // The text angle that runs along a grid direction of gridAngle degrees (y upward). Texts
    // turn toward logical -y, so a placement that keeps the grid's y as logical y mirrors it.
    int TextAngle(int gridAngle) const;
    // The cell rectangle of node (c, r) as the shading fills it: left, top, width, height.
    QRect Cell(int c, int r) const;

private:
    enum TKind { pkPicture, pkPrinter, pkScript };
    TKind kind = pkPicture;
    int n = 1;
    int pictureSize = 0;
    float cellWidth = 1;
    float cellHeight = 1;
    QRect area;
};

// One drawing target of a contour run.
struct TContourTarget {
    TGraphCanvas* Canvas = nullptr;
    TGridPlacement Placement;
    QColor LineColour = Qt::red;  // when not multicoloured
    int LabelHeight = 10;
    int PrinterLabelHeight = 0;   // 0: the screen height
    // Legend of the levels (multicoloured runs on the page and script canvas): the first line's
    // position, its step downward and the text height; no legend with a height of 0.
    QPoint LegendOrigin;
    double LegendStep = 0;
    int LegendHeight = 0;
    int LegendAlignment = 0;
};

// A level colour (red in the low byte) as a colour, and back.
QColor LevelColour(std::uint32_t colour);
std::uint32_t LevelColourValue(const QColor& colour);

// Fills the cell of node (c, r) on the target in the grey of the value.
void PaintGridCell(TGraphCanvas& canvas, const TGridPlacement& placement, int c, int r, int shade);
// Fills every cell of row r in the grey of its value within the sample range.
void PaintGridRow(TGraphCanvas& canvas, const TGridPlacement& placement, const TContourGrid& grid, int r,
                  const TSampleRange& range);

// The target of a rectangle of a script's canvas: lines in the canvas's pen colour and the
// legend of a multicoloured run beside the area, from its far corner on.
TContourTarget ScriptAreaTarget(TGraphCanvas& canvas, int n, const QRect& area, int labelHeight);
// The target of the printed page's 6000 x 6000 area: black lines, labels 0.4 and the centred
// legend at (6500, 6000) 0.8 of the page's text height.
TContourTarget PrintedPageTarget(TGraphCanvas& canvas, int n, int textHeight);

// What receives the traced lines of a run besides the targets (the export writers).
class IContourLineSink {
public:
    virtual ~IContourLineSink() = default;
    virtual void BeginLevel(int index, const TContourLevel& level, float value) = 0;
    // A line in world coordinates; true when the line's label is to be drawn.
    virtual bool Line(const std::vector<float>& x, const std::vector<float>& y) = 0;
    virtual void EndLevel() = 0;
};

struct TContourRunOptions {
    bool Label = false;
    bool Multicolour = false;
    std::function<void(int percent)> Progress;
};

// Traces every level in list order onto the targets; lines go to sink (may be null) and are
// labelled where asked.
void RunContours(TContourGrid& grid, const TContourLevels& levels, const TContourRunOptions& options,
                 const std::vector<TContourTarget>& targets, IContourLineSink* sink);

// The downhill arrows of every inner node on a script's canvas.
void DrawGradientArrows(const TContourGrid& grid, TGraphCanvas& canvas, const TGridPlacement& placement);
