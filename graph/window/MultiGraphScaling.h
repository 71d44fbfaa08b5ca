#pragma once

// The y ranges of a multigraph's curves: automatic scaling from what each curve painted (side by
// side or stacked in bands), the value-type pairs a curve's label cycles through, and the slot
// moves when a curve is removed.

#include "graph/window/GraphSensor.h"

#include <memory>
#include <optional>
#include <vector>

struct TValueRange {
    double Min = 0;
    double Max = 0;
    bool operator==(const TValueRange&) const = default;
};

// The painted range of a curve, or none when its statistics found no value.
std::optional<TValueRange> PaintedRange(const TRangeStats& stats);

// The y range that shows a painted range with 10 per cent room, on axis steps.
TValueRange AutoScaleRange(TValueRange painted);

// Stacked scaling: each curve (slot 1 first) gets its own band of the plot, slot 1 at the top and
// the last slot at the bottom; a curve without values keeps its range.
std::vector<TValueRange> StackedRanges(const std::vector<std::optional<TValueRange>>& painted,
                                       const std::vector<TValueRange>& current);

// The next (value type, source) pair of a curve's value-type label, among the ones its sensor
// allows: single values, then day, month and year values, each as mean, time-weighted mean
// (aperiodic sensors) and sum.
struct TValueTypePair {
    int ValueType = 0;
    int SourceType = 0;
    bool operator==(const TValueTypePair&) const = default;
};
TValueTypePair NextValueTypePair(TValueTypePair current, bool meansAllowed, bool sumsAllowed, bool periodic);

// The label text of a pair ("Daily mean" .. "Yearly total", or "Meas. values").
QString ValueTypePairText(TValueTypePair pair);

// A new range of one curve on the shared value axis (a zoom, a step back, an end typed), in that
// curve's units: every curve's range keeps its place against the others, so each moves with it.
void MoveSharedAxis(std::vector<TValueRange>& ranges, size_t moved, TValueRange to);

// The linear map of values from the units of one curve's range to those of another's, so that
// both ranges fill the plot alike.
struct TAxisMap {
    double FromMin = 0;
    double ToMin = 0;
    double Factor = 1;
    double operator()(double v) const { return ToMin + (v - FromMin) * Factor; }
};
TAxisMap AxisMapBetween(TValueRange from, TValueRange to);

// A y limit typed for one curve of a multigraph (either decimal separator), taken in single
// precision. A text that is no number is ignored; a limit equal to the other one is refused, and
// so is one outside 0..100 for a status sensor, whose limits are per cent of the plot height.
enum class TSlotLimitOutcome { Ignored, Applied, EqualLimits, OutsideStatusRange };
TSlotLimitOutcome ApplySlotLimit(const QString& text, bool upper, bool statusSensor, double& yMin, double& yMax);
// The conversion error's message for a typed y limit that is no number; none for a number or an
// empty text.
std::optional<QString> SlotLimitConversionError(const QString& text);

// The time offset of a curve (days) from the panel: sign, whole days and the time of day in
// seconds, to the millisecond.
double CurveTimeOffset(bool negative, int days, int secondsOfDay);

// Removes the curve in slot (2..count): the later curves move down one slot each, taking their
// sensor, series, y range and colour, while time offset, value and source type and graph type
// stay with the slot position.
void RemoveCurveSlot(std::vector<std::unique_ptr<TGraphSensor>>& curves, int slot);
