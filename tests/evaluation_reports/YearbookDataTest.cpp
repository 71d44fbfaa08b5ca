/*
 * Checks the figures behind the yearbook: monthly and seasonal main values from daily values, and
 * the highest floods and lowest lows of a series. The first tests call the calculation directly
 * with days made by hand. The others write hourly rows to a store, open it and let the code under
 * test read them, so a store must be written before it is searched. Expected times come from the
 * same rounding to milliseconds as the stored ones and can be compared exactly.
 */
#include "core/stations/StationRecords.h"
#include "evaluation/reports/YearbookData.h"
#include "tests/support/TestSensorStore.h"
#include "tests/support/TestSupport.h"

#include <algorithm>

#include <gtest/gtest.h>

using namespace seriestest;

namespace {

// An unusable day still carries its mean and peak, so a test can show that they are ignored. The
// peak is placed at noon.
TMainTableDay Day(double date, double mean, double peak, bool usable = true)
{
    TMainTableDay day;
    day.Date = date;
    day.Flags = usable ? 0 : 0x8000;
    day.BlockFlags = 0x10; // no momentary extremes: the peak is the stored maximum
    day.Mean = mean;
    day.Max = float(peak);
    day.MaxTime = date + 0.5;
    return day;
}

// Hourly values along straight lines between (hour, value) knots, counted from start.
std::vector<TValueRow> Knots(double start, std::initializer_list<std::pair<int, double>> knots)
{
    // Needs at least one knot. Hour h is stored at the end of that hour, so knot 0 is the row at
    // 01:00; between (0, 10) and (24, 50), hour 12 gives 30 at 13:00.
    std::vector<TValueRow> rows;
    auto k = knots.begin();
    // Each stretch leaves out its end knot, which opens the next stretch; otherwise that hour
    // would be written twice.
    for (auto next = k + 1; next != knots.end(); ++k, ++next)
        for (int h = k->first; h < next->first; ++h) {
            const double v = k->second + (next->second - k->second) * (h - k->first) / (next->first - k->first);
            rows.push_back({RoundToMilliseconds(start + (h + 1) / 24.0), v, 0});
        }
    // The loop leaves k at the last knot, which no stretch has written yet.
    rows.push_back({RoundToMilliseconds(start + (k->first + 1) / 24.0), k->second, 0});
    return rows;
}

// Turns the entries into pairs, which have a built-in comparison and can be printed by the test
// library.
std::vector<std::pair<double, double>> Pairs(const std::vector<TExValue>& list)
{
    std::vector<std::pair<double, double>> result;
    for (const TExValue& e : list)
        result.push_back({e.Value, e.Time});
    return result;
}

class YearbookStoreTest : public ::testing::Test {
protected:
    TGermanFormats formats;
    TTestStore store;
    TReportRunHost host;
    QStringList progress;
    void SetUp() override
    {
        host.ShowProgress = [this](const QString& text) { progress << text; };
    }
    // Opens the store anew on each call, so it sees what the test has written before. The rows of
    // the tests that use it lie in 2005, before the date passed here.
    TYearbookExtremes Search(double threshold)
    {
        auto data = store.Open();
        return SearchYearbookExtremes(*data, host, At(2006, 1, 1), threshold);
    }
};

} // namespace

TEST(YearbookData, MeanOrMissingAndThePassLength)
{
    // The first argument is a count and the second a sum: 10 / 4 = 2.5. A count of -1 marks the
    // second as a finished value that is returned unchanged; 0 and -2 give the missing value.
    EXPECT_EQ(MeanOrMissing(4, 10), 2.5);
    EXPECT_EQ(MeanOrMissing(-1, 7), 7);
    EXPECT_EQ(MeanOrMissing(0, 7), ReportMissingValue);
    EXPECT_EQ(MeanOrMissing(-2, 7), ReportMissingValue);
    EXPECT_EQ(YearbookPassStart(2004), At(2003, 11, 1));
    // November and December make 61 days, the year 366 and the closing 1 January one more: 428. An
    // ordinary year gives 427.
    EXPECT_EQ(YearbookPassDayCount(2004), 428); // 1 November to 1 January in a leap year
    EXPECT_EQ(YearbookPassDayCount(2005), 427);
}

