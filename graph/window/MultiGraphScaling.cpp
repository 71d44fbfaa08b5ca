/*
 * Computes y ranges for the curves of a multigraph and handles the edits made to a curve's value
 * type, limits, time offset and slot. Painted statistics pass through PaintedRange first, and the
 * scaling functions then round the result to axis steps. AxisMapBetween carries positions from one
 * curve's units to another's, which MoveSharedAxis uses to move the curves together. Apart from
 * RemoveCurveSlot, which rearranges the sensors themselves, the functions work on plain values.
 */
#include "graph/window/MultiGraphScaling.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/TextHelpers.h"
#include "graph/draw/AxisRange.h"

#include <cmath>

std::optional<TValueRange> PaintedRange(const TRangeStats& stats)
{
    // Either of these extreme values still in place marks statistics without a value.
    if (stats.Min == 1e12f || stats.Max == -1e12f)
        return std::nullopt;
    return TValueRange{stats.Min, stats.Max};
}

TValueRange AutoScaleRange(TValueRange painted)
{
    float min = float(painted.Min);
    float max = float(painted.Max);
    RoundAxisRange(min, max, 10, 0, -1e13f, 1e13f);
    return {min, max};
}

std::vector<TValueRange> StackedRanges(const std::vector<std::optional<TValueRange>>& painted,
                                       const std::vector<TValueRange>& current)
{
    std::vector<TValueRange> ranges = current;
    const int n = int(painted.size());
    for (int i = 1; i <= n; ++i) {
        // The curve still counts in n and i, so its band stays reserved. The current list must be
        // at least as long as the painted one.
        if (!painted[size_t(i - 1)])
            continue;
        float lo = float(painted[size_t(i - 1)]->Min);
        float hi = float(painted[size_t(i - 1)]->Max);
        RoundAxisRange(lo, hi, 0, 0, -1e13f, 1e13f);
        const double d = double(hi) - lo;
        // Extends the range by whole band heights. If three curves each round to 0..10, slot 1
        // gets -20..10 and fills the top third, slot 2 gets -10..20, and slot 3 gets 0..30 and
        // fills the bottom third.
        ranges[size_t(i - 1)] = {lo - (n - i) * d, hi + (i - 1) * d};
    }
    return ranges;
}

// With means and sums allowed, an aperiodic sensor goes (1,0), (1,1), (1,2), (2,0); a periodic one
// skips the time-weighted mean.
TValueTypePair NextValueTypePair(TValueTypePair c, bool meansAllowed, bool sumsAllowed, bool periodic)
{
    TValueTypePair next;
    if (c.ValueType == 0) {
        if (meansAllowed)
            next = {1, 0};
        else if (sumsAllowed)
            next = {1, 2};
        else
            next = {0, 0};
        return next;
    }
    if (c.SourceType == 1)
        next = sumsAllowed ? TValueTypePair{c.ValueType, 2} : TValueTypePair{c.ValueType + 1, 0};
    else if (c.SourceType == 2)
        next = {c.ValueType + 1, meansAllowed ? 0 : 2};
    else if (!periodic)
        next = {c.ValueType, 1};
    else if (sumsAllowed)
        next = {c.ValueType, 2};
    else
        next = {c.ValueType + 1, 0};
    // Stepping past the year values, as from (3,2) to (4,0), returns to single values.
    return next.ValueType > 3 ? TValueTypePair{0, 0} : next;
}

QString ValueTypePairText(TValueTypePair pair)
{
    // Daily mean is text 17 (3 + 0 + 14) and yearly total 25 (9 + 2 + 14); single values use text
    // 7.
    return LangText(pair.ValueType > 0 ? pair.ValueType * 3 + pair.SourceType + 14 : 7);
}

TAxisMap AxisMapBetween(TValueRange from, TValueRange to)
{
    const double span = from.Max - from.Min;
    // An empty range has no scale; the default map returns values unchanged and avoids dividing by
    // zero.
    if (span == 0)
        return {};
    return {from.Min, to.Min, (to.Max - to.Min) / span};
}

void MoveSharedAxis(std::vector<TValueRange>& ranges, size_t moved, TValueRange to)
{
    // A copy is needed, because the loop also rewrites ranges[moved] while later curves still map
    // from the old range. Moving 0..10 to 2..5 takes a curve on 0..100 to 20..50.
    const TValueRange c = ranges[moved];
    if (c.Max != c.Min)
        for (TValueRange& r : ranges) {
            // Where the moved curve's new ends lie, in r's units.
            const TAxisMap map = AxisMapBetween(c, r);
            r = {map(to.Min), map(to.Max)};
        }
    // Sets the requested ends exactly, free of rounding from the map. If the old range was empty,
    // this is the only range that changes.
    ranges[moved] = to;
}

TSlotLimitOutcome ApplySlotLimit(const QString& text, bool upper, bool statusSensor, double& yMin, double& yMax)
{
    float value = 0;
    if (!TryStrToSingleLocal(text.trimmed(), value))
        return TSlotLimitOutcome::Ignored;
    // The opposite limit is narrowed to single precision like the typed value; otherwise 0.1 typed
    // against a stored double 0.1 would not count as equal.
    if (value == float(upper ? yMin : yMax))
        return TSlotLimitOutcome::EqualLimits;
    if (statusSensor && (value < 0 || value > 100))
        return TSlotLimitOutcome::OutsideStatusRange;
    (upper ? yMax : yMin) = value;
    return TSlotLimitOutcome::Applied;
}

std::optional<QString> SlotLimitConversionError(const QString& text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return std::nullopt;
    try {
        // Called only for its exception; the converted number is not needed.
        StrToFloatLocal(typed);
    } catch (const EConvertError& error) {
        return QString::fromUtf8(error.what());
    }
    return std::nullopt;
}

double CurveTimeOffset(bool negative, int days, int secondsOfDay)
{
    // The sign comes from the flag alone: 1 day and 43200 seconds give 1.5, or -1.5 when negative.
    const double offset = RoundToMilliseconds(std::abs(days + secondsOfDay / 86400.0));
    return negative ? -offset : offset;
}

void RemoveCurveSlot(std::vector<std::unique_ptr<TGraphSensor>>& curves, int slot)
{
    // Slot 1 cannot be removed, being the curve the time offsets refer to.
    if (slot < 2 || slot > int(curves.size()))
        return;
    // What belongs to the slot position stays there.
    std::vector<TCurveSettings> positions;
    std::vector<TRangeStats> stats;
    for (const auto& c : curves) {
        // Copied before the erase, since the loop below overwrites settings in place. When slot 2
        // of 4 goes, the old slot 3 takes over the position values of slot 2, and the old slot 4
        // those of slot 3.
        positions.push_back(c->Settings);
        stats.push_back(c->Stats);
    }
    curves.erase(curves.begin() + (slot - 1));
    for (size_t i = size_t(slot - 1); i < curves.size(); ++i) {
        TCurveSettings& s = curves[i]->Settings;
        s.TimeOffset = positions[i].TimeOffset;
        s.ValueType = positions[i].ValueType;
        s.SourceType = positions[i].SourceType;
        s.GraphType = positions[i].GraphType;
        curves[i]->Stats = stats[i];
        // The moved curve may now have another value or source type, so its cached records must be
        // computed again.
        curves[i]->Records.MarkDirty();
    }
}
