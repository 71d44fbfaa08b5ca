/*
 * Turns a few control points between two rulers into a curve and writes its values into the edit
 * buffer. A start check and, where wanted, adopted or observed points come first; the tool then
 * keeps its points in time order while they are added, dragged and edited. Prepare takes a
 * snapshot of the points, and CurveValue answers from that snapshot alone, so Prepare must follow
 * the last change and come before any drawing or writing. Writing reads the curve through
 * CurveValue, either at the existing records or after clearing the range. Times are in days, with
 * noon at .5.
 */
#include "graph/editor/CurveTools.h"

#include "core/base/DateHelpers.h"
#include "core/series/TmpSensorData.h"
#include "graph/editor/EditBuffer.h"
#include "graph/editor/ValueOperations.h"

#include <algorithm>
#include <cmath>

namespace {

// Adopted values lie at least this far after the left ruler (its own point is there already).
constexpr double AdoptionMargin = 1.0 / 900000;

bool ByTime(const TCurvePoint& a, const TCurvePoint& b)
{
    return a.Time < b.Time;
}

// The first segment i (from 0) with x <= x[i + 1]; the last one beyond.
int SegmentIndex(const std::vector<TCurvePoint>& points, double x)
{
    // The last segment, not the last point: with times 0, 10 and 20, x = 10 still gives segment 0
    // and x = 10.5 gives 1. Needs at least two points, otherwise the result is negative.
    const int last = int(points.size()) - 2;
    for (int i = 0; i < last; ++i)
        if (x <= points[size_t(i) + 1].Time)
            return i;
    return last;
}

} // namespace

// ---- The natural cubic spline

void TNaturalSpline::Compute(const std::vector<TCurvePoint>& points)
{
    const size_t n = points.size();
    x.assign(n, 0);
    y.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        x[i] = points[i].Time;
        y[i] = points[i].Value;
    }
    // m holds the second derivative at each point and h the segment lengths. The zeros at both
    // ends of m are never overwritten; they are what makes the spline natural. With two points m
    // stays zero and ValueAt gives the straight line.
    m.assign(n, 0);
    h.assign(n, 0);
    if (n < 3) {
        if (n == 2)
            h[0] = x[1] - x[0];
        return;
    }
    std::vector<double> d(n, 0), w(n, 0);
    for (size_t i = 0; i + 1 < n; ++i)
        h[i] = x[i + 1] - x[i];
    // One equation per inner point, its neighbours weighted with h. For (0,0), (1,1), (2,0): d[1]
    // = 4, w[1] = 6 * (-1 - 1) = -12, so m[1] = -3.
    for (size_t i = 1; i + 1 < n; ++i) {
        d[i] = 2 * (x[i + 1] - x[i - 1]);
        w[i] = 6 * ((y[i + 1] - y[i]) / h[i] - (y[i] - y[i - 1]) / h[i - 1]);
    }
    // Eliminates the entry below the diagonal row by row; the loop after it solves from the last
    // inner point backwards, as each m[i] needs m[i + 1].
    for (size_t i = 1; i + 2 < n; ++i) {
        w[i + 1] -= w[i] * h[i] / d[i];
        d[i + 1] -= h[i] * h[i] / d[i];
    }
    for (size_t i = n - 2; i >= 1; --i)
        m[i] = (w[i] - h[i] * m[i + 1]) / d[i];
}

double TNaturalSpline::ValueAt(double at) const
{
    if (x.size() < 2)
        return 0;
    size_t i = 0;
    // Stops at the last segment, so a value beyond either end continues the outermost cubic
    // instead of failing; callers that want 0 there check the range themselves.
    while (i + 2 < x.size() && at > x[i + 1])
        ++i;
    if (h[i] == 0)
        return 0;
    const double t = (at - x[i]) / h[i];
    auto f = [](double u) { return u * u * u - u; };
    // The straight line between the two points plus the bend from m. In the example above at 0.5:
    // 0.5 + (-0.375 * -3) / 6 = 0.6875.
    return t * y[i + 1] + (1 - t) * y[i] + h[i] * h[i] * (f(t) * m[i + 1] + f(1 - t) * m[i]) / 6;
}

// ---- The stand-alone spline

