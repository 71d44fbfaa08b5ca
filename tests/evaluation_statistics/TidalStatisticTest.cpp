/*
 * Checks the tidal statistic for the year 2010 and the ten years 2001 to 2010 against formulas for
 * low and high water. The fixture writes the two series once, builds one shared TTidalStatistic
 * from them, and its tests then query month and period values, durations below levels, and ranked
 * extremes. Expected values come from the same Low and High formulas that filled the stores, or
 * from numbers worked out by hand. A final test builds its own nearly empty series to see what
 * unfilled places answer.
 */
#include "evaluation/statistics/TidalStatistic.h"
#include "tests/support/TestSensorStore.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace seriestest;

namespace {

// One low water at 06:00 and one high water at 18:00 a day, November 2000 to early January 2011.
// Two equal high-water peaks (2005 and 2008), one after the statistic year (2011) and a missing
// low water on 15 March 2010.
double Low(int y, int m, int d)
{
    // Rises with year, month and day, so the lowest value of a month is its first day: 1 January
    // 2010 gives 40 + 10 + 1 + 0.5 = 51.5.
    return 40 + (y - 2000) + m + d / 2.0;
}

double High(int y, int m, int d)
{
    if ((y == 2005 && m == 3 && d == 10) || (y == 2008 && m == 7 && d == 4))
        return 2000;
    if (y == 2011 && m == 1 && d == 2)
        return 3000;
    // Apart from the peaks, the highest value of a year falls on 31 December, 639.5 in 2010.
    return 500 + 10 * (y - 2000) + 2 * m + d / 2.0;
}

// Averages a formula over the calendar days of a month; it knows nothing of the missing low water,
// so callers leave out March 2010 themselves.
template <class F>
double MonthMean(int y, int m, F value)
{
    double sum = 0;
    for (int d = 1; d <= DaysInMonth(y, m); ++d)
        sum += value(y, m, d);
    return sum / DaysInMonth(y, m);
}

template <class F>
double MonthHighest(int y, int m, F value)
{
    double highest = -1e10;
    for (int d = 1; d <= DaysInMonth(y, m); ++d)
        highest = std::max(highest, value(y, m, d));
    return highest;
}

class TidalStatisticTest : public testing::Test {
protected:
    // Runs once for the whole suite, because filling ten years of daily values for every test
    // would repeat the same work. The tests share the result and only read from it.
    static void SetUpTestSuite()
    {
        store = new TTestStore;
        std::vector<TValueRow> low, high;
        for (double day = At(2000, 11, 1); day <= At(2011, 1, 5); day += 1) {
            int y = 0, m = 0, d = 0;
            DecodeDate(day, y, m, d);
            // Leaving out this one low water makes March 2010 incomplete while the high waters of
            // that month stay complete.
            if (!(y == 2010 && m == 3 && d == 15))
                low.push_back({RoundToMilliseconds(day + 0.25), Low(y, m, d), 0});
            // A quarter and three quarters of a day are 06:00 and 18:00; rounding to milliseconds
            // keeps the sums of day and fraction on clean times.
            high.push_back({RoundToMilliseconds(day + 0.75), High(y, m, d), 0});
        }
        store->Write(low);
        ASSERT_TRUE(CreateSensorDataStore(store->Folder(), "0002", 0));
        WriteStoreRows(store->Folder(), "0002", high);
        // Both readers are gone when this function returns, while the statistic lives on, so it
        // has to take what it needs from them in its constructor.
        TBinSensorData lowData(store->Folder(), "0001", TDisplayChainParams{});
        TBinSensorData highData(store->Folder(), "0002", TDisplayChainParams{});
        tidal = new TTidalStatistic(lowData, highData, 2010);
    }
    static void TearDownTestSuite()
    {
        delete tidal;
        delete store;
    }
    static TTestStore* store;
    static TTidalStatistic* tidal;
};

// Both start as null, so the deletes at the end do nothing if the setup stopped before creating
// them.
TTestStore* TidalStatisticTest::store = nullptr;
TTidalStatistic* TidalStatisticTest::tidal = nullptr;

TEST_F(TidalStatisticTest, ValuesOfMonthsPeriodsAndTenYears)
{
    double hydrologicalMean = 0;
    // The ten discharge years run from November 2000 (k = 0) to October 2010 (k = 119): k + 10
    // counts months from January 2000. Every month weighs the same, whatever its length.
    for (int k = 0; k < 120; ++k)
        hydrologicalMean += MonthMean(2000 + (k + 10) / 12, (k + 10) % 12 + 1, High);
    hydrologicalMean /= 120;
    // March 2010 lacks a day and drops out, so the year's mean is taken over the other eleven
    // months.
    double yearMeanLow = 0;
    for (int m = 1; m <= 12; ++m)
        if (m != 3)
            yearMeanLow += MonthMean(2010, m, Low) / 11;
    // Only three places can hold a year's highest water: March for the peak of 2005, July for that
    // of 2008, and 31 December otherwise.
    double meanYearHighest = 0;
    for (int y = 2001; y <= 2010; ++y)
        meanYearHighest += std::max(MonthHighest(y, 3, High), std::max(MonthHighest(y, 7, High), High(y, 12, 31))) / 10;

    // Rows with a mean expect time 0, since a mean belongs to no moment. The ten-year March mean
    // is 51 + n for year 2000 + n; without 2010, n averages 5, which gives 56. The mean of the
    // lowest is 43.5 + 5 = 48.5 in the same way. For SOMMER the lowest is 1 May, 45.5 + n over all
    // ten years, so 51. MN and MH answer nothing for a single year.
    struct TCase {
        const char *Value, *Source, *Range, *Calc;
        double Expected;
        double Time;
    } cases[] = {
        // the year's months, the year before's November and December by number or by the year
        {"N", "TNW", "NOV", "2009", Low(2009, 11, 1), At(2009, 11, 1, 6)},
        {"h", "thw", "0", "2010", High(2009, 12, 31), At(2009, 12, 31, 18)},
        {"H", "H", "DEZ", "2009", High(2009, 12, 31), At(2009, 12, 31, 18)},
        {"M", "L", "mai", "JAHR", MonthMean(2010, 5, Low), 0},
        {"MN", "N", "JAN", "2010", 0, 0},
        // a month with one missing day answers nothing and is left out of the ten years
        {"N", "N", "3", "2010", 0, 0},
        {"M", "N", "MRZ", "10JAHRE", 56, 0},
        {"L", "N", "MAR", "2001-2010", Low(2001, 3, 1), At(2001, 3, 1, 6)},
        {"ML", "N", "MAR", "2001/2010", 48.5, 0},
        {"H", "H", "MAR", "10YEARS", 2000, At(2005, 3, 10, 18)},
        // November of the ten years ending with the year before
        {"N", "N", "NOV", "2000-2009", Low(2000, 11, 1), At(2000, 11, 1, 6)},
        {"N", "N", "NOV", "2001-2010", Low(2001, 11, 1), At(2001, 11, 1, 6)},
        // periods of the year answer N, M and H only
        {"N", "N", "WINTER", "2010", Low(2010, 1, 1), At(2010, 1, 1, 6)},
        {"M", "N", "KALENDERJAHR", "YEAR", yearMeanLow, 0},
        {"MH", "THW", "ABFLUSSJAHR", "JAHR", 0, 0},
        {"M", "H", "ABFLUSSJAHR", "2001-2010", hydrologicalMean, 0},
        {"MN", "N", "SOMMER", "2001-2010", 51, 0},
        {"MH", "H", "CALENDARYEAR", "10YEARS", meanYearHighest, 0},
        {"H", "H", "DISCHARGEYEAR", "1990-1999", 2000, At(2005, 3, 10, 18)},
        // what names nothing
        {"X", "N", "JAN", "2010", 0, 0},
        {"N", "Q", "JAN", "2010", 0, 0},
        {"N", "N", "13", "2010", 0, 0},
        {"N", "N", "-2", "2010", 0, 0},
        {"N", "N", "JAN", "abc", 0, 0},
        {"N", "N", "JAN", "2008", 0, 0},
        {"N", "N", "JAN", "2000-2010", 0, 0},
        {"N", "N", "WINTER", "2009", 0, 0},
        {"N", "N", "10JAHRE", "10JAHRE", 0, 0},
    };
    for (const TCase& c : cases) {
        // Starts at -1 so that a query without an answer must set the time to 0 itself.
        double time = -1;
        EXPECT_NEAR(tidal->GetValue(c.Value, c.Source, c.Range, c.Calc, time), c.Expected, 1e-3)
            << c.Value << " " << c.Source << " " << c.Range << " " << c.Calc;
        EXPECT_NEAR(time, c.Time, 1e-6) << c.Value << " " << c.Source << " " << c.Range << " " << c.Calc;
    }
}

TEST_F(TidalStatisticTest, DurationsBelowTheLevels)
{
    // Index picks one of the levels 1 to 45; 0 and 46 are outside and count nothing. In January
    // 2010 the low waters are 51 + d / 2, so days 1 to 17 stay below 60. The ten years have 3652
    // days, with leap days in 2004 and 2008, and the two peaks of 2000 lie above the top level of
    // 1200.
    struct TCase {
        const char *Source, *Range;
        int Index, Expected;
    } cases[] = {
        {"N", "JAN", 3, 17},    // 51 + d/2 below 60
        {"N", "JAN", 2, 0},     {"N", "1", 45, 31},
        {"TNW", "MRZ", 45, 30}, // the missing day
        {"N", "-1", 4, 30},     // November 2009 (60.5 .. 75) below 80
        {"THW", "10JAHRE", 45, 3652 - 2}, // every high water of 2001..2010 but the two peaks
        {"H", "WINTER", 1, 0},  {"N", "JAN", 0, 0},
        {"N", "JAN", 46, 0},    {"X", "JAN", 3, 0},
        {"N", "13", 3, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(tidal->GetDurationValue(c.Source, c.Range, c.Index), c.Expected)
            << c.Source << " " << c.Range << " " << c.Index;
    EXPECT_EQ(TTidalStatistic::DurationLevel(TTidalStatistic::HighWater, 45), 1200);
}

TEST_F(TidalStatisticTest, RanksAndMonthExtremes)
{
    // Index is a rank for GESAMT and TOTAL but a month number for MONAT and MONTH, where July
    // finds the peak of 2008 among all years. Rank 11, month 13, the value M and the scope JAHR
    // answer 0 with time 0. The three lows of 43.5 come from 40 + 1 + 1 + 1.5, 40 + 1 + 2 + 0.5
    // and 40 + 2 + 1 + 0.5.
    struct TCase {
        const char *Value, *Source, *Scope;
        int Index;
        double Expected, Time;
    } cases[] = {
        // equal highest values: the later one ranks first; nothing after the year counts
        {"H", "H", "GESAMT", 1, 2000, At(2008, 7, 4, 18)},
        {"H", "H", "TOTAL", 2, 2000, At(2005, 3, 10, 18)},
        {"H", "H", "GESAMT", 3, High(2010, 12, 31), At(2010, 12, 31, 18)},
        {"L", "TNW", "GESAMT", 1, 42.5, At(2001, 1, 1, 6)},
        {"N", "N", "GESAMT", 2, 43, At(2001, 1, 2, 6)},
        // three equal values of 43.5, the latest first
        {"N", "N", "GESAMT", 3, 43.5, At(2002, 1, 1, 6)},
        {"N", "N", "GESAMT", 4, 43.5, At(2001, 2, 1, 6)},
        {"N", "N", "GESAMT", 5, 43.5, At(2001, 1, 3, 6)},
        {"H", "H", "MONAT", 7, 2000, At(2008, 7, 4, 18)},
        {"N", "N", "MONTH", 1, 42.5, At(2001, 1, 1, 6)},
        {"H", "H", "MONAT", 13, 0, 0},
        {"H", "H", "GESAMT", 11, 0, 0},
        {"M", "H", "GESAMT", 1, 0, 0},
        {"H", "H", "JAHR", 1, 0, 0},
    };
    for (const TCase& c : cases) {
        double time = -1;
        EXPECT_NEAR(tidal->GetExtremeValue(c.Value, c.Source, c.Scope, c.Index, time), c.Expected, 1e-3)
            << c.Value << " " << c.Scope << " " << c.Index;
        EXPECT_NEAR(time, c.Time, 1e-6) << c.Value << " " << c.Scope << " " << c.Index;
    }
}

TEST(TidalStatistic, UnfilledRanksAndMonthsKeepTheirStartValues)
{
    TTestStore store;
    store.Write({{At(2010, 6, 1, 6), 10, 0}, {At(2010, 6, 2, 6), 10, 0}});
    ASSERT_TRUE(CreateSensorDataStore(store.Folder(), "0002", 0));
    WriteStoreRows(store.Folder(), "0002", {{At(2010, 6, 1, 18), 20, 0}});
    TBinSensorData low(store.Folder(), "0001", TDisplayChainParams{});
    TBinSensorData high(store.Folder(), "0002", TDisplayChainParams{});
    const TTidalStatistic tidal(low, high, 2010);
    double time = 0;
    EXPECT_EQ(tidal.GetExtremeValue("N", "N", "GESAMT", 1, time), 10);
    // Both lows are 10, and the later one takes the first rank.
    EXPECT_TRUE(SameTime(time, At(2010, 6, 2, 6)));
    // Rank 3 is a permitted rank that two values cannot fill, so it returns the start value
    // NoLowest; a rank out of range would return 0.
    EXPECT_EQ(tidal.GetExtremeValue("N", "N", "GESAMT", 3, time), TTidalStatistic::NoLowest);
    EXPECT_EQ(time, 0);
    EXPECT_EQ(tidal.GetExtremeValue("H", "H", "MONAT", 5, time), TTidalStatistic::NoHighest);
    // A month with values on two days only is incomplete: no value, no time.
    EXPECT_EQ(tidal.GetValue("N", "N", "JUN", "2010", time), 0);
    EXPECT_EQ(time, 0);
}

} // namespace
