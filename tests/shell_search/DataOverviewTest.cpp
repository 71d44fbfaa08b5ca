// The data overview: day states of periodic and aperiodic series, the lines built from search
// results, and the geometry of the day bars.

#include "shell/search/DataOverview.h"

#include "core/db/DatabaseUtils.h"
#include "core/series/SensorDataStore.h"
#include "core/stations/StationParams.h"
#include "core/stations/WorkspaceLoader.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/TestSensorStore.h"

#include <QFile>
#include <gtest/gtest.h>
#include <set>

using seriestest::At;

namespace {

constexpr int Quarter = 9000;  // 15 minutes in tenths of a second
// A fixed present moment, at noon, makes the day indexes independent of the clock and leaves today
// half filled.
const double Today = At(2024, 5, 10, 12, 0);

// Values of the days from..to (whole days) every step minutes, value 1, flags from flag(time).
std::vector<TValueRow> Series(double from, double to, int stepMinutes, const std::function<int(double)>& flag = {})
{
    std::vector<TValueRow> rows;
    // The first value lies one step after from and the last exactly on to, because a value at
    // midnight belongs to the day that ends there. A full day of quarter hours is 00:15 to 24:00,
    // 96 values. Rounding after each step keeps errors from adding up, and the small tolerance
    // keeps the last value from being lost.
    for (double t = from + stepMinutes / 1440.0; t <= to + 1e-9; t = RoundToMilliseconds(t + stepMinutes / 1440.0))
        rows.push_back({RoundToMilliseconds(t), 1.0, flag ? flag(t) : 0});
    return rows;
}

// A cursor that is not the stored series' own, stepping through one: the overview walks it by
// its steps alone.
class TForwardingCursor : public TSensorData {
public:
    // The first Take copies the position of the opened series, so the public fields are valid
    // before any move.
    explicit TForwardingCursor(std::unique_ptr<TBinSensorData> stored) : stored(std::move(stored)) { Take(); }
    void MoveBy(int n) override { Forward([&] { stored->MoveBy(n); }); }
    void MoveByDays(int n) override { Forward([&] { stored->MoveByDays(n); }); }
    void First() override { Forward([&] { stored->First(); }); }
    void Last() override { Forward([&] { stored->Last(); }); }
    void FirstOfDay() override { Forward([&] { stored->FirstOfDay(); }); }
    void LastOfDay() override { Forward([&] { stored->LastOfDay(); }); }
    bool Locate(double t) override { return Forward([&] { return stored->Locate(t); }); }
    bool DayExists(double t) override { return Forward([&] { return stored->DayExists(t); }); }
    int CountBetween(double from, double to) override
    {
        return Forward([&] { return stored->CountBetween(from, to); });
    }
    double InterpolatedValue(double t, std::uint16_t& flags) override
    {
        return Forward([&] { return stored->InterpolatedValue(t, flags); });
    }
    // The two transformations work on their arguments and go straight to the stored series,
    // without copying the position afterwards.
    double TransformValue(double x, double t) override { return stored->TransformValue(x, t); }
    double ReTransformValue(double x, double t) override { return stored->ReTransformValue(x, t); }

private:
    // Runs a call on the stored series and then copies its position into this object's own fields.
    // Callers read these fields directly, so a moving method that bypassed Forward would leave
    // them showing the old record.
    template <class TCall>
    auto Forward(TCall call) -> decltype(call())
    {
        // A void call has no result to keep while Take runs, so it needs a branch of its own at
        // compile time.
        if constexpr (std::is_void_v<decltype(call())>) {
            call();
            Take();
        } else {
            const auto result = call();
            Take();
            return result;
        }
    }
    // Copies each field that describes the current record and the two end marks; a field left out
    // would go stale after a move.
    void Take()
    {
        CurTime = stored->CurTime;
        CurValue = stored->CurValue;
        CurFlags = stored->CurFlags;
        CurIndex = stored->CurIndex;
        AtBegin = stored->AtBegin;
        AtEnd = stored->AtEnd;
    }

    std::unique_ptr<TBinSensorData> stored;
};

// Opens a new cursor for each question, since ComputeDayStates moves the one it gets. Index 0 is
// the day of Today, 1 the day before, and so on; daysAgo must not be negative.
TDayState StateOf(seriestest::TTestStore& store, int interval, int daysAgo, const TDayStateRules& rules)
{
    std::unique_ptr<TBinSensorData> series = store.Open();
    return ComputeDayStates(*series, interval, Today, rules)[static_cast<size_t>(daysAgo)];
}

} // namespace

