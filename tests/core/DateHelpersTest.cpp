/*
 * Pins down how dates and times are encoded, stepped, compared, rounded, parsed and shown. A
 * TDateTime is a day count with the time of day as its fraction, and comparisons work on a grid of
 * tenths of a second. Parsing and display depend on process-wide format settings, program options
 * and a clock, which the fixture replaces for each test and puts back afterwards. Tests outside
 * the fixture use calls that get all their input as arguments. The field order codes recur
 * throughout: 1 is year first, 2 day first, 3 month first and 0 the system's format.
 */
#include "core/base/DateHelpers.h"

#include "core/base/DateTexts.h"
#include "core/base/DisplayDates.h"
#include "core/base/ProgramOptions.h"
#include "core/base/TimeBound.h"
#include "tests/support/TestSupport.h"

#include <QDate>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {

TDateTime D(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

// Plain addition fits days from zero upward. On negative days the time counts away from zero, as
// the CombineDateAndTime check with -2.25 shows, so this helper is not meant for them.
TDateTime DT(int y, int m, int d, int hh, int nn, int ss, int ms = 0)
{
    return EncodeDate(y, m, d) + EncodeTime(hh, nn, ss, ms);
}

// German short date format, a fixed "today" in 2026 and default options for every test.
class DateHelpersTest : public ::testing::Test {
protected:
    // SetFormatSettings returns the settings it replaces, and the options are copied before they
    // are reset; both copies are needed in TearDown.
    void SetUp() override
    {
        TFormatSettings settings;
        settings.ShortDateFormat = "dd.MM.yyyy";
        settings.DateSeparator = u'.';
        settings.TimeSeparator = u':';
        settings.DecimalSeparator = u',';
        settings.Locale = QLocale(QLocale::German, QLocale::Germany);
        previousSettings = SetFormatSettings(settings);
        previousOptions = ProgramOptions;
        ProgramOptions = TProgramOptions();
    }
    // Runs after a failed assertion too, so a test that stops halfway through changed settings or
    // options does not affect the next one.
    void TearDown() override
    {
        SetFormatSettings(previousSettings);
        ProgramOptions = previousOptions;
    }

    TFormatSettings previousSettings;
    // Bound to the life of the fixture object. A date without a year takes its year from this
    // clock, so "3.4" is always in 2026 here.
    TClockScope clock{[] { return DT(2026, 5, 17, 10, 0, 0); }};
    TProgramOptions previousOptions;
};

}  // namespace

TEST_F(DateHelpersTest, EncodingMatchesTheDayCountSince1899)
{
    // Day 0 is 30 December 1899, so 1 January 1900 is 2 and earlier days are negative.
    EXPECT_EQ(D(1899, 12, 30), 0);
    EXPECT_EQ(D(1900, 1, 1), 2);
    EXPECT_EQ(D(2021, 4, 3), 44289);
    EXPECT_EQ(D(1899, 12, 29), -1);
    EXPECT_THROW(EncodeDate(2021, 2, 29), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0), EConvertError);
    int y, m, d, hh, nn, ss, ms;
    // The time is under a microsecond short of midnight. Rounding to milliseconds makes it 24:00,
    // which has to carry into the date instead of showing as a full last second.
    DecodeDateTime(D(2021, 4, 3) + 0.99999999999, y, m, d, hh, nn, ss, ms);  // rounds into the next day
    EXPECT_EQ(QDate(y, m, d), QDate(2021, 4, 4));
    // None of the parts can be negative, so a sum of 0 proves that each is 0.
    EXPECT_EQ(hh + nn + ss + ms, 0);
}

TEST_F(DateHelpersTest, CalendarPartsAndLengths)
{
    // 2000 is divisible by 400 and is a leap year; 1900 is divisible by 100 only and is not.
    EXPECT_EQ(DaysInMonthOf(D(2000, 2, 10)), 29);
    EXPECT_EQ(DaysInMonthOf(D(1900, 2, 10)), 28);
    EXPECT_EQ(DaysInYearOf(D(2024, 7, 1)), 366);
    EXPECT_EQ(DayOfYearOf(DT(2021, 12, 31, 23, 0, 0)), 365);
    EXPECT_EQ(LastDayOfMonth(DT(2024, 2, 10, 12, 0, 0)), D(2024, 2, 29));
    EXPECT_EQ(FirstDayOfMonth(DT(2024, 2, 10, 12, 0, 0)), D(2024, 2, 1));
    // The time already in the first argument is replaced, not added to: 08:00 gives way to 06:00.
    EXPECT_EQ(CombineDateAndTime(DT(2021, 4, 3, 8, 0, 0), 0.25), D(2021, 4, 3) + 0.25);
    // For a negative day the fraction is subtracted, because the time of day counts away from
    // zero.
    EXPECT_EQ(CombineDateAndTime(-2.0, 0.25), -2.25);
}

