/*
 * Checks the calculation of job times, the validity rules for schedules, and the texts and
 * registrations that name jobs, by calling the functions directly without a scheduler or a table.
 * Small builders fill just the fields of one schedule type, and the cases give the last run and
 * the current time explicitly, so no result depends on the real clock. Times are TDateTime values
 * counted in days, with the time of day as fraction, and are therefore compared with a small
 * tolerance.
 */
#include "automation/jobs/ClockJobs.h"
#include "automation/jobs/JobSchedule.h"
#include "automation/jobs/JobTypes.h"
#include "automation/jobs/JobServices.h"

#include <gtest/gtest.h>

namespace {

TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return EncodeDate(year, month, day) + EncodeTime(hour, minute, second);
}

TDateTime Clock(int hour, int minute) { return EncodeTime(hour, minute, 0); }

// The two arguments have different units: the cycle is in seconds, the offset a fraction of a day.
TJobSchedule Interval(int seconds, TDateTime offset)
{
    TJobSchedule s;
    s.CYC_TYPE = ScheduleInterval;
    s.CYC_TIME = seconds;
    s.CYC_OFF = offset;
    return s;
}

TJobSchedule Daily(TDateTime time)
{
    TJobSchedule s;
    s.CYC_TYPE = ScheduleDaily;
    s.DAY_TIME = time;
    return s;
}

// Weekdays count from 1 for Sunday to 7 for Saturday, so Monday is 2.
TJobSchedule Weekly(int day, TDateTime time)
{
    TJobSchedule s;
    s.CYC_TYPE = ScheduleWeekly;
    s.WEEK_DAY = day;
    s.WEEKTIME = time;
    return s;
}

TJobSchedule Monthly(int day, TDateTime time)
{
    TJobSchedule s;
    s.CYC_TYPE = ScheduleMonthly;
    s.MONTHDAY = day;
    s.MON_TIME = time;
    return s;
}

// A reference of 0 stands for a job without a last run, and an expected 0 for a schedule that
// yields no next run.
struct TNextRunCase {
    const char* name;
    TJobSchedule schedule;
    TDateTime reference;
    TDateTime now;
    TDateTime expected;
};

}  // namespace

TEST(JobSchedule, NextRunOfEverySchedule)
{
    // 2026-03-02 is a Monday.
    const TJobSchedule dailyPlusPastOnce = [] {
        // Schedule types are bit flags, so one schedule can carry a daily time and a one-off time
        // together.
        TJobSchedule s = Daily(Clock(6, 0));
        s.CYC_TYPE |= ScheduleOnce;
        s.ABS_TIME = At(2026, 1, 1, 12, 0);
        return s;
    }();
    // The interval grid starts at its offset: 900 s from 00:05 gives 10:05, 10:20 and so on, so
    // 10:12 leads to 10:20. Missed slots are skipped, not made up: a last run at 10:05 seen at
    // 11:01 leads to 11:05. A month day that the month lacks falls on its last day, 31 becoming 30
    // April. The last two cases hold values that can never produce a run and must return 0 instead
    // of searching on.
    const std::vector<TNextRunCase> cases = {
        {"15 min, no last run", Interval(900, Clock(0, 5)), 0, At(2026, 3, 2, 10, 12), At(2026, 3, 2, 10, 20)},
        {"15 min, grid at last run", Interval(900, Clock(0, 5)), At(2026, 3, 2, 10, 5), At(2026, 3, 2, 11, 1),
         At(2026, 3, 2, 11, 5)},
        {"2 days from last run", Interval(172800, Clock(6, 0)), At(2026, 3, 3, 6, 0), At(2026, 3, 4, 12, 0),
         At(2026, 3, 5, 6, 0)},
        {"2 days, no last run", Interval(172800, Clock(6, 0)), 0, At(2026, 3, 4, 12, 0), At(2026, 3, 5, 6, 0)},
        {"daily after its time", Daily(Clock(6, 0)), 0, At(2026, 3, 2, 7, 0), At(2026, 3, 3, 6, 0)},
        {"daily before its time", Daily(Clock(6, 0)), 0, At(2026, 3, 2, 5, 0), At(2026, 3, 2, 6, 0)},
        {"daily from last run", Daily(Clock(6, 0)), At(2026, 2, 20, 6, 0), At(2026, 3, 2, 7, 0), At(2026, 3, 3, 6, 0)},
        {"weekly Monday, now Monday 09:00", Weekly(2, Clock(8, 0)), 0, At(2026, 3, 2, 9, 0), At(2026, 3, 9, 8, 0)},
        {"weekly Monday, now Sunday", Weekly(2, Clock(8, 0)), 0, At(2026, 3, 1, 9, 0), At(2026, 3, 2, 8, 0)},
        {"weekly from last run", Weekly(2, Clock(8, 0)), At(2026, 3, 2, 8, 0), At(2026, 3, 2, 8, 1),
         At(2026, 3, 9, 8, 0)},
        {"monthly 31st in April", Monthly(31, 0), 0, At(2026, 4, 10), At(2026, 4, 30)},
        {"monthly 15th after its run", Monthly(15, Clock(10, 0)), At(2026, 3, 15, 10, 0), At(2026, 3, 15, 10, 2),
         At(2026, 4, 15, 10, 0)},
        {"monthly in December", Monthly(5, 0), 0, At(2026, 12, 20), At(2027, 1, 5)},
        {"no schedule", TJobSchedule{}, 0, At(2026, 3, 2), 0},
        {"past once-time keeps the daily run", dailyPlusPastOnce, 0, At(2026, 3, 2, 7, 0), At(2026, 3, 3, 6, 0)},
        {"bad weekday never matches", Weekly(9, Clock(8, 0)), At(2026, 3, 2), At(2026, 3, 2, 9, 0), 0},
        {"interval 0 never advances", Interval(0, 0), At(2026, 3, 2), At(2026, 3, 3), 0},
    };
    // The tolerance of 1e-6 day is less than a tenth of a second.
    for (const TNextRunCase& c : cases)
        EXPECT_NEAR(NextRunOfSchedule(c.schedule, c.reference, c.now), c.expected, 1e-6) << c.name;
}

