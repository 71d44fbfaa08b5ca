#include "core/base/ProgramOptions.h"
#include "core/stations/StationRecords.h"
#include "evaluation/statistics/PeriodStatisticService.h"
#include "evaluation/statistics/PeriodStatistics.h"
#include "tests/support/TestSensorStore.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace seriestest;

namespace {

// January 2005 with hourly values (day d: value d at every hour) except 15 January; on 10
// January one value is flagged 0x2000.
void WriteJanuary(TTestStore& store)
{
    std::vector<TValueRow> rows;
    for (int d = 1; d <= 31; ++d) {
        if (d == 15)
            continue;
        for (const TValueRow& row : HourlyDay(At(2005, 1, d), [d](int) { return double(d); }))
            rows.push_back(row);
    }
    rows[9 * 24 + 5].Flags = 0x2000; // 10 January, 06:00
    store.Write(rows);
}

// Sets the completeness ratio for one test and puts the one before back.
class TRatioForTest {
public:
    explicit TRatioForTest(float ratio) : before(ProgramOptions.ToleranceFraction)
    {
        ProgramOptions.ToleranceFraction = ratio;
    }
    ~TRatioForTest() { ProgramOptions.ToleranceFraction = before; }

private:
    float before;
};

} // namespace

TEST(DayStatistic, ReadsTheBlockFiguresAndJudgesTheDayByTheRule)
{
    TTestStore store;
    WriteJanuary(store);
    auto data = store.Open();
    struct TCase {
        int Day, Rule;
        std::uint16_t Flags;
    } cases[] = {{9, 0, 0}, {10, 0, 0x8000}, {10, 1, 0}, {10, 2, 0}};
    for (const TCase& c : cases) {
        TPeriodStatistic stat;
        TPeriodExtremes ext;
        ReadDayStatistic(*data, stat, ext, At(2005, 1, c.Day, 13), c.Rule);
        EXPECT_EQ(stat.Flags, c.Flags) << c.Day << " rule " << c.Rule;
        EXPECT_DOUBLE_EQ(stat.Mean, c.Day);
        EXPECT_DOUBLE_EQ(stat.Date, At(2005, 1, c.Day, 13)); // the day as passed
    }
    TPeriodStatistic stat;
    TPeriodExtremes ext;
    ReadDayStatistic(*data, stat, ext, At(2005, 1, 9), 0);
    EXPECT_DOUBLE_EQ(stat.Total, 9 * 24);
    EXPECT_FLOAT_EQ(ext.Max, 9);
    EXPECT_EQ(ext.SubMaxTime, 0); // the writer's blocks carry no momentary extremes
}

TEST(DayStatistic, DayWithoutBlockWritesOnlyItsFlagsAndDate)
{
    TTestStore store;
    WriteJanuary(store);
    auto data = store.Open();
    for (double day : {At(2005, 1, 15), At(2004, 12, 31), At(2005, 2, 1)}) {
        TPeriodStatistic stat;
        stat.Mean = 77;
        TPeriodExtremes ext;
        ext.Max = 88;
        ReadDayStatistic(*data, stat, ext, day, 0);
        EXPECT_EQ(stat.Flags, 0xC000);
        EXPECT_EQ(stat.BlockFlags, 0x1C);
        EXPECT_EQ(stat.Date, day);
        EXPECT_EQ(stat.Mean, 77);
        EXPECT_EQ(ext.Max, 88);
    }
}

TEST(MonthStatistic, MissingDayByRuleAndMeansOfUsableDays)
{
    TTestStore store;
    WriteJanuary(store);
    auto data = store.Open();
    ProgramOptions.ToleranceFraction = 0.4f;
    struct TCase {
        int Rule;
        std::uint16_t Flags;
        int UsableDays;
    } cases[] = {{0, 0x8000, 29}, {1, 0, 30}, {2, 0, 30}};
    for (const TCase& c : cases) {
        TPeriodStatistic stat;
        TPeriodExtremes ext;
        TMomMinMax mom;
        CalcMonthStatistic(*data, vkTotal, stat, At(2005, 1, 20, 8), ext, c.Rule, &mom);
        EXPECT_EQ(stat.Flags, c.Flags) << "rule " << c.Rule;
        EXPECT_EQ(stat.Date, At(2005, 1, 1));
        // Days 1..31 without 15 (and without 10 under rule 0).
        const double daySum = 31 * 32 / 2 - 15 - (c.Rule == 0 ? 10 : 0);
        EXPECT_NEAR(stat.Mean, daySum / c.UsableDays, 1e-9) << "rule " << c.Rule;
        EXPECT_NEAR(stat.Total, 24 * daySum - (c.Rule == 0 ? 0 : 10), 1e-6);
        EXPECT_FLOAT_EQ(ext.Max, 31 * 24); // the largest day total, stamped with its day
        EXPECT_EQ(ext.MaxTime, At(2005, 1, 31));
        EXPECT_FLOAT_EQ(ext.Min, 24);
        EXPECT_FLOAT_EQ(ext.SubMax, 31); // the largest stored value
        EXPECT_FLOAT_EQ(mom.Max, 31);
    }
    TPeriodStatistic stat;
    TPeriodExtremes ext;
    CalcMonthStatistic(*data, vkMean, stat, At(2005, 3, 1), ext, 0, nullptr);
    EXPECT_EQ(stat.Flags, 0xC000);
    EXPECT_EQ(stat.Mean, 0);
}