TEST_F(DateHelpersTest, MonthAndYearStepsClampTheDay)
{
    // The steps are plain function pointers, so one loop covers all of them and the name tells
    // which row failed.
    struct Case {
        const char* name;
        TDateTime (*step)(TDateTime);
        TDateTime from;
        TDateTime expected;
    };
    const Case cases[] = {
        {"next month 31 Jan 2021", NextMonthSameDay, D(2021, 1, 31), D(2021, 2, 28)},
        {"next month 31 Jan 2024", NextMonthSameDay, D(2024, 1, 31), D(2024, 2, 29)},
        {"next month drops time", NextMonthSameDay, DT(2021, 12, 15, 14, 30, 0), D(2022, 1, 15)},
        {"prev month January", PrevMonthSameDay, D(2021, 1, 31), D(2020, 12, 31)},
        {"prev month 31 Mar", PrevMonthSameDay, D(2023, 3, 31), D(2023, 2, 28)},
        {"prev year 29 Feb", PrevYearSameDay, D(2024, 2, 29), D(2023, 2, 28)},
        {"next year 29 Feb", NextYearSameDay, D(2024, 2, 29), D(2025, 2, 28)},
        {"next year 28 Feb", NextYearSameDay, D(2023, 2, 28), D(2024, 2, 28)},
        {"next half 31 Aug 2023", NextHalfYearSameDay, D(2023, 8, 31), D(2024, 2, 29)},
        {"prev half 31 Aug 2024", PrevHalfYearSameDay, D(2024, 8, 31), D(2024, 2, 29)},
        {"prev half 31 Mar 2024", PrevHalfYearSameDay, D(2024, 3, 31), D(2023, 9, 30)},
    };
    // A half-year step clamps once, at the target month: 31 March goes back to 30 September. Going
    // month by month would pass through February and end on the 29th.
    for (const Case& c : cases)
        EXPECT_EQ(c.step(c.from), c.expected) << c.name;

    // AddMonths does go month by month and keeps the clamped day: 31 January becomes 28 February
    // and then 28 March, not 31 March.
    EXPECT_EQ(AddMonths(2, D(2023, 1, 31)), D(2023, 3, 28));
    EXPECT_EQ(AddMonths(2, D(2024, 1, 31)), D(2024, 3, 29));
    EXPECT_EQ(AddMonths(-13, D(2024, 3, 31)), D(2023, 2, 28));
    // Zero months returns the value untouched, time included, whereas the same-day steps above
    // drop the time.
    TDateTime t = DT(2023, 1, 31, 6, 0, 0);
    EXPECT_EQ(AddMonths(0, t), t);
}

TEST_F(DateHelpersTest, GridComparisons)
{
    TDateTime base = DT(2021, 4, 3, 10, 0, 0);
    // The tolerance lies between 9 and 11 milliseconds, much finer than the tenth used by the
    // ordering functions below.
    EXPECT_TRUE(SameTime(base, base + 0.009 / 86400));
    EXPECT_FALSE(SameTime(base, base + 0.011 / 86400));
    EXPECT_TRUE(DifferentTime(base, base + 0.011 / 86400));

    // Same tenth of a second: neither before nor after.
    TDateTime a = DT(2021, 4, 3, 10, 0, 0, 40);
    EXPECT_FALSE(TimeBefore(a, base));
    EXPECT_FALSE(TimeAfter(a, base));
    EXPECT_TRUE(TimeNotAfter(a, base));
    EXPECT_TRUE(TimeNotBefore(a, base));
    // 60 ms rounds up to the next tenth, while the 40 ms above round down to the same one.
    EXPECT_TRUE(TimeAfter(DT(2021, 4, 3, 10, 0, 0, 60), base));

    // Day numbers are compared first, even when both stamps round to the same instant.
    TDateTime lateEvening = DT(2021, 4, 3, 23, 59, 59, 970);
    TDateTime midnight = D(2021, 4, 4);
    // 23:59:59.970 is 863999.7 tenths and rounds to 864000, the instant of midnight, yet it still
    // belongs to the earlier day.
    EXPECT_TRUE(TimeBefore(lateEvening, midnight));
    EXPECT_FALSE(TimeNotBefore(lateEvening, midnight));
}

