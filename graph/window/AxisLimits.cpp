/*
 * Turns clicks around the plot into edits of the axis ranges. Hit tests find the curve whose value
 * axis was clicked, the end of that axis, or the end of the time axis; the typed answer is then
 * parsed and stored as the new limit. Clicks in a multigraph are measured from the same slot
 * positions the axes are painted at.
 */
#include "graph/window/AxisLimits.h"

#include "core/base/TextHelpers.h"
#include "graph/window/GraphView.h"

#include <cstdlib>

int ClickedAxisSlot(int x, int sensorCount, bool allAxes, int activeSlot, int rightAxisSlot)
{
    if (sensorCount <= 1)
        return x >= -500 && x <= 0 ? 1 : 0;
    if (!allAxes) {
        if (x >= -499 && x <= -1)
            return activeSlot;
        return x >= PlotX1 + 1 && x <= PlotX1 + 499 ? rightAxisSlot : 0;
    }
    for (int slot = 1; slot <= sensorCount; ++slot) {
        const int axis = AxisXOfSlot(slot);
        const bool left = slot % 2 == 1;
        if (left ? x >= axis - 499 && x <= axis - 1 : x >= axis + 1 && x <= axis + 499)
            return slot;
    }
    return 0;
}

int AxisXOfSlot(int slot)
{
    // Integer division gives two slots the same distance: slot 4 yields 3 / 2 * 1000 = 1000.
    const int out = (slot - 1) / 2 * 1000;
    return slot % 2 == 1 ? PlotX0 - out : PlotX1 + out;
}

bool IsAxisLimitClick(int y, int halfFont, bool& upper)
{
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
    double value = 0;
    // Equal ends would leave a range of no height, on which values cannot be scaled.
    if (!TryStrToFloatLocal(answer, value) || value == (upper ? yMin : yMax))
        return false;
    (upper ? yMax : yMin) = value;
    return true;
}

QString ValueAxisFormat(int decimals)
{
    return decimals > 0 ? QStringLiteral("0.") + QString(qBound(1, decimals, 10), QLatin1Char('0'))
                        : QStringLiteral("0");
}

TTimeAxisEnd ClickedTimeAxisEnd(int x, int y, bool rangePage)
{
    if (y <= -1000 || y >= 0)
        return TTimeAxisEnd::None;
    if (x > -600 && x < 600)
        return TTimeAxisEnd::Start;
    if (rangePage && x > 5400 && x < 6600)
        return TTimeAxisEnd::End;
    return TTimeAxisEnd::None;
}