TEST(YearStatistic, HydrologicalYearRunsFromNovemberToOctober)
{
    TTestStore store;
    std::vector<TValueRow> rows;
    for (auto [day, value] : {std::pair{At(2004, 10, 31), 1000.0}, std::pair{At(2004, 11, 1), -5.0},
                              std::pair{At(2005, 10, 31), -2.0}, std::pair{At(2005, 11, 1), 1000.0}})
        for (const TValueRow& row : HourlyDay(day, [value](int) { return value; }))
            rows.push_back(row);
    store.Write(rows);
    auto data = store.Open();
    TPeriodStatistic stat;
    TPeriodExtremes ext;
    TMomMinMax mom;
    CalcYearStatistic(*data, vkMean, -2, At(2005, 6, 1), stat, ext, 2, &mom);
    EXPECT_EQ(stat.Date, At(2004, 11, 1));
    EXPECT_EQ(stat.Flags, 0);
    EXPECT_NEAR(stat.Total, 24 * -7.0, 1e-9);
    EXPECT_NEAR(stat.Mean, -3.5, 1e-9);
    // A year of negative values: the maxima are the largest negative values.
    EXPECT_FLOAT_EQ(ext.SubMax, -2);
    EXPECT_EQ(ext.SubMaxTime, At(2005, 10, 31));
    EXPECT_FLOAT_EQ(ext.SubMin, -5);
    EXPECT_FLOAT_EQ(ext.Max, -2); // October is a complete month under rule 2
    EXPECT_EQ(ext.MaxTime, At(2005, 10, 1));
    // No day reported momentary extremes.
    EXPECT_EQ(mom.Max, -1e12f);
    EXPECT_EQ(mom.MaxTime, 0);

    CalcYearStatistic(*data, vkMean, -2, At(2005, 6, 1), stat, ext, 0, nullptr);
    EXPECT_EQ(stat.Flags, 0x8000);
    CalcYearStatistic(*data, vkMean, 3, At(2005, 6, 1), stat, ext, 0, nullptr);
    EXPECT_EQ(stat.Date, At(2005, 4, 1));
    EXPECT_NEAR(stat.Total, 24 * (-2.0 + 1000.0), 1e-6);
}

TEST(YearStatistic, MomentaryExtremesOfTheDaysReachTheCaller)
{
    TTestStore store;
    const double day = At(2005, 5, 5);
    store.WriteDayWithMomentary(day, HourlyDay(day, [](int h) { return double(h); }), -3, day + 0.25, 40,
                                day + 0.5);
    auto data = store.Open();
    TPeriodStatistic stat;
    TPeriodExtremes ext;
    TMomMinMax mom;
    CalcYearStatistic(*data, vkMean, 0, day, stat, ext, 2, &mom);
    EXPECT_FLOAT_EQ(mom.Max, 40);
    EXPECT_NEAR(mom.MaxTime, day + 0.5, 1e-6);
    EXPECT_FLOAT_EQ(mom.Min, -3);
    // The month step sees stored and momentary extremes together.
    CalcMonthStatistic(*data, vkMean, stat, day, ext, 2, &mom);
    EXPECT_FLOAT_EQ(mom.Max, 40);
    EXPECT_FLOAT_EQ(ext.SubMax, 24);
}

namespace {

// A cursor over a few values in memory that has only the cursor's general day lookup: its index
// claims days that have no readable values (as a store with a rejected block does).
class TListCursor : public TSensorData {
public:
    std::vector<double> Times;
    std::vector<double> IndexedDays;

    void MoveBy(int) override {}
    void MoveByDays(int) override {}
    void First() override {}
    void Last() override {}
    void FirstOfDay() override {}
    void LastOfDay() override {}
    bool Locate(double t) override
    {
        auto it = std::find_if(Times.begin(), Times.end(), [t](double v) { return TimeNotBefore(v, t); });
        AtEnd = it == Times.end();
        CurTime = AtEnd ? Times.back() : *it;
        BlockMean = float(DayOfTimeStamp(CurTime) - IndexedDays.front());
        BlockCount = BlockValidCount = 1;
        return SameTime(CurTime, t);
    }
    bool DayExists(double t) override
    {
        return std::count(IndexedDays.begin(), IndexedDays.end(), DayOfTimeStamp(t)) > 0;
    }
    int CountBetween(double, double) override { return 0; }
    double InterpolatedValue(double, std::uint16_t& flags) override
    {
        flags = vfNoValueAtTime;
        return 0;
    }
    double TransformValue(double stored, double) override { return stored; }
    double ReTransformValue(double shown, double) override { return shown; }
};

} // namespace

