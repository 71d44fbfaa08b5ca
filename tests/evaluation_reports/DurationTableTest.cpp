/*
 * Tests duration curves, which give for a number of days the value that so many days of the year
 * stay below. Single years are filled in scrambled order, prepared (sorted, rounded, aligned to
 * the year's end) and then walked into a curve; preparation has to come before the walk. The table
 * tests fill records 1 to 10 with calendar years and record 11 with the hydrological year, and
 * check the curves, envelopes and means computed from them. Most inputs are runs of whole numbers,
 * so an expected value can be counted by hand.
 */
#include "core/base/DateHelpers.h"
#include "evaluation/reports/DurationTable.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace {

// Turns a class in days into its index in a curve. Days that are not in DurationClasses give an
// index one past the last class, so pass only listed ones.
size_t ClassIndex(int days)
{
    return size_t(std::find(DurationClasses.begin(), DurationClasses.end(), days) - DurationClasses.begin());
}

// values of a year in a scrambled day order (the walk sorts them).
void Fill(TDurationYear& year, int calendarYear, std::vector<double> values)
{
    std::shuffle(values.begin(), values.end(), std::mt19937(7));
    double day = EncodeDate(calendarYear, 1, 1);
    for (double v : values)
        year.Add(v, day++);
}

std::vector<double> Range(int from, int to)
{
    std::vector<double> v;
    for (int i = from; i <= to; ++i)
        v.push_back(i);
    return v;
}

// Preparation and walk must get the same length. A leap year without values counts as 365 days.
TDurationCurve YearCurve(int calendarYear, const std::vector<double>& values, int decimals = 0)
{
    TDurationYear year;
    Fill(year, calendarYear, values);
    const int length = IsLeapYear(calendarYear) && !values.empty() ? 366 : 365;
    PrepareDurationYear(year, length, decimals);
    return CalcYearDurationCurve(year, length);
}

} // namespace

TEST(DurationTable, YearCurvesOfTheTypicalYears)
{
    // With the values 1 to 365, class 100 gives 101, since exactly 100 days lie below it. In the
    // short years the value after the last one is the largest plus one step: 305 valid days give
    // 306 at class 320, and 300 give 301 at classes 300 and 320. Class 330 is missing in both.
    struct TCase {
        const char* Name;
        int Year;
        std::vector<double> Values;
        std::vector<std::pair<int, double>> Expected; // class days, value
    } cases[] = {
        {"complete year", 2005, Range(1, 365), {{0, 1}, {1, 2}, {100, 101}, {364, 365}, {365, ReportMissingValue}}},
        {"complete leap year", 2004, Range(1, 366), {{0, 1}, {183, 184}, {364, 365}, {365, 366}}},
        {"305 valid days", 2005, Range(1, 305),
         {{0, 1}, {300, 301}, {320, 306}, {330, ReportMissingValue}, {365, ReportMissingValue}}},
        {"300 valid days", 2005, Range(1, 300), {{270, 271}, {300, 301}, {320, 301}, {330, ReportMissingValue}}},
        {"no values", 2005, {}, {{0, ReportMissingValue}, {1, ReportMissingValue}, {364, ReportMissingValue}}},
    };
    for (const TCase& c : cases) {
        const TDurationCurve curve = YearCurve(c.Year, c.Values);
        for (auto [days, value] : c.Expected)
            EXPECT_EQ(curve[ClassIndex(days)], value) << c.Name << ", class " << days;
    }
}

TEST(DurationTable, EqualValuesGiveEveryClassTheySpanTheSameValue)
{
    // 100 + 200 + 65 values make 365 days. The 101 covers sorted days 101 to 300, so classes 110
    // to 300 all move on to the next larger value, 102. For class 320 the 300 days up to 101 and
    // the 20 values 102 to 121 lie below 122.
    std::vector<double> values = Range(1, 100);
    values.insert(values.end(), 200, 101.0);
    for (double v : Range(102, 166))
        values.push_back(v);
    const TDurationCurve curve = YearCurve(2005, values);
    EXPECT_EQ(curve[ClassIndex(100)], 101);
    for (int days : {110, 150, 183, 270, 300})
        EXPECT_EQ(curve[ClassIndex(days)], 102) << days;
    EXPECT_EQ(curve[ClassIndex(320)], 122);
}

TEST(DurationTable, ValuesAreRoundedToTheDecimalsHalvesToEven)
{
    TDurationYear year;
    Fill(year, 2005, {0.125, 0.135, 2.5});
    PrepareDurationYear(year, 365, 2);
    // Slots count from 1 and the valid values sit at the end of the year: three values in 365 days
    // fill 363 to 365. The two slots behind them hold the largest value plus one step of the last
    // decimal, 2.5 + 0.01.
    EXPECT_EQ(year.FirstValid, 363);
    EXPECT_DOUBLE_EQ(year.Slots[363], 0.12);
    EXPECT_DOUBLE_EQ(year.Slots[364], 0.14);
    EXPECT_DOUBLE_EQ(year.Slots[366], 2.51);
    EXPECT_DOUBLE_EQ(year.Slots[367], 2.51);
}