TEST_F(DateHelpersTest, TimeBoundAgreesWithTimeAfter)
{
    // Bounds on whole days, on tenths, at half tenths (where rounding decides), late in the day,
    // as step widths under a day, and negative; times around each on the grid and between it.
    const TDateTime bounds[] = {D(2021, 4, 3),
                                DT(2021, 4, 3, 10, 0, 0),
                                DT(2021, 4, 3, 10, 0, 0, 50),
                                DT(2021, 4, 3, 23, 59, 59, 950),
                                DT(2021, 4, 3, 23, 59, 59, 990),
                                60 / 86400.0,
                                0.25 / 86400.0,
                                0,
                                -1.5};
    const double offsets[] = {-1, -0.5, -0.1, -0.06, -0.05, -0.04, -0.01, 0, 0.01, 0.04, 0.05, 0.06, 0.1, 0.5, 86400};
    for (const TDateTime bound : bounds) {
        // The bound is prepared once and then asked about many times; its answers must equal those
        // of TimeAfter, which handles both values on each call.
        const TTimeBound after(bound);
        for (const double seconds : offsets) {
            // Both the raw sum and its rounded form are tried, since a sum may fall between two
            // milliseconds. The offset of 86400 seconds moves to another day and so exercises the
            // day comparison.
            for (const TDateTime t : {bound + seconds / 86400, RoundToMilliseconds(bound + seconds / 86400)})
                EXPECT_EQ(after.After(t), TimeAfter(t, bound)) << bound << " " << seconds;
        }
    }
}

TEST_F(DateHelpersTest, TenthIndexRoundsTiesToEven)
{
    EXPECT_EQ(TenthIndex(D(2021, 4, 3)), 0);
    EXPECT_EQ(TenthIndex(DT(2021, 4, 3, 0, 0, 0, 40)), 0);
    // 50 ms is exactly half a tenth and goes to the even 0. No date is added, because the larger
    // number could lose the bits that make it a tie.
    EXPECT_EQ(TenthIndex(EncodeTime(0, 0, 0, 50)), 0);
    EXPECT_EQ(TenthIndex(DT(2021, 4, 3, 12, 0, 0)), 432000);
    // Late times round up to 864000, so the index runs from 0 to 864000 inclusive, one more value
    // than a day has tenths.
    EXPECT_EQ(TenthIndex(DT(2021, 4, 3, 23, 59, 59, 990)), 864000);
}

TEST_F(DateHelpersTest, SnappingAndStorageDay)
{
    struct Case {
        int interval;
        TDateTime t;
        TDateTime expected;
    };
    // The interval is in tenths of a second: 600 is a minute, 36000 an hour. A time 5 ms past the
    // grid still counts as on it, while 20 ms past moves to the next step. 23:30 on the hourly
    // grid goes to midnight of the next day, and an interval of 0 gives 0.
    const Case cases[] = {
        {600, DT(2021, 4, 3, 9, 59, 30), DT(2021, 4, 3, 10, 0, 0)},
        {600, DT(2021, 4, 3, 10, 0, 0, 5), DT(2021, 4, 3, 10, 0, 0)},
        {600, DT(2021, 4, 3, 10, 0, 0, 20), DT(2021, 4, 3, 10, 1, 0)},
        {600, DT(2021, 4, 3, 10, 0, 0), DT(2021, 4, 3, 10, 0, 0)},
        {36000, DT(2021, 4, 3, 23, 30, 0), D(2021, 4, 4)},
        {0, DT(2021, 4, 3, 10, 0, 0), 0},
    };
    for (const Case& c : cases) {
        TDateTime r = CeilToInterval(c.interval, c.t);
        EXPECT_TRUE(SameTime(r, c.expected)) << c.interval << " " << FormatYYYYMMDDHHNNSS(c.t).toStdString();
    }

    // A stamp at exactly midnight belongs to the day that ends there. 40 ms later it belongs to
    // the new day, although its tenth index is still 0.
    EXPECT_EQ(DayOfTimeStamp(D(2021, 3, 2)), D(2021, 3, 1));
    EXPECT_EQ(DayOfTimeStamp(DT(2021, 3, 2, 0, 0, 0, 100)), D(2021, 3, 2));
    EXPECT_EQ(DayOfTimeStamp(DT(2021, 3, 2, 0, 0, 0, 40)), D(2021, 3, 2));

    // 6000 tenths are ten minutes, here as a fraction of a day: 10:20 is a multiple of it and
    // 10:25 is not.
    double tenMinutes = 6000.0 / TenthsPerDay;
    EXPECT_TRUE(IsOnTimeGrid(DT(2021, 4, 3, 10, 20, 0), tenMinutes, 0));
    EXPECT_FALSE(IsOnTimeGrid(DT(2021, 4, 3, 10, 25, 0), tenMinutes, 0));
}

