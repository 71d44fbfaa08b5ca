/*
 * Draws a series as a curve, bars or markers on a graph canvas and finds the value range it needs.
 * PaintSensorGraph settles min and max first, then builds a TPlotMapping from them and passes it
 * to PaintSingleValues, which walks the cursor, or to PaintAggregates, which asks the statistic
 * service period by period. PaintSumGraph has its own loop over fixed intervals, run once to find
 * the range and once to draw. The cursor is shared and moved by these scans, so a scan has to
 * locate its own start. Missing values lift the pen, and the canvas's pen position carries an
 * unbroken curve from one value to the next.
 */
#include "graph/draw/SeriesPainter.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationParams.h"
#include "graph/draw/AxisRange.h"
#include "graph/draw/GraphCanvas.h"
#include "graph/draw/GraphMarkers.h"
#include "graph/draw/GraphText.h"
#include "graph/draw/PeriodStatistics.h"
#include "graph/draw/ScriptGraphOptions.h"
#include "graph/draw/ValueAxis.h"

#include <algorithm>
#include <cmath>

namespace {

// An inverted pair: the first value met replaces both. If both are still in place after a search,
// no value was found, and callers test for exactly that.
constexpr float NoMinimum = 3.4e38f;
constexpr float NoMaximum = -3.4e38f;

// Rounded halves to even, within -32768 .. 32767.
int ClampCoordinate(double v)
{
    // Written as a negation so that NaN, which fails every comparison, ends here too instead of
    // reaching the int conversion.
    if (!(v > -32768.0))
        return -32768;
    if (v > 32767.0)
        return 32767;
    // Adding and taking away 2^52 rounds in the current mode (halves to even) without a call.
    constexpr double shift = 4503599627370496.0;
    // Near 2^52 neighbouring doubles are 1 apart, so the sum itself drops the fraction: 2.5 gives
    // 2 and 3.5 gives 4. Negative values need the mirrored form. The compiler must not be allowed
    // to simplify the two operations away.
    const double r = v >= 0 ? (v + shift) - shift : (v - shift) + shift;
    return int(r);
}

// TimeNotAfter on the 0.1 s grid, answered at once for times clearly before the end (more than
// a grid step): the test runs for every value of a long series.
bool NotAfter(double t, double end)
{
    // 2e-6 days are about 0.17 s, wider than the 0.1 s grid, so the shortcut cannot contradict
    // TimeNotAfter.
    return t < end - 2e-6 || TimeNotAfter(t, end);
}

bool Invalid(std::uint16_t flags)
{
    return (flags & vfNoValue) != 0;
}

// Logical x of times and y of values in a plot rectangle.
class TPlotMapping {
public:
    // An empty time or value span gets the scale 0 instead of a division by zero; X and Y then
    // answer 0.
    TPlotMapping(double start, double end, int x0, int x1, int y0, int y1, double min, double max)
        : Start(start), End(end), X0(x0), X1(x1), Y0(y0), Y1(y1),
          xScale(end != start ? (x1 - x0) / (end - start) : 0),
          yScale(max != min ? (y1 - y0) / (max - min) : 0), min(min)
    {
    }

    int X(double t) const
    {
        // A time of 0 is not projected but gives the coordinate 0, whatever X0 is.
        if (t == 0 || xScale == 0)
            return 0;
        return ClampCoordinate((t - Start) * xScale + X0);
    }
    int Y(double v) const
    {
        if (yScale == 0)
            return 0;
        // With 10 to 20 on 0 to 6000, the value 15 lands at 3000. Values outside the range are
        // projected beyond the rectangle, and the canvas's clip cuts them off.
        return ClampCoordinate((v - min) * yScale + Y0);
    }

