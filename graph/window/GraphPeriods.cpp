/*
 * Works out which stretch of time a graph covers and which kinds of values can be chosen for it.
 * Times are doubles counted in days, the time of day being the fraction. PeriodOfPage turns the
 * picked dates into a range, which StepPeriod then moves back or forth. The functions keep no
 * state and return their results; UpdateDataExtent alone changes an object of its caller.
 */
#include "graph/window/GraphPeriods.h"

#include "core/base/DateHelpers.h"
#include "core/stations/StationRecords.h"

#include <cmath>

TTimeRange PeriodOfPage(TPeriodPage page, double startDate, double startTime, double endDate, double endTime)
{
    const double start = std::floor(startDate);
    switch (page) {
    case ppRange: {
        // The same start and end would show nothing: the end moves on by a day.
        const double end = std::floor(endDate) + endTime;
        // With both ends at day 100 and time 0.25 the range becomes 100.25 to 101.25.
        return {start + startTime, SameTime(start + startTime, end) ? end + 1 : end};
    }
    case ppDay:
        // A day is 24 hours from the chosen time, so startTime 0.5 shows noon to noon; the longer
        // pages below ignore startTime and begin at midnight.
        return {start + startTime, start + startTime + 1};
    case ppMonth:
        return {start, NextMonthSameDay(start)};
    case ppHalfYear:
        return {start, NextHalfYearSameDay(start)};
    case ppYear:
        return {start, NextYearSameDay(start)};
    }
    return {};
}

TTimeRange StepPeriod(TPeriodPage page, TTimeRange period, TTimeRange shown, bool zoomed, int direction)
{
    const bool forward = direction > 0;
    // A zoomed view ignores the page and moves to the adjoining range: 10 to 10.5 goes forward to
    // 10.5 to 11 and back to 9.5 to 10.
    if (zoomed) {
        const double span = shown.End - shown.Start;
        return forward ? TTimeRange{shown.End, RoundToMilliseconds(shown.End + span)}
                       : TTimeRange{RoundToMilliseconds(shown.Start - span), shown.Start};
    }
    switch (page) {
    case ppRange: {
        const double span = period.End - period.Start;
        return forward ? TTimeRange{period.End, period.End + span}
                       : TTimeRange{period.Start - span, period.Start};
    }
    case ppDay:
        return forward ? TTimeRange{period.Start + 1, period.End + 1}
                       : TTimeRange{period.Start - 1, period.End - 1};
    case ppMonth: {
        // The end is derived from the new start, not from the old end, so the period stays one
        // month long after the day was clamped: from 31 January it steps to 28 February until 28
        // March in a common year.
        const double start = forward ? NextMonthSameDay(period.Start) : PrevMonthSameDay(period.Start);
        return {start, NextMonthSameDay(start)};
    }
    case ppHalfYear:
        return forward ? TTimeRange{NextHalfYearSameDay(period.Start), NextHalfYearSameDay(period.End)}
                       : TTimeRange{PrevHalfYearSameDay(period.Start), PrevHalfYearSameDay(period.End)};
    case ppYear:
        return forward ? TTimeRange{NextYearSameDay(period.Start), NextYearSameDay(period.End)}
                       : TTimeRange{PrevYearSameDay(period.Start), PrevYearSameDay(period.End)};
    }
    return period;
}

bool PageOffersValueType(TPeriodPage page, int valueType, bool aggregatesAllowed)
{
    if (valueType == 0)
        return true;
    switch (page) {
    case ppRange:
        return aggregatesAllowed;
    case ppDay:
        return false;
    case ppMonth:
        return aggregatesAllowed && valueType == 1;
    case ppHalfYear:
    case ppYear:
        return aggregatesAllowed && valueType <= 2;
    }
    return false;
}

// Lowers a type that is too coarse for the page to the coarsest one PageOffersValueType knows
// there: 3 becomes 2 on the year page, 1 on the month page and 0 on the day page. Whether the
// sensor allows aggregates is not considered here.
int ValueTypeForPage(TPeriodPage page, int valueType)
{
    switch (page) {
    case ppDay:
        return 0;
    case ppMonth:
        return valueType >= 2 ? 1 : valueType;
    case ppHalfYear:
    case ppYear:
        return valueType == 3 ? 2 : valueType;
    case ppRange:
        break;
    }
    return valueType;
}

