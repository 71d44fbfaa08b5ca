// The live readings of an online graph window move and answer as a cursor over the monitoring
// table does, so a curve drawn from either is the same.

#include "core/base/DateHelpers.h"
#include "core/series/MonitoringTable.h"
#include "graph/window/LiveSeries.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {
// Times are days with the time of day as the fraction, so D + 0.5 is noon of the first day and D +
// 1.25 is 06:00 of the second.
const double D = EncodeDate(2024, 5, 2);
constexpr double Minute = 1.0 / 1440;

struct TRow {
    double Time;
    float Value;
    std::uint16_t Flags;
};

// Rows over three days with a gap of more than a day before the last.
const std::vector<TRow> Rows = {{D + 0.5, 1, 0},           {D + 0.5 + Minute, 2, 4},   {D + 0.5 + 2 * Minute, 3, 0},
                                {D + 0.99, 4, 0},          {D + 1.25, 5, 0x100},       {D + 1.25 + Minute / 3, 6, 0},
                                {D + 3.5 + Minute / 7, 7, 0}};

struct TStep {
    const char* Name;
    // Steps without an answer return 0 and are judged by the cursor state alone. The interpolating
    // steps pack value and flags into one number as v + f * 1000: a value of 2 with flags 4 gives
    // 4002, so a difference in either one shows.
    std::function<double(TSensorData&)> Apply; // its answer, 0 when it has none
};

// The order matters, because each step starts where the one before left the cursor. "MoveBy 1 at
// the end" needs the jump of 20 ahead of it, and "LastOfDay of the first" needs the First() of its
// predecessor. A step inserted or moved changes what its successors test.
const std::vector<TStep> Steps = {
    {"First", [](TSensorData& s) { s.First(); return 0.0; }},
    {"MoveBy 1", [](TSensorData& s) { s.MoveBy(1); return 0.0; }},
    {"MoveBy 0", [](TSensorData& s) { s.MoveBy(0); return 0.0; }},
    {"MoveBy 20 past the end", [](TSensorData& s) { s.MoveBy(20); return 0.0; }},
    {"MoveBy 1 at the end", [](TSensorData& s) { s.MoveBy(1); return 0.0; }},
    {"MoveBy -2", [](TSensorData& s) { s.MoveBy(-2); return 0.0; }},
    {"MoveBy -20 past the begin", [](TSensorData& s) { s.MoveBy(-20); return 0.0; }},
    {"MoveBy -1 at the begin", [](TSensorData& s) { s.MoveBy(-1); return 0.0; }},
    {"Last", [](TSensorData& s) { s.Last(); return 0.0; }},
    {"Locate a value", [](TSensorData& s) { return double(s.Locate(D + 0.5 + Minute)); }},
    {"Locate between", [](TSensorData& s) { return double(s.Locate(D + 0.6)); }},
    {"Locate before the first", [](TSensorData& s) { return double(s.Locate(D)); }},
    {"Locate after the last", [](TSensorData& s) { return double(s.Locate(D + 5)); }},
    {"CountBetween", [](TSensorData& s) { return double(s.CountBetween(D + 0.5, D + 0.5 + 2 * Minute)); }},
    {"CountBetween to the end", [](TSensorData& s) { return double(s.CountBetween(D + 0.7, D + 9)); }},
    {"CountBetween after the last", [](TSensorData& s) { return double(s.CountBetween(D + 6, D + 7)); }},
    {"Interpolated at a value", [](TSensorData& s) { std::uint16_t f; double v = s.InterpolatedValue(D + 0.5 + Minute, f); return v + f * 1000; }},
    {"Interpolated between", [](TSensorData& s) { std::uint16_t f; double v = s.InterpolatedValue(D + 0.5 + 1.5 * Minute, f); return v + f * 1000; }},
    {"Interpolated over the gap", [](TSensorData& s) { std::uint16_t f; double v = s.InterpolatedValue(D + 3, f); return v + f * 1000; }},
    {"Interpolated before the first", [](TSensorData& s) { std::uint16_t f; double v = s.InterpolatedValue(D + 0.1, f); return v + f * 1000; }},
    {"Locate on day 2", [](TSensorData& s) { return double(s.Locate(D + 1.3)); }},
    {"FirstOfDay", [](TSensorData& s) { s.FirstOfDay(); return 0.0; }},
    {"LastOfDay", [](TSensorData& s) { s.LastOfDay(); return 0.0; }},
    {"MoveByDays -1", [](TSensorData& s) { s.MoveByDays(-1); return 0.0; }},
    {"MoveByDays 1", [](TSensorData& s) { s.MoveByDays(1); return 0.0; }},
    {"LastOfDay on the last day", [](TSensorData& s) { s.Last(); s.LastOfDay(); return 0.0; }},
    {"FirstOfDay of the first", [](TSensorData& s) { s.First(); s.FirstOfDay(); return 0.0; }},
    {"LastOfDay of the first", [](TSensorData& s) { s.LastOfDay(); return 0.0; }},
};

