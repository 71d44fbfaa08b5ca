#include "graph/window/SingleValueCurve.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationRecords.h"
#include "graph/draw/GraphCanvas.h"
#include "graph/draw/GraphText.h"
#include "graph/window/CurveDecorations.h"
#include "graph/window/GraphSensor.h"
#include "graph/window/MultiGraphConfig.h"

#include <cmath>

namespace {
constexpr std::uint16_t ChangedMarks = vfChanged | vfEditMark;

// Accumulates the range statistics of the values read (sums in extended precision).
struct TStatsAccumulator {
    long double Sum = 0;
    long double WeightedSum = 0;
    long double Weight = 0;
    TRangeStats Stats;

    void Use(double t, float v, double from, bool aperiodic)
    {
        if (aperiodic) {
            WeightedSum += (long double)v * (t - from);
            Weight += t - from;
        }
        Sum += v;
        if (v < Stats.Min) {
            Stats.Min = v;
            Stats.MinTime = t;
        }
        if (v > Stats.Max) {
            Stats.Max = v;
            Stats.MaxTime = t;
        }
        ++Stats.ValidCount;
    }
    TRangeStats Finish(bool aperiodic)
    {
        Stats.Sum = double(Sum);
        if (aperiodic && Weight != 0)
            Stats.Mean = double(WeightedSum / Weight);
        else
            Stats.Mean = Stats.ValidCount > 0 ? double(Sum / Stats.ValidCount) : 0;
        return Stats;
    }
};

// Number of missing values of an equidistant series between two stamps (rounded half to even).
int MissingValues(double from, double to, int intervalTenths)
{
    const int g = int(std::nearbyint((to - from) * 864000.0 / intervalTenths)) - 1;
    return g < 0 ? 0 : g;
}

// Where the first value's weight starts: the range start when the value lies on the start's
// day, else the start of the value's own day (a stamp at midnight closes the day before).
double InitialWeightStart(double startTime, double firstTime)
{
    const double firstDay = DayOfTimeStamp(firstTime);
    return firstDay == DayOfTimeStamp(startTime) ? startTime : firstDay;
}

// Where a day gap after the stamp p begins: the middle of the next calendar day.
double DayGapStart(double p)
{
    const double day = std::floor(p);
    return p == day ? day + 0.5 : day + 1.5;
}

TCurveOutcome FillCache(TSensorData& cursor, const TSsParameter& sensor, const TGraphView& view,
                        const TSingleCurveRequest& request, TGraphCache& cache, TRangeStats& stats)
{
    const bool aperiodic = sensor.Aperiodic != 0;
    const int interval = aperiodic ? 0 : sensor.Interval;
    const double intervalDays = interval / 864000.0;
    cache.CachedStart = view.StartTime;
    cache.CachedEnd = view.EndTime;
    cache.Clear();
    const TTimeToX timeToX(view);
    TStatsAccumulator acc;
    stats = TRangeStats{};

    // The range starts after StartTime: a value stamped at the start belongs to the period before.
    cursor.Locate(view.StartTime + TenthOfSecond);
    if (cursor.AtEnd || cursor.CurTime == 0 || TimeNotBefore(cursor.CurTime, view.EndTime))
        return TCurveOutcome::NoValues;

    double p = InitialWeightStart(view.StartTime, cursor.CurTime);
    if (interval > 0 && !(cursor.CurFlags & vfNoValue) &&
        TimeAfter(cursor.CurTime - intervalDays, view.StartTime)) {
        p = cursor.CurTime - intervalDays;
        if (request.Tolerance < 2)
            cache.AddGap(timeToX, p);
    }
    int skipped = 0;
    while ((cursor.CurFlags & vfNoValue) && !cursor.AtEnd && TimeNotAfter(cursor.CurTime, view.EndTime)) {
        ++acc.Stats.Count;
        p = cursor.CurTime;
        ++skipped;
        cursor.MoveBy(1);
    }
    if (cursor.AtEnd || TimeAfter(cursor.CurTime, view.EndTime)) {
        stats = acc.Stats;
        return skipped > 0 ? TCurveOutcome::NoValidValues : TCurveOutcome::NoValues;
    }
    if (skipped > 0)
        cache.AddGap(timeToX, p, skipped);

    acc.Stats.Drawable = true; // the loop starts on a value that is drawn
    int missing = 0;
    const double endLimit = view.EndLimit();
    while (!cursor.AtEnd && cursor.CurTime < endLimit) {
        const double t = cursor.CurTime;
        const float v = cursor.CurValue;
        const std::uint16_t flags = cursor.CurFlags;
        const bool drawable = !(flags & vfNoValue);
        if (drawable && !(flags & vfNotForStatistics))
            acc.Use(t, v, p, aperiodic);
        acc.Stats.Count += 1 + missing;
        if (missing >= 1) {
            cache.AddGap(timeToX, p + intervalDays);
            // A longer gap is marked again one interval before the value, where its step or bar
            // begins (one missing value has a single gap point).
            if (missing >= 2)
                cache.AddGap(timeToX, t - intervalDays);
        }
        p = t;
        cursor.MoveBy(1);
        // The plain comparison first: the grid test runs only for the rare value that goes back.
        if (!cursor.AtEnd && acc.Stats.CorruptDay == 0 &&
            ((cursor.CurTime < p && TimeBefore(cursor.CurTime, p)) || cursor.BlockDamaged))
            acc.Stats.CorruptDay = DayOfTimeStamp(cursor.CurTime);
        int passedOver = 0;
        if (request.Tolerance >= 1)
            while (!cursor.AtEnd && (cursor.CurFlags & vfNoValue) &&
                   TimeNotAfter(cursor.CurTime, view.EndTime)) {
                ++passedOver;
                cursor.MoveBy(1);
            }
        acc.Stats.Count += passedOver;
        // The column of the value counts the missing values before it and the entries passed over
        // after it, as the statistics do.
        const int counted = 1 + missing + passedOver;
        if (drawable)
            cache.Add(timeToX, false, flags & ChangedMarks, flags & vfNotForStatistics, t, v, counted);
        else
            cache.AddGap(timeToX, t, counted);
        if (cursor.AtEnd)
            break;
        const double next = cursor.CurTime;
        missing = request.Tolerance == 0 && interval > 0 ? MissingValues(p, next, interval) : 0;
        const bool dayGaps =
            !sensor.Manual && request.Tolerance != 2 &&
            ((aperiodic && request.Tolerance < 2) || (interval > 0 && request.Tolerance == 1));
        if (dayGaps && !(cursor.CurFlags & vfNoValue) && DayOfTimeStamp(next) - DayOfTimeStamp(p) > 1) {
            cache.AddGap(timeToX, DayGapStart(p));
            const double beforeNext = std::floor(next) - 0.5;
            if (DayOfTimeStamp(next) - DayOfTimeStamp(p) > 2)
                cache.AddGap(timeToX, beforeNext);
            // The next value weighs from the middle of the day before it, not from the gap.
            p = beforeNext;
        }
    }
    // A gap up to the end of the view when the series goes on after it.
    if (interval > 0 && !sensor.Manual && request.Tolerance == 0 && !cursor.AtEnd &&
        TimeBefore(p + intervalDays, view.EndTime))
        cache.AddGap(timeToX, p + intervalDays);
    stats = acc.Finish(aperiodic);
    cache.Stats = stats;
    cache.Valid = !cache.Disabled;
    // Values kept from the statistics are still drawn: the range is not reported as empty.
    return TCurveOutcome::Drawn;
}
} // namespace