TEST(DataOverviewTest, PeriodicDayWithAMissingValueIsAGapWhateverTheAllowedWidth)
{
    seriestest::TTestStore store;
    std::vector<TValueRow> rows = Series(At(2024, 5, 7), At(2024, 5, 10, 12, 0), 15);
    // Times are floating-point days, so the row is found with SameTime rather than with ==.
    std::erase_if(rows, [](const TValueRow& r) { return SameTime(r.Time, At(2024, 5, 8, 10, 15)); });
    store.Write(rows, Quarter);
    const TDayStateRules plain;
    // Gaps are marked, flagged values are not, and the allowed gap is 23 hours.
    const TDayStateRules gaps{true, false, 23 / 24.0};
    // Without gap marking a day with some values counts as present.
    EXPECT_EQ(StateOf(store, Quarter, 2, plain), TDayState::Present);
    // The hole is just 30 minutes wide, far below the allowed 23 hours. With a known interval a
    // single missing value makes the day a gap.
    EXPECT_EQ(StateOf(store, Quarter, 2, gaps), TDayState::Gap);
    EXPECT_EQ(StateOf(store, Quarter, 1, gaps), TDayState::Present);
    // Today is measured up to the present moment, so the empty hours after noon don't count as a
    // gap.
    EXPECT_EQ(StateOf(store, Quarter, 0, gaps), TDayState::Present);
    // 6 May lies before the first stored value, which is missing under both sets of rules, not a
    // gap.
    EXPECT_EQ(StateOf(store, Quarter, 4, plain), TDayState::Missing);
    EXPECT_EQ(StateOf(store, Quarter, 4, gaps), TDayState::Missing);
}

TEST(DataOverviewTest, AperiodicStepsAgainstTheAllowedGap)
{
    seriestest::TTestStore store;
    // An interval of 0 marks the series as aperiodic, so no value is expected at a fixed time and
    // the distance between neighbours decides.
    store.Write(Series(At(2024, 5, 7), At(2024, 5, 9), 180), 0);
    struct Case {
        double AllowedHours;
        TDayState Expected;
    };
    // The values are 3 hours apart: more than the allowed 2 hours, so a gap, but less than 4, so
    // present.
    for (const Case& c : {Case{2, TDayState::Gap}, Case{4, TDayState::Present}})
        EXPECT_EQ(StateOf(store, 0, 2, {true, false, c.AllowedHours / 24.0}), c.Expected) << c.AllowedHours;
}

TEST(DataOverviewTest, FlaggedValuesShowOnlyWhenMarked)
{
    seriestest::TTestStore store;
    // 11:00 and 11:15 are flagged; the run is shorter than the allowed gap.
    auto flag = [](double t) {
        return SameTime(t, At(2024, 5, 9, 11, 0)) || SameTime(t, At(2024, 5, 9, 11, 15)) ? vfNotForStatistics : 0;
    };
    store.Write(Series(At(2024, 5, 8), At(2024, 5, 10), 15, flag), Quarter);
    // The valid values around the flagged pair, 10:45 and 11:30, are 45 minutes apart. That is
    // within the hour allowed here, so the day is invalid rather than a gap, but beyond the 20
    // minutes used in the last check.
    EXPECT_EQ(StateOf(store, Quarter, 1, {true, true, 1 / 24.0}), TDayState::Invalid);
    // With marking switched off the flagged values count like any others.
    EXPECT_EQ(StateOf(store, Quarter, 1, {true, false, 1 / 24.0}), TDayState::Present);
    // A flagged run longer than the allowed gap is a gap.
    EXPECT_EQ(StateOf(store, Quarter, 1, {true, true, 20 / 1440.0}), TDayState::Gap);
}

TEST(DataOverviewTest, EveryDayOfAMixedSeriesInOneOverview)
{
    seriestest::TTestStore store;
    // 5 May complete, 6 May not stored, 7 May short of its 10:15 value, 8 May complete, 9 May with
    // its 10:15 value a tenth of a second late, today up to noon.
    std::vector<TValueRow> rows = Series(At(2024, 5, 5), At(2024, 5, 6), 15);
    for (TValueRow& row : Series(At(2024, 5, 7), Today, 15)) {
        if (SameTime(row.Time, At(2024, 5, 7, 10, 15)))
            continue;
        // One tenth of a second is enough to miss the expected time, so 9 May is expected as a gap
        // even though its number of values is right.
        if (SameTime(row.Time, At(2024, 5, 9, 10, 15)))
            row.Time = RoundToMilliseconds(row.Time + 0.1 / 86400);
        rows.push_back(row);
    }
    store.Write(rows, Quarter);
    std::unique_ptr<TBinSensorData> series = store.Open();
    const TDayStates states = ComputeDayStates(*series, Quarter, Today, {true, false, 23 / 24.0});
    // Newest day first: today, 9 May, 8 May and so on back to 4 May, which lies before the first
    // value.
    const std::vector<TDayState> expected = {TDayState::Present, TDayState::Gap,     TDayState::Present,
                                             TDayState::Gap,     TDayState::Missing, TDayState::Present,
                                             TDayState::Missing};
    EXPECT_EQ(std::vector<TDayState>(states.begin(), states.begin() + 7), expected);
    EXPECT_TRUE(std::all_of(states.begin() + 7, states.end(), [](TDayState s) { return s == TDayState::Missing; }));
}