// Runs both cursors through the steps in lockstep, with the table as the reference. Neither needs
// a known position beforehand, since the first step calls First().
void ExpectSameSteps(TSensorData& table, TSensorData& live)
{
    for (const TStep& step : Steps) {
        SCOPED_TRACE(step.Name);
        // Applies the step exactly once to each cursor; the state checks below depend on that
        // movement having happened.
        EXPECT_DOUBLE_EQ(step.Apply(live), step.Apply(table));
        EXPECT_DOUBLE_EQ(live.CurTime, table.CurTime);
        EXPECT_FLOAT_EQ(live.CurValue, table.CurValue);
        EXPECT_EQ(live.CurFlags, table.CurFlags);
        EXPECT_EQ(live.AtBegin, table.AtBegin);
        EXPECT_EQ(live.AtEnd, table.AtEnd);
    }
}

// Each test gets a fresh fixture, so the directory, the collection and the live series start anew.
// dir has to stay declared before collection, which takes its path on construction and is
// destroyed before the directory.
class LiveSeriesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TSensorCollection collection{dir.path()};
    TLiveSeries live;

    // Call this before the first Append, which writes to the sensor "1" added here.
    TVirtualTmpSensorData& Table()
    {
        collection.AddSensor("1");
        collection.CreateTable("1");
        return *collection.ViewOf("1");
    }
    // Feeds one row to both sides so that they hold the same data. SetValue takes the flags before
    // the value and Put the value before the flags; numbers convert implicitly, so a swap could go
    // unnoticed by the compiler.
    void Append(const TRow& row)
    {
        collection.SetValue("1", row.Flags, row.Value);
        collection.AppendRow(row.Time);
        live.Put(row.Time, row.Value, row.Flags);
    }
};
} // namespace

TEST_F(LiveSeriesTest, MovesAndAnswersAsTheMonitoringTable)
{
    TVirtualTmpSensorData& table = Table();
    for (const TRow& row : Rows)
        Append(row);
    ExpectSameSteps(table, live);

    // The second comparison fills the series by CopyFrom instead of Put. The table's cursor is
    // wherever the last step left it, and the copy must still hold all seven rows.
    TLiveSeries copy;
    copy.CopyFrom(table);
    EXPECT_EQ(copy.Count(), int(Rows.size()));
    ExpectSameSteps(table, copy);
}

TEST_F(LiveSeriesTest, WithoutValuesMovesAsAnEmptyTable)
{
    TVirtualTmpSensorData& table = Table();
    ExpectSameSteps(table, live);
    TLiveSeries copy;
    copy.CopyFrom(table);
    EXPECT_EQ(copy.Count(), 0);
}

TEST_F(LiveSeriesTest, AReadingAtAKnownTimeReplacesItAndAnEarlierOneTakesItsPlace)
{
    live.Put(D + 0.5, 1, 0);
    live.Put(D + 0.7, 3, 0);
    // 0.0001 / 86400 of a day is a tenth of a millisecond, so this reading replaces the 3 by 4 and
    // sets the flags to 2 without adding an entry.
    live.Put(D + 0.7 + 0.0001 / 86400, 4, 2); // the same whole millisecond
    live.Put(D + 0.6, 2, 0);
    ASSERT_EQ(live.Count(), 3);
    std::vector<float> values;
    // AtEnd has to turn true only on moving beyond the last reading, otherwise the 4 would be
    // missing from the list.
    for (live.First(); !live.AtEnd; live.MoveBy(1))
        values.push_back(live.CurValue);
    EXPECT_EQ(values, std::vector<float>({1, 2, 4}));
    // The walk has passed the end here, yet the current fields must still show the last reading.
    EXPECT_EQ(live.CurFlags, 2);
    EXPECT_THROW(live.TransformValue(1, D), std::logic_error);
}
