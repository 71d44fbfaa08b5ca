/*
 * Keeps a series' rows in memory, in time order, until SaveToSensor streams them to the sensor in
 * one pass. Rows are grouped by calendar day, each day a vector sorted by time. The adding methods
 * turn the time into a table key, find the day with DayOf and the place with Seek, and store
 * through Insert, so a key occurs at most once. Two rules hold between calls: no day is left
 * without rows, and rowCount is the total over the days.
 */
#include "core/series/StagingSeries.h"

#include "core/base/DateHelpers.h"
#include "platform/table/Table.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int MinutesPerDay = 1440;

// Floor puts a row stamped exactly at midnight into the day that begins there, not the one that
// ends.
qint64 DayKey(double timeKey)
{
    return qint64(std::floor(timeKey));
}

} // namespace

float StagedValue(double value)
{
    // The check follows the narrowing, so a double beyond float range, such as 1e39, is refused as
    // well as NaN and infinity.
    const float stored = static_cast<float>(value);
    if (!std::isfinite(stored))
        throw ETableError(
            QStringLiteral("'%1' is not a valid floating point value for field 'VALUE'").arg(double(stored)));
    return stored;
}

// Walks the series once, forward only. It holds a reference and a map iterator, so the series must
// outlive it and stay unchanged while it is read.
class TStagingSeries::TRowSource : public TValueRowSource {
public:
    explicit TRowSource(const TStagingSeries& series) : series(series), day(series.days.begin()), position(0)
    {
    }
    bool Next(TValueRow& row) override
    {
        while (day != series.days.end() && position >= day->second.size()) {
            ++day;
            position = 0;
        }
        if (day == series.days.end())
            return false;
        const TRow& r = day->second[position++];
        row = {r.Time, double(r.Value), r.Flags};
        return true;
    }
    int RowCount() override { return series.rowCount; }

private:
    const TStagingSeries& series;
    TDays::const_iterator day;
    size_t position;
};

TStagingSeries::TStagingSeries(const QString& folder, const QString& name, std::int32_t interval,
                               int workspace)
    : claim(folder, name, workspace), interval(interval), lastDay(days.end())
{
}

// Remembers the last day used, so a run of rows for one day searches the map once. A missing day
// is created empty; the caller must put a row in it.
TStagingSeries::TDayRows& TStagingSeries::DayOf(double key)
{
    const qint64 day = DayKey(key);
    if (lastDay == days.end() || lastDay->first != day)
        lastDay = days.try_emplace(day).first;
    return lastDay->second;
}

TStagingSeries::TDayRows::iterator TStagingSeries::Seek(TDayRows& day, double key)
{
    // Rows arriving in ascending order take this exit and skip the binary search.
    if (day.empty() || day.back().Time < key)
        return day.end();
    return std::lower_bound(day.begin(), day.end(), key,
                            [](const TRow& row, double k) { return row.Time < k; });
}

void TStagingSeries::Insert(TDayRows& day, TDayRows::iterator at, const TRow& row)
{
    // A day of a periodic series that gets a second row mostly gets all of its grid: room for
    // them (up to a minute grid) at once instead of growing step by step. A day of one value
    // takes no more.
    if (day.size() == 1 && interval > 0) {
        // reserve may move the rows and invalidate the iterator, so the position is carried over
        // as an offset. An interval of 6000 tenths reserves 144 rows; one of 10 would give 86400
        // and is capped at 1440.
        const auto offset = at - day.begin();
        day.reserve(size_t(std::min(TenthsPerDay / interval, MinutesPerDay)));
        at = day.begin() + offset;
    }
    day.insert(at, row);
    ++rowCount;
}

bool TStagingSeries::AppendValue(std::uint16_t flags, double t, double value)
{
    const double key = TableTimeKey(t);
    // Checked before DayOf, so a refused value leaves no empty day behind.
    const float stored = StagedValue(value);
    TDayRows& day = DayOf(key);
    const auto at = Seek(day, key);
    if (at != day.end() && at->Time == key)
        throw EDatabaseError(EDatabaseError::TKind::KeyViolation,
                             QStringLiteral("Key violation in table %1").arg(claim.FilePath()));
    Insert(day, at, {key, stored, flags});
    return true;
}

bool TStagingSeries::AddValue(std::uint16_t flags, bool replaceExcluded, double t, double value)
{
    const double key = TableTimeKey(t);
    const float stored = StagedValue(value);
    TDayRows& day = DayOf(key);
    const auto at = Seek(day, key);
    if (at == day.end() || at->Time != key) {
        Insert(day, at, {key, stored, flags});
        return true;
    }
    // On an occupied time the new row wins only if it counts for statistics and the old one does
    // not; otherwise the old row stays and the result is false.
    if (replaceExcluded && !(flags & vfNotForStatistics) && (at->Flags & vfNotForStatistics)) {
        at->Value = stored;
        at->Flags = flags;
        return true;
    }
    return false;
}

void TStagingSeries::DeleteRange(double from, double to)
{
    const double key = TableTimeKey(from);
    auto day = days.lower_bound(DayKey(key));
    bool first = true;
    while (day != days.end()) {
        TDayRows& rows = day->second;
        auto begin = first ? Seek(rows, key) : rows.begin();
        first = false;
        auto end = begin;
        while (end != rows.end() && TimeNotBefore(end->Time, from) && TimeNotAfter(end->Time, to))
            ++end;
        // Rows left after the range in this day mean that later days lie beyond it too.
        const bool reachedDayEnd = end == rows.end();
        rowCount -= int(end - begin);
        rows.erase(begin, end);
        day = rows.empty() ? days.erase(day) : std::next(day);
        if (!reachedDayEnd)
            break;
    }
    // The remembered day may just have been erased.
    lastDay = days.end();
}

void TStagingSeries::FillMissingOfDay(double day)
{
    if (interval <= 0)
        return;
    const int points = TenthsPerDay / interval;
    const double midnight = std::trunc(day);
    for (int k = 1; k <= points; ++k) {
        const double key = TableTimeKey(RoundToMilliseconds(midnight + double(k) * interval / TenthsPerDay));
        // Looked up for each point because the last one can be the next midnight: with 6000
        // tenths, point 144 belongs to the following day.
        TDayRows& rows = DayOf(key);
        const auto at = Seek(rows, key);
        if (at == rows.end() || at->Time != key)
            Insert(rows, at, {key, 0.0f, vfPlaceholder});
    }
}

double TStagingSeries::FirstTime() const
{
    // front() relies on no stored day being empty; an empty series gives 0.
    return days.empty() ? 0 : days.begin()->second.front().Time;
}

double TStagingSeries::LastTime() const
{
    return days.empty() ? 0 : days.rbegin()->second.back().Time;
}

TDayWriterResult TStagingSeries::SaveToSensor(const QString& stationFolder, const QString& sensor,
                                              bool computed, bool allDays, bool keepNoOriginal,
                                              TDayWriterSettings extra)
{
    TRowSource rows(*this);
    return SaveRowsToSensor(rows, interval, stationFolder, sensor, computed, allDays, keepNoOriginal, extra);
}
