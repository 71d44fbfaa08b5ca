/*
 * Checks the yearly and long-term statistics against hourly series whose daily means, sums and
 * extremes follow from a simple formula. Each test writes its rows, opens the store and builds the
 * statistic object, which then answers queries by day, month or year. An answer comes with a flags
 * word that tells a complete value from an incomplete or absent one, so value and flags are
 * checked together. The last test covers year limits that the constructor must refuse.
 */
#include "evaluation/statistics/LongTermStatistic.h"
#include "evaluation/statistics/YearStatistic.h"
#include "tests/support/TestSensorStore.h"

#include <gtest/gtest.h>

using namespace seriestest;

TEST(YearStatisticClass, AnswersDaysMonthsAndTheYear)
{
    TTestStore store;
    std::vector<TValueRow> rows;
    // 2004 is a leap year: February has 29 days, of which the 10th is missing.
    for (int d = 1; d <= 29; ++d)
        if (d != 10)
            for (const TValueRow& row : HourlyDay(At(2004, 2, d), [d](int h) { return d + h / 100.0; }))
                rows.push_back(row);
    store.Write(rows);
    auto data = store.Open();
    const TYearStatistic year(*data, 2004, 0, true);
    EXPECT_TRUE(year.HasData);
    EXPECT_EQ(year.DaysInYear, 366);

    // A date that does not exist answers 0x4000, an existing day without values 0xC000. 1 March
    // belongs to the second kind although a value stands at its midnight, because that value
    // closes 29 February.
    struct TDayCase {
        int Month, Day;
        double Mean;
        std::uint16_t Flags;
    } days[] = {{2, 30, 0, 0x4000}, {4, 31, 0, 0x4000}, {13, 1, 0, 0x4000}, {2, 10, 0, 0xC000},
                {2, 29, 29.125, 0}, {3, 1, 0, 0xC000}};
    for (const TDayCase& c : days) {
        // Starts at 1, which no case expects, so a call that leaves the flags untouched fails.
        std::uint16_t flags = 1;
        EXPECT_NEAR(year.GetMeanOfDay(c.Month, c.Day, flags), c.Mean, 1e-5) << c.Month << "/" << c.Day;
        EXPECT_EQ(flags, c.Flags) << c.Month << "/" << c.Day;
    }
    std::uint16_t flags = 0;
    EXPECT_NEAR(year.GetMeanOfDayNumber(60, flags), 29.125, 1e-5); // 29 February
    EXPECT_NEAR(year.GetSumOfDay(2, 29, flags), 24 * 29 + 3.0, 1e-4);
    // Day 367 lies past the 366 days of the leap year and is treated like a date that does not
    // exist.
    year.GetMeanOfDayNumber(367, flags);
    EXPECT_EQ(flags, 0x4000);

    // February misses a day: its mean comes with 0x8000, its maximum with 0.
    const double februaryMean = (29 * 30 / 2.0 - 10) / 28 + 0.125;
    EXPECT_NEAR(year.GetMeanOfMonth(2, flags), februaryMean, 1e-5);
    EXPECT_EQ(flags, 0x8000);
    double time = 0;
    EXPECT_NEAR(year.GetMaxOfMonth(2, time, flags), 29.24, 1e-5);
    EXPECT_EQ(flags, 0);
    // The maximum 29.24 is the 24th value of 29 February, so its time reads 1 March 00:00.
    EXPECT_TRUE(SameTime(time, At(2004, 3, 1)));
    EXPECT_EQ(year.GetMinOfMonth(3, time, flags), 0);
    EXPECT_EQ(flags, 0x4000);
    // The year's extremes come from complete days; no day reported momentary values.
    const double max = year.GetMaxOfYear(time, flags);
    double instTime = 0;
    EXPECT_EQ(year.GetInstMaxOfYear(instTime, flags), max);
    EXPECT_EQ(instTime, time);
    // February is the one month with values, so the year's mean equals the month's.
    EXPECT_NEAR(year.GetMeanOfYear(flags), februaryMean, 1e-5);
}

TEST(YearStatisticClass, YearWithoutDataHasNoDayAndNoMonth)
{
    TTestStore store;
    store.Write(HourlyDay(At(2003, 6, 1), [](int) { return 1.0; }));
    auto data = store.Open();
    const TYearStatistic year(*data, 2004, 0, false);
    EXPECT_FALSE(year.HasData);
    std::uint16_t flags = 0;
    EXPECT_EQ(year.GetMeanOfDayNumber(366, flags), 0);
    // Day 366 exists in 2004 and merely has no values, hence 0xC000; a month without values
    // answers 0x4000 instead.
    EXPECT_EQ(flags, 0xC000);
    year.GetSumOfMonth(6, flags);
    EXPECT_EQ(flags, 0x4000);
}