    const double Start, End;
    const int X0, X1, Y0, Y1;

private:
    const double xScale, yScale, min;
};

// The inset factor of bars: 1 - width / 100 within 0 .. 0.99; full width without the setting.
double BarInset(const TScriptGraphOptions* script)
{
    if (!script || !script->BarWidth)
        return 0;
    // A width of 80 gives 0.2, and 120 gives 0 rather than a negative inset.
    return std::clamp(1 - *script->BarWidth / 100, 0.0, 0.99);
}

QColor FillColour(const TScriptGraphOptions* script, const QColor& pen)
{
    return script && script->FillColor ? *script->FillColor : pen;
}

// A bar from xPrev to x, inset by half its width times the factor on each side.
void Bar(TGraphCanvas& canvas, int xPrev, int x, int yTop, int yBase, double inset)
{
    // From 100 to 200 with inset 0.2, half is 50 and in is 10, so the bar runs from 110 to 190, 80
    // percent of the interval.
    const int half = int(std::nearbyint((x - xPrev) / 2.0));
    const int in = int(std::nearbyint(half * inset));
    canvas.Rectangle(xPrev + in, yTop, x - in, yBase);
}

// The area under a segment down to yBase in the fill colour; the pen colour comes back after.
void FillUnder(TGraphCanvas& canvas, QPoint from, QPoint to, int yBase, const QColor& fill)
{
    // The position is saved along with the pen because PaintSumGraph goes on with LineTo right
    // after a fill; the curve must continue from its last point, wherever the polygon left the
    // pen.
    const TGraphPen pen = canvas.Pen();
    const QPoint position = canvas.PenPosition();
    canvas.SetPen({fill, pen.Width, TPenStyle::Solid, TPenMode::Copy});
    canvas.Polygon(QPolygon({from, to, QPoint(to.x(), yBase), QPoint(from.x(), yBase)}));
    canvas.SetPen(pen);
    canvas.MoveTo(position.x(), position.y());
}

// Periods of aggregated values: first period of a range, the next one, and the end limit.
double FirstPeriod(int valueType, double t)
{
    switch (valueType) {
    case 1:
        return std::trunc(t);
    case 2:
        return FirstDayOfMonth(t);
    default:
        return FirstDayOfYear(t);
    }
}

double NextPeriod(int valueType, double p)
{
    // Rounding each step keeps floating-point residue from adding up over a long range, where it
    // could let the loops' p < limit admit one period too many.
    switch (valueType) {
    case 1:
        return RoundToMilliseconds(p + 1);
    case 2:
        return RoundToMilliseconds(NextMonthSameDay(p));
    default:
        return RoundToMilliseconds(NextYearSameDay(p));
    }
}

double PreviousPeriod(int valueType, double p)
{
    switch (valueType) {
    case 1:
        return p - 1;
    case 2:
        return PrevMonthSameDay(p);
    default:
        return PrevYearSameDay(p);
    }
}

TPeriodValue PeriodValueOf(TSensorData& cursor, const TSsParameter& sensor, int valueType, int sourceType,
                           double p)
{
    // Without a registered service the default value has HasValue false, so the period is treated
    // as a gap.
    IPeriodStatisticService* statistics = PeriodStatisticService::Get();
    return statistics ? statistics->PeriodValue(cursor, sensor, valueType, sourceType, p) : TPeriodValue{};
}

bool HasRedundancyLock(const TSsParameter& sensor)
{
    return sensor.RedundantMode > 0 && sensor.RedLockTime > 0;
}

void LockLine(TGraphCanvas& canvas, const TPlotMapping& map, double lockTime)
{
    // A lock on the edge or outside the range draws nothing. PaintSumGraph passes its lock time
    // without testing it and relies on this to drop a 0.
    if (!(lockTime > map.Start && lockTime < map.End))
        return;
    const TGraphPen pen = canvas.Pen();
    canvas.SetSolidPen(Qt::red, 1);
    const int x = map.X(lockTime);
    canvas.Line(x, map.Y0, x, map.Y1);
    canvas.SetPen(pen);
}

// The order of the arguments matters: with the old limit first, std::min and std::max keep it when
// v is NaN.
void WidenRange(float v, float& min, float& max)
{
    min = std::min(min, v);
    max = std::max(max, v);
}

// Leaves NoMinimum and NoMaximum in place when nothing is found; the caller recognises an empty
// graph by them.
void FindAutomaticRange(TSensorData& cursor, const TSsParameter& sensor, const TSeriesPlot& plot, float& min,
                        float& max)
{
    min = NoMinimum;
    max = NoMaximum;
    if (plot.ValueType == 0) {
        GetSeriesValueRange(cursor, min, max, plot.Start, plot.End);
        return;
    }
    // The period that contains the end is left out: for days from 100.0 to 102.5 the limit is 102,
    // so days 100 and 101 count.
    const double limit = FirstPeriod(plot.ValueType, plot.End);
    for (double p = FirstPeriod(plot.ValueType, plot.Start); p < limit; p = NextPeriod(plot.ValueType, p)) {
        const TPeriodValue value = PeriodValueOf(cursor, sensor, plot.ValueType, plot.SourceType, p);
        if (value.HasValue)
            WidenRange(float(value.Of(plot.SourceType)), min, max);
    }
}

} // namespace

