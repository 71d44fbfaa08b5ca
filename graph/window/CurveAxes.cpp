/*
 * Describes curves as axes and paints those a graph page needs. CurveAxisOf copies unit, title and
 * decimals from the sensor record, and the caller adds the status record where a status axis is
 * wanted. PaintCurveAxes chooses the layout and sends every axis through one local painter, which
 * takes the status or the value branch and keeps the tick step of the active curve.
 */
#include "graph/window/CurveAxes.h"

#include "core/stations/StationRecords.h"
#include "graph/draw/ValueAxis.h"
#include "graph/window/AxisLimits.h"
#include "graph/window/GraphView.h"

#include <algorithm>
#include <cmath>

TStatusBand StatusChannelBand(double yMin, double yMax)
{
    // Bounds the per cent first, then cuts to whole units from y 0: limits of 25 and 150 give a
    // quarter of PlotY1 and PlotY1 itself.
    auto y = [](double percent) { return int(std::trunc(std::clamp(percent, 0.0, 100.0) / 100 * PlotY1)); };
    return {y(yMin), y(yMax)};
}

TCurveAxis CurveAxisOf(const TSsParameter& sensor, double min, double max, const QColor& color)
{
    TCurveAxis axis;
    axis.Unit = sensor.OutputCalc ? sensor.OutputUnit : sensor.Unit;
    axis.Title = sensor.YAxisText;
    axis.Min = min;
    axis.Max = max;
    axis.Color = color;
    axis.Decimals = sensor.Decimals;
    axis.StatusSensor = sensor.UsageType == 1;
    return axis;
}

std::optional<double> PaintCurveAxes(TGraphCanvas& canvas, const std::vector<TCurveAxis>& curves,
                                     const TCurveAxesLayout& layout)
{
    std::optional<double> activeStep;
    const int n = int(curves.size());
    auto paint = [&](int index, bool right, int axisX, bool grid, bool title) {
        // An index outside the curves draws nothing, so a layout may name an active or right axis
        // that does not exist.
        if (index < 0 || index >= n)
            return;
        const TCurveAxis& curve = curves[size_t(index)];
        if (curve.StatusSensor) {
            if (curve.Status) {
                const TStatusBand band = StatusChannelBand(curve.Min, curve.Max);
                PaintStatusAxis(*curve.Status, canvas, curve.Color, curve.StatusBit, right, band.Lower, band.Upper,
                                PlotY0, PlotY1, right ? axisX + 1000 : axisX - 1000, axisX, layout.TickLength);
            }
            // A status sensor never reaches the step below, so as the active curve it leaves the
            // result empty.
            return;
        }
        TGraphView range;
        range.YMin = curve.Min;
        range.YMax = curve.Max;
        TValueAxis axis;
        axis.Unit = curve.Unit;
        axis.Title = title ? curve.Title : QString();
        axis.Min = curve.Min;
        axis.Max = curve.Max;
        axis.Grid = grid;
        axis.Color = curve.Color;
        // Captures the range by value, so the function does not depend on the local variable.
        axis.ValueToCoordinate = [range](double v) { return range.ValueToY(v); };
        axis.Format = ValueAxisFormat(curve.Decimals);
        axis.FontHeight = layout.FontHeight;
        axis.TickLength = layout.TickLength;
        if (right) {
            axis.Position = apRight;
            axis.X1 = axisX;
        } else {
            axis.X0 = axisX;
            // An axis moved out by 1000 moves its right extent by 1000 as well.
            axis.X1 = PlotX1 + (axisX - PlotX0); // horizontal extents keep the plot's width
        }
        const double step = PaintValueAxis(nullptr, canvas, axis);
        if (index == layout.Active)
            activeStep = step;
    };
    if (n == 1) {
        paint(0, false, PlotX0, layout.Grid, true);
    } else if (layout.AllAxes) {
        // Titles only where two axes leave room for them.
        for (int i = 0; i < n; ++i)
            paint(i, i % 2 == 1, AxisXOfSlot(i + 1), i == 0 && layout.Grid, n == 2);
    } else {
        paint(layout.Active, false, PlotX0, layout.Grid, true);
        paint(layout.RightAxis, true, PlotX1, false, true);
    }
    return activeStep;
}