TEST(DurationTable, EnvelopesAndMeansOverTenYears)
{
    auto years = std::make_unique<TDurationYears>();
    // Record r holds r to r + 364, so record 1 gives the lower envelope and record 10 the upper
    // one: at class 100 these are 1 + 100 and 10 + 100. Record 5 stays empty and must not pull the
    // lower envelope or the means to the missing value.
    for (int r = 1; r <= 10; ++r)
        if (r != 5)
            Fill((*years)[size_t(r)], 1996 + r, Range(r, r + 364));
    Fill((*years)[11], 2005, Range(1, 365));
    const TDurationResult result = ComputeDurationTable(*years, 0);
    const TDurationBlock& b = result.Block;
    EXPECT_EQ(result.EvaluationYearLength, 365);
    EXPECT_EQ(b.Classes[ClassIndex(183)], 183);
    EXPECT_EQ(b.Calendar[0], 10);
    EXPECT_EQ(b.Hydrological[0], 1);
    EXPECT_EQ(b.Upper[0], 10);
    EXPECT_EQ(b.Lower[0], 1);
    EXPECT_EQ(b.Lower[ClassIndex(100)], 101); // record 1, values 1..365
    EXPECT_EQ(b.Upper[ClassIndex(100)], 110);
    for (int days : {0, 10, 100, 300})
        EXPECT_TRUE(b.Mean[ClassIndex(days)] >= b.Lower[ClassIndex(days)] &&
                    b.Mean[ClassIndex(days)] <= b.Upper[ClassIndex(days)])
            << days;
    EXPECT_LT(b.Mean[ClassIndex(10)], b.Mean[ClassIndex(300)]);
}

TEST(DurationTable, TenIdenticalYearsGiveTheYearsCurveAsMeans)
{
    auto years = std::make_unique<TDurationYears>();
    // Ten equal years hold each value ten times, so ten times as many pooled days lie below it and
    // the mean curve must match that of a single year.
    for (int r = 1; r <= 10; ++r)
        Fill((*years)[size_t(r)], 2009 + r, Range(1, 365));
    const TDurationBlock b = ComputeDurationTable(*years, 0).Block;
    for (int days : {0, 1, 10, 100, 183, 300, 364})
        EXPECT_EQ(b.Mean[ClassIndex(days)], b.Calendar[ClassIndex(days)]) << days;
}

TEST(DurationTable, YearsWithoutValuesGiveEmptyCurves)
{
    auto years = std::make_unique<TDurationYears>();
    const TDurationBlock b = ComputeDurationTable(*years, 2).Block;
    for (const TDurationCurve* curve : {&b.Hydrological, &b.Calendar, &b.Upper, &b.Mean, &b.Lower})
        EXPECT_TRUE(std::all_of(curve->begin(), curve->end(), [](double v) { return v == ReportMissingValue; }));
}

TEST(DurationTable, LeapEvaluationYearWalksTheHydrologicalYearOver366Days)
{
    auto years = std::make_unique<TDurationYears>();
    // Class 365 needs a 366th day: 365 days lie below the value 366. In a complete year of 365
    // days this class is missing.
    Fill((*years)[10], 2004, Range(1, 366));
    Fill((*years)[11], 2004, Range(1, 366));
    const TDurationResult result = ComputeDurationTable(*years, 0);
    EXPECT_EQ(result.EvaluationYearLength, 366);
    EXPECT_EQ(result.Block.Hydrological[ClassIndex(365)], 366);
}

TEST(DurationTable, AFullPoolWithMissingDaysEndsItsWalkInsideTheArray)
{
    // 3660 pooled slots, the first 20 missing: the walk reaches the last slot before 365 days and
    // takes the value after it from the last slot, which holds the largest value plus one step.
    auto pooled = std::make_unique<std::array<double, DurationPooledSlots + 1>>();
    pooled->fill(ReportMissingValue);
    // Slot 0 stays unused, hence the array's extra element. Slot 21 gets 1 and slot 3660 gets
    // 3640, so the value after the last one is 3641.
    for (int i = 21; i <= DurationPooledSlots; ++i)
        (*pooled)[size_t(i)] = i - 20;
    const TDurationCurve mean = CalcMeanDurationCurve(*pooled, DurationPooledSlots, 0);
    EXPECT_EQ(mean[0], 1);
    EXPECT_EQ(mean[ClassIndex(365)], DurationPooledSlots - 20 + 1);
    EXPECT_TRUE(std::is_sorted(mean.begin(), mean.end()));
    EXPECT_TRUE(std::none_of(mean.begin(), mean.end(), [](double v) { return v == ReportMissingValue; }));
}