void TSpline::AddControlPoint(double x, double y)
{
    // A second point at the same time would give a segment of length zero, by which Compute
    // divides.
    if (Count() >= MaxPoints
        || std::any_of(points.begin(), points.end(), [x](const TCurvePoint& p) { return p.Time == x; }))
        return;
    points.push_back({x, y});
    stale = true;
}

void TSpline::DeleteControlPoint(int i)
{
    // Numbers count from 1 in the order of the list, which is insertion order until the next
    // Compute sorts it by time.
    if (i < 1 || i > Count())
        return;
    points.erase(points.begin() + (i - 1));
    stale = true;
}

void TSpline::GetControlPoint(int i, float& x, float& y) const
{
    // For a number out of range x and y keep what the caller had in them.
    if (i < 1 || i > Count())
        return;
    x = float(points[size_t(i - 1)].Time);
    y = float(points[size_t(i - 1)].Value);
}

double TSpline::GetValue(double x)
{
    // Sorting and solving wait until a value is asked for, so a run of added points costs one
    // computation.
    if (stale)
        Compute();
    if (points.size() < 2 || x < points.front().Time || x > points.back().Time)
        return 0;
    return spline.ValueAt(x);
}

void TSpline::Compute()
{
    std::sort(points.begin(), points.end(), ByTime);
    spline.Compute(points);
    stale = false;
}

// ---- The editor's curve tools

TCurveTool::TCurveTool(TCurveKind kind, const TCurvePoint& left, const TCurvePoint& right)
    : kind(kind), rangeStart(left.Time), rangeEnd(right.Time), points{left, right}, selected(1)
{
}

bool TCurveTool::InRange(double t) const
{
    return TimeAfter(t, rangeStart) && TimeBefore(t, rangeEnd);
}

bool TCurveTool::HasPointAt(double t) const
{
    return std::any_of(points.begin(), points.end(), [t](const TCurvePoint& p) { return p.Time == t; });
}

int TCurveTool::AddPoint(double t, double value)
{
    // The limit counts the two boundary points too. Distinct times keep each segment longer than
    // zero, which the divisions in CurveValue need.
    if (int(points.size()) >= MaxPoints || HasPointAt(t))
        return -1;
    const auto at = std::upper_bound(points.begin(), points.end(), TCurvePoint{t, value}, ByTime);
    const auto inserted = points.insert(at, TCurvePoint{t, value});
    selected = int(inserted - points.begin());
    return selected;
}

bool TCurveTool::DeleteSelectedPoint()
{
    if (selected < 0 || selected >= int(points.size()) || IsBoundary(selected))
        return false;
    // Nothing is selected afterwards; the -1 also makes a repeated call return false.
    points.erase(points.begin() + selected);
    selected = -1;
    return true;
}

bool TCurveTool::DragPoint(int i, double t, double value)
{
    TCurvePoint& p = points[size_t(i)];
    if (IsBoundary(i)) {
        if (!BoundaryMovable())
            return false;
        p.Value = value;
        return true;
    }
    // An inner point stays a tenth of a second clear of both neighbours, so dragging never changes
    // the order and index i stays valid. Between neighbours at 10 s and 20 s, a drag to 25 s ends
    // at 19.9 s.
    const double low = points[size_t(i) - 1].Time + TenthOfSecond;
    const double high = points[size_t(i) + 1].Time - TenthOfSecond;
    // With neighbours closer than two tenths the bounds cross, which std::clamp does not allow;
    // the time then stays and just the value follows.
    if (low <= high)
        p.Time = std::clamp(t, low, high);
    p.Value = value;
    return true;
}

int TCurveTool::EditPoint(int i, double t, double value, double yMin, double yMax)
{
    // A boundary point takes the new value but ignores t. emNone does not prove a change: it also
    // comes back for a boundary that cannot move and for a value outside the axis.
    const bool inner = !IsBoundary(i);
    if (!inner && !BoundaryMovable())
        return emNone;
    if (inner && !InRange(t))
        return emTimeOutOfEditRange;
    if (inner && t != points[size_t(i)].Time && HasPointAt(t))
        return emTimeTaken;
    if (!InValueAxis(value, yMin, yMax))
        return emNone;
    points[size_t(i)].Value = value;
    if (inner) {
        points[size_t(i)].Time = t;
        const TCurvePoint edited = points[size_t(i)];
        // The new time may lie beyond a neighbour, so the point can change its index; it is found
        // again by its time, which no other point shares.
        std::stable_sort(points.begin(), points.end(), ByTime);
        selected = int(std::find_if(points.begin(), points.end(),
                                    [&](const TCurvePoint& p) { return p.Time == edited.Time; })
                       - points.begin());
    }
    return emNone;
}

