/*
 * Keeps one sensor's readings as a vector sorted by time and moves a table-like cursor over it.
 * The seek and step helpers change only the private position and marks; Read then copies the
 * reading, and usually the marks, into the public cursor fields, so each public move ends with it.
 * Binary search depends on Put keeping the times ascending and unique. TLiveRunCopies fills a
 * series once from its source and afterwards extends it row by row.
 */
#include "graph/window/LiveSeries.h"

#include "core/series/CursorInterpolation.h"
#include "core/series/MonitoringTable.h"
#include "core/series/TmpSensorData.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

void TLiveSeries::Put(double t, float value, std::uint16_t flags)
{
    const TPoint point{TableTimeKey(t), value, flags};
    // Readings normally arrive in time order, so appending is tried before any search. Comparing
    // the rounded key makes two readings within the same millisecond one point.
    if (points.empty() || points.back().Time < point.Time) {
        points.push_back(point);
    } else if (points.back().Time == point.Time) {
        points.back() = point;
    } else {
        const auto at = std::lower_bound(points.begin(), points.end(), point.Time,
                                         [](const TPoint& p, double time) { return p.Time < time; });
        if (at != points.end() && at->Time == point.Time)
            *at = point;
        else
            points.insert(at, point);
    }
    FirstTime = points.front().Time;
    LastTime = t;
}

void TLiveSeries::CopyFrom(TSensorData& source)
{
    // A source without values stands on no time after First.
    for (source.First(); !source.AtEnd && source.CurTime != 0; source.MoveBy(1))
        Put(source.CurTime, source.CurValue, source.CurFlags);
}

// Gives 0 while the cursor stands on no reading (position -1).
double TLiveSeries::PointTime() const
{
    return position >= 0 ? points[size_t(position)].Time : 0;
}

// With readings at 10.0, 10.5 and 11.0, seeking 10.2 lands on 10.5, while 11.2 fails and stays on
// 11.0. A successful seek clears both marks, even on the first or last reading.
bool TLiveSeries::Seek(double t)
{
    const double key = TableTimeKey(t);
    const auto at = std::lower_bound(points.begin(), points.end(), key,
                                     [](const TPoint& p, double time) { return p.Time < time; });
    if (at == points.end()) {
        position = int(points.size()) - 1;
        atFirst = points.empty();
        atLast = true;
        return false;
    }
    position = int(at - points.begin());
    atFirst = atLast = false;
    return true;
}

// Reaching the last reading does not set the mark; only a further step does. A loop that runs
// until AtEnd therefore still handles the last reading.
void TLiveSeries::Next()
{
    if (position >= 0 && position + 1 < Count()) {
        ++position;
        atFirst = atLast = false;
    } else {
        atLast = true;
    }
}

void TLiveSeries::Prior()
{
    if (position > 0) {
        --position;
        atFirst = atLast = false;
    } else {
        atFirst = true;
    }
}

void TLiveSeries::Read(bool setMarks)
{
    if (position >= 0) {
        const TPoint& point = points[size_t(position)];
        CurTime = point.Time;
        CurValue = point.Value;
        CurFlags = point.Flags;
    } else {
        CurTime = 0;
        CurValue = 0;
        CurFlags = 0;
    }
    if (setMarks) {
        AtBegin = atFirst;
        AtEnd = atLast;
    }
}

void TLiveSeries::MoveBy(int n)
{
    AtBegin = AtEnd = false;
    // Stops at the mark, so a large n costs no more steps than there are readings.
    for (; n > 0 && !atLast; --n)
        Next();
    for (; n < 0 && !atFirst; ++n)
        Prior();
    Read();
}

void TLiveSeries::MoveByDays(int n)
{
    Seek(PointTime() + n);
    Read();
}

void TLiveSeries::First()
{
    position = points.empty() ? -1 : 0;
    atFirst = true;
    atLast = points.empty();
    Read();
    // The public marks are cleared even for an empty series, so callers detect emptiness by
    // CurTime being 0, as CopyFrom does with its source.
    AtBegin = AtEnd = false;
}

void TLiveSeries::Last()
{
    position = int(points.size()) - 1;
    atFirst = points.empty();
    atLast = true;
    // Leaves the public marks as they were, although the private atLast is set and a following
    // MoveBy(1) stays here.
    Read(false);
}

void TLiveSeries::FirstOfDay()
{
    Seek(std::trunc(PointTime()));
    Read();
}

void TLiveSeries::LastOfDay()
{
    // On the last day no point lies at or after the next midnight: the last point is the day's.
    if (Seek(std::trunc(PointTime()) + 1))
        Prior();
    Read();
}

// True only for a reading at t itself; otherwise the cursor is left on the next later reading, or
// on the last one if none follows.
bool TLiveSeries::Locate(double t)
{
    const bool found = Seek(t);
    Read();
    if (!found)
        AtEnd = true;
    return SameTime(CurTime, t);
}

bool TLiveSeries::DayExists(double)
{
    return true;
}

// Counts from inclusive to exclusive: readings at 10.0, 10.5 and 11.0 give 2 for 10 to 11. The
// cursor moves and ends on the reading at or after the upper bound, or on the last.
int TLiveSeries::CountBetween(double from, double to)
{
    int count = 0;
    if (Seek(from))
        for (; !atLast && PointTime() < to; Next())
            ++count;
    Read();
    return count;
}

double TLiveSeries::InterpolatedValue(double t, std::uint16_t& flags)
{
    if (points.empty()) {
        flags = vfNoValue;
        return 0;
    }
    return InterpolateBetweenNeighbours(*this, t, InterpolateAcrossDays, flags);
}

double TLiveSeries::TransformValue(double, double)
{
    throw std::logic_error("TransformValue is not provided for monitored values");
}

double TLiveSeries::ReTransformValue(double, double)
{
    throw std::logic_error("ReTransformValue is not provided for monitored values");
}

TLiveSeries* TLiveRunCopies::CopyOf(TVirtualTmpSensorData* source)
{
    if (!source)
        return nullptr;
    for (const TCopy& copy : copies)
        if (copy.Source == source)
            return copy.Series.get();
    // Each series is held by pointer, so addresses already handed out stay valid when the vector
    // of copies grows. They live as long as this object.
    auto series = std::make_unique<TLiveSeries>();
    series->CopyFrom(*source);
    copies.push_back({source, std::move(series)});
    return copies.back().Series.get();
}

// Must run while the sources' pending fields still hold the row for t, since the value and flags
// are read from there and not from the table.
void TLiveRunCopies::TakeRow(double t)
{
    for (TCopy& copy : copies)
        copy.Series->Put(t, copy.Source->PendingValue, copy.Source->PendingFlags);
}