TEST(JobSchedule, ValidityOfStoredSchedules)
{
    // Weekday 7 is the upper limit and 0 already below the range. A schedule with no type set is
    // valid; it just has no next run.
    EXPECT_TRUE(ScheduleValid(Weekly(7, 0)));
    EXPECT_FALSE(ScheduleValid(Weekly(0, 0)));
    EXPECT_FALSE(ScheduleValid(Interval(-5, 0)));
    EXPECT_FALSE(ScheduleValid(Monthly(32, 0)));
    EXPECT_TRUE(ScheduleValid(TJobSchedule{}));
}

TEST(JobSchedule, KindTextsKeywordsAndWeekdays)
{
    EXPECT_EQ(JobKindText(jkAutoRead), "Auto Read");
    EXPECT_EQ(JobKindKeyword(jkSynop), "SYNOPJOB");
    EXPECT_EQ(JobKindText(7), "???");
    EXPECT_EQ(JobKindKeyword(-1), "???");
    // A miss is not reported as such: the lower-case text below comes back as jkGps, an ordinary
    // kind.
    EXPECT_EQ(JobKindFromKeyword("BATCHJOB"), jkBatch);
    EXPECT_EQ(JobKindFromKeyword("batchjob"), jkGps);  // exact comparison
    EXPECT_EQ(DayOfWeek(At(2026, 3, 1)), 1);            // Sunday
    EXPECT_EQ(DayOfWeek(At(2026, 3, 7)), 7);            // Saturday
}

TEST(JobSchedule, JobDoneRegistrations)
{
    // A registration is a kind keyword, a colon and a job name. The name is compared without
    // regard to case, DAILY matching Daily; ANYJOB with an empty name fits both kinds tried;
    // without a colon nothing fires, even if the whole text equals the job name.
    struct TCase {
        const char* registration;
        int kind;
        const char* name;
        bool fires;
    } cases[] = {
        {"ANYJOB:", jkExport, "Daily", true},          {"ANYJOB:", jkAlarm, "x", true},
        {"EXPORTJOB:DAILY", jkExport, "Daily", true},  {"EXPORTJOB:DAILY", jkExport, "Weekly", false},
        {"READJOB:X", jkExport, "X", false},            {"no colon", jkExport, "no colon", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(JobDoneRegistrationMatches(c.registration, c.kind, c.name), c.fires) << c.registration;
}

TEST(JobSchedule, SynopAndGpsTimes)
{
    EXPECT_NEAR(SynopBulletinTime(At(2026, 3, 2, 12, 0)), At(2026, 3, 2, 12, 0), 1e-9);
    EXPECT_NEAR(SynopBulletinTime(At(2026, 3, 2, 12, 30)), At(2026, 3, 2, 12, 0), 1e-9);
    // The run is at 11:59 and needs a full minute of lead: at 11:58:00 it is still today's, at
    // 11:58:30 it moves to the next day.
    EXPECT_NEAR(FirstGpsRun(At(2026, 3, 2, 11, 58, 30)), At(2026, 3, 3, 11, 59), 1e-9);
    EXPECT_NEAR(FirstGpsRun(At(2026, 3, 2, 11, 58, 0)), At(2026, 3, 2, 11, 59), 1e-9);

    TSynopExportJob job(false);
    job.ReadSettings("<CYCLE>1800</CYCLE><OFFSET>90000</OFFSET><DEBUG>true</DEBUG><FILEPATH>/x</FILEPATH>");
    EXPECT_EQ(job.Schedule.CYC_TIME, 1800);
    // 90000 s is one day of 86400 s plus 3600 s, and the hour is what remains.
    EXPECT_NEAR(job.Schedule.CYC_OFF, 3600.0 / 86400, 1e-12);  // only the remainder within a day
    EXPECT_TRUE(job.DebugHeader);
    EXPECT_EQ(job.FilePath, "/x");
    // A cycle that is not a number gives the default of 3600, not the 1800 left from the previous
    // call.
    job.ReadSettings("<CYCLE>often</CYCLE>");
    EXPECT_EQ(job.Schedule.CYC_TIME, 3600);
}