void TCurveTool::Prepare(TSensorData* data)
{
    prepared = points;
    if (kind == ckSpline)
        spline.Compute(prepared);
    differences.clear();
    // A correction is the distance from the data to the curve point: 12 over a data value of 10
    // gives +2, and a missing data value gives 0. Taking it here keeps the later writing from
    // feeding changed data back into the curve. Without data the list stays empty and CurveValue
    // returns 0.
    if (kind == ckSlidingCorrection && data) {
        for (const TCurvePoint& p : prepared) {
            std::uint16_t flags = 0;
            const double dataValue = data->InterpolatedValue(p.Time, flags);
            differences.push_back(flags & vfNoValue ? 0.0 : p.Value - dataValue);
        }
    }
}

int TCurveTool::SegmentOf(double x) const
{
    return SegmentIndex(prepared, x);
}

double TCurveTool::CurveValue(double x) const
{
    if (prepared.size() < 2)
        return 0;
    if (kind == ckSpline)
        return spline.ValueAt(x);
    if (x < rangeStart || x > rangeEnd || x > prepared.back().Time)
        return 0;
    const size_t i = size_t(SegmentOf(x));
    const TCurvePoint& a = prepared[i];
    const TCurvePoint& b = prepared[i + 1];
    if (kind == ckSlidingCorrection) {
        if (differences.size() != prepared.size())
            return 0;
        // A correction slides linearly between the points' differences: with 2 and 4, a quarter of
        // the way along, it is 0.25 * 4 + 0.75 * 2 = 2.5.
        const double share = (x - a.Time) / (b.Time - a.Time);
        return share * differences[i + 1] + (1 - share) * differences[i];
    }
    const double slope = (b.Value - a.Value) / (b.Time - a.Time);
    const double intercept = (a.Value * b.Time - b.Value * a.Time) / (b.Time - a.Time);
    return slope * x + intercept;
}

// ---- Starting a tool

bool InValueAxis(double v, double yMin, double yMax)
{
    // Compared in single precision, so a value equal to a limit that went through float is not
    // rejected for its rounding. The axis may run in either direction.
    const float value = float(v);
    const float low = float(std::min(yMin, yMax));
    const float high = float(std::max(yMin, yMax));
    return value >= low && value <= high;
}

int CheckCurveToolStart(const TCurveStartCheck& check)
{
    // Written as a negated comparison so that a NaN time is refused as well.
    if (!check.RulersVisible || !(check.Right.Time - check.Left.Time > 0))
        return emRangeNotMarked;
    if (TimeBefore(check.Left.Time, check.StartTime) || TimeAfter(check.Right.Time, check.EndTime))
        return emRulerOutOfView;
    if (!InValueAxis(check.Left.Value, check.YMin, check.YMax)
        || !InValueAxis(check.Right.Value, check.YMin, check.YMax))
        return emBoundaryOutOfView;
    return emNone;
}

TAdoptedPoints AdoptExistingValues(TSensorData& data, double left, double right, double yMin, double yMax)
{
    TAdoptedPoints adopted;
    if (data.CountBetween(left, right) > TCurveTool::MaxPoints) {
        adopted.Message = emTooManyPoints;
        return adopted;
    }
    data.Locate(left + AdoptionMargin);
    for (; !data.AtEnd && TimeBefore(data.CurTime, right); data.MoveBy(1)) {
        // The left ruler's own point already stands for a value at its time; the margin of about
        // 0.1 s keeps that value from being adopted twice.
        if (data.CurTime < left + AdoptionMargin || (data.CurFlags & vfNoValue))
            continue;
        // One value outside the axis rejects the whole adoption, so the caller gets either all
        // points or none.
        if (!InValueAxis(data.CurValue, yMin, yMax)) {
            adopted.Message = emValuesOutOfView;
            adopted.Points.clear();
            return adopted;
        }
        adopted.Points.push_back({data.CurTime, data.CurValue});
    }
    return adopted;
}

