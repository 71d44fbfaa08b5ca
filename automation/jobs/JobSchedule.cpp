/*
 * Computes when a scheduled job is due next. A schedule may set several bits; each set bit yields
 * one candidate, and the earliest that is not before now wins. Interval, daily and weekly
 * candidates are counted from the last run when there is one, otherwise from today, while monthly
 * and one-off candidates ignore the last run. Times are days with a fraction, so steps are added
 * as plain numbers and compared through the tolerant Time helpers. Reading and writing touch just
 * the columns of the set bits.
 */
#include "automation/jobs/JobSchedule.h"

#include "automation/jobs/JobTables.h"
#include "platform/table/Table.h"

#include <cmath>

namespace {

// Stands for no result. As a day number it lies in the year 4637, so real due times stay below it.
constexpr TDateTime NoCandidate = 1000000;

double Date(TDateTime t) { return std::floor(t); }
double TimeOfDay(TDateTime t) { return t - std::floor(t); }

// First point of start + k * step (k = 0, 1, ...) not before now; NoCandidate for a step that
// never advances.
TDateTime FirstGridPointNotBefore(TDateTime start, double step, TDateTime now)
{
    if (step <= 0)
        return NoCandidate;
    if (TimeNotBefore(start, now))
        return start;
    // Jumps straight to the point instead of stepping there: with start 100.0, step 0.25 and now
    // 100.6 the quotient 2.4 rounds up to 3, which gives 100.75.
    double k = std::ceil((now - start) / step);
    TDateTime t = start + k * step;
    // The division can land one step off on the grid's rounding; correct by single steps.
    while (TimeBefore(t, now))
        t += step;
    // Steps back while an earlier point would still do, but not to before start.
    while (TimeNotBefore(t - step, now) && t - step >= start)
        t -= step;
    return t;
}

TDateTime IntervalCandidate(const TJobSchedule& s, TDateTime reference, TDateTime now)
{
    if (s.CYC_TIME <= 0)
        return NoCandidate;
    const double cycle = s.CYC_TIME / 86400.0;
    const double offset = TimeOfDay(s.CYC_OFF);
    if (reference != 0) {
        // Short cycles count from the last run itself and leave the offset out: a last run at
        // 10:07 with 1800 s gives 10:37, then 11:07.
        if (s.CYC_TIME < 86400)
            return FirstGridPointNotBefore(reference + cycle, cycle, now);
        // Integer division, so the step is in whole days and the time of day stays put: with
        // 172800 s, offset 06:00 and a last run on day 100, the points are 102.25, 104.25 and so
        // on.
        const double wholeDays = s.CYC_TIME / 86400;
        return FirstGridPointNotBefore(Date(reference) + offset + cycle, wholeDays, now);
    }
    // A job that has not run yet uses a grid from midnight plus the offset: offset 00:10 and 3600
    // s at 09:30 give 10:10.
    if (s.CYC_TIME < 86400)
        return FirstGridPointNotBefore(Date(now) + offset, cycle, now);
    // For cycles of a day or more the first run does not wait a full cycle; it takes the next
    // occurrence of the offset time, today or tomorrow.
    TDateTime t = Date(now) + offset;
    return TimeBefore(t, now) ? t + 1 : t;
}

TDateTime DailyCandidate(const TJobSchedule& s, TDateTime reference, TDateTime now)
{
    const double time = TimeOfDay(s.DAY_TIME);
    // Starts on the day after the last run, so a job that already ran today, even before its daily
    // time, is not due again today.
    if (reference != 0)
        return FirstGridPointNotBefore(Date(reference) + 1 + time, 1, now);
    TDateTime t = Date(now) + time;
    return TimeBefore(t, now) ? t + 1 : t;
}

TDateTime WeeklyCandidate(const TJobSchedule& s, TDateTime reference, TDateTime now)
{
    if (s.WEEK_DAY < 1 || s.WEEK_DAY > 7)
        return NoCandidate;
    const double time = TimeOfDay(s.WEEKTIME);
    if (reference != 0) {
        // Adding 6 keeps the sum from going negative. Monday (2) after a run on Wednesday (4)
        // gives (2 - 4 + 6) % 7 + 1 = 5 days; a run on the same weekday gives 7.
        const int ahead = (s.WEEK_DAY - DayOfWeek(reference) + 6) % 7 + 1;  // 1..7 days after
        return FirstGridPointNotBefore(Date(reference) + ahead + time, 7, now);
    }
    // Here today counts, so the distance is 0 to 6. The remainder can be negative in C++, hence
    // the second step: Sunday (1) seen from Friday (6) gives -5, then 2.
    TDateTime t = Date(now) + ((s.WEEK_DAY - DayOfWeek(now)) % 7 + 7) % 7 + time;
    return TimeBefore(t, now) ? t + 7 : t;
}

TDateTime DayOfMonthClamped(int year, int month, int day)
{
    // A day the month lacks becomes its last day: 31 in April gives 30 April.
    return EncodeDate(year, month, std::min(day, DaysInMonth(year, month)));
}

TDateTime MonthlyCandidate(const TJobSchedule& s, TDateTime now)
{
    if (s.MONTHDAY < 1 || s.MONTHDAY > 31)
        return NoCandidate;
    const double time = TimeOfDay(s.MON_TIME);
    int year, month, day;
    DecodeDate(now, year, month, day);
    auto following = [](int& y, int& m) {
        if (++m > 12) {
            m = 1;
            ++y;
        }
    };
    // This month's day has passed, so the search starts with the next month. The day itself is
    // judged by its time below.
    if (day > s.MONTHDAY)
        following(year, month);
    TDateTime t = DayOfMonthClamped(year, month, s.MONTHDAY) + time;
    // Needed on the day itself, and for clamped days: MONTHDAY 31 at 06:00, seen on 30 April at
    // 08:00, first gives 30 April 06:00 and then 31 May 06:00.
    if (TimeBefore(t, now)) {
        following(year, month);
        t = DayOfMonthClamped(year, month, s.MONTHDAY) + time;
    }
    return t;
}

}  // namespace