void DrawNoValuesNote(TGraphCanvas& canvas, TCurveOutcome outcome, int fontHeight)
{
    if (outcome == TCurveOutcome::Drawn)
        return;
    const QString text = LangText(outcome == TCurveOutcome::NoValues ? 242 : 243);
    canvas.SetFontColor(Qt::black);
    DrawUnclippedText(canvas, (PlotX0 + PlotX1) / 2, (PlotY0 + PlotY1) / 2 + fontHeight, 0, 2 * fontHeight,
                      text, taCentre);
}

TCurveOutcome PaintSingleValueCurve(TGraphCanvas& canvas, TSensorData& cursor, const TSsParameter& sensor,
                                    const TGraphView& view, const TSingleCurveRequest& request,
                                    TGraphCache& cache, TRangeStats& stats)
{
    TCurveOutcome outcome = TCurveOutcome::Drawn;
    const bool fromCache = cache.Valid && !cache.Disabled;
    if (fromCache) {
        stats = cache.Stats;
        if (!stats.Drawable)
            outcome = stats.Count == 0 ? TCurveOutcome::NoValues : TCurveOutcome::NoValidValues;
    } else {
        outcome = FillCache(cursor, sensor, view, request, cache, stats);
        if (outcome != TCurveOutcome::Drawn) {
            cache.Stats = stats;
            cache.Valid = !cache.Disabled;
        }
    }
    canvas.SetSolidPen(request.Colors.Curve, request.PenWidth);
    cache.Draw(canvas, view, request.GraphType, request.Colors);
    // A zoom that kept the cache draws part of its columns: the counts are of what is drawn now.
    if (fromCache && stats.Drawable) {
        stats.Count = cache.CountTotal;
        stats.ValidCount = cache.ValidTotal;
    }
    if (outcome == TCurveOutcome::Drawn)
        DrawLockMarker(canvas, sensor, view, request.LockColor, request.FontHeight);
    return outcome;
}

TCurveColors SingleCurveColors(const TGraphSensor& sensor, bool multigraph)
{
    TCurveColors colors;
    colors.Curve = sensor.Settings.Color;
    colors.Changed = colors.NotForStat = colors.Curve;
    if (!multigraph && sensor.Params.ShowChanged)
        colors.Changed = ColorFromStored(CurrentProgramOptions().Modified_Color);
    if (!multigraph && sensor.Params.ShowNotForStatistics)
        colors.NotForStat = ColorFromStored(CurrentProgramOptions().NfS_Color);
    return colors;
}
