#pragma once

// The stored schedule of a timed job and the computation of its next due time. Field names are
// the job-table columns that hold them.

#include "core/base/DateHelpers.h"

class TTable;

// CYC_TYPE bits.
constexpr int ScheduleInterval = 1;
constexpr int ScheduleDaily = 2;
constexpr int ScheduleWeekly = 4;
constexpr int ScheduleMonthly = 8;
constexpr int ScheduleOnce = 16;

struct TJobSchedule {
    int CYC_TYPE = 0;         // set of the bits above; 0 = no schedule
    int CYC_TIME = 0;         // interval in seconds
    TDateTime CYC_OFF = 0;    // offset of the interval grid (time of day only)
    TDateTime DAY_TIME = 0;   // daily time of day
    int WEEK_DAY = 0;         // 1 Sunday .. 7 Saturday
    TDateTime WEEKTIME = 0;   // weekly time of day
    int MONTHDAY = 0;         // 1..31
    TDateTime MON_TIME = 0;   // monthly time of day
    TDateTime ABS_TIME = 0;   // one-off date and time
};

// Day of the week of a date, 1 Sunday .. 7 Saturday.
int DayOfWeek(TDateTime date);

// Whether a schedule can be stored: a weekly day 1..7, an interval above 0 s, a month day 1..31
// for the bits that are set. A bad schedule would never match and is refused by its window.
bool ScheduleValid(const TJobSchedule& schedule);

// Reads the schedule columns of the table's current row whose bits are set.
TJobSchedule ReadJobSchedule(TTable& table);
// Writes the schedule columns whose bits are set (the others keep what they held).
void WriteJobSchedule(TTable& table, const TJobSchedule& schedule);

// The next due time of a schedule: the earliest candidate of its bits not before now, 0 when
// there is none. reference is the time of the last run (0: never run). A one-off time that has
// passed is no candidate, so it never stops the job's regular schedule.
TDateTime NextRunOfSchedule(const TJobSchedule& schedule, TDateTime reference, TDateTime now);

// The next due time of a table-backed job (kinds 2 script, 3 export, 5 batch): with a given
// schedule that one; else the schedule of the row located by JOBINDEX, read from the open table
// passed (its current row) or from the kind's table in the program data folder. 0 when the row
// or the table cannot be found.
TDateTime ComputeNextRunTime(TTable* table, const TJobSchedule* givenSchedule, int kind, int jobIndex,
                             TDateTime now, TDateTime reference);
