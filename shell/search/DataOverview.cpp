#include "shell/search/DataOverview.h"

#include "core/base/DateHelpers.h"
#include "core/base/StationNumbers.h"
#include "core/base/TimeBound.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceRows.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationParams.h"
#include "platform/table/Table.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// A day's walk steps through any series by its cursor.
class TCursorSteps {
public:
    explicit TCursorSteps(TSensorData& series) : series(series) {}
    void Locate(double t) { series.Locate(t); }
    bool AtEnd() const { return series.AtEnd; }
    double Time() const { return series.CurTime; }
    bool Flagged() const { return series.CurFlags & vfNotForStatistics; }
    void Next() { series.MoveBy(1); }
    void Leave() {}

private:
    TSensorData& series;
};

// A day's walk through a stored series reads the loaded day's records itself, as the cursor's
// steps would show them, and leaves the cursor alone meanwhile: the walk's position stays out
// of the cursor's memory, which every step would otherwise have to wait for. The cursor is moved
// to the walk's record before the walk steps out of the day and when it leaves, so it ends
// exactly where its own steps would have taken it.
class TStoredDaySteps {
public:
    explicit TStoredDaySteps(TBinSensorData& cursor) : cursor(cursor) {}
    void Locate(double t)
    {
        cursor.Locate(t);
        TakeCursor();
    }
    bool AtEnd() const { return atEnd; }
    double Time() const { return time; }
    bool Flagged() const { return flags & vfNotForStatistics; }
    void Next()
    {
        if (index < count) [[likely]] {
            ++index;
            time = cursor.LoadedTime(index);
            flags = cursor.LoadedFlags(index);
            return;
        }
        Leave();
        cursor.MoveBy(1);
        TakeCursor();
    }
    void Leave()
    {
        if (!atEnd && index != cursor.CurIndex)
            cursor.MoveBy(index - cursor.CurIndex);
    }

private:
    void TakeCursor()
    {
        atEnd = cursor.AtEnd;
        time = cursor.CurTime;
        flags = cursor.CurFlags;
        index = cursor.CurIndex;
        count = atEnd ? 0 : cursor.LoadedCount();
    }

    TBinSensorData& cursor;
    int index = 0;
    int count = 0; // records of the loaded day; 0 hands every step to the cursor
    double time = 0;
    std::uint16_t flags = 0;
    bool atEnd = true;
};

// What a day's walk carries from value to value: the time of the value it left last, that of the
// last valid value it stepped onto, and whether it met flagged values.
struct TWalkTimes {
    double Previous;
    double LastValid;
    bool FlaggedMet = false;
};

// Moves over a run of flagged values up to the end of the day after; true when the run makes a
// gap longer than allowed since the last valid value.
template <class TSteps>
bool FlaggedRunIsGap(TSteps& series, double day, const TTimeBound& gapAfter, TWalkTimes& walk)
{
    walk.FlaggedMet = true;
    while (!series.AtEnd() && series.Flagged() && series.Time() <= day + 2) {
        walk.Previous = series.Time();
        series.Next();
    }
    return gapAfter.After(series.Time() - walk.LastValid);
}

// One step on: Previous takes the time left, LastValid the new value's time when it counts.
template <class TSteps>
void StepOn(TSteps& series, TWalkTimes& walk)
{
    walk.Previous = series.Time();
    series.Next();
    if (!series.AtEnd() && !series.Flagged())
        walk.LastValid = series.Time();
}

// The values of a periodic series' day up to its end: true at a step longer than the interval.
template <class TSteps>
bool PeriodicGap(TSteps& series, const TTimeBound& step, const TTimeBound& gapAfter, double day,
                 TWalkTimes& walk)
{
    const double end = day + 1;
    while (!series.AtEnd() && series.Time() <= end) {
        if (step.After(series.Time() - walk.Previous))
            return true;
        if (!series.Flagged())
            StepOn(series, walk);
        else if (FlaggedRunIsGap(series, day, gapAfter, walk))
            return true;
    }
    return false;
}

// The values of an aperiodic series' day up to its end: true at a step longer than the allowed gap.
template <class TSteps>
bool AperiodicGap(TSteps& series, double gap, const TTimeBound& gapAfter, double day, TWalkTimes& walk)
{
    const double end = day + 1;
    while (!series.AtEnd() && series.Time() <= end) {
        if (series.Flagged()) {
            if (FlaggedRunIsGap(series, day, gapAfter, walk))
                return true;
            if (series.AtEnd())
                return false;
        }
        if (series.Time() - walk.Previous > gap)
            return true;
        StepOn(series, walk);
    }
    return false;
}

// The state of one day, walked with TSteps over cursor; the walk starts by locating the day.
template <class TSteps, class TCursor>
TDayState WalkDay(TCursor& cursor, int intervalTenths, double day, bool isToday, const TDayStateRules& rules)
{
    TSteps series(cursor);
    const TTimeBound gapAfter(rules.AllowedGap);
    const double gap = rules.AllowedGap;
    series.Locate(day + 0.1 / 86400.0);
    TWalkTimes walk{day, day};
    bool gapFound = intervalTenths != 0
                        ? PeriodicGap(series, TTimeBound(RoundToMilliseconds(intervalTenths / 864000.0)),
                                      gapAfter, day, walk)
                        : AperiodicGap(series, gap, gapAfter, day, walk);
    series.Leave();
    // The stretch from the day's last value to the next day's first counts for every past day.
    if (!gapFound && !isToday && !series.AtEnd() && DayOfTimeStamp(series.Time()) == day + 1 &&
        series.Time() - walk.Previous > gap)
        gapFound = true;
    if (gapFound)
        return TDayState::Gap;
    return walk.FlaggedMet && rules.MarkInvalid ? TDayState::Invalid : TDayState::Present;
}

} // namespace

