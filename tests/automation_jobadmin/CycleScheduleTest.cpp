/*
 * Checks the conversions between a stored job schedule and its editable view: CycleViewOf turns a
 * TJobSchedule into list indexes and time texts, and ScheduleFromView turns the view back into a
 * schedule or refuses it. The refusal test applies one change at a time to a plain daily view, and
 * the last test follows an accepted schedule on into NextRunOfSchedule. The current time is passed
 * in as an argument there, so those results do not depend on the day the tests run.
 */
#include "automation/jobadmin/CycleSchedule.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Days are the whole part of a TDateTime and the time of day its fraction, so the two can be
// added: At(4, 6, 30) is 4 March, 06:30.
TDateTime At(int day, int hour, int minute = 0) { return EncodeDate(2026, 3, day) + EncodeTime(hour, minute, 0); }

}  // namespace

TEST(CycleSchedule, ShowsStoredIntervalsAndLeavesUnknownOnesUnselected)
{
    TJobSchedule schedule;
    schedule.CYC_TYPE = ScheduleInterval | ScheduleWeekly;
    // The interval is held in seconds: 600 / 60 gives the 10 min entry.
    schedule.CYC_TIME = 600;
    schedule.CYC_OFF = EncodeTime(0, 5, 0);
    schedule.WEEK_DAY = 9;  // stored by hand: no day of the week
    TCycleView view = CycleViewOf(schedule);
    EXPECT_EQ(CycleChoices()[view.CycleIndex].Label, std::string("10 min"));
    EXPECT_EQ(view.OffsetText, "00:05");
    EXPECT_EQ(view.WeekDayIndex, -1);
    EXPECT_FALSE(view.Daily);

    // 700 seconds matches no offered interval, so nothing is selected; rounding to 10 min would
    // change the job unnoticed on the next save.
    schedule.CYC_TIME = 700;
    EXPECT_EQ(CycleViewOf(schedule).CycleIndex, -1);
}

TEST(CycleSchedule, TimeTextsAreCheckedAsHoursAndMinutes)
{
    for (const char* good : {"00:00", "23:59", "07:30"})
        EXPECT_TRUE(ValidTimeValue(good)) << good;
    // In turn: hour past 23, minute past 59, one-digit hour, wrong separator, a letter, nothing at
    // all.
    for (const char* bad : {"24:00", "12:60", "7:30", "07-30", "07:3x", ""})
        EXPECT_FALSE(ValidTimeValue(bad)) << bad;
    // 6 * 60 + 30 = 390 minutes out of the 1440 in a day.
    EXPECT_DOUBLE_EQ(EditTimeValue("06:30"), 390 / 1440.0);
    EXPECT_EQ(TimeValueText(At(4, 6, 30)), "06:30");
}

TEST(CycleSchedule, RefusesWhatCouldNeverRun)
{
    const TDateTime now = At(10, 12);
    TCycleView daily;
    daily.Daily = true;
    struct TCase {
        const char* what;
        std::function<void(TCycleView&)> change;
        TCycleRefusal refusal;
        int text;
    };
    // Daily stays ticked in the middle cases, so one valid schedule does not excuse a broken one
    // beside it. The last case unticks it, because a past date is refused only when nothing else
    // keeps the job running.
    const TCase cases[] = {
        {"nothing ticked", [](TCycleView& v) { v.Daily = false; }, TCycleRefusal::NothingTicked, 565},
        {"bad time", [](TCycleView& v) { v.DailyText = "25:00"; }, TCycleRefusal::BadTime, 705},
        {"no interval", [](TCycleView& v) { v.Interval = true, v.CycleIndex = -1; }, TCycleRefusal::BadInterval, 565},
        {"no week day", [](TCycleView& v) { v.Weekly = true, v.WeekDayIndex = -1; }, TCycleRefusal::BadWeekDay, 565},
        {"no month day", [](TCycleView& v) { v.Monthly = true, v.MonthDayIndex = 31; }, TCycleRefusal::BadMonthDay, 565},
        {"past one-off alone",
         [&](TCycleView& v) { v.Daily = false, v.Once = true, v.OnceDate = EncodeDate(2026, 3, 9); },
         TCycleRefusal::PastOnce, 705},
    };
    for (const TCase& c : cases) {
        TCycleView view = daily;
        c.change(view);
        TJobSchedule result;
        // A marker: if ScheduleFromView wrote to its output before refusing, the 99 would be gone.
        result.CYC_TYPE = 99;
        EXPECT_EQ(ScheduleFromView(view, {}, now, result), c.refusal) << c.what;
        EXPECT_EQ(CycleRefusalText(c.refusal), c.text) << c.what;
        EXPECT_EQ(result.CYC_TYPE, 99) << c.what << ": a refused schedule is not handed on";
    }
}

TEST(CycleSchedule, TakesTickedFieldsAndKeepsTheOthers)
{
    TJobSchedule base;
    base.CYC_TYPE = ScheduleMonthly;
    base.MONTHDAY = 15;
    base.MON_TIME = EncodeTime(10, 0, 0);
    TCycleView view;
    view.Interval = true;
    view.CycleIndex = 4;  // 15 min
    view.OffsetText = "00:05";
    view.Once = true;
    view.OnceDate = EncodeDate(2026, 3, 9);  // passed, but the interval keeps the job running
    view.OnceText = "08:00";
    TJobSchedule result;
    ASSERT_EQ(ScheduleFromView(view, base, At(10, 10, 12), result), TCycleRefusal::None);
    EXPECT_EQ(result.CYC_TYPE, ScheduleInterval | ScheduleOnce);
    EXPECT_EQ(result.CYC_TIME, 900);
    EXPECT_DOUBLE_EQ(result.CYC_OFF, EditTimeValue("00:05"));
    EXPECT_DOUBLE_EQ(result.ABS_TIME, At(9, 8));
    EXPECT_EQ(result.MONTHDAY, 15);  // unticked: kept
    // Counted from 00:05 in steps of 15 minutes, the runs fall at 5, 20, 35 and 50 past the hour,
    // so the first after 10:12 is 10:20.
    EXPECT_TRUE(SameTime(NextRunOfSchedule(result, 0, At(10, 10, 12)), At(10, 10, 20)));
}
