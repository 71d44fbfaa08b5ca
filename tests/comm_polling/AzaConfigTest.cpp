/*
 * Checks the stored form and the timing of polling configurations. Parameters and entries are
 * packed into texts with fixed positions and unpacked again, and whole configurations go through a
 * table in a temporary folder. The schedule functions get times picked around midnight, full hours
 * and weekdays. Times are day numbers with a fraction, so computed ones are compared within 1e-7
 * of a day, about 9 ms.
 */
#include "comm/polling/AzaConfig.h"
#include "comm/polling/AzaSchedule.h"
#include "shell/ShellState.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TDateTime At(int y, int mo, int d, int h, int mi, int s = 0)
{
    return EncodeDate(y, mo, d) + EncodeTime(h, mi, s);
}

}  // namespace

TEST(AzaConfig, HeaderPackRoundTripsAndEmptyGivesDefaults)
{
    TAZAParamAllg p;
    p.PathNumber = 10101;
    p.DialAttempts = 5;
    p.DialPauseMinutes = 7;
    p.SyncStationClock = p.HideRunWindow = true;
    p.StandardCycle = 604802;
    p.LimitCycle = 600;
    p.StandardOffset = 480;
    p.FixedTimes[2] = 425;
    p.DateValueKind = 9;
    p.DateValueCount = 12;
    const QString packed = PackAzaParams(p);
    ASSERT_EQ(packed.size(), 250);
    EXPECT_EQ(packed.mid(0, 10), "     10101");
    // The four flags stand from position 14, one letter each. The two set above are the first and
    // the third, so a shift by one place would show.
    EXPECT_EQ(packed.mid(14, 4), "TFTF");
    EXPECT_EQ(packed.at(18), ' ');
    TAZAParamAllg back;
    UnpackAzaParams(packed, back);
    EXPECT_EQ(back, p);

    TAZAParamAllg defaults;
    defaults.DialPauseMinutes = 0;  // poisoned: the reader must restore every default
    UnpackAzaParams(QString(), defaults);
    EXPECT_EQ(defaults, TAZAParamAllg{});
}

TEST(AzaConfig, OverlongNumbersReadAsNines)
{
    // The field has two places, and 123 does not fit. It is written as 99 rather than cut to 12 or
    // 23, so the reader gets the largest value the field can hold.
    TAZAParamAllg p;
    p.DialAttempts = 123;
    const QString packed = PackAzaParams(p);
    EXPECT_EQ(packed.mid(10, 2), "99");
    TAZAParamAllg back;
    UnpackAzaParams(packed, back);
    EXPECT_EQ(back.DialAttempts, 99);
}

TEST(AzaConfig, EntryPackRoundTripsAndThresholdReadsCommaOrDot)
{
    TAZAEntry e;
    e.LimitCycle = true;
    e.FixedTimes = false;
    e.PrinterNumber = 3;
    e.ReadInstantaneousValue = true;
    e.LimitKind = 2;
    e.LimitThreshold = -12.5f;
    e.LimitAlarm = true;
    const QString packed = PackAzaEntry(e);
    EXPECT_EQ(packed.left(7), "TTFFTF3");
    // The threshold is right-aligned in 25 places from position 16, so its digits stand at the end
    // of the field.
    EXPECT_TRUE(packed.mid(16, 25).endsWith("-12.5"));
    TAZAEntry back;
    UnpackAzaEntry(packed, back);
    EXPECT_EQ(back, e);

    QString comma = packed;
    // The comma takes the place of the dot one for one, so the fields behind the threshold keep
    // their positions.
    comma.replace(QStringLiteral("-12.5"), QStringLiteral("-12,5"));
    UnpackAzaEntry(comma, back);
    EXPECT_FLOAT_EQ(back.LimitThreshold, -12.5f);

    // The entry still holds printer 3 and limit kind 2 from the last text, so the reader has to
    // overwrite them and not just skip missing fields.
    UnpackAzaEntry(QString(), back);  // empty: flags off, printer 1, no limit
    EXPECT_FALSE(back.StandardCycle);
    EXPECT_EQ(back.PrinterNumber, 1);
    EXPECT_EQ(back.LimitKind, 0);
    EXPECT_EQ(back.LimitThreshold, 0.f);
}