void ConfiguredAxisRange(const TSsParameter& sensor, int valueType, int sourceType, float& min, float& max)
{
    // Sums grow with the length of the period and so have limits of their own for day, month and
    // year; means share the range of the single values.
    if (valueType == 0 || sourceType < 2) {
        min = sensor.YMin;
        max = sensor.YMax;
    } else if (valueType == 1) {
        min = sensor.DaySumYMin;
        max = sensor.DaySumYMax;
    } else if (valueType == 2) {
        min = sensor.MonthSumYMin;
        max = sensor.MonthSumYMax;
    } else {
        min = sensor.YearSumYMin;
        max = sensor.YearSumYMax;
    }
}

namespace {

void PaintSingleValues(TGraphCanvas& canvas, TSensorData& cursor, const TSsParameter& sensor,
                       const TSeriesPlot& plot, const TPlotMapping& map, int graphType, double inset)
{
    // The range search may have left the cursor anywhere, so the walk starts by placing it again.
    cursor.Locate(plot.Start);
    if (cursor.AtEnd || TimeNotBefore(cursor.CurTime, plot.End))
        return;
    const bool locked = HasRedundancyLock(sensor);
    const QColor fill = FillColour(plot.Script, plot.Color);
    const bool fillArea = plot.Fill && (graphType == gtPolygon || graphType == gtSteps);
    // Crosses are 30 device pixels wide and high.
    const int crossWidth = int(std::lround(30 / std::abs(canvas.Mapping().ScaleX())));
    const int crossHeight = int(std::lround(30 / std::abs(canvas.Mapping().ScaleY())));
    const int yZero = map.Y(0);

    // Skips invalid values at the start and remembers the time of the last one. With a start of
    // 10.0, invalid values at 10.1 and 10.2 and a valid one at 10.3, the first bar or step begins
    // at 10.2.
    double previousTime = plot.Start;
    while (!cursor.AtEnd && NotAfter(cursor.CurTime, plot.End) && Invalid(cursor.CurFlags)) {
        previousTime = cursor.CurTime;
        cursor.MoveBy(1);
    }
    int xPrevious = map.X(previousTime);
    bool penUp = true;
    int yPrevious = 0;
    // With a redundancy lock the curve stops before the lock time, where LockLine later draws its
    // red line.
    while (!cursor.AtEnd && NotAfter(cursor.CurTime, plot.End) &&
           (!locked || TimeBefore(cursor.CurTime, sensor.RedLockTime))) {
        // The cursor has to move on this path too, or the loop would not end. xPrevious stays at
        // the last valid value, so a bar or step after the gap reaches back to it.
        if (Invalid(cursor.CurFlags)) {
            penUp = true;
            cursor.MoveBy(1);
            continue;
        }
        const int x = map.X(cursor.CurTime);
        const int y = map.Y(cursor.CurValue);
        // Filled curves are drawn segment by segment, the fill first so that the line stays
        // visible on top. A polygon segment needs a valid predecessor; a step needs just its own
        // level. The fill goes down to logical y 0, not to yZero.
        if (fillArea) {
            if (graphType == gtSteps) {
                FillUnder(canvas, QPoint(xPrevious, y), QPoint(x, y), 0, fill);
                canvas.Line(xPrevious, y, x, y);
            } else if (!penUp) {
                FillUnder(canvas, QPoint(xPrevious, yPrevious), QPoint(x, y), 0, fill);
                canvas.Line(xPrevious, yPrevious, x, y);
            }
        } else {
            switch (graphType) {
            case gtPolygon:
                if (penUp)
                    canvas.MoveTo(x, y);
                else
                    canvas.LineTo(x, y);
                break;
            case gtSteps:
                // A value holds for the time before it: the level runs from the previous x to its
                // own. After a gap the pen is moved there, so no riser joins the two sides.
                if (penUp)
                    canvas.MoveTo(xPrevious, y);
                else
                    canvas.LineTo(xPrevious, y);
                canvas.LineTo(x, y);
                break;
            case gtBars:
                Bar(canvas, xPrevious, x, y, yZero, inset);
                break;
            case gtCrosses:
                DrawCrossMarker(canvas, x, y, crossWidth, crossHeight);
                break;
            case gtDots:
                canvas.Line(x, y, x + 2, y);
                break;
            default:
                break;
            }
        }
        penUp = false;
        xPrevious = x;
        yPrevious = y;
        cursor.MoveBy(1);
    }
}

void PaintAggregates(TGraphCanvas& canvas, TSensorData& cursor, const TSsParameter& sensor,
                     const TSeriesPlot& plot, const TPlotMapping& map, int graphType, double inset)
{
    const int type = plot.ValueType;
    const double limit = FirstPeriod(type, plot.End);
    // Starts one period early because a value is drawn at the end of its period: for a start at
    // day 100, day 99 lands at 100 and day 100 at 101, so a curve already has a point at the left
    // edge.
    double p = PreviousPeriod(type, FirstPeriod(type, plot.Start));
    // Equals the x of the first value, which gives the extra period a bar of no width.
    int xPrevious = map.X(NextPeriod(type, p));
    bool penUp = true;
    const int yZero = map.Y(0);
    for (; p < limit; p = NextPeriod(type, p)) {
        const TPeriodValue value = PeriodValueOf(cursor, sensor, type, plot.SourceType, p);
        const int x = map.X(NextPeriod(type, p));
        // Unlike in PaintSingleValues, xPrevious moves on across a gap, so the next bar covers
        // just its own period.
        if (!value.HasValue) {
            penUp = true;
            xPrevious = x;
            continue;
        }
        const int y = map.Y(value.Of(plot.SourceType));
        if (graphType == gtBars) {
            Bar(canvas, xPrevious, x, yZero, y, inset);
        } else if (penUp) {
            canvas.MoveTo(x, y);
        } else if (graphType == gtPolygon) {
            canvas.LineTo(x, y);
        } else if (graphType == gtSteps) {
            canvas.LineTo(xPrevious, y);
            canvas.LineTo(x, y);
        }
        penUp = false;
        xPrevious = x;
    }
}

} // namespace

