#pragma once

// The data overview of search results: for every found sensor one state per day for today and
// the 180 days before (data present, day missing, a gap longer than allowed, values flagged not
// for statistics) and the time of its last valid value. Built entry by entry, so the window can
// show progress and stop between entries; drawing reads only the states.

#include "shell/search/SearchResults.h"

#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class TSensorData;
class TTable;

constexpr int OverviewDayCount = 181;

enum class TDayState : std::uint8_t { Present, Missing, Gap, Invalid };
// Index 0 is today, index i the day i days before.
using TDayStates = std::array<TDayState, OverviewDayCount>;

struct TDayStateRules {
    bool MarkGaps = false;
    bool MarkInvalid = false;
    double AllowedGap = 0;  // days; counts only with MarkGaps
};

// The states of the days of a series; intervalTenths 0 marks an aperiodic sensor.
TDayStates ComputeDayStates(TSensorData& series, int intervalTenths, double today, const TDayStateRules& rules);

enum class TOverviewLineKind { Workspace, Station, Sensor };

struct TOverviewLine {
    TOverviewLineKind Kind = TOverviewLineKind::Workspace;
    QString Text;
    int Workspace = 0;
    QString Station;  // empty on a workspace line
    QString Sensor;   // empty but on a sensor line
    std::optional<double> LastValid;  // to the minute; none without valid values or an open series
    TDayStates States{};
};

class TOverviewBuild {
public:
    TOverviewBuild(QList<TSearchResult> results, const TDayStateRules& rules, double today);
    ~TOverviewBuild();

    bool AtEnd() const { return position >= results.size(); }
    int Position() const { return position; }
    int Count() const { return static_cast<int>(results.size()); }
    // Adds the lines of the next result.
    void Step();
    const QList<TOverviewLine>& Lines() const { return lines; }

private:
    void StartStation(const TSearchResult& result);
    void AddSensorLine(const TSearchResult& result);

    QList<TSearchResult> results;
    TDayStateRules rules;
    double today;
    int position = 0;
    QList<TOverviewLine> lines;
    int lastWorkspace = -1;
    QString lastStation;
    QString stationFolder;
    std::unique_ptr<TTable> sensorTable;
};

// The allowed gap of a gap-width item ("5 min", "3 h"): the number before the first blank, in
// hours when the text holds "H"; 0 for no number.
int GapWidthMinutes(const QString& itemText);
// The days of a days item ("14d"): its digits, 3 when there are none.
int DaysOfItem(const QString& itemText);
// The bar of day i (0 today) in a bar area barWidth pixels wide showing daysShown days, as
// offsets from the area's left edge.
struct TBarSpan {
    int Left;
    int Right;
};
TBarSpan OverviewDayBar(int day, int daysShown, int barWidth);
// The date under x pixels into the bar area; none outside it.
std::optional<double> OverviewDateAt(int x, int barWidth, int daysShown, double now);

// The clicked day's graph period around date: from the day before to the end of the day after.
struct TOverviewPeriod {
    double Start;
    double End;
};
TOverviewPeriod PeriodAroundDay(double date);