TEST_F(DateHelpersTest, RoundToMillisecondsKeepsSignAndRejectsOutOfRange)
{
    // The extra 0.4 ms is rounded away.
    EXPECT_DOUBLE_EQ(RoundToMilliseconds(DT(2021, 4, 3, 10, 0, 0, 123) + 0.0004 / 86400),
                     DT(2021, 4, 3, 10, 0, 0, 123));
    EXPECT_LT(RoundToMilliseconds(-0.5), 0);
    EXPECT_EQ(RoundToMilliseconds(-0.5), -0.5);
    // Values beyond the date range and NaN give 0 instead of an exception, so a caller cannot tell
    // them from day 0.
    EXPECT_EQ(RoundToMilliseconds(1e9), 0);
    EXPECT_EQ(RoundToMilliseconds(std::nan("")), 0);

    // A rounded time rounds to itself: stepping code rounds each time once and reuses it.
    std::mt19937_64 random(7);
    // The fixed seed gives the same times on every run, and the range covers roughly the years 257
    // to 9839, so negative days are included.
    std::uniform_real_distribution<double> times(-600000, 2900000);
    for (int i = 0; i < 200000; ++i) {
        const double rounded = RoundToMilliseconds(times(random));
        // The comparison is exact on purpose. ASSERT stops at the first failure instead of
        // reporting thousands, and hexfloat prints every bit of the value.
        ASSERT_EQ(RoundToMilliseconds(rounded), rounded) << std::hexfloat << rounded;
    }
}

TEST_F(DateHelpersTest, TwoDigitYearPolicies)
{
    struct Case {
        int year, policy, expectedYear;
    };
    // Policies 2, 3 and 4 put the last two digits into the 1800s, 1900s and 2000s, even for a
    // four-digit year: 1985 under policy 4 is 2085. Policy 1 splits between 75 and 76, which
    // matches a span from 50 years before to 49 years after the fixture's 2026, and leaves 1985
    // alone.
    const Case cases[] = {
        {75, 1, 2075}, {76, 1, 1976}, {80, 1, 1980}, {26, 1, 2026}, {5, 3, 1905}, {5, 2, 1805},
        {5, 4, 2005},  {85, 0, 2085}, {1985, 4, 2085}, {1985, 1, 1985}, {2085, 3, 1985},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandTwoDigitYear(c.year, 6, 1, c.policy), D(c.expectedYear, 6, 1))
            << c.year << " policy " << c.policy;
    // The year is expanded before the date is built: 1 becomes 2001, which has no 29 February.
    EXPECT_THROW(ExpandTwoDigitYear(1, 2, 29, 4), EConvertError);
    // The policy comes first here, and the time of day is dropped.
    EXPECT_EQ(ExpandYearOfDate(3, DT(2021, 4, 3, 12, 0, 0)), D(1921, 4, 3));
}