TEST(YearbookData, MonthsKeepTheFirstExtremeAndMarkRepeats)
{
    std::vector<TMainTableDay> days;
    for (double d = At(2004, 11, 1); d <= At(2006, 1, 1); d += 1)
        days.push_back(Day(d, 50, 60));
    // Turns a date into its index, as the list holds one entry per day from 1 November 2004. The
    // reference stays valid because the list no longer grows.
    auto dayOf = [&](int y, int m, int d) -> TMainTableDay& { return days[size_t(At(y, m, d) - At(2004, 11, 1))]; };
    // January: low 12 first on the 12th and again on the 20th; high 90 on the 5th and the 9th.
    dayOf(2005, 1, 12).Mean = 12;
    dayOf(2005, 1, 20).Mean = 12;
    dayOf(2005, 1, 5).Max = 90;
    dayOf(2005, 1, 9).Max = 90;
    // February: 30 on the 2nd, then the lower 20 on the 10th; the repeat mark of 30 stays.
    dayOf(2005, 2, 2).Mean = 30;
    dayOf(2005, 2, 3).Mean = 30;
    dayOf(2005, 2, 10).Mean = 20;
    // An unusable day counts nowhere, even with an extreme mean.
    dayOf(2005, 3, 4) = Day(At(2005, 3, 4), -500, 900, false);
    // The closing 1 January enters nothing.
    days.back().Mean = -1000;
    const TYearbookDayValues v = ComputeYearbookMonths(days);

    // Months count from the November before the year, so January is 3, March 5 and December of the
    // year 14.
    const TYearbookMainValue& jan = v.Months[3];
    EXPECT_EQ(jan.Low, 12);
    EXPECT_EQ(jan.LowDate, At(2005, 1, 12));
    EXPECT_TRUE(jan.LowRepeat);
    EXPECT_EQ(jan.High, 90);
    EXPECT_EQ(jan.HighTime, At(2005, 1, 5, 12));
    EXPECT_TRUE(jan.HighRepeat);
    EXPECT_EQ(v.Months[4].Low, 20);
    EXPECT_EQ(v.Months[4].LowDate, At(2005, 2, 10));
    EXPECT_TRUE(v.Months[4].LowRepeat);
    // The unusable 4 March with -500 and 900 has left no trace in the month.
    EXPECT_EQ(v.Months[5].Low, 50);
    EXPECT_EQ(v.Months[5].High, 60);
    // The days of March are equal, which counts as a repeat as well.
    EXPECT_TRUE(v.Months[5].LowRepeat);
    // The -1000 of 1 January 2006 does not spill over into December.
    EXPECT_EQ(v.Months[14].Low, 50);
    EXPECT_EQ(v.Calendar.Low, 12);
    EXPECT_EQ(v.Winter.Low, 12);
    EXPECT_EQ(v.Winter.LowDate, ReportMissingValue); // half years keep no dates
    // The low of 12 belongs to January and so to the winter half; the summer half keeps the plain
    // 50.
    EXPECT_EQ(v.Summer.Low, 50);
    EXPECT_EQ(v.Hydrological.High, 90);
    EXPECT_EQ(v.Days.size(), 427u);
}

TEST_F(YearbookStoreTest, ASeriesStartingInMarchLeavesNovemberToFebruaryEmpty)
{
    std::vector<TValueRow> rows;
    for (double d = At(2005, 3, 1); d <= At(2005, 12, 31); d += 1) {
        const double value = MonthPartOf(d) * 10;
        for (const TValueRow& row : HourlyDay(d, [value](int) { return value; }))
            rows.push_back(row);
    }
    store.Write(rows);
    auto data = store.Open();
    TMsParameter station;
    TSsParameter sensor;
    InitSensorParams(TTestStore::Sensor, sensor);
    sensor.Tolerance = 0;
    const TYearbookDayValues v = ComputeYearbookDays({*data, station, sensor, {}}, host, 2005);
    EXPECT_EQ(v.Days.size(), 427u);
    // Checks November to February, which lie before the first row of the series.
    for (int m = 1; m <= 4; ++m) {
        EXPECT_EQ(v.Months[size_t(m)].Low, ReportMissingValue) << m;
        EXPECT_EQ(v.Months[size_t(m)].Mean, ReportMissingValue) << m;
        EXPECT_EQ(v.Months[size_t(m)].High, ReportMissingValue) << m;
    }
    EXPECT_EQ(v.Months[5].Mean, 30);
    EXPECT_EQ(v.Months[5].LowDate, At(2005, 3, 1));
    EXPECT_EQ(v.Hydrological.Low, 30); // March to October only
    EXPECT_EQ(v.Hydrological.High, 100);
    // The mean weighs each day alike: 15930 / 245 is about 65.02, whereas the mean of the eight
    // monthly means would be 65.
    EXPECT_NEAR(v.Hydrological.Mean, (31 * 30 + 30 * 40 + 31 * 50 + 30 * 60 + 31 * 70 + 31 * 80 + 30 * 90 + 31 * 100) / 245.0,
                1e-9);
    // December's 120 counts for the calendar year but not for the hydrological one, which ends in
    // October.
    EXPECT_EQ(v.Calendar.High, 120);
    EXPECT_EQ(v.Winter.Low, 30);
    EXPECT_EQ(progress.first().toStdString(), " Tageswerte  -  11.11.2004");
    EXPECT_TRUE(progress.last().isEmpty());
}

