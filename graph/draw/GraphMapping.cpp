/*
 * Computes where the logical graph page lands on a target and installs the result on a canvas.
 * Page width and left margin come from the constants or from MultigraphAxisRoom, pass through
 * SetLogicalMapping into LogicalMappingFor, and end in the canvas's SetMapping. The point
 * conversions read that mapping back, so they follow the latest call.
 */
#include "graph/draw/GraphMapping.h"

#include "core/base/MessageService.h"
#include "graph/draw/GraphCanvas.h"

#include <cmath>

namespace {

// A print scale of 0 or below would divide by zero or mirror the graph.
float UsableScale(float scale, const char* name)
{
    // A NaN fails this comparison too and is also replaced by 1.
    if (scale > 0)
        return scale;
    LogProgramLine(QStringLiteral("Graph printing: the print scale %1 is %2; 1 is used instead.")
                       .arg(QLatin1String(name))
                       .arg(double(scale)));
    return 1.0f;
}

} // namespace

TAxisRoom MultigraphAxisRoom(int curveCount, bool allAxes, bool dynamicAxes)
{
    if (curveCount <= 1 || !allAxes)
        return {};
    // Must agree with MultigraphExtraAxes: an extra axis widens the page by 1000, and one on the
    // left widens the margin as well. Five curves give 8000 + 3000 = 11000 with a margin of 3000,
    // matching two extra axes left and one right.
    if (dynamicAxes)
        return {GraphPageWidth + (curveCount - 2) * 1000, ((curveCount + 1) / 2) * 1000};
    return {12000, 3000};
}

TExtraAxes MultigraphExtraAxes(int curveCount, bool allAxes, bool dynamicAxes)
{
    if (curveCount <= 1 || !allAxes)
        return {};
    if (dynamicAxes)
        return {(curveCount - 1) / 2, (curveCount - 2) / 2};
    return {2, 2};
}

TLogicalMapping LogicalMappingFor(int w, int h, bool printerMode, QSize pageSize, bool landscape,
                                  const TGraphDrawOptions& options, int extentX, int extentY, int leftMargin,
                                  int bottomMargin)
{
    TLogicalMapping m;
    m.WindowOrigin = QPoint(-leftMargin, -bottomMargin);
    if (!printerMode) {
        m.WindowExtent = QPoint(extentX, extentY);
        // The negative height together with the origin at h turns y upward: with a bottom margin
        // of 2000, logical -2000 falls on row h, the bottom edge.
        m.ViewportExtent = QPoint(w, -h);
        m.ViewportOrigin = QPoint(0, h);
        return m;
    }
    const float xScale = UsableScale(options.XScale, "XScale");
    const float yScale = UsableScale(options.YScale, "YScale");
    // A smaller scale enlarges the window and so shrinks the graph: 0.5 spreads 16000 units
    // instead of 8000 across the same page.
    m.WindowExtent = QPoint(int(std::trunc(extentX / xScale)), int(std::trunc(extentY / yScale)));
    const int pageWidth = pageSize.width();
    // Portrait pages without full size print the graph on the upper half.
    const int pageHeight = landscape || options.FullSize ? pageSize.height() : pageSize.height() / 2;
    m.ViewportExtent = QPoint(pageWidth, -pageHeight);
    // Device y counts down from the top, so a positive Y offset lifts the graph: 0.1 puts the
    // origin at 0.9 of the height used.
    m.ViewportOrigin = QPoint(int(std::trunc(pageWidth * options.PrintOffsetX)),
                              int(std::trunc(pageHeight * (1 - options.PrintOffsetY))));
    return m;
}

void SetLogicalMapping(int w, int h, TGraphCanvas& canvas, bool printerMode, int extentX, int extentY,
                       int leftMargin, int bottomMargin)
{
    canvas.SetMapping(LogicalMappingFor(w, h, printerMode, canvas.DeviceSize(), canvas.Landscape(),
                                        canvas.Options(), extentX, extentY, leftMargin, bottomMargin));
}

void SetGraphMapping(int w, int h, TGraphCanvas& canvas, bool printerMode)
{
    SetLogicalMapping(w, h, canvas, printerMode, GraphPageWidth, GraphPageHeight, GraphLeftMargin,
                      GraphBottomMargin);
}

void SetGraphMappingForAxes(int w, int h, int curveCount, TGraphCanvas& canvas, bool printerMode,
                            bool allAxes, bool dynamicAxes)
{
    const TAxisRoom room = MultigraphAxisRoom(curveCount, allAxes, dynamicAxes);
    SetLogicalMapping(w, h, canvas, printerMode, room.ExtentX, GraphPageHeight, room.LeftMargin,
                      GraphBottomMargin);
}

void ResetMapping(int w, int h, TGraphCanvas& canvas)
{
    canvas.SetMapping(TLogicalMapping::Identity(w, h));
}

void LogicalToDevice(const TGraphCanvas& canvas, QPoint& point)
{
    point = canvas.Mapping().ToDevice(point);
}

void DeviceToLogical(const TGraphCanvas& canvas, QPoint& point)
{
    point = canvas.Mapping().ToLogical(point);
}