TEST_F(DateHelpersTest, ParseDateTextInFieldOrders)
{
    struct Case {
        const char* text;
        int order;
        TDateTime expected;
    };
    // Without separators the length decides: eight digits hold a full year, six a short one, and
    // five are read as six with a leading zero, so "40321" is 4 March 2021. Four digits, empty,
    // missing or surplus parts and the unknown order 7 give 0.
    const Case cases[] = {
        {"3.4.21", 2, D(2021, 4, 3)},
        {"2021-04-03", 1, D(2021, 4, 3)},
        {"04/03/2021", 3, D(2021, 4, 3)},
        {"040321", 2, D(2021, 3, 4)},
        {"40321", 2, D(2021, 3, 4)},
        {"210403", 1, D(2021, 4, 3)},
        {"20210403", 1, D(2021, 4, 3)},
        {"03042021", 2, D(2021, 4, 3)},
        {"04032021", 3, D(2021, 4, 3)},
        {"4321", 1, 0},
        {"", 1, 0},
        {"2021..04", 1, 0},
        {"2021-04", 1, 0},
        {"2021-04-03-01", 1, 0},
        {".2021-04-03", 1, 0},
        {"2021-04-03.", 1, 0},
        {"310221", 2, 0},
        // order 0: the system's short date format (dd.MM.yyyy here)
        {"03.04.2021", 0, D(2021, 4, 3)},
        {"3.4.76", 0, D(1976, 4, 3)},
        {"3.4.75", 0, D(2075, 4, 3)},
        {"3.4", 0, D(2026, 4, 3)},
        {"31.02.2021", 0, 0},
        {"abc", 0, 0},
        {"3.4.21", 7, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDateText(c.text, c.order), c.expected) << c.text << " order " << c.order;

    // With separators an impossible date is the caller's to catch.
    EXPECT_THROW(ParseDateText("31.02.21", 2), EConvertError);
    EXPECT_THROW(ParseDateText("2021-02-31", 1), EConvertError);

    // The year policy comes from the program options: 3 puts 21 into the 1900s.
    ProgramOptions.YY_To_YYYY = 3;
    EXPECT_EQ(ParseDateText("3.4.21", 2), D(1921, 4, 3));
}

TEST_F(DateHelpersTest, SplitDateTextAssignsByOrder)
{
    // The start value of -1 shows which parts a call has written.
    int y = -1, m = -1, d = -1;
    EXPECT_TRUE(SplitDateText("3/4/2021", u'/', 3, y, m, d));
    EXPECT_EQ(y, 2021);
    EXPECT_EQ(m, 3);
    EXPECT_EQ(d, 4);
    y = m = d = -1;
    // An unknown order still returns true but assigns nothing, so the sum stays at -3. A caller
    // must check the order itself.
    EXPECT_TRUE(SplitDateText("3/4/2021", u'/', 9, y, m, d));
    EXPECT_EQ(y + m + d, -3);
    EXPECT_FALSE(SplitDateText("3/x/2021", u'/', 2, y, m, d));
    EXPECT_FALSE(SplitDateText("3//2021", u'/', 2, y, m, d));
}

TEST_F(DateHelpersTest, DateOrderOfFormat)
{
    // The month letters may be in either case. Single letters, or a year in the middle, match none
    // of the three orders and give 0.
    EXPECT_EQ(DateOrderOfFormat("dd.MM.yyyy"), 2);
    EXPECT_EQ(DateOrderOfFormat("yyyy-mm-dd"), 1);
    EXPECT_EQ(DateOrderOfFormat("MM/dd/yy"), 3);
    EXPECT_EQ(DateOrderOfFormat("M/d/yyyy"), 0);
    EXPECT_EQ(DateOrderOfFormat("MM/yy/dd"), 0);
}

TEST_F(DateHelpersTest, CompactTexts)
{
    EXPECT_EQ(ParseYYYYMMDD("20210403"), D(2021, 4, 3));
    // An impossible date or a wrong length gives 0, not an exception.
    EXPECT_EQ(ParseYYYYMMDD("20210229"), 0);
    EXPECT_EQ(ParseYYYYMMDD("2021"), 0);
    EXPECT_EQ(ParseYYYYMMDDHHNNSS("20210403"), D(2021, 4, 3));
    EXPECT_EQ(ParseYYYYMMDDHHNNSS("20210403123456"), DT(2021, 4, 3, 12, 34, 56));
    // Reading stops at the first part that is not a number: the minutes "xx" also discard the
    // seconds 30, leaving 12:00:00.
    EXPECT_EQ(ParseYYYYMMDDHHNNSS("2021040312xx30"), DT(2021, 4, 3, 12, 0, 0));
    EXPECT_EQ(ParseYYYYMMDDHHNNSS(""), 0);
    // Digits that are readable but out of range do throw, unlike the letters above; the hour here
    // is 25.
    EXPECT_THROW(ParseYYYYMMDDHHNNSS("20210403250000"), EConvertError);
    EXPECT_EQ(ParseHHNNSS("1234"), EncodeTime(12, 34, 0));
    EXPECT_EQ(ParseHHNNSS("12x456"), EncodeTime(12, 0, 0));
    EXPECT_THROW(ParseHHNNSS("126000"), EConvertError);

    EXPECT_EQ(FormatYYYYMMDDHHNNSS(DT(2021, 4, 3, 7, 8, 9, 400)), "20210403070809");
    EXPECT_EQ(FormatYYYYMMDD(DT(2021, 4, 3, 23, 0, 0)), "20210403");
    EXPECT_EQ(TimeOfDayWholeSeconds(DT(2021, 4, 3, 7, 8, 9, 999)), EncodeTime(7, 8, 9));
    // The time is rounded to milliseconds before the seconds are cut: 9.9996 becomes 10.000, while
    // 9.999 above stays at 9.
    EXPECT_EQ(TimeOfDayWholeSeconds(DT(2021, 4, 3, 7, 8, 9) + 0.9996 / 86400), EncodeTime(7, 8, 10));
}

TEST_F(DateHelpersTest, LacksFourDigitYear)
{
    EXPECT_TRUE(LacksFourDigitYear("3.4.21"));
    // Six digits, but no four in a row, so there is no four-digit year.
    EXPECT_TRUE(LacksFourDigitYear("123.456"));
    EXPECT_FALSE(LacksFourDigitYear("3.4.2021"));
}

TEST_F(DateHelpersTest, DatesShownToTheUserCarryFourDigitYears)
{
    const struct {
        const char* format;
        const char* widened;
    } formats[] = {
        {"M/d/yy", "M/d/yyyy"},       {"dd.MM.yyyy", "dd.MM.yyyy"}, {"d/M/y", "d/M/yyyy"},
        {"yy-MM-dd", "yyyy-MM-dd"},   {"d 'yy' MMM yy", "d 'yy' MMM yyyy"},
    };
    // A year of one or two letters is widened to four. The quoted 'yy' is literal text and must
    // stay as it is.
    for (const auto& f : formats)
        EXPECT_EQ(WithFourDigitYear(f.format), f.widened) << f.format;

    TFormatSettings american = FormatSettings();
    american.ShortDateFormat = "M/d/yy";
    american.Locale = QLocale(QLocale::English, QLocale::UnitedStates);
    // Keeps the German settings made in SetUp, which are put back before the last check.
    const TFormatSettings german = SetFormatSettings(american);
    EXPECT_EQ(DisplayDateText(DT(1999, 12, 30, 13, 0, 0)), "12/30/1999");
    EXPECT_EQ(DisplayDateFormat(), "M/d/yyyy");
    EXPECT_TRUE(DisplayDateTimeFormat().startsWith("M/d/yyyy "));
    SetFormatSettings(german);
    EXPECT_EQ(DisplayDateText(D(2021, 4, 3)), "03.04.2021");
}

TEST_F(DateHelpersTest, UserDateAndTimeFormats)
{
    struct Case {
        int order, digits, separator;
        const char* format;
        const char* text;
    };
    // Separator 0 takes the system's, 1 uses none, 2 is a slash and 3 a dot. With order 0 the
    // system format supplies the fields and the year keeps four digits even where two are asked
    // for. An unknown order gives an empty format and an empty text.
    const Case cases[] = {
        {2, 2, 3, "DD.MM.YY", "03.04.21"},
        {1, 4, 2, "YYYY/MM/DD", "2021/04/03"},
        {3, 4, 1, "MMDDYYYY", "04032021"},
        {0, 2, 0, "DD.MM.YYYY", "03.04.2021"},
        {0, 4, 2, "DD/MM/YYYY", "03/04/2021"},
        {9, 4, 0, "", ""},
    };
    for (const Case& c : cases) {
        ProgramOptions.DateOrder = c.order;
        ProgramOptions.YearDigits = c.digits;
        ProgramOptions.DateSeparator = c.separator;
        EXPECT_EQ(GetUserDateFormat(), c.format) << c.order << c.digits << c.separator;
        EXPECT_EQ(FormatDateUser(D(2021, 4, 3)), c.text) << c.order << c.digits << c.separator;
    }

    // A system format that names the month ("C" locale) still gives a date of digits.
    TFormatSettings named = FormatSettings();
    named.ShortDateFormat = "d MMM yyyy";
    named.DateSeparator = u'/';
    const TFormatSettings german = SetFormatSettings(named);
    // The loop above leaves order 9 behind, which would give an empty format here.
    ProgramOptions.DateOrder = 0;
    ProgramOptions.DateSeparator = 0;
    // The month name becomes a two-digit month and the spaces become the date separator. The
    // single "d" is kept, so the day shows as 3, not 03.
    EXPECT_EQ(GetUserDateFormat(), "D/MM/YYYY");
    EXPECT_EQ(FormatDateUser(D(2021, 4, 3)), "3/04/2021");
    SetFormatSettings(german);

    TDateTime t = DT(2021, 4, 3, 7, 8, 9);
    ProgramOptions.TimeSeparator = 0;
    EXPECT_EQ(GetUserTimeFormat(), "HH:MM:SS");
    EXPECT_EQ(FormatTimeUser(t), "07:08:09");
    ProgramOptions.TimeSeparator = 1;
    EXPECT_EQ(GetUserTimeFormat(), "HHMMSS");
    EXPECT_EQ(FormatTimeUser(t), "070809");
}

TEST_F(DateHelpersTest, StrictIntegerReading)
{
    int v = 0;
    EXPECT_TRUE(TryStrToInt(" 42", v));
    EXPECT_EQ(v, 42);
    EXPECT_TRUE(TryStrToInt("-7", v));
    EXPECT_EQ(v, -7);
    // A leading space is accepted, as " 42" shows, but not a trailing or inner one. The last text
    // has digits only but exceeds the range of int.
    for (const char* bad : {"", " ", "4 2", "42 ", "x1", "+", "99999999999"})
        EXPECT_FALSE(TryStrToInt(bad, v)) << bad;
}

// The grid index and the millisecond rounding take a fast rounding path; they must agree with
// plain ties-to-even rounding of the extended-precision product everywhere, ties included.
TEST(DateHelpers, FastRoundingAgreesWithTiesToEvenInExtendedPrecision)
{
    // The cast stands before the multiplication, so the product is not first rounded to double,
    // which could create or hide a tie. nearbyintl rounds ties to even in the default rounding
    // mode.
    const auto milliseconds = [](double t) {
        return double(std::nearbyintl(static_cast<long double>(t) * MSecsPerDay) / MSecsPerDay);
    };
    // Each step is about 4.27 seconds, so the times spread over nearly ten days. The small term
    // shifts them by up to half a millisecond off the regular pattern.
    for (long i = 0; i < 200000; ++i) {
        const double t = 40000 + i * 0.0000493827156 + (i % 7) * 1e-9;
        ASSERT_EQ(RoundToMilliseconds(t), milliseconds(t)) << i;
        // Half a millisecond more moves the values near a grid point close to a tie, where a
        // shortcut is most likely to differ.
        ASSERT_EQ(RoundToMilliseconds(t + 0.5 / MSecsPerDay), milliseconds(t + 0.5 / MSecsPerDay)) << i;
    }

    // Only the fraction of the day is scaled, since the index starts again at 0 each midnight.
    const auto reference = [](double t) {
        return qint64(std::nearbyintl(static_cast<long double>(t - std::trunc(t)) * 864000));
    };
    for (long i = 0; i < 500000; ++i) {
        const double t = 40000 + i * 0.0000493827156 + (i % 7) * 1e-7;
        ASSERT_EQ(TenthIndex(t), reference(t)) << i;
    }
    // Covers each tenth of a day and then the midpoint after it. The last value, 864000, is
    // already the next midnight, where the index is 0 again.
    for (int tenth = 0; tenth <= 864000; ++tenth) {
        const double t = 45000 + tenth / 864000.0;
        ASSERT_EQ(TenthIndex(t), reference(t)) << tenth;
        ASSERT_EQ(TenthIndex(t + 0.5 / 864000), reference(t + 0.5 / 864000)) << tenth;
    }
}

TEST(DateHelpers, LongTimeFormatWithoutZone)
{
    const std::pair<const char*, const char*> cases[] = {
        {"C", "HH:mm:ss"}, {"de_DE", "HH:mm:ss"}, {"en_US", "h:mm:ss AP"}, {"es_ES", "H:mm:ss"}};
    // Each locale keeps its own hour width and AM/PM mark: Spanish has a single H, American a
    // 12-hour clock.
    for (const auto& [locale, format] : cases)
        EXPECT_EQ(LongTimeFormatWithoutZone(QLocale(QLatin1String(locale))), QLatin1String(format)) << locale;
}

// Every form in which the program writes or shows a date or a date-time in the system's formats
// reads back under every locale: the numeric short formats, the "C" locale's "13 Dec 2026" (the
// default of many servers), and month names in the locale's language and in English.
TEST_F(DateHelpersTest, DatesTheProgramWritesReadBackUnderEveryLocale)
{
    // Day 13 cannot pass for a month, so swapped fields fail instead of giving another date. In
    // the same way 13:04:03 reveals a lost PM, and its seconds differ from its minutes.
    const TDateTime day = D(2026, 12, 13);
    const QDate date(2026, 12, 13);
    const QTime time(13, 4, 3);
    const QLocale locales[] = {
        QLocale::c(), QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France),
        QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Spanish, QLocale::Spain)};
    for (const QLocale& locale : locales) {
        // Must come first in the loop body, because FormatSettings() and the display functions
        // below read these settings. They are put back at the end of each pass.
        const TFormatScope scope(FormatSettingsOf(locale));
        const QString shortDate = locale.toString(date, FormatSettings().ShortDateFormat);
        const QStringList dates = {shortDate,
                                   DisplayDateText(day),
                                   FormatDateUser(day),
                                   locale.toString(date, QStringLiteral("d MMM yyyy")),
                                   locale.toString(date, QStringLiteral("dd. MMMM yyyy")),
                                   QLocale::c().toString(date, QStringLiteral("d MMM yyyy"))};
        for (const QString& text : dates) {
            SCOPED_TRACE(locale.name().toStdString() + " " + text.toStdString());
            TDateTime read = 0;
            EXPECT_TRUE(TryStrToDateSystem(text, read));
            EXPECT_EQ(read, day);
            // With order 0 ParseDateText has to accept the same texts as the system reader.
            EXPECT_EQ(ParseDateText(text, 0), day);
        }
        const QString longTime = locale.toString(time, LongTimeFormatWithoutZone(locale));
        const QString shortTime = locale.toString(time, locale.timeFormat(QLocale::ShortFormat));
        // A short time keeps the seconds in some locales ("C") and drops them in others.
        const TDateTime shown =
            shortTime.contains(QStringLiteral("03")) ? EncodeTime(13, 4, 3) : EncodeTime(13, 4, 0);
        const struct {
            QString Text;
            TDateTime Expected;
        } moments[] = {{shortDate + ' ' + longTime, day + EncodeTime(13, 4, 3)},
                       {DisplayDateTimeText(day + EncodeTime(13, 4, 3)), day + shown},
                       {shortTime, shown},
                       {shortDate, day}};
        // A time alone reads as a fraction on day 0, and a date alone as its midnight.
        for (const auto& moment : moments) {
            SCOPED_TRACE(locale.name().toStdString() + " " + moment.Text.toStdString());
            // Starting at -1 ensures that a call which leaves the result alone cannot match an
            // expected value.
            TDateTime read = -1;
            EXPECT_TRUE(TryStrToDateTimeSystem(moment.Text, read));
            // The tolerance is about 0.09 ms, enough for the rounding of a date plus a time but
            // far below a second.
            EXPECT_NEAR(read, moment.Expected, 1e-9);
        }
    }
}