int DayOfWeek(TDateTime date)
{
    // Day 0 (30 December 1899) was a Saturday.
    const long long day = static_cast<long long>(std::floor(date));
    // Day 0 gives 6 + 1 = 7, Saturday, and day 1 gives 1, Sunday. Adding 7 keeps dates before day
    // 0 in range.
    return static_cast<int>(((day + 6) % 7 + 7) % 7) + 1;
}

// Values of unset bits are not looked at, so a schedule with no bits set is valid.
bool ScheduleValid(const TJobSchedule& s)
{
    if ((s.CYC_TYPE & ScheduleInterval) && s.CYC_TIME <= 0)
        return false;
    if ((s.CYC_TYPE & ScheduleWeekly) && (s.WEEK_DAY < 1 || s.WEEK_DAY > 7))
        return false;
    if ((s.CYC_TYPE & ScheduleMonthly) && (s.MONTHDAY < 1 || s.MONTHDAY > 31))
        return false;
    return true;
}

TJobSchedule ReadJobSchedule(TTable& table)
{
    // Columns of unset bits are not read; their fields keep the zeros of the struct.
    TJobSchedule s;
    s.CYC_TYPE = table.FieldByName(QStringLiteral("CYC_TYPE")).AsInteger();
    if (s.CYC_TYPE & ScheduleInterval) {
        s.CYC_TIME = table.FieldByName(QStringLiteral("CYC_TIME")).AsInteger();
        s.CYC_OFF = table.FieldByName(QStringLiteral("CYC_OFF")).AsDateTime();
    }
    if (s.CYC_TYPE & ScheduleDaily)
        s.DAY_TIME = table.FieldByName(QStringLiteral("DAY_TIME")).AsDateTime();
    if (s.CYC_TYPE & ScheduleWeekly) {
        s.WEEK_DAY = table.FieldByName(QStringLiteral("WEEK_DAY")).AsInteger();
        s.WEEKTIME = table.FieldByName(QStringLiteral("WEEKTIME")).AsDateTime();
    }
    if (s.CYC_TYPE & ScheduleMonthly) {
        s.MONTHDAY = table.FieldByName(QStringLiteral("MONTHDAY")).AsInteger();
        s.MON_TIME = table.FieldByName(QStringLiteral("MON_TIME")).AsDateTime();
    }
    if (s.CYC_TYPE & ScheduleOnce)
        s.ABS_TIME = table.FieldByName(QStringLiteral("ABS_TIME")).AsDateTime();
    return s;
}