// The walk of a stored series reads each day's records itself; every state is the one a walk by
// the cursor's steps finds: flagged runs across midnight, gaps inside and between days, a missing
// day, a late value, periodic and aperiodic, flagged values marked or not.
TEST(DataOverviewTest, StoredSeriesWalkFindsWhatTheCursorsStepsFind)
{
    seriestest::TTestStore store;
    auto flag = [](double t) {
        // This run begins on one day and ends on the next, so both days must see flagged values
        // and its length has to be followed across midnight.
        const bool acrossMidnight = t > At(2024, 5, 3, 23, 20) && t < At(2024, 5, 4, 0, 40);
        const bool longRun = t > At(2024, 5, 6, 8, 0) && t < At(2024, 5, 6, 11, 0);
        // Midnight at the start of 8 May closes 7 May, so this flag concerns the last value of 7
        // May.
        const bool lastOfDay = SameTime(t, At(2024, 5, 8));
        return acrossMidnight || longRun || lastOfDay ? vfNotForStatistics : 0;
    };
    std::vector<TValueRow> rows;
    for (TValueRow& row : Series(At(2024, 4, 1), Today, 10, flag)) {
        // The first range removes exactly one day: its lower end is open and its upper end closed,
        // since midnight belongs to the day before. The others remove a single value, a stretch
        // across midnight and a stretch inside a day.
        const bool dropped = (row.Time > At(2024, 4, 20) && row.Time <= At(2024, 4, 21)) ||
                             SameTime(row.Time, At(2024, 5, 2, 7, 30)) ||
                             (row.Time > At(2024, 5, 5, 23, 10) && row.Time < At(2024, 5, 6, 0, 30)) ||
                             (row.Time > At(2024, 5, 9, 3, 0) && row.Time < At(2024, 5, 9, 5, 0));
        if (SameTime(row.Time, At(2024, 5, 7, 12, 0)))
            row.Time = RoundToMilliseconds(row.Time + 0.1 / 86400);
        if (!dropped)
            rows.push_back(row);
    }
    constexpr int TenMinutes = 6000;
    store.Write(rows, TenMinutes);
    // The allowed gaps of 15 minutes, 1 hour and 3 hours lie on both sides of the lengths built in
    // above: the removed stretch on 9 May, for example, is about 2 hours long.
    const TDayStateRules ruleSets[] = {
        {true, true, 15 / 1440.0}, {true, false, 1 / 24.0}, {true, true, 3 / 24.0}};
    std::set<TDayState> met;
    // The same rows are judged once as a ten-minute series and once as an aperiodic one.
    for (const int interval : {TenMinutes, 0}) {
        for (const TDayStateRules& rules : ruleSets) {
            // Each walk needs its own opened series, because both move their cursor and the end
            // positions are compared afterwards.
            std::unique_ptr<TBinSensorData> stored = store.Open();
            TForwardingCursor stepped(store.Open());
            const TDayStates walked = ComputeDayStates(*stored, interval, Today, rules);
            // The second walk runs inside this check, so the position checks below must stay after
            // it.
            EXPECT_EQ(walked, ComputeDayStates(stepped, interval, Today, rules))
                << "interval " << interval << ", allowed gap " << rules.AllowedGap * 1440 << " min";
            // The stored cursor is left where its own steps would have left it.
            EXPECT_EQ(stored->CurTime, stepped.CurTime);
            EXPECT_EQ(stored->CurIndex, stepped.CurIndex);
            met.insert(walked.begin(), walked.end());
        }
    }
    // Guards the test data: if a state no longer occurred, the comparisons above would still pass
    // without covering it.
    EXPECT_EQ(met.size(), 4u) << "every state is met";
}

