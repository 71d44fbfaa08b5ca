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

template <class TCursor>
bool Flagged(const TCursor& series)
{
    return series.CurFlags & vfNotForStatistics;
}

// Moves over a run of flagged values up to limit; previous takes each one's time.
template <class TCursor>
void SkipFlaggedRun(TCursor& series, double limit, double& previous)
{
    while (!series.AtEnd && Flagged(series) && series.CurTime <= limit) {
        previous = series.CurTime;
        series.MoveBy(1);
    }
}

// One step on: previous takes the time left, lastValid the new value's time when it counts.
template <class TCursor>
void StepOn(TCursor& series, double& previous, double& lastValid)
{
    previous = series.CurTime;
    series.MoveBy(1);
    if (!series.AtEnd && !Flagged(series))
        lastValid = series.CurTime;
}

// TCursor is the stored series' cursor itself where it can be, so that its steps inside a day
// are inline.
template <class TCursor>
TDayState WalkDay(TCursor& series, int intervalTenths, double day, bool isToday, const TDayStateRules& rules)
{
    const TTimeBound step(RoundToMilliseconds(intervalTenths / 864000.0));
    const TTimeBound gapAfter(rules.AllowedGap);
    const double gap = rules.AllowedGap;
    series.Locate(day + 0.1 / 86400.0);
    double previous = day;
    double lastValid = day;
    bool gapFound = false;
    bool flaggedMet = false;
    const double end = day + 1;
    while (!gapFound && !series.AtEnd && series.CurTime <= end) {
        if (intervalTenths != 0) {
            if (step.After(series.CurTime - previous)) {
                gapFound = true;
            } else if (Flagged(series)) {
                flaggedMet = true;
                SkipFlaggedRun(series, day + 2, previous);
                gapFound = gapAfter.After(series.CurTime - lastValid);
            } else {
                StepOn(series, previous, lastValid);
            }
            continue;
        }
        if (Flagged(series)) {
            flaggedMet = true;
            SkipFlaggedRun(series, day + 2, previous);
            if (gapAfter.After(series.CurTime - lastValid)) {
                gapFound = true;
                continue;
            }
            if (series.AtEnd)
                break;
        }
        if (series.CurTime - previous > gap) {
            gapFound = true;
            continue;
        }
        StepOn(series, previous, lastValid);
    }
    // The stretch from the day's last value to the next day's first counts for every past day.
    if (!gapFound && !isToday && !series.AtEnd && DayOfTimeStamp(series.CurTime) == day + 1 &&
        series.CurTime - previous > gap)
        gapFound = true;
    if (gapFound)
        return TDayState::Gap;
    return flaggedMet && rules.MarkInvalid ? TDayState::Invalid : TDayState::Present;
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
            states[static_cast<size_t>(i)] = WalkDay(*stored, intervalTenths, d, i == 0, rules);
        else if (rules.MarkGaps)
            states[static_cast<size_t>(i)] = WalkDay(series, intervalTenths, d, i == 0, rules);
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