void WriteJobSchedule(TTable& table, const TJobSchedule& s)
{
    table.FieldByName(QStringLiteral("CYC_TYPE")).SetAsInteger(s.CYC_TYPE);
    if (s.CYC_TYPE & ScheduleInterval) {
        table.FieldByName(QStringLiteral("CYC_TIME")).SetAsInteger(s.CYC_TIME);
        table.FieldByName(QStringLiteral("CYC_OFF")).SetAsDateTime(s.CYC_OFF);
    }
    if (s.CYC_TYPE & ScheduleDaily)
        table.FieldByName(QStringLiteral("DAY_TIME")).SetAsDateTime(s.DAY_TIME);
    if (s.CYC_TYPE & ScheduleWeekly) {
        table.FieldByName(QStringLiteral("WEEK_DAY")).SetAsInteger(s.WEEK_DAY);
        table.FieldByName(QStringLiteral("WEEKTIME")).SetAsDateTime(s.WEEKTIME);
    }
    if (s.CYC_TYPE & ScheduleMonthly) {
        table.FieldByName(QStringLiteral("MONTHDAY")).SetAsInteger(s.MONTHDAY);
        table.FieldByName(QStringLiteral("MON_TIME")).SetAsDateTime(s.MON_TIME);
    }
    if (s.CYC_TYPE & ScheduleOnce)
        table.FieldByName(QStringLiteral("ABS_TIME")).SetAsDateTime(s.ABS_TIME);
}

TDateTime NextRunOfSchedule(const TJobSchedule& s, TDateTime reference, TDateTime now)
{
    if (s.CYC_TYPE == 0)
        return 0;
    TDateTime result = NoCandidate;
    auto consider = [&](TDateTime candidate) {
        // Drops the no-result mark and times already past; the latter is what retires a one-off
        // time once it has gone by.
        if (candidate < NoCandidate && TimeNotBefore(candidate, now) && candidate < result)
            result = candidate;
    };
    if (s.CYC_TYPE & ScheduleInterval)
        consider(IntervalCandidate(s, reference, now));
    if (s.CYC_TYPE & ScheduleDaily)
        consider(DailyCandidate(s, reference, now));
    if (s.CYC_TYPE & ScheduleWeekly)
        consider(WeeklyCandidate(s, reference, now));
    if (s.CYC_TYPE & ScheduleMonthly)
        consider(MonthlyCandidate(s, now));
    if (s.CYC_TYPE & ScheduleOnce)
        consider(s.ABS_TIME);
    return result < NoCandidate ? result : 0;
}

TDateTime ComputeNextRunTime(TTable* table, const TJobSchedule* givenSchedule, int kind, int jobIndex,
                             TDateTime now, TDateTime reference)
{
    if (givenSchedule)
        return NextRunOfSchedule(*givenSchedule, reference, now);
    // Uses the row the table stands on and does not look up jobIndex, so the caller must have
    // placed the cursor; it is not moved here.
    if (table)
        return NextRunOfSchedule(ReadJobSchedule(*table), reference, now);
    std::unique_ptr<TTable> own = OpenJobTable(kind);
    if (!own || !LocateJobRow(*own, jobIndex))
        return 0;
    return NextRunOfSchedule(ReadJobSchedule(*own), reference, now);
}
