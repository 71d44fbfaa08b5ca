// The next backup window of each start rule at a given time, and the settings' round trip
// through BackupWindow.DB.

#include "shell/admin/BackupWindow.h"

#include "tests/core/WorkspaceFixture.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// TDateTime counts days and holds the time of day as the fraction, so date and time can simply be
// added: 22:00 adds 22/24.
TDateTime At(int year, int month, int day, int hour, int minute = 0)
{
    return EncodeDate(year, month, day) + EncodeTime(hour, minute, 0);
}

// One time serves the daily, weekly and monthly rule alike, so a case that needs different times
// overwrites a field afterwards. weekDay counts from Sunday = 1.
TBackupWindow Rules(int rules, TDateTime time, TDateTime duration, int weekDay = 1, int monthDay = 1)
{
    TBackupWindow w;
    w.ACTIVATED = true;
    // The rules are bits, so several can be joined with |, and 0 means no rule.
    w.CYC_TYPE = rules;
    w.DAY_TIME = w.WEEKTIME = w.MON_TIME = time;
    w.WEEK_DAY = weekDay;
    w.MONTHDAY = monthDay;
    w.DURATION = duration;
    return w;
}

// An expected value of 0 stands for "no next window".
struct TNextCase {
    const char* name;
    TBackupWindow settings;
    TDateTime now;
    TDateTime expected;
};

} // namespace

TEST(BackupWindowTest, NextStartOfEachRule)
{
    const TDateTime h1 = EncodeTime(1, 0, 0), h2 = EncodeTime(2, 0, 0), h22 = EncodeTime(22, 0, 0);
    TBackupWindow fixedInPast = Rules(BackupRuleDaily | BackupRuleFixed, h22, h2);
    fixedInPast.ABS_TIME = At(2020, 1, 1, 3);
    // Both rules fall on Wednesday 10 April: daily at 10:00, weekly at 9:00. Asked at 6:00, the
    // earlier of the two starts has to come back.
    TBackupWindow dailyAndWeekly = Rules(BackupRuleDaily | BackupRuleWeekly, EncodeTime(10, 0, 0), h1, 4);
    dailyAndWeekly.WEEKTIME = EncodeTime(9, 0, 0); // 10 April 2024 is a Wednesday (4)
    TBackupWindow inactive = Rules(BackupRuleDaily, h22, h2);
    inactive.ACTIVATED = false;

    // A window that has begun counts until its duration is over: 22:00 plus 2 h still yields
    // today's start at 23:30, but at 0:30 it ended at midnight and the coming 22:00 is next. A
    // month day beyond the month's end falls on its last day, so 31 gives 30 April, and 28 or 29
    // February depending on the year.
    const TNextCase cases[] = {
        {"daily, still running", Rules(BackupRuleDaily, h22, h2), At(2024, 4, 10, 23, 30),
         At(2024, 4, 10, 22)},
        {"daily, after midnight", Rules(BackupRuleDaily, h22, h2), At(2024, 4, 11, 0, 30),
         At(2024, 4, 11, 22)},
        {"daily, passed", Rules(BackupRuleDaily, h1, h1), At(2024, 4, 11, 3), At(2024, 4, 12, 1)},
        {"weekly Sunday, now Monday", Rules(BackupRuleWeekly, h1, h1, 1), At(2024, 4, 8, 12),
         At(2024, 4, 14, 1)},
        {"weekly today, passed", Rules(BackupRuleWeekly, h1, h1, 2), At(2024, 4, 8, 12), At(2024, 4, 15, 1)},
        {"monthly 31 in April", Rules(BackupRuleMonthly, h1, h1, 1, 31), At(2024, 4, 10, 12),
         At(2024, 4, 30, 1)},
        {"monthly 31, 30 April passed", Rules(BackupRuleMonthly, h1, h1, 1, 31), At(2024, 4, 30, 12),
         At(2024, 5, 31, 1)},
        {"monthly 31, 31 January passed", Rules(BackupRuleMonthly, h1, h1, 1, 31), At(2023, 1, 31, 12),
         At(2023, 2, 28, 1)},
        {"monthly 31, leap February", Rules(BackupRuleMonthly, h1, h1, 1, 31), At(2024, 1, 31, 12),
         At(2024, 2, 29, 1)},
        {"monthly 5 in December", Rules(BackupRuleMonthly, h1, h1, 1, 5), At(2024, 12, 20, 12),
         At(2025, 1, 5, 1)},
        {"monthly 15 ahead", Rules(BackupRuleMonthly, h1, h1, 1, 15), At(2024, 3, 10, 12),
         At(2024, 3, 15, 1)},
        {"earlier weekly wins", dailyAndWeekly, At(2024, 4, 10, 6), At(2024, 4, 10, 9)},
        {"fixed in the past wins", fixedInPast, At(2024, 4, 10, 6), At(2020, 1, 1, 3)},
        {"no rule", Rules(0, h22, h2), At(2024, 4, 10, 6), 0},
        {"cyclic only", Rules(BackupRuleCyclic, h22, h2), At(2024, 4, 10, 6), 0},
        {"inactive", inactive, At(2024, 4, 10, 6), 0},
    };
    // The times are sums of fractions, so they are compared within 1e-6 day, about 0.09 s.
    for (const TNextCase& c : cases)
        EXPECT_NEAR(NextBackupWindowStart(c.settings, c.now), c.expected, 1e-6) << c.name;
}

TEST(BackupWindowTest, SettingsRoundTripThroughTheTableItCreates)
{
    TWorkspaceFixture ws;
    TMessageCapture messages;
    const TBackupWindow saved = BackupWindow;
    BackupWindow =
        Rules(BackupRuleWeekly | BackupRuleMonthly, EncodeTime(1, 30, 0), EncodeTime(2, 0, 0), 3, 31);
    BackupWindow.DAY_TIME = EncodeTime(5, 0, 0); // no daily rule: not stored
    ASSERT_TRUE(SaveBackupWindow());
    EXPECT_TRUE(QFile::exists(ws.ProgramFolder() + "/BackupWindow.DB"));

    // Back to the defaults, so that the values checked below can come only from the table.
    BackupWindow = TBackupWindow();
    // The clock stands still for the computation alone, which makes the expected window
    // independent of the day the test runs.
    const TNowSource previous = SetNowSource([] { return At(2024, 4, 30, 12); });
    // This call also loads the stored settings; nothing else fills BackupWindow after the reset
    // above.
    ComputeNextBackupWindow();
    SetNowSource(previous);
    EXPECT_TRUE(BackupWindow.ACTIVATED);
    EXPECT_EQ(BackupWindow.CYC_TYPE, BackupRuleWeekly | BackupRuleMonthly);
    EXPECT_EQ(BackupWindow.WEEK_DAY, 3);
    EXPECT_EQ(BackupWindow.MONTHDAY, 31);
    EXPECT_EQ(BackupWindow.DAY_TIME, 0);
    // 30 April 2024 is a Tuesday (3): the weekly window of today has passed, so 7 May wins over 31 May.
    EXPECT_NEAR(BackupWindow.WindowStart, At(2024, 5, 7, 1, 30), 1e-6);
    // The end is the start plus DURATION: 1:30 + 2:00 = 3:30.
    EXPECT_NEAR(BackupWindow.WindowEnd, At(2024, 5, 7, 3, 30), 1e-6);
    EXPECT_TRUE(messages.Messages().isEmpty());
    EXPECT_FALSE(IsInBackupWindow());
    BackupWindow = saved;
}