void PaintSensorGraph(TGraphCanvas& canvas, TSensorData& cursor, const TSsParameter& sensor, float& min,
                      float& max, const TSeriesPlot& plot)
{
    const int graphType = plot.GraphType == -1 ? sensor.GraphType : plot.GraphType;
    const double inset = BarInset(plot.Script);
    // A call for the range alone leaves the pen, brush and clip unset but still runs the range
    // steps below.
    if (plot.Draw) {
        canvas.SetSolidPen(plot.Color, plot.PenWidth);
        canvas.SetBrush({FillColour(plot.Script, plot.Color), plot.Fill});
        canvas.SetClipRect(plot.X0, plot.Y0, plot.X1, plot.Y1);
    }

    if (min == 0 && max == 0) {
        FindAutomaticRange(cursor, sensor, plot, min, max);
        // The notice is written even when Draw is off. Returning 0 to 1 keeps a following call
        // with the same variables from starting another automatic search.
        if (min == NoMinimum && max == NoMaximum) {
            const int height = (plot.Y1 - plot.Y0) / 10;
            DrawTextForDevice(canvas, plot.X0 + (plot.X1 - plot.X0) / 2, plot.Y0 + (plot.Y1 - plot.Y0) / 2, 0,
                              height, height, LangText(243), taCentre);
            canvas.ResetClip();
            min = 0;
            max = 1;
            return;
        }
        const TScriptGraphOptions* s = plot.Script;
        // Without script settings: 10 percent padding, no minimum range, and limits so wide that
        // ordinary values do not meet them. A fractional padding is cut, 7.5 to 7.
        RoundAxisRange(min, max, s && s->AxisPadding ? int(*s->AxisPadding) : 10,
                       s && s->AxisMinRange ? float(*s->AxisMinRange) : 0.0f,
                       s && s->AxisMin ? float(*s->AxisMin) : -1e14f,
                       s && s->AxisMax ? float(*s->AxisMax) : 1e14f);
    }
    // Tested after the automatic range, so configured limits of 0 and 0 are not searched here but
    // become 0 to 1 just below.
    if (min == 1 && max == 1)
        ConfiguredAxisRange(sensor, plot.ValueType, plot.SourceType, min, max);
    // An empty range would give the mapping a scale of 0 and flatten the curve.
    if (min == max || (min == NoMinimum && max == NoMaximum)) {
        min = 0;
        max = 1;
    }

    if (plot.Draw) {
        // The mapping copies min and max, so it can be built only now that they are final.
        const TPlotMapping map(plot.Start, plot.End, plot.X0, plot.X1, plot.Y0, plot.Y1, min, max);
        if (plot.ValueType == 0)
            PaintSingleValues(canvas, cursor, sensor, plot, map, graphType, inset);
        else
            PaintAggregates(canvas, cursor, sensor, plot, map, graphType, inset);
        // Drawn after the series so that the line lies on top, and before the clip is lifted.
        if (HasRedundancyLock(sensor))
            LockLine(canvas, map, sensor.RedLockTime);
    }
    // Later drawing on the canvas starts unclipped, unfilled and with width 1; the colours, pen
    // style and pen mode stay as they are.
    canvas.ResetClip();
    canvas.SetBrush({canvas.Brush().Color, false});
    canvas.SetPen({canvas.Pen().Color, 1, canvas.Pen().Style, canvas.Pen().Mode});
}