TEST_F(DateHelpersTest, NamedMonthsInEitherFieldOrderAndWhatIsNoDate)
{
    const struct {
        const char* Text;
        int Order;
        TDateTime Expected;
    } cases[] = {
        {"13 Dec 2026", 0, D(2026, 12, 13)},
        {"13. Dezember 2026", 0, D(2026, 12, 13)},
        {"2026-dec-13", 1, D(2026, 12, 13)},
        {"Dec 13, 2026", 3, D(2026, 12, 13)},
        {"13 DEC 26", 2, D(2026, 12, 13)},
        {"13 Mär", 0, D(2026, 3, 13)},
        {"13 Foo 2026", 0, 0},
        {"13 Dec Jan 2026", 0, 0},
        {"13:04:03", 0, 0},
        {"31 Feb 2026", 0, 0},
        {"13 Dec 2026 13:04", 0, 0},
    };
    // A short year expands as usual and a missing one comes from the fixture's clock, so "13 Mär"
    // is in 2026. A second month name, an unknown name, a lone time or a time after the date gives
    // 0.
    for (const auto& c : cases)
        EXPECT_EQ(ParseDateText(QString::fromUtf8(c.Text), c.Order), c.Expected) << c.Text;
    TDateTime t = 0;
    // Failure is reported by the return value, not thrown, both for hour 25 and for an unknown
    // AM/PM mark.
    EXPECT_FALSE(TryStrToDateTimeSystem(QStringLiteral("13.12.2026 25:00"), t));
    EXPECT_FALSE(TryStrToDateTimeSystem(QStringLiteral("13.12.2026 1:04 XM"), t));
    ASSERT_TRUE(TryStrToDateTimeSystem(QStringLiteral("13.12.2026 1:04 PM"), t));
    EXPECT_NEAR(t, D(2026, 12, 13) + EncodeTime(13, 4, 0), 1e-9);
    // 12 am is hour 0, the mark may be in lower case, and the fraction is read after a dot
    // although the German decimal separator is a comma.
    ASSERT_TRUE(TryStrToTimeSystem(QStringLiteral("12:30:15.5 am"), t));
    EXPECT_NEAR(t, EncodeTime(0, 30, 15, 500), 1e-9);
}
