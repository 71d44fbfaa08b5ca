#include "graph/window/AxisLimits.h"

#include "graph/window/GraphView.h"

#include <cstdlib>

bool IsAxisLimitClick(int x, int y, int halfFont, bool multigraph, bool& upper)
{
    const bool onAxis = multigraph ? x >= -499 && x <= -1 : x >= -500 && x <= 0;
    if (!onAxis)
        return false;
    if (std::abs(y - PlotY1) <= halfFont) {
        upper = true;
        return true;
    }
    if (std::abs(y - PlotY0) <= halfFont) {
        upper = false;
        return true;
    }
    return false;
}

bool ApplyAxisLimit(const QString& answer, bool upper, double& yMin, double& yMax)
{
    bool ok = false;
    const double value = QString(answer).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || value == (upper ? yMin : yMax))
        return false;
    (upper ? yMax : yMin) = value;
    return true;
}