int TAxisRangeHolder::ValueToY(double v) const
{
    // Same projection as TPlotMapping::Y, so axis ticks meet the curve: on 0 to 50 over 0 to 6000,
    // 12.5 gives 1500. An empty range answers Y0 here, not 0.
    if (Max == Min)
        return Y0;
    return ClampCoordinate((v - Min) * (Y1 - Y0) / (Max - Min) + Y0);
}

double PaintSumGraph(TGraphCanvas& canvas, TSensorData& cursor, float& min, float& max,
                     TAxisRangeHolder& holder, const TSumPlot& plot)
{
    const double inset = BarInset(plot.Script);
    const QColor fill = FillColour(plot.Script, plot.Color);
    canvas.SetClipRect(plot.X0, plot.Y0, plot.X1, plot.Y1);
    canvas.SetSolidPen(plot.Color, plot.PenWidth);
    canvas.SetBrush({plot.Fill ? fill : QColor(Qt::white), plot.Fill});
    IPeriodStatisticService* statistics = PeriodStatisticService::Get();
    // In days. It shifts the time span that is summed, while the result is drawn at the unshifted
    // interval.
    const double offset = plot.OffsetSeconds / 86400.0;

    double lastSum = 0;
    // Equal limits ask for an automatic range and cost two passes; given limits go straight to the
    // drawing pass. The sums are computed afresh in each pass.
    const bool findRange = min == max;
    for (int pass = findRange ? 1 : 2; pass <= 2; ++pass) {
        // Starting both at 0 keeps zero inside an automatic range, so bars and fills have their
        // base line in the plot.
        double runningMax = 0;
        double runningMin = 0;
        // Built anew in each pass: the first has no usable range yet and draws nothing, the second
        // sees the limits just found.
        const TPlotMapping map(plot.Start, plot.End, plot.X0, plot.X1, plot.Y0, plot.Y1, min, max);
        const int yZero = map.Y(0);
        bool first = true;
        int yPrevious = 0;
        double intervalStart = CeilToInterval(plot.IntervalSeconds * 10, plot.Start);
        for (;;) {
            const double intervalEnd = RoundToMilliseconds(intervalStart + plot.IntervalSeconds / 86400.0);
            // An interval length of 0 or less would never advance, so it ends the loop at once. An
            // interval that ends after the plot's end or not before the lock is dropped whole:
            // with hourly sums and an end at half past, the last half hour is missing.
            if (plot.IntervalSeconds <= 0 || !TimeNotAfter(intervalEnd, plot.End) ||
                (plot.LockTime > 0 && !TimeBefore(intervalEnd, plot.LockTime)))
                break;
            const double sum = statistics ? statistics->RangeSum(cursor, plot.SumKind, plot.UnitSeconds,
                                                                 intervalStart + offset, intervalEnd + offset)
                                          : 0;
            lastSum = sum;
            runningMax = std::max(runningMax, sum);
            runningMin = std::min(runningMin, sum);
            if (pass == 2) {
                const int x = map.X(intervalEnd);
                const int y = map.Y(sum);
                const int xPrevious = map.X(intervalStart);
                // The fill comes before the line that borders it. A step can be filled from the
                // first interval on, a polygon only once there is a previous point.
                if (plot.Fill && plot.GraphType == gtSteps)
                    FillUnder(canvas, QPoint(xPrevious, y), QPoint(x, y), yZero, fill);
                else if (plot.Fill && plot.GraphType == gtPolygon && !first)
                    FillUnder(canvas, QPoint(xPrevious, yPrevious), QPoint(x, y), yZero, fill);
                if (plot.GraphType == gtPolygon) {
                    if (first)
                        canvas.MoveTo(x, y);
                    else
                        canvas.LineTo(x, y);
                } else if (plot.GraphType == gtSteps) {
                    if (first)
                        canvas.MoveTo(xPrevious, y);
                    else
                        canvas.LineTo(xPrevious, y);
                    canvas.LineTo(x, y);
                } else if (plot.GraphType == gtBars) {
                    Bar(canvas, xPrevious, x, y, yZero, inset);
                }
                first = false;
                yPrevious = y;
            }
            intervalStart = intervalEnd;
        }
        if (pass == 1) {
            // Widens to whole numbers: 12.3 becomes 13 and -0.4 becomes -1, while 0 stays 0.
            auto awayFromZero = [](double v) { return float(v >= 0 ? std::ceil(v) : std::floor(v)); };
            max = awayFromZero(runningMax);
            min = awayFromZero(runningMin);
        } else {
            LockLine(canvas, map, plot.LockTime);
        }
    }

    canvas.ResetClip();
    canvas.SetFontColor(Qt::black);
    // The limits are still equal here only if the search met nothing but zero sums or no interval
    // at all; the axis then shows 0 to 1.
    if (min == max)
        max = min + 1;
    // Filled before the axis is painted, because the axis projects through it; the caller keeps it
    // to place values on the same scale.
    holder = {min, max, plot.Y0, plot.Y1};
    canvas.SetSolidPen(Qt::black, 1);
    canvas.SetBrush({canvas.Brush().Color, false});
    if (plot.DrawAxis) {
        const int height = std::abs(plot.Y1 - plot.Y0);
        TValueAxis axis;
        axis.Unit = plot.Script && plot.Script->AxisUnit ? *plot.Script->AxisUnit : QString();
        axis.Title = plot.Script && plot.Script->AxisLabel ? *plot.Script->AxisLabel : QString();
        axis.Min = min;
        axis.Max = max;
        axis.Grid = plot.Grid;
        axis.ValueToCoordinate = [&holder](double v) { return holder.ValueToY(v); };
        axis.Format = plot.Script ? plot.Script->ValueFormat : QStringLiteral("0.00");
        axis.Y0 = plot.Y0;
        axis.Y1 = plot.Y1;
        axis.X0 = plot.X0;
        axis.X1 = plot.X1;
        // Both sizes follow the plot: a height of 6000 gives a font of 300, unless one is set, and
        // ticks of 133.
        axis.FontHeight = plot.AxisFontHeight != 0 ? plot.AxisFontHeight : height / 20;
        axis.TickLength = height / 45;
        PaintValueAxis(nullptr, canvas, axis);
    }
    // The sum of the last complete interval, or 0 when there was none.
    return lastSum;
}

bool GetSeriesValueRange(TSensorData& cursor, float& min, float& max, double start, double end)
{
    // Overwrites whatever the caller passed in; with no valid value the inverted pair stays and
    // the result is false. The cursor is left moved.
    min = NoMinimum;
    max = NoMaximum;
    bool found = false;
    cursor.Locate(start);
    ScanForward(cursor, [&](double t, float value, std::uint16_t flags) {
        // The end is tested before the flags, so an invalid value past it also answers false.
        if (!NotAfter(t, end))
            return false;
        if (!Invalid(flags)) {
            WidenRange(value, min, max);
            found = true;
        }
        return true;
    });
    return found;
}