TAdoptedPoints ObserverValuePoints(const std::vector<TCurvePoint>& observations, const TCurveStartCheck& check)
{
    TAdoptedPoints adopted;
    if (TimeBefore(check.Left.Time, check.StartTime) || TimeAfter(check.Right.Time, check.EndTime)) {
        adopted.Message = emRulerOutOfView;
        return adopted;
    }
    // An axis without height would reject nearly every value, so the value checks are dropped for
    // it.
    const bool axisHasHeight = check.YMin != check.YMax;
    if (axisHasHeight
        && (!InValueAxis(check.Left.Value, check.YMin, check.YMax)
            || !InValueAxis(check.Right.Value, check.YMin, check.YMax))) {
        adopted.Message = emBoundaryOutOfView;
        return adopted;
    }
    for (const TCurvePoint& p : observations) {
        if (!(p.Time > check.Left.Time && p.Time < check.Right.Time) || float(p.Value) == MissingObservation)
            continue;
        if (axisHasHeight && !InValueAxis(p.Value, check.YMin, check.YMax)) {
            adopted.Message = emValuesOutOfView;
            adopted.Points.clear();
            return adopted;
        }
        adopted.Points.push_back(p);
    }
    return adopted;
}

// ---- Writing the curve into the buffer

namespace {

// One value at 12:00 of every whole day strictly between the days of a and b.
bool FillDaysBetween(TTmpSensorData& data, const TCurveTool& tool, double a, double b)
{
    // From 10.3 to 13.7 this adds 11.5 and 12.5: the first step goes to noon of the next day,
    // later ones a day on. Neighbouring days add nothing.
    bool added = false;
    for (bool first = true; std::trunc(b) - std::trunc(a) > 1; first = false) {
        a = first ? std::trunc(a) + 1.5 : a + 1;
        data.AppendValue(EditChangedFlag, a, tool.CurveValue(a));
        added = true;
    }
    return added;
}

void WriteAtExistingValues(TTmpSensorData& data, const TCurveTool& tool)
{
    const double end = tool.RangeEnd();
    double previous = tool.RangeStart();
    data.Locate(tool.RangeStart());
    while (!data.AtEnd && TimeNotAfter(data.CurTime, end)) {
        const double t = data.CurTime;
        if (tool.GeneratesValues()) {
            // Appending can move the buffer's cursor, so the record at t is located again before
            // it is overwritten.
            if (FillDaysBetween(data, tool, previous, t))
                data.Locate(t);
            data.SetCurrentValue(EditChangedFlag, false, tool.CurveValue(t));
        } else {
            // A correction adds to the value already there and leaves a missing value marked as
            // missing, whereas a generated value replaces it and clears that mark.
            const bool missing = data.CurFlags & vfNoValue;
            data.SetCurrentValue(EditChangedFlag, missing, data.CurValue + tool.CurveValue(t));
        }
        previous = t;
        data.MoveBy(1);
    }
}

} // namespace

namespace {

void WriteCurve(TTmpSensorData& data, const TCurveTool& tool, TCurveFillMode mode, double step)
{
    const double start = tool.RangeStart();
    const double end = tool.RangeEnd();
    // Corrections need existing values to add to, so they take this path whatever the mode.
    if (!tool.GeneratesValues() || mode == cfmExistingValues || mode == cfmAperiodic) {
        WriteAtExistingValues(data, tool);
        return;
    }
    data.DeleteRange(start, end);
    if (mode == cfmPeriodic) {
        if (!(step > 0))
            return;
        // Rounding each time to milliseconds keeps errors of the repeated addition from building
        // up. A step of 0.25 from 10.0 to 10.6 writes 10.0, 10.25 and 10.5.
        for (double t = start; TimeNotAfter(t, end); t = RoundToMilliseconds(t + step))
            data.AppendValue(EditChangedFlag, t, tool.CurveValue(t));
        return;
    }
    // The remaining mode writes the control points themselves and a noon value for each whole day
    // between them; for the first point the gap is empty.
    double previous = tool.Points().front().Time;
    for (const TCurvePoint& p : tool.Points()) {
        FillDaysBetween(data, tool, previous, p.Time);
        data.AppendValue(EditChangedFlag, p.Time, tool.CurveValue(p.Time));
        previous = p.Time;
    }
}

} // namespace

void WriteCurveIntoBuffer(TTmpSensorData& data, const TCurveTool& tool, TCurveFillMode mode, double step)
{
    // Clearing the range and writing the new values belong together, so both run inside one
    // transaction.
    data.InOneTransaction([&] { WriteCurve(data, tool, mode, step); });
}