TEST(DayStatistic, GeneralCursorFindsTheDayByItsFirstValue)
{
    TListCursor data;
    data.IndexedDays = {At(2005, 1, 1), At(2005, 1, 2), At(2005, 1, 4)};
    data.Times = {At(2005, 1, 1, 12), At(2005, 1, 3, 6), At(2005, 1, 4, 6)};
    struct TCase {
        int Day;
        std::uint16_t Flags;
    } cases[] = {{1, 0}, {2, 0xC000}, {3, 0xC000}, {4, 0}, {5, 0xC000}};
    for (const TCase& c : cases) {
        TPeriodStatistic stat;
        TPeriodExtremes ext;
        ReadDayStatistic(data, stat, ext, At(2005, 1, c.Day), 2);
        EXPECT_EQ(stat.Flags, c.Flags) << c.Day;
        if (c.Flags == 0) {
            EXPECT_EQ(stat.Mean, c.Day - 1) << c.Day;
        }
    }
}

// Rule 1 at a ratio of 0: in March 2005 every value of the 4th is flagged 0x2000 (its block keeps
// no extremes, only placeholders 0 at midnight), the other days hold 40, 50 or 60; in April every
// value is flagged. A day or a period without a valid value gives no figure, so neither the
// month's extremes nor its mean see 0, and April has none to show.
TEST(MonthStatistic, DaysWithoutValidValueGiveNoFigureAtRatioZero)
{
    TTestStore store;
    std::vector<TValueRow> rows;
    for (double day = At(2005, 3, 1); day < At(2005, 5, 1); day += 1) {
        const double value = 40 + (DayPartOf(day) % 3) * 10;
        for (TValueRow row : HourlyDay(day, [value](int) { return value; })) {
            if (day == At(2005, 3, 4) || day >= At(2005, 4, 1))
                row.Flags = 0x2000;
            rows.push_back(row);
        }
    }
    store.Write(rows);
    auto data = store.Open();
    TRatioForTest ratio(0);

    TPeriodStatistic stat;
    TPeriodExtremes ext;
    ReadDayStatistic(*data, stat, ext, At(2005, 3, 4), 1);
    EXPECT_EQ(stat.Flags, 0x8000);

    TMomMinMax mom;
    CalcMonthStatistic(*data, vkMean, stat, At(2005, 3, 1), ext, 1, &mom);
    EXPECT_EQ(stat.Flags, 0);
    double sum = 0;
    for (int d = 1; d <= 31; ++d)
        sum += d == 4 ? 0 : 40 + (d % 3) * 10;
    EXPECT_NEAR(stat.Mean, sum / 30, 1e-9);
    EXPECT_FLOAT_EQ(ext.SubMin, 40);
    EXPECT_NEAR(ext.SubMinTime, At(2005, 3, 3, 1), 1e-6);
    EXPECT_FLOAT_EQ(ext.Min, 40);
    EXPECT_EQ(ext.MinTime, At(2005, 3, 3));
    EXPECT_FLOAT_EQ(mom.Min, 40);

    CalcYearStatistic(*data, vkMean, 0, At(2005, 3, 1), stat, ext, 1, nullptr);
    EXPECT_FLOAT_EQ(ext.SubMin, 40); // the lowest daily mean
    EXPECT_EQ(ext.SubMinTime, At(2005, 3, 3));

    // What the numeric table, the aggregated graph and the web pages read: valid pairs from 40 to
    // 60 for March, no valid pair and no usable figure for April.
    TPeriodStatisticService service;
    TSsParameter sensor;
    sensor.Tolerance = 1;
    TIntervalExtremes extremes;
    TIntervalRecord record = service.IntervalRecord(*data, sensor, 2, 0, At(2005, 3, 1), 0, extremes);
    EXPECT_EQ(record.Flags, 0);
    for (int which : {1, 2}) {
        const TExtremePair pair = extremes.Pair(which);
        EXPECT_TRUE(pair.Valid) << which;
        EXPECT_FLOAT_EQ(pair.Min, 40) << which;
        EXPECT_FLOAT_EQ(pair.Max, 60) << which;
    }
    record = service.IntervalRecord(*data, sensor, 2, 0, At(2005, 4, 1), 0, extremes);
    EXPECT_EQ(record.Flags, 0x8000);
    EXPECT_FALSE(extremes.Pair(1).Valid);
    EXPECT_FALSE(extremes.Pair(2).Valid);
    record = service.IntervalRecord(*data, sensor, 1, 0, At(2005, 3, 4), 0, extremes);
    EXPECT_EQ(record.Flags, 0x8000);
    EXPECT_FALSE(extremes.Pair(1).Valid);
}