TEST(DataOverviewTest, LinesFollowTheResults)
{
    TWorkspaceFixture ws;
    const QString alpha = ws.StationFolder("0000000001");
    ASSERT_TRUE(CreateSensorDataStore(alpha, "0001", TWorkspaceFixture::Workspace));
    // Hourly values for 9 May, the last at midnight; 36000 is one hour in tenths of a second.
    seriestest::WriteStoreRows(alpha, "0001", Series(At(2024, 5, 9), At(2024, 5, 10), 60), 36000);
    const QString name = WorkspaceNames[1];
    const QList<TSearchResult> results = {
        {1, name, "0000000001", "Alpha", "0001", "Pegel"},
        {1, name, "0000000001", "Alpha", "0009", "Fehlt"},        // no row in SS_DATEI: no line
        {1, name, "0000000001", "Alpha", "0002", "Temperatur"},   // no store: a line without data
        {1, name, "0000000002", "Bravo", "0010", "Niederschlag"},
    };
    TOverviewBuild build(results, {}, Today);
    // The lines are built in steps, and the list is complete only once AtEnd reports true.
    while (!build.AtEnd())
        build.Step();
    const QList<TOverviewLine>& lines = build.Lines();
    // One workspace line, two station lines and three sensor lines; the result for sensor 0009
    // adds none.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0].Text, "[" + name + "]");
    EXPECT_EQ(lines[1].Text, "   [Alpha]");
    EXPECT_EQ(lines[2].Text, "      Pegel");
    // Stops here if there is no last value, since the next line dereferences it.
    ASSERT_TRUE(lines[2].LastValid.has_value());
    EXPECT_NEAR(*lines[2].LastValid, At(2024, 5, 10), 1e-6);
    // The last value, at midnight on 10 May, still belongs to 9 May, so today has no data.
    EXPECT_EQ(lines[2].States[0], TDayState::Missing);
    EXPECT_EQ(lines[2].States[1], TDayState::Present);
    EXPECT_EQ(lines[3].Sensor, "0002");
    EXPECT_FALSE(lines[3].LastValid.has_value());
    // A new station in the results starts a new heading, while the workspace heading is not
    // repeated.
    EXPECT_EQ(lines[4].Kind, TOverviewLineKind::Station);
    EXPECT_EQ(lines[5].Sensor, "0010");
}

TEST(DataOverviewTest, ChoiceTexts)
{
    struct Case {
        QString Text;
        int Minutes;
    };
    // Hours are converted to minutes, 23 h to 1380, and a text that can't be read gives 0.
    for (const Case& c : {Case{"5 min", 5}, Case{"30 min", 30}, Case{"1 h", 60}, Case{"23 h", 1380}, Case{"x", 0}})
        EXPECT_EQ(GapWidthMinutes(c.Text), c.Minutes) << c.Text.toStdString();
    EXPECT_EQ(DaysOfItem("180d"), 180);
    // Without a number in front the choice falls back to 3 days.
    EXPECT_EQ(DaysOfItem("d"), 3);
}

TEST(DataOverviewTest, BarsFillTheAreaFromTheOldestDayToToday)
{
    // 180 days on a narrow list: bars a pixel or two wide, touching, today at the right edge.
    const int width = 300;
    // Starts just beyond the right edge, so the first bar passes the check against its newer
    // neighbour.
    int previousLeft = width + 1;
    for (int day = 0; day < 180; ++day) {
        const TBarSpan bar = OverviewDayBar(day, 180, width);
        // Bars run from right to left as days get older. At 300 / 180, about 1.7 pixels a day,
        // rounding may make neighbours overlap by one pixel, but not more.
        EXPECT_LE(bar.Right, previousLeft + 1) << day;
        // Even at this width a day must keep at least one pixel, or it would disappear from the
        // list.
        EXPECT_GE(bar.Right - bar.Left, 1) << day;
        previousLeft = bar.Left;
    }
    EXPECT_EQ(OverviewDayBar(0, 180, width).Right, width);
    EXPECT_LE(OverviewDayBar(179, 180, width).Left, 2);
    // Clicking the last fifth of a three-day area names today.
    const double now = At(2024, 5, 10, 12, 0);
    // Three days share 300 pixels, 100 each: x = 290 falls in today's bar and x = 10 in that of 8
    // May. The result carries a time of day, which floor removes.
    EXPECT_EQ(std::floor(*OverviewDateAt(290, width, 3, now)), At(2024, 5, 10));
    EXPECT_EQ(std::floor(*OverviewDateAt(10, width, 3, now)), At(2024, 5, 8));
    // Both outer edges are outside the area and name no date, so callers must check the result
    // before using it.
    EXPECT_FALSE(OverviewDateAt(0, width, 3, now).has_value());
    EXPECT_FALSE(OverviewDateAt(width, width, 3, now).has_value());
    // The period covers the day before, the day itself and the day after: 8 May 13:00 gives
    // midnight of 7 May to midnight of 10 May, three whole days.
    EXPECT_EQ(PeriodAroundDay(At(2024, 5, 8, 13, 0)).Start, At(2024, 5, 7));
    EXPECT_EQ(PeriodAroundDay(At(2024, 5, 8, 13, 0)).End, At(2024, 5, 10));
}
