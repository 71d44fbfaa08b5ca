/*
 * Finds the legend row under a point by choosing the column first, which fixes the first slot (1
 * or 4), and then the row within it. A graph with fewer than two sensors yields 0.
 */
#include "graph/window/MultiGraphLegend.h"

#include "graph/draw/GraphDescription.h"
#include "graph/draw/GraphMapping.h"

namespace {
constexpr int AxisShift = 1000; // logical width each extra value axis takes
constexpr int ColumnWidth = 3000;
constexpr int TopRow = 7600;
constexpr int RowHeight = 400;

bool Inside(int v, int low, int high)
{
    // Both borders are excluded, so a point exactly between two rows hits neither.
    return low < v && v < high;
}
} // namespace

int MultiGraphLegendSlotAt(const TGraphDescription& graph, QPoint logical)
{
    if (graph.SensorCount < 2)
        return 0;
    const int leftColumn = -AxisShift * MultigraphExtraAxes(graph.SensorCount, graph.ShowAllAxes, graph.DynamicAxes).Left;
    int firstSlot = 0;
    if (Inside(logical.x(), leftColumn, leftColumn + ColumnWidth))
        firstSlot = 1;
    else if (Inside(logical.x(), ColumnWidth, 2 * ColumnWidth))
        firstSlot = 4;
    else
        return 0;
    for (int row = 0; row < 3; ++row) {
        // Rows run downwards as y falls: row 0 spans 7200 to 7600, row 1 6800 to 7200.
        const int top = TopRow - row * RowHeight;
        const int slot = firstSlot + row;
        if (Inside(logical.y(), top - RowHeight, top))
            return slot <= graph.SensorCount ? slot : 0;
    }
    return 0;
}