TDayStates ComputeDayStates(TSensorData& series, int intervalTenths, double today, const TDayStateRules& rules)
{
    std::array<double, OverviewDayCount> days{};
    double day = std::floor(today);
    for (double& d : days) {
        d = day;
        day = RoundToMilliseconds(day - 1);
    }
    // Oldest day first: a day's walk ends on the next day's first value, so the next day's
    // Locate stays in the loaded block and the block shows that the day is stored.
    auto* stored = dynamic_cast<TBinSensorData*>(&series);
    TDayStates states{};
    for (int i = OverviewDayCount - 1; i >= 0; --i) {
        const double d = days[static_cast<size_t>(i)];
        const bool inLoadedBlock = stored && stored->BlockCount > 0 && std::trunc(stored->BlockDate) == d;
        if (!inLoadedBlock && !series.DayExists(d + 0.5))
            states[static_cast<size_t>(i)] = TDayState::Missing;
        else if (rules.MarkGaps && stored)
            states[static_cast<size_t>(i)] = WalkDay<TStoredDaySteps>(*stored, intervalTenths, d, i == 0, rules);
        else if (rules.MarkGaps)
            states[static_cast<size_t>(i)] = WalkDay<TCursorSteps>(series, intervalTenths, d, i == 0, rules);
        else
            states[static_cast<size_t>(i)] = TDayState::Present;
    }
    return states;
}

TOverviewBuild::TOverviewBuild(QList<TSearchResult> results, const TDayStateRules& rules, double today)
    : results(std::move(results)), rules(rules), today(today)
{
}

TOverviewBuild::~TOverviewBuild() = default;

void TOverviewBuild::Step()
{
    if (AtEnd())
        return;
    const TSearchResult& result = results[position++];
    if (result.Workspace != lastWorkspace) {
        lines.append({TOverviewLineKind::Workspace, QLatin1Char('[') + result.WorkspaceName + QLatin1Char(']'),
                      result.Workspace, {}, {}, {}, {}});
        lastWorkspace = result.Workspace;
        lastStation.clear();
    }
    if (result.Station != lastStation)
        StartStation(result);
    if (!result.Sensor.isEmpty())
        AddSensorLine(result);
}

void TOverviewBuild::StartStation(const TSearchResult& result)
{
    lastStation = result.Station;
    lines.append({TOverviewLineKind::Station, QStringLiteral("   [") + result.StationName + QLatin1Char(']'),
                  result.Workspace, result.Station, {}, {}, {}});
    sensorTable.reset();
    try {
        stationFolder = GetStationDir(result.Workspace, result.Station);
    } catch (const EInvalidNumber&) {
        return;  // a number that cannot name a folder has no sensors to show
    }
    sensorTable = OpenWorkspaceTable(stationFolder, QStringLiteral("SS_DATEI"), result.Workspace, TOpenMode::ReadOnly);
}

void TOverviewBuild::AddSensorLine(const TSearchResult& result)
{
    if (!sensorTable ||
        !sensorTable->Locate({QStringLiteral("NR")}, {result.Sensor}, loCaseInsensitive))
        return;
    TSsParameter params;
    if (!ReadSensorParams(sensorTable.get(), stationFolder, result.Sensor, result.Workspace, params))
        return;
    TOverviewLine line{TOverviewLineKind::Sensor, QStringLiteral("      ") + result.SensorName, result.Workspace,
                       result.Station, result.Sensor, {}, {}};
    try {
        QString folder = stationFolder, station = result.Station, sensor = result.Sensor;
        const int interval = params.Interval;
        std::unique_ptr<TBinSensorData> series =
            TBinSensorData::CreateFromParams(folder, station, sensor, params, result.Workspace);
        if (series->LastValidTime != 0)
            line.LastValid = std::floor(series->LastValidTime * 1440.0 + 1e-6) / 1440.0;
        line.States = ComputeDayStates(*series, interval, today, rules);
    } catch (const std::exception&) {
        // A series that cannot be opened shows as a sensor without data.
        line.LastValid.reset();
    }
    FreeVirtualDefinition(params);
    lines.append(line);
}

int GapWidthMinutes(const QString& itemText)
{
    const QString text = itemText.toUpper();
    const int minutes = text.section(QLatin1Char(' '), 0, 0).toInt();
    return text.contains(QLatin1Char('H')) ? minutes * 60 : minutes;
}

int DaysOfItem(const QString& itemText)
{
    static const QRegularExpression nonDigits(QStringLiteral("\\D"));
    const int days = QString(itemText).remove(nonDigits).toInt();
    return days > 0 ? days : 3;
}

TOverviewPeriod PeriodAroundDay(double date)
{
    return {std::floor(date - 1), std::floor(date + 2)};
}

TBarSpan OverviewDayBar(int day, int daysShown, int barWidth)
{
    const int x = std::clamp(static_cast<int>(std::lround(double(daysShown - day) / daysShown * barWidth)), 0, barWidth);
    return {static_cast<int>(std::lround(x - double(barWidth) / daysShown)), x};
}

std::optional<double> OverviewDateAt(int x, int barWidth, int daysShown, double now)
{
    if (x <= 0 || x >= barWidth || daysShown <= 0)
        return std::nullopt;
    return std::floor(now + 1) - daysShown + x / (double(barWidth) / daysShown);
}
