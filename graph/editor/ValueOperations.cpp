#include "graph/editor/ValueOperations.h"

#include "core/base/DateHelpers.h"
#include "core/base/NumericHelpers.h"
#include "core/series/TmpSensorData.h"
#include "graph/editor/EditBuffer.h"

#include <cmath>
#include <optional>
#include <span>
#include <vector>

namespace {

bool IsMissing(std::uint16_t flags)
{
    return (flags & vfNoValue) != 0;
}

bool OffGrid(double t, const TEditContext& context)
{
    return context.IntervalTenths > 0
        && !IsOnTimeGrid(t, double(context.IntervalTenths) / TenthsPerDay, 0);
}

struct TNeighbour {
    bool Found = false;
    double Time = 0;
    double Value = 0;
};

// The nearest row before (step -1) or after (step 1) the current one that good accepts; the
// cursor comes back to the current row.
template<typename Good>
TNeighbour NearestGood(TTmpSensorData& data, int step, Good good)
{
    const double t = data.CurTime;
    TNeighbour found;
    int moved = 0;
    for (;;) {
        data.MoveBy(step);
        if (step < 0 ? data.AtBegin : data.AtEnd)
            break;
        ++moved;
        if (good(data.CurFlags, data.CurValue)) {
            found = {true, data.CurTime, data.CurValue};
            break;
        }
    }
    if (found.Found)
        data.MoveBy(-step * moved);
    else
        data.Locate(t); // clears the end mark the walk ran into
    return found;
}

// Every row from the left ruler up to before the right one that bad accepts becomes the linear
// interpolation between the nearest rows around it that good accepts. Counts the rows written.
// One walk: the nearest good row before is the last good one passed (a written row as it reads
// back) and the one after is sought once for a run of rows; no row is sought by its time.
template<typename Bad, typename Good>
int InterpolateOver(TTmpSensorData& data, const TRulerRange& rulers, Bad bad, Good good)
{
    int written = 0;
    data.InOneTransaction([&] {
        data.Locate(rulers.Left);
        std::optional<TNeighbour> before; // sought only when no good row was passed
        TNeighbour after;
        while (!data.AtEnd && TimeBefore(data.CurTime, rulers.Right)) {
            const double t = data.CurTime;
            if (bad(data.CurFlags, data.CurValue)) {
                if (!before)
                    before = NearestGood(data, -1, good);
                if (before->Found && !(after.Found && TimeBefore(t, after.Time))) {
                    after = NearestGood(data, 1, good);
                    if (!after.Found)
                        break; // nothing good follows: no later row can be written either
                }
                if (before->Found) {
                    data.SetCurrentValue(EditChangedFlag, false,
                                         InterpolateLinear(before->Value, after.Value, before->Time, after.Time, t));
                    data.ReadRow();
                    ++written;
                }
            }
            if (good(data.CurFlags, data.CurValue))
                before = TNeighbour{true, t, data.CurValue};
            data.MoveBy(1);
        }
    });
    return written;
}

// Applies change to every row from ruler to ruler, ORing 0x8000 into its flags.
template<typename Change>
void TransformRange(TTmpSensorData& data, const TRulerRange& rulers, Change change)
{
    data.InOneTransaction([&] {
        data.Locate(rulers.Left);
        while (!data.AtEnd && TimeNotAfter(data.CurTime, rulers.Right)) {
            data.SetCurrentValue(EditChangedFlag, true, change(data.CurValue));
            data.MoveBy(1);
        }
    });
}

// Time of the first row at or after the shown start and of the last row at or before the shown end.
double FirstShownTime(TTmpSensorData& data, const TEditContext& context)
{
    data.Locate(context.StartTime);
    return data.CurTime;
}

double LastShownTime(TTmpSensorData& data, const TEditContext& context)
{
    if (!data.Locate(context.EndTime) && !data.AtEnd)
        data.MoveBy(-1);
    return data.CurTime;
}

struct TFilterTap {
    double Time = 0;
    float Value = 0;
    std::uint16_t Flags = 0;
};

struct TFilterOutput {
    float Value = 0;
    std::uint16_t Flags = 0;
};

TFilterOutput FilterWindow(std::span<const TFilterTap> window, const TEditFilter& filter)
{
    for (const TFilterTap& tap : window)
        if (IsMissing(tap.Flags))
            return {0, vfNoValue};
    if (filter.Kind == efkMedian) {
        std::vector<float> values;
        for (const TFilterTap& tap : window)
            values.push_back(tap.Value);
        return {MedianOfSingles(values), 0};
    }
    float sum = 0;
    for (size_t k = 0; k < window.size(); ++k)
        sum += filter.Coefficients[k] * window[k].Value;
    return {sum, 0};
}

} // namespace

