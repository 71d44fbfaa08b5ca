/*
 * Checks integral, sum and mean of a sensor series between two times, together with the extremes
 * and their times. Each test writes a few rows into its own store, opens it and compares the
 * answers with values worked out by hand. The Range helper gathers the output parameters of
 * CalcRangeStatistic, while CalcRangeSum, CalcRangeMean and the registered service are called
 * directly.
 */
#include "core/base/ServiceRegistry.h"
#include "evaluation/statistics/RangeStatisticService.h"
#include "evaluation/statistics/RangeStatistics.h"
#include "evaluation/statistics/StatisticTypes.h"
#include "tests/support/TestSensorStore.h"

#include <gtest/gtest.h>

using namespace seriestest;

namespace {

struct TRangeResult {
    double Result = 0;
    // Mean starts at -1 so that a test can tell a mean the calculation left alone from one it set
    // to 0.
    float Mean = -1, Min = 0, Max = 0;
    double MinTime = 0, MaxTime = 0;
};

TRangeResult Range(TSensorData& data, int mode, int unit, double start, double end)
{
    TRangeResult r;
    r.Result = CalcRangeStatistic(data, mode, unit, start, end, r.Mean, r.Min, r.Max, r.MinTime, r.MaxTime);
    return r;
}

} // namespace

TEST(RangeStatistics, IntegralOfThreeValuesIsTheTrapezoidSum)
{
    TTestStore store;
    store.Write({{At(2005, 3, 1, 10), 2, 0}, {At(2005, 3, 1, 10, 30), 4, 0}, {At(2005, 3, 1, 11), 6, 0}}, 0);
    auto data = store.Open();
    const TRangeResult r = Range(*data, rmIntegral, 3600, At(2005, 3, 1, 10), At(2005, 3, 1, 11));
    // (2 + 4) / 2 over half an hour gives 1.5 and (4 + 6) / 2 over the next gives 2.5, in
    // value-hours because the unit is 3600 seconds.
    EXPECT_NEAR(r.Result, 4.0, 1e-9);
    EXPECT_FLOAT_EQ(r.Mean, 4.0f); // one value strictly inside
    EXPECT_FLOAT_EQ(r.Min, 4.0f);
    EXPECT_FLOAT_EQ(r.Max, 4.0f);
    EXPECT_TRUE(SameTime(r.MinTime, At(2005, 3, 1, 10, 30)));
    EXPECT_TRUE(SameTime(r.MaxTime, At(2005, 3, 1, 10, 30)));
    // Per minute the same area is 60 times larger.
    EXPECT_NEAR(CalcRangeSum(*data, rmIntegral, 60, At(2005, 3, 1, 10), At(2005, 3, 1, 11)), 240.0, 1e-7);
}

TEST(RangeStatistics, SumLeavesOutTheStartValueAndCountsTheEndValueButNotItsExtreme)
{
    TTestStore store;
    store.Write({{At(2005, 3, 1, 10), 100, 0},
                 {At(2005, 3, 1, 11), 3, 0},
                 {At(2005, 3, 1, 12), 50, 0x2000},
                 {At(2005, 3, 1, 13), 3, 0},
                 {At(2005, 3, 1, 14), 9, 0}},
                0);
    auto data = store.Open();
    const TRangeResult r = Range(*data, rmSum, 1, At(2005, 3, 1, 10), At(2005, 3, 1, 14));
    EXPECT_DOUBLE_EQ(r.Result, 15.0); // 3 + 3 + 9; 100 at the start and 50 flagged 0x2000 left out
    // The mean is 15 / 3: the end value counts here although it cannot become an extreme.
    EXPECT_FLOAT_EQ(r.Mean, 5.0f);
    EXPECT_FLOAT_EQ(r.Max, 3.0f); // 9 stands at the end
    EXPECT_TRUE(SameTime(r.MaxTime, At(2005, 3, 1, 11))); // the earliest of equal values
    EXPECT_TRUE(SameTime(r.MinTime, At(2005, 3, 1, 11)));
    EXPECT_DOUBLE_EQ(CalcRangeMean(*data, At(2005, 3, 1, 10), At(2005, 3, 1, 14)), 5.0);
    // A range without any value answers 0 instead of dividing by a count of zero.
    EXPECT_DOUBLE_EQ(CalcRangeMean(*data, At(2005, 3, 2), At(2005, 3, 3)), 0.0);
}

TEST(RangeStatistics, IntegralAcrossAGapStartsWithTheFirstValidValue)
{
    TTestStore store;
    store.Write({{At(2005, 3, 1, 22), 10, 0}, {At(2005, 3, 3, 2), 20, 0}, {At(2005, 3, 3, 4), 30, 0}}, 0);
    auto data = store.Open();
    // The 10 lies before the start and is neither carried nor interpolated into the range.
    const TRangeResult r = Range(*data, rmIntegral, 3600, At(2005, 3, 2, 12), At(2005, 3, 3, 4));
    // 14 hours at 20 alone, then (20 + 30) / 2 for two hours.
    EXPECT_NEAR(r.Result, 14 * 20 + 50, 1e-6);
    EXPECT_NEAR(r.Mean, 330.0f, 1e-3);
}

TEST(RangeStatistics, IntegralWithoutValuesAtTheEndsIsZeroAndKeepsTheMean)
{
    TTestStore store;
    store.Write({{At(2005, 3, 1, 10), 2, 0}}, 0);
    auto data = store.Open();
    const TRangeResult r = Range(*data, rmIntegral, 3600, At(2005, 3, 2), At(2005, 3, 3));
    EXPECT_EQ(r.Result, 0);
    EXPECT_EQ(r.Mean, -1.0f);
    // With no value to compare, the extremes still hold the numbers their search starts from.
    EXPECT_EQ(r.Min, 1e12f);
    EXPECT_EQ(r.Max, -1e12f);
}

TEST(RangeStatistics, IntegralOfAZeroTimeUnitIsRefused)
{
    TTestStore store;
    store.Write({{At(2005, 3, 1, 10), 2, 0}, {At(2005, 3, 1, 11), 4, 0}}, 0);
    auto data = store.Open();
    EXPECT_THROW(CalcRangeSum(*data, rmIntegral, 0, At(2005, 3, 1, 10), At(2005, 3, 1, 11)), EStatisticError);
    // A sum does not use the unit, so 0 is accepted; the start at 9:00 lets the value at 10:00
    // count, 2 + 4.
    EXPECT_DOUBLE_EQ(CalcRangeSum(*data, rmSum, 0, At(2005, 3, 1, 9), At(2005, 3, 1, 11)), 6.0);
}

TEST(RangeStatistics, ServiceIntegratesPerSecondForTheSeriesReaders)
{
    TTestStore store;
    store.Write({{At(2005, 3, 1, 10), 2, 0}, {At(2005, 3, 1, 10, 30), 4, 0}, {At(2005, 3, 1, 11), 6, 0}}, 0);
    auto data = store.Open();
    RegisterRangeStatisticService();
    IRangeStatisticService* service = TService<IRangeStatisticService>::Get();
    ASSERT_NE(service, nullptr);
    // The service takes no unit: the 4.0 value-hours come back as 14400 value-seconds.
    EXPECT_NEAR(service->CalcRangeSum(*data, rmIntegral, At(2005, 3, 1, 10), At(2005, 3, 1, 11)), 4.0 * 3600, 1e-5);
    // The registry outlives the test, so the entry is taken out again for whatever runs next in
    // the process.
    TService<IRangeStatisticService>::Register(nullptr);
}
