#pragma once

// What the graph window's control panel chooses, as plain functions: the period of each period
// page, stepping the shown range by whole periods (or by the zoomed span), the value types and
// sources a page and a sensor allow, the range a newly opened window shows, and the data extent
// days the sensor record keeps.

struct TSsParameter;

enum TPeriodPage : int { ppRange = 0, ppDay = 1, ppMonth = 2, ppHalfYear = 3, ppYear = 4 };

struct TTimeRange {
    double Start = 0;
    double End = 0;
    bool operator==(const TTimeRange&) const = default;
};

// The period a page shows from the pickers (dates and times of day).
TTimeRange PeriodOfPage(TPeriodPage page, double startDate, double startTime, double endDate, double endTime);

// The next (direction > 0) or previous period. A zoomed view moves by its own span; otherwise the
// period steps by its page, a month's day clamped to the target month.
TTimeRange StepPeriod(TPeriodPage page, TTimeRange period, TTimeRange shown, bool zoomed, int direction);

// Which value types (1 day, 2 month, 3 year) a page offers; single values always.
bool PageOffersValueType(TPeriodPage page, int valueType, bool aggregatesAllowed);
// The value type a page switch selects instead of the current one, or the current one.
int ValueTypeForPage(TPeriodPage page, int valueType);

// The source (0 mean, 1 time-weighted mean, 2 sum) that the sensor allows, from the one selected.
int SyncSourceType(int selected, bool meansAllowed, bool sumsAllowed, bool periodic);
bool SourceTypeEnabled(int source, bool meansAllowed, bool sumsAllowed, bool periodic);

// The range of the newest data: from the start of the data received last (dataNew) to the day
// after the end of the stored data (dataTo), at least one day, whole days; yesterday when the
// sensor has no data.
TTimeRange NewestDataRange(double dataTo, double dataNew, double today);

// The range a new window shows without one given: the last n days up to the day after the last
// day with data (or up to today when there is none), from 00:00.
TTimeRange InitialRange(double lastDataDay, double today, int n);

// Brings the sensor record's first, last and complete days in line with the series' first and
// last time; true when anything changed (the caller writes the record only then).
bool UpdateDataExtent(TSsParameter& sensor, double firstTime, double lastTime);

// The range a window that follows new data shows once newest (the last valid value of its
// series) arrived: moved forward by quarters of its span until newest lies before the last
// twelfth, then back by quarters until it lies after the middle. A range without a span, or a
// series without values (newest 0), stays where it is.
TTimeRange FollowNewest(TTimeRange shown, double newest);