int CheckRulerRange(const TRulerRange& rulers, const TEditContext& context)
{
    if (TimeBefore(rulers.Left, context.StartTime) || TimeAfter(rulers.Right, context.EndTime))
        return emRulerOutOfView;
    if (!(rulers.Right - rulers.Left > 0))
        return emRangeNotMarked;
    return emNone;
}

TSingleValueProposal ProposeSingleValue(TTmpSensorData& data, double t, const TEditContext& context)
{
    if (OffGrid(t, context))
        return {emRulerNotOnValue, 0};
    const bool hit = data.Locate(t);
    if (!hit && context.IntervalTenths == 0)
        return {emRulerNotOnValue, 0};
    return {emNone, hit && !IsMissing(data.CurFlags) ? double(data.CurValue) : 0.0};
}

bool EditSingleValue(TTmpSensorData& data, double t, double value)
{
    if (!data.Locate(t))
        return false;
    data.EditValueAt(EditChangedFlag, false, t, value);
    return true;
}

int ReplaceOutlier(TTmpSensorData& data, double t, const TEditContext& context)
{
    double before = 0;
    double after = 0;
    if (context.IntervalTenths > 0) {
        if (OffGrid(t, context))
            return emRulerNotOnValue;
        const double interval = double(context.IntervalTenths) / TenthsPerDay;
        if (!data.Locate(t - interval))
            return emNoPredecessor;
        if (IsMissing(data.CurFlags))
            return emInvalidPredecessor;
        before = data.CurValue;
        if (!data.Locate(t + interval))
            return emNoSuccessor;
        if (IsMissing(data.CurFlags))
            return emInvalidSuccessor;
        after = data.CurValue;
    } else {
        if (!data.Locate(t))
            return emRulerNotOnValue;
        data.MoveBy(-1);
        if (data.AtBegin)
            return emNoPredecessor;
        if (IsMissing(data.CurFlags))
            return emInvalidPredecessor;
        before = data.CurValue;
        data.MoveBy(2);
        if (data.AtEnd)
            return emNoSuccessor;
        if (IsMissing(data.CurFlags))
            return emInvalidSuccessor;
        after = data.CurValue;
    }
    data.EditValueAt(EditChangedFlag, false, t, (before + after) * 0.5);
    return emNone;
}

int DeleteSingleValue(TTmpSensorData& data, double t, const TEditContext& context)
{
    if (TimeBefore(t, context.StartTime) || TimeAfter(t, context.EndTime))
        return emRulerOutOfView;
    if (TimeNotAfter(t, FirstShownTime(data, context)) || TimeNotBefore(t, LastShownTime(data, context)))
        return emBorderPoint;
    data.DeleteRange(t, t);
    return emNone;
}

int DeleteValueRange(TTmpSensorData& data, TRulerRange& rulers, const TEditContext& context)
{
    if (const int message = CheckRulerRange(rulers, context))
        return message;
    const double first = FirstShownTime(data, context);
    if (TimeBefore(rulers.Left, first))
        rulers.Left = first;
    const double last = LastShownTime(data, context);
    if (TimeAfter(rulers.Right, last))
        rulers.Right = last;
    data.InOneTransaction([&] { data.DeleteRange(rulers.Left + TenthOfSecond, rulers.Right - TenthOfSecond); });
    return emNone;
}