TEST(AzaConfig, CycleListHoldsThirtyFourItemsWithWeeklyValues)
{
    const auto items = AzaCycleList();
    ASSERT_EQ(items.size(), 34u);
    EXPECT_EQ(items.front().Text, "10 s");
    EXPECT_EQ(items.front().Seconds, 10);
    EXPECT_EQ(items[22].Text, "1 d");
    EXPECT_EQ(items[22].Seconds, 86400);
    // Ten days come before the weekly items, so the list is not sorted by length throughout.
    EXPECT_EQ(items[26].Seconds, 864000);
    for (int d = 1; d <= 7; ++d) {
        // All seven items last 604800 seconds, and the added 1 to 7 names the weekday. Sunday is
        // 1: the schedule test below uses 604802 for Monday.
        EXPECT_EQ(items[26 + d].Seconds, 604800 + d);
        EXPECT_TRUE(items[26 + d].Text.startsWith("7 d ("));
    }
}

TEST(AzaSchedule, NextCycleTime)
{
    // Offsets are minutes into the cycle, so 3600 with 15 means a quarter past each hour. An
    // offset longer than the cycle wraps: 20 minutes in a 15-minute cycle gives 10:05. The two-day
    // cycle counts from the start of the current day, so 5 March 10:00 leads to 7 March 00:00 and
    // not to the next midnight.
    struct {
        int cycle, offset;
        TDateTime from, expected;
    } cases[] = {
        {3600, 15, At(2024, 3, 5, 10, 20), At(2024, 3, 5, 11, 15)},
        {3600, 15, At(2024, 3, 5, 10, 5), At(2024, 3, 5, 10, 15)},
        {900, 20, At(2024, 3, 5, 10, 1), At(2024, 3, 5, 10, 5)},
        {86400, 360, At(2024, 3, 5, 5, 0), At(2024, 3, 5, 6, 0)},
        {86400, 360, At(2024, 3, 5, 7, 0), At(2024, 3, 6, 6, 0)},
        {172800, 0, At(2024, 3, 5, 10, 0), At(2024, 3, 7, 0, 0)},
        // 4 March 2024 was a Monday.
        {604802, 480, At(2024, 3, 4, 7, 0), At(2024, 3, 4, 8, 0)},
        {604802, 480, At(2024, 3, 4, 9, 0), At(2024, 3, 11, 8, 0)},
        {604802, 480, At(2024, 3, 3, 12, 0), At(2024, 3, 4, 8, 0)},
        {3600, 0, At(2024, 3, 5, 23, 30), At(2024, 3, 6, 0, 0)},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(NextCycleTime(c.cycle, c.offset, c.from), c.expected, 1e-7) << c.cycle << " " << c.offset;
}

TEST(AzaSchedule, ACallInTheLastHalfSecondOfADayIsScheduledAheadNotADayBack)
{
    // At 23:59:59.6 the time rounded to whole seconds is already midnight, while the date is still
    // the old one. Joining the two would give a time almost a day back.
    const TDateTime lateInTheDay = At(2024, 3, 5, 23, 59, 59) + 0.6 / 86400;
    EXPECT_NEAR(NextCycleTime(3600, 0, lateInTheDay), At(2024, 3, 6, 0, 0), 1e-7);
    EXPECT_NEAR(NextCycleTime(86400, 360, lateInTheDay), At(2024, 3, 6, 6, 0), 1e-7);
    // Half a second before a full hour the full hour is still ahead.
    EXPECT_NEAR(NextCycleTime(3600, 0, At(2024, 3, 5, 10, 59, 59) + 0.6 / 86400), At(2024, 3, 5, 11, 0), 1e-7);
    TAZAObj c;
    c.Params.StandardCycle = 86400;
    c.Params.FixedTimes[0] = 7 * 60;
    // This is 23:59:57.6. With the two seconds a fixed time must lie ahead, it falls into the same
    // last half second.
    const TDateTime now = lateInTheDay - 2.0 / 86400;
    const TDateTime next = ComputeAzaNextRun(c, now);
    EXPECT_GT(next, now);
    EXPECT_NEAR(c.NextFixed, At(2024, 3, 6, 7, 0), 1e-7);
}

TEST(AzaSchedule, FixedTimesAndLimitMode)
{
    TAZAObj c;
    c.Params.StandardCycle = 86400;
    c.Params.StandardOffset = 0;
    c.Params.LimitCycle = 600;
    // All fixed times unset: only the cycles count.
    EXPECT_NEAR(ComputeAzaNextRun(c, At(2024, 3, 5, 10, 0)), At(2024, 3, 6, 0, 0), 1e-7);
    // -1 stands for no fixed time at all.
    EXPECT_EQ(c.NextFixed, -1);
    c.LimitTriggered = 1;
    // In limit mode the 600-second cycle counts as well, and the earliest time wins: 10:10 comes
    // before the standard call at midnight.
    EXPECT_NEAR(ComputeAzaNextRun(c, At(2024, 3, 5, 10, 0)), At(2024, 3, 5, 10, 10), 1e-7);
    c.LimitTriggered = 0;
    // A fixed time less than 2 s ahead goes to the next day.
    c.Params.FixedTimes[0] = 10 * 60 + 1;
    // At 10:00:59 the fixed time 10:01 is one second ahead and moves to 6 March, so the midnight
    // call comes first. At 10:00:57 it is three seconds ahead and is still taken.
    EXPECT_NEAR(ComputeAzaNextRun(c, At(2024, 3, 5, 10, 0, 59)), At(2024, 3, 6, 0, 0), 1e-7);
    EXPECT_NEAR(c.NextFixed, At(2024, 3, 6, 10, 1), 1e-7);
    EXPECT_NEAR(ComputeAzaNextRun(c, At(2024, 3, 5, 10, 0, 57)), At(2024, 3, 5, 10, 1), 1e-7);
}

TEST(AzaConfig, TableRoundTripAndCycleAccessors)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString saved = ProgramDataDir;
    ProgramDataDir = folder.path();
    TAZAObj c;
    c.Params.Name = "Pegel";
    c.Params.Workspace = 4;
    c.Params.AutoStart = true;
    c.Status = 2;
    c.NextStandard = At(2024, 3, 5, 6, 0);
    TAZAEntry e;
    e.Index = 0;
    e.StationNumber = "ms0001";
    e.SensorNumber = "0010";
    e.StoredReadOkUntil = At(2024, 3, 1, 0, 0);
    c.Entries = {e, e};
    c.Entries[1].Index = 1;
    c.Entries[1].SensorNumber = "0020";
    WriteAzaConfig(c, 7);
    c.Entries[0].StationNumber = "MS0001    ";
    c.Entries[1].StationNumber = "MS0001    ";
    // The station numbers differ from those of the first write, so rows matched by station would
    // leave the old ones behind and four entries would come back instead of two.
    WriteAzaConfig(c, 7);  // rewriting replaces, never appends

    TAZAObj back;
    ReadAzaConfig(back, 7);
    EXPECT_EQ(back.Params.Name, "Pegel");
    EXPECT_EQ(back.Params.Workspace, 4);
    EXPECT_TRUE(back.Params.AutoStart);
    EXPECT_EQ(back.Status, 2);
    EXPECT_DOUBLE_EQ(back.NextStandard, c.NextStandard);
    ASSERT_EQ(back.Entries.size(), 2u);
    EXPECT_EQ(back.Entries[1].StationNumber, "MS0001    ");
    EXPECT_EQ(back.Entries[1].SensorNumber, "0020");
    EXPECT_DOUBLE_EQ(back.Entries[0].StoredReadOkUntil, e.StoredReadOkUntil);

    // -1 leaves that cycle as it is. The limit cycle was not set in this test, so the 3600 read
    // below is the default.
    SetAzaReadingCycle(7, 600, -1);
    int standard = 0, limit = 0, triggered = 0;
    ASSERT_TRUE(GetAzaReadingCycle(7, standard, limit, triggered));
    EXPECT_EQ(standard, 600);
    EXPECT_EQ(limit, 3600);
    ProgramDataDir = saved;
}
