#include "evaluation/correlation/CorrelationValues.h"
#include "tests/support/TestSensorStore.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace seriestest;

namespace {

TCorrelValues Grid(const std::vector<float>& a, const std::vector<float>& b, const std::vector<int>& invalid = {})
{
    TCorrelValues v;
    v.Interval = 1.0 / 24;
    for (size_t i = 0; i < a.size(); ++i) {
        const bool valid = std::find(invalid.begin(), invalid.end(), int(i)) == invalid.end();
        v.Times.push_back(i / 24.0);
        v.A.push_back(a[i]);
        v.B.push_back(b[i]);
        v.ValidA.push_back(valid);
        v.ValidB.push_back(1);
        v.Pairs += valid;
    }
    return v;
}

TEST(PairStatistics, MeansVariancesCovarianceAndCoefficient)
{
    // The last point is invalid: it counts in N but not in n.
    const TCorrelValues v = Grid({1, 2, 3, 4, 100}, {2, 4, 5, 9, 0}, {4});
    EXPECT_EQ(v.Count(), 5);
    EXPECT_EQ(v.Pairs, 4);
    TPairStatistics s;
    ASSERT_TRUE(CalcPairStatistics(v, s));
    EXPECT_DOUBLE_EQ(s.MeanA, 2.5);
    EXPECT_DOUBLE_EQ(s.MeanB, 5);
    EXPECT_DOUBLE_EQ(s.VarianceA, 1.25);
    EXPECT_DOUBLE_EQ(s.VarianceB, 6.5);
    EXPECT_DOUBLE_EQ(s.Covariance, 2.75);
    EXPECT_NEAR(s.Coefficient, 2.75 / std::sqrt(1.25 * 6.5), 1e-12);
    EXPECT_DOUBLE_EQ(s.DeviationB, std::sqrt(6.5));

    // Zero variance: no coefficient; fewer than two pairs: the statistics stay as they were.
    TPairStatistics flat;
    ASSERT_TRUE(CalcPairStatistics(Grid({3, 3, 3}, {1, 2, 3}), flat));
    EXPECT_EQ(flat.Coefficient, 0);
    EXPECT_EQ(flat.Covariance, 0);
    EXPECT_FALSE(CalcPairStatistics(Grid({1, 2}, {1, 2}, {1}), s));
    EXPECT_DOUBLE_EQ(s.MeanA, 2.5);
    EXPECT_FALSE(CalcPairStatistics(TCorrelValues(), s));
}

TEST(LargestDifferences, TenKeptAscendingLaterEqualFirst)
{
    TLargestDifferences list;
    // Differences 1..12 at times 1..12, then a second difference of 12 at time 13.
    for (int i = 1; i <= 12; ++i)
        list.Offer(i, float(i), 0);
    list.Offer(13, 0, 12);
    list.Offer(14, 3, 0); // smaller than every kept one: refused
    ASSERT_EQ(list.Count(), 10);
    EXPECT_EQ(list.Smallest(), 4);
    std::vector<double> times;
    for (int p = 0; p < list.Count(); ++p)
        times.push_back(list.Entry(p).Time);
    EXPECT_EQ(times, (std::vector<double>{4, 5, 6, 7, 8, 9, 10, 11, 13, 12}));
    EXPECT_EQ(list.Entry(8).B, 12);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    list.Offer(1, 5, 5); // a difference of 0 still fills a free place
    EXPECT_EQ(list.Count(), 1);
}

TEST(Correlogram, LagCovariancesAndValues)
{
    TCorrelValues v = Grid({1, 2, 3, 4, 5}, {5, 4, 3, 2, 1});
    TPairStatistics s;
    ASSERT_TRUE(CalcPairStatistics(v, s));
    EXPECT_DOUBLE_EQ(LagCovariance(v, s, 0, true), 2);
    EXPECT_DOUBLE_EQ(LagCovariance(v, s, 1, true), 1);
    EXPECT_DOUBLE_EQ(LagCovariance(v, s, 1, false), -1);
    EXPECT_DOUBLE_EQ(LagCovariance(v, s, 5, true), 0);

    // Lags 0..N/2 within a span of a day; r(0) is 1 for both kinds.
    const TCorrelogram autoR = CalcCorrelogram(v, s, true, cvSingle, 0, 1);
    ASSERT_EQ(autoR.Values.size(), 3u);
    EXPECT_DOUBLE_EQ(autoR.Values[0], 1);
    EXPECT_DOUBLE_EQ(autoR.Values[1], 0.5);
    EXPECT_DOUBLE_EQ(autoR.Values[2], -1.0 / 3 / 2);
    EXPECT_NEAR(autoR.FirstZeroLag, 2.0 / 24, 1e-9);
    EXPECT_NEAR(autoR.MinLag, 2.0 / 24, 1e-9);
    const TCorrelogram cross = CalcCorrelogram(v, s, false, cvSingle, 0, 1);
    EXPECT_DOUBLE_EQ(cross.Values[0], 1);
    // The span ends the lags before half the grid does.
    EXPECT_EQ(CalcCorrelogram(v, s, true, cvSingle, 0, 1.0 / 24).Values.size(), 2u);
    // Monthly lags step by the length of the month that holds start + lag.
    v.Interval = 0;
    const TCorrelogram monthly = CalcCorrelogram(v, s, true, cvMonthly, EncodeDate(2021, 1, 1), 100);
    EXPECT_EQ(monthly.LagTimes, (std::vector<double>{0, 31, 59}));
    const TCorrelogram daily = CalcCorrelogram(v, s, true, cvDaily, 0, 1);
    EXPECT_EQ(daily.LagTimes, (std::vector<double>{0, 1}));
}

TEST(ValuePairs, SingleValuesOnTheGridUpToTheFirstSeriesEnd)
{
    TTestStore store;
    std::vector<TValueRow> a = HourlyDay(At(2020, 3, 1), [](int h) { return double(h); });
    a[4].Flags = vfNoValue; // 05:00
    store.Write(a);
    std::vector<TValueRow> b;
    for (int h = 1; h <= 48; ++h)
        b.push_back({RoundToMilliseconds(At(2020, 3, 1) + h / 24.0), 2.0 * h + 1, 0});
    ASSERT_TRUE(CreateSensorDataStore(store.Folder(), "0002", 0));
    WriteStoreRows(store.Folder(), "0002", b);
    auto dataA = store.Open();
    TBinSensorData dataB(store.Folder(), "0002", TDisplayChainParams{});

    TCorrelSource source{dataA.get(), &dataB, 0, 1.0 / 24, 0, 0};
    TCorrelRequest request;
    request.Start = At(2020, 3, 1);
    request.End = At(2020, 3, 3); // later than A's last value
    request.Interval = 1.0 / 24;
    request.WithDifferences = true;
    const TCorrelValues v = BuildValuePairs(source, request);
    ASSERT_EQ(v.Count(), 24);
    EXPECT_EQ(v.Pairs, 23);
    EXPECT_TRUE(SameTime(v.Times.front(), At(2020, 3, 1, 1)));
    EXPECT_TRUE(SameTime(v.Times.back(), At(2020, 3, 2)));
    EXPECT_EQ(v.B.front(), 5); // one hour later
    TPairStatistics s;
    ASSERT_TRUE(CalcPairStatistics(v, s));
    EXPECT_NEAR(s.Coefficient, 1, 1e-6);
    EXPECT_NEAR(s.Covariance, 2 * s.VarianceA, 1e-3);
    // B - A = h + 3 grows with the hour: the last ten hours are the largest differences.
    ASSERT_EQ(v.Differences.Count(), 10);
    EXPECT_TRUE(SameTime(v.Differences.Entry(9).Time, At(2020, 3, 2)));
    EXPECT_EQ(v.Differences.Entry(9).Difference, 27);

    // A one-sensor graph reads the same cursor twice.
    TCorrelSource same{dataA.get(), dataA.get(), 0, 0, 0, 0};
    request.WithDifferences = false;
    const TCorrelValues self = BuildValuePairs(same, request);
    ASSERT_TRUE(CalcPairStatistics(self, s));
    EXPECT_NEAR(s.Coefficient, 1, 1e-9);
    EXPECT_EQ(self.Differences.Count(), 0);

    // An interval below a millisecond gives no grid rather than an endless one.
    request.Interval = 1e-12;
    EXPECT_EQ(BuildValuePairs(source, request).Count(), 0);
}

TEST(ValuePairs, DailyAndMonthlyStatistics)
{
    TTestStore store;
    std::vector<TValueRow> rows;
    for (int d = 1; d <= 3; ++d)
        for (const TValueRow& row : HourlyDay(At(2020, 3, d), [d](int h) { return d * 10.0 + h; }))
            rows.push_back(row);
    store.Write(rows);
    auto data = store.Open();
    TCorrelSource source{data.get(), data.get(), 0, 0, 0, 0};
    TCorrelRequest request;
    request.ValueType = cvDaily;
    request.Start = At(2020, 3, 2);
    request.End = At(2020, 3, 5);
    // The days begin one before the start: 1, 2 and 3 March.
    TCorrelValues v = BuildValuePairs(source, request);
    ASSERT_EQ(v.Count(), 3);
    EXPECT_EQ(v.Pairs, 3);
    EXPECT_NEAR(v.A[0], 22.5, 1e-5);
    request.ValueType = cvMonthly;
    request.Start = At(2020, 1, 15);
    request.End = At(2020, 4, 1);
    v = BuildValuePairs(source, request);
    EXPECT_EQ(v.Count(), 3); // January to March
    EXPECT_EQ(v.Pairs, 0);   // March misses days, the others have none
}

} // namespace