int FillHoles(TTmpSensorData& data, const TRulerRange& rulers)
{
    const auto missing = [](std::uint16_t flags, float) { return IsMissing(flags); };
    const auto valid = [](std::uint16_t flags, float) { return !IsMissing(flags); };
    return InterpolateOver(data, rulers, missing, valid);
}

int ApplyThreshold(TTmpSensorData& data, const TRulerRange& rulers, float threshold, bool upper)
{
    const auto beyond = [=](std::uint16_t flags, float value) {
        return !IsMissing(flags) && (upper ? value > threshold : value < threshold);
    };
    const auto good = [=](std::uint16_t flags, float value) {
        return !IsMissing(flags) && (upper ? value <= threshold : value >= threshold);
    };
    return InterpolateOver(data, rulers, beyond, good);
}

void ApplyAxb(TTmpSensorData& data, const TRulerRange& rulers, float a, float b)
{
    TransformRange(data, rulers, [=](float value) { return a * value + b; });
}

void MirrorValues(TTmpSensorData& data, const TRulerRange& rulers, float axis)
{
    TransformRange(data, rulers, [=](float value) { return float(2 * axis) - value; });
}

void FilterValues(TTmpSensorData& data, const TRulerRange& rulers, const TEditFilter& filter)
{
    const size_t length = size_t(filter.Length);
    const size_t half = (length - 1) / 2;
    // One walk reads the range, a second writes the outputs: every window sees the values as they
    // were, and no row is sought by its time.
    std::vector<TFilterTap> taps;
    data.Locate(rulers.Left);
    for (; !data.AtEnd && TimeNotAfter(data.CurTime, rulers.Right); data.MoveBy(1))
        taps.push_back({data.CurTime, data.CurValue, data.CurFlags});
    if (taps.size() < length)
        return;
    // The window ending at tap e writes tap e - half.
    std::vector<TFilterOutput> outputs;
    outputs.reserve(taps.size() - length + 1);
    for (size_t first = 0; first + length <= taps.size(); ++first)
        outputs.push_back(FilterWindow(std::span(taps).subspan(first, length), filter));
    data.InOneTransaction([&] {
        data.Locate(taps[length - 1 - half].Time);
        for (const TFilterOutput& out : outputs) {
            data.SetCurrentValue(out.Flags | EditChangedFlag, false, out.Value);
            data.MoveBy(1);
        }
    });
}

int EnterValue(TTmpSensorData& data, double t, double value, double editStart, double editEnd)
{
    // The copy holds the values after its start: one at that midnight belongs to the day before,
    // which the copy does not hold, and storing it would leave that day with this value alone.
    if (TimeNotAfter(t, editStart) || TimeAfter(t, editEnd))
        return emTimeOutOfEditRange;
    if (data.Locate(t))
        data.SetCurrentValue(EditChangedFlag, false, value);
    else
        data.AppendValue(EditChangedFlag, t, value);
    return emNone;
}

void ApplyFlagOperation(TTmpSensorData& data, const TRulerRange& rulers, TFlagAction setKind, TFlagAction codeKind,
                        int code)
{
    data.InOneTransaction([&] {
        data.Locate(rulers.Left);
        for (; !data.AtEnd && TimeNotAfter(data.CurTime, rulers.Right); data.MoveBy(1)) {
            std::uint16_t flags = data.CurFlags;
            if (setKind == faSet)
                flags |= vfNotForStatistics;
            else if (setKind == faClear)
                flags &= std::uint16_t(~vfNotForStatistics);
            else if (setKind == faInvert)
                flags ^= vfNotForStatistics;
            if (codeKind == faSet)
                flags = std::uint16_t((flags & ~vfStatusMask) | (code & vfStatusMask));
            else if (codeKind == faClear)
                flags &= std::uint16_t(~vfStatusMask);
            data.SetCurrentFlags(std::uint16_t(flags | EditChangedFlag), false);
        }
    });
}
