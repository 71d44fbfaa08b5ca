#pragma once

// The legend of a multigraph above the plot names one curve per row, three rows in a left and
// three in a right column; clicking a row makes that curve the active one.

#include <QPoint>

struct TGraphDescription;

// The 1-based slot whose legend row lies under the logical point, 0 when none does. The left
// column moves left with the extra value axes when all axes are shown.
int MultiGraphLegendSlotAt(const TGraphDescription& graph, QPoint logical);