TEST_F(YearbookStoreTest, FloodCrestsCountOncePerEvent)
{
    const double s = At(2005, 6, 1);
    // M = 20. Crests 50 and 60 three days apart, trough 40 above M: one flood, crest 60.
    // Then a fall below M and a crest 55 a day later: a second flood.
    // Then crests 45 and 47 eight days apart, trough 44: two floods.
    store.Write(Knots(s, {{0, 10},
                          {24, 50},
                          {60, 40},
                          {96, 60},
                          {120, 10},
                          {140, 55},
                          {170, 30},
                          {200, 45},
                          {300, 44},
                          {392, 47},
                          {420, 10},
                          {440, 10}}));
    const TYearbookExtremes e = Search(20);
    // The last knot is hour 440, stored one hour later.
    const double end = s + 441 / 24.0;
    // The list runs from the lowest to the highest. Its first entry is the last row of the series,
    // 10, although it is below M. The crest 50 is missing because it went into the flood of 60.
    EXPECT_EQ(Pairs(e.High), (std::vector<std::pair<double, double>>{{10, RoundToMilliseconds(end)},
                                                                     {45, RoundToMilliseconds(s + 201 / 24.0)},
                                                                     {47, RoundToMilliseconds(s + 393 / 24.0)},
                                                                     {55, RoundToMilliseconds(s + 141 / 24.0)},
                                                                     {60, RoundToMilliseconds(s + 97 / 24.0)}}));
    // One low per day change while the water is above M, the lowest last.
    ASSERT_EQ(e.Low.size(), 10u);
    // Comparing with "greater" checks for falling order and lets equal neighbours pass.
    EXPECT_TRUE(std::is_sorted(e.Low.begin(), e.Low.end(),
                               [](const TExValue& a, const TExValue& b) { return a.Value > b.Value; }));
    EXPECT_EQ(e.Low.back().Value, 10);
    EXPECT_EQ(e.Low[3].Value, 30);
    // The knot at hour 170 is stored at hour 171, seven days and three hours after 1 June.
    EXPECT_EQ(e.Low[3].Time, RoundToMilliseconds(At(2005, 6, 8, 3)));
}

TEST_F(YearbookStoreTest, TheTenHighestFloodsStay)
{
    std::vector<TValueRow> rows;
    for (int f = 0; f < 12; ++f) {
        // Each flood rises from 0 to its crest and falls back to 0, below the threshold 50, so the
        // twelve are separate events. Their rows end at hour 201, before the next one starts at
        // hour 240.
        const auto flood = Knots(At(2005, 1, 1) + 10 * f, {{0, 0}, {24, 100 + f}, {48, 0}, {200, 0}});
        rows.insert(rows.end(), flood.begin(), flood.end());
    }
    store.Write(rows);
    const TYearbookExtremes e = Search(50);
    ASSERT_EQ(e.High.size(), 10u);
    // Of the crests 100 to 111 the two lowest, 100 and 101, have dropped out.
    EXPECT_EQ(e.High.front().Value, 102);
    EXPECT_EQ(e.High.back().Value, 111);
}

TEST_F(YearbookStoreTest, MomentaryCrestTakesPartWithoutChangingTheStore)
{
    const double day = At(2005, 6, 1);
    // The hourly values are all 10; the crest of 80 at 12:30 lies between two of them and is given
    // only as the momentary maximum.
    store.WriteDayWithMomentary(day, HourlyDay(day, [](int) { return 10.0; }), 10, day + 1 / 24.0, 80,
                                At(2005, 6, 1, 12, 30));
    const TYearbookExtremes e = Search(5);
    ASSERT_FALSE(e.High.empty());
    EXPECT_EQ(e.High.back().Value, 80);
    EXPECT_EQ(e.High.back().Time, At(2005, 6, 1, 12, 30));
    // Opened again after the search to look at the stored state: 12:00 still holds 10, and the
    // count of 24 shows that no row was added for the crest.
    auto data = store.Open();
    EXPECT_TRUE(data->Locate(At(2005, 6, 1, 12)));
    EXPECT_EQ(data->CurValue, 10);
    EXPECT_EQ(data->CountBetween(day, day + 2), 24);
}