TEST(LongTermStatisticClass, MissingMonthIsLeftOutOfTheAverages)
{
    TTestStore store;
    std::vector<TValueRow> rows;
    // March of 2001..2010, every day at value year + hour / 100, except March 2005.
    for (int y = 2001; y <= 2010; ++y)
        if (y != 2005)
            for (int d = 1; d <= 31; ++d)
                for (const TValueRow& row : HourlyDay(At(y, 3, d), [y](int h) { return y + h / 100.0; }))
                    rows.push_back(row);
    store.Write(rows);
    auto data = store.Open();
    QStringList progress;
    const TLongTermStatistic lt(*data, 2001, 2010, 0, [&](const QString& t) { progress << t; }, false);
    // Progress is reported once a month: 10 years of 12 months, starting with January of the first
    // year.
    EXPECT_EQ(progress.size(), 120);
    EXPECT_EQ(progress.first(), "01/2001");

    std::uint16_t flags = 0;
    const double nineYears = (2001 + 2002 + 2003 + 2004 + 2006 + 2007 + 2008 + 2009 + 2010) / 9.0 + 0.125;
    EXPECT_NEAR(lt.GetMeanOfSameMonths(3, flags), nineYears, 1e-4);
    EXPECT_EQ(flags, 0);
    lt.GetMeanOfSameMonths(4, flags);
    EXPECT_EQ(flags, 0x4000);
    double time = 0;
    // A month without values returns the number the search for a minimum starts from, so callers
    // have to look at the flags before using the result.
    EXPECT_EQ(lt.GetMinOfMonth(2005, 3, time, flags), 999999999.0);
    EXPECT_EQ(flags, 0x4000);
    EXPECT_NEAR(lt.GetMinOfMonth(2006, 3, time, flags), 2006.01, 1e-3);
    EXPECT_EQ(flags, 0);
    EXPECT_TRUE(SameTime(time, At(2006, 3, 1, 1)));
    // A year's mean averages its complete months only.
    EXPECT_NEAR(lt.GetMeanOfYear(2006, flags), 2006.125, 1e-4);
    EXPECT_NEAR(lt.GetMeanOfYear(2005, flags), 0, 1e-9);
    // March is the only month with values, so the mean over everything equals the mean of the nine
    // Marches.
    EXPECT_NEAR(lt.LongTermMean, nineYears, 1e-4);
    EXPECT_NEAR(lt.GetMaxOfSameMonths(3, time, flags), 2010.24, 1e-2);
    EXPECT_NEAR(lt.GetMaxOfYear(2003, time, flags), 2003.24, 1e-3);
    // Every March spans 0.23; the first year with it wins.
    int year = 0;
    EXPECT_NEAR(lt.GetMaxAmplitudeOfSameMonths(3, year, flags), 0.23, 1e-3);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(year, 2001);
    // 2011 lies outside the years loaded and is answered like a missing month.
    EXPECT_EQ(lt.GetMeanOfMonth(2011, 3, flags), 0);
    EXPECT_EQ(flags, 0x4000);
    EXPECT_FLOAT_EQ(lt.LongTermMax, lt.GetMaxOfSameMonths(3, time, flags));

    // Years in the wrong order raise EStatisticError, unlike a year that is out of bounds, which
    // the next test expects as EConvertError.
    EXPECT_THROW(TLongTermStatistic(*data, 2005, 2004, 0, nullptr, false), EStatisticError);
}

TEST(LongTermStatisticClass, AYearTypedWithExtraDigitsIsRefusedBeforeItsTablesAreMade)
{
    TTestStore store;
    store.Write(HourlyDay(At(2001, 3, 1), [](int h) { return double(h); }));
    auto data = store.Open();
    // An end year of 2000000000 would ask for tables of nearly two billion years; the years 0 and
    // 10000 are refused as well.
    for (const auto& [start, end] : {std::pair{2001, 2000000000}, std::pair{0, 2001}, std::pair{2001, 10000}})
        EXPECT_THROW(TLongTermStatistic(*data, start, end, 0, nullptr, false), EConvertError) << start << "-" << end;
}