// For a selection of 0 to 2 the result is one that SourceTypeEnabled accepts, as long as means or
// sums are allowed; with neither it is 2. Keep the two functions in step.
int SyncSourceType(int selected, bool meansAllowed, bool sumsAllowed, bool periodic)
{
    if (meansAllowed && !sumsAllowed && selected == 2)
        return 0;
    if (meansAllowed && periodic && selected == 1)
        return 0;
    if (!meansAllowed && selected <= 1)
        return 2;
    return selected;
}

bool SourceTypeEnabled(int source, bool meansAllowed, bool sumsAllowed, bool periodic)
{
    switch (source) {
    case 0:
        return meansAllowed;
    case 1:
        return meansAllowed && !periodic;
    default:
        return sumsAllowed;
    }
}

TTimeRange InitialRange(double lastDataDay, double today, int n)
{
    // A lastDataDay of 0 stands for no data. With n = 7, data up to 100.6 gives 94 to 101, the
    // last day included; without data a today of 100.6 gives 93 to 100, today left out.
    const double start = lastDataDay != 0 ? std::floor(lastDataDay) + 1 - n : std::floor(today) - n;
    return {start, start + n};
}

bool UpdateDataExtent(TSsParameter& sensor, double firstTime, double lastTime)
{
    // The old days are kept to tell at the end whether the record differs.
    const double from = sensor.DataFrom, to = sensor.DataTo, complete = sensor.DataNew;
    // Two zero times mean an empty series and clear all three days; a single zero leaves its own
    // day as it was.
    if (firstTime == 0 && lastTime == 0) {
        sensor.DataFrom = sensor.DataTo = sensor.DataNew = 0;
    } else {
        if (firstTime != 0)
            sensor.DataFrom = DayOfTimeStamp(firstTime);
        if (lastTime != 0)
            sensor.DataTo = DayOfTimeStamp(lastTime);
        // DataNew may not lie after DataTo: if the data now ends on day 103, a DataNew of 105
        // becomes 103, while 101 stays.
        if (sensor.DataNew > sensor.DataTo || sensor.DataNew == 0)
            sensor.DataNew = sensor.DataTo;
    }
    return sensor.DataFrom != from || sensor.DataTo != to || sensor.DataNew != complete;
}

TTimeRange FollowNewest(TTimeRange shown, double newest)
{
    const double span = shown.End - shown.Start;
    const double q = span / 4;
    // Steps below a millisecond vanish in the rounding, and a time outside the calendar rounds
    // to 0: either would never reach newest.
    if (!(q >= 1.0 / 86400000) || !(newest > 0) || RoundToMilliseconds(newest) == 0)
        return shown;
    // Shown 100 to 112 with newest 111.5: the last twelfth begins at 111, so the range moves by 3
    // to 103 to 115, where it begins at 114.
    while (shown.End - span / 12 <= newest) {
        shown.Start = RoundToMilliseconds(shown.Start + q);
        shown.End = RoundToMilliseconds(shown.End + q);
    }
    // A forward move leaves newest behind the middle, so this loop does not undo the one above; it
    // acts when newest lies well before the shown range's end.
    while (newest <= shown.Start + span / 2) {
        shown.Start = RoundToMilliseconds(shown.Start - q);
        shown.End = RoundToMilliseconds(shown.End - q);
    }
    return shown;
}

TTimeRange NewestDataRange(double dataTo, double dataNew, double today)
{
    constexpr double Tolerance = 0.01 / 86400;
    if (std::abs(dataTo) < Tolerance || std::abs(dataNew) < Tolerance)
        return {std::floor(today) - 1, std::floor(today)};
    const double end = std::floor(dataTo) + 1;
    // Times within the tolerance count as equal, so a dataNew a hair before midnight does not add
    // the day before. Otherwise dataTo 103 and dataNew 101 give 101 to 104.
    double start = std::abs(dataTo - dataNew) < Tolerance ? std::floor(dataTo) : std::floor(dataNew);
    if (start >= end) // the same day, or a newest start after the end: at least the last day
        start = end - 1;
    return {start, end};
}
