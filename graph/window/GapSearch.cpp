/*
 * Finds gaps by moving the series' cursor forward and comparing neighbouring times. SearchGaps
 * places the cursor and hands it to one of two scans, which leave it where they stop. A gap counts
 * when it begins before the search end, even if it ends later. GapViewRange works on its own, from
 * the two times of a gap.
 */
#include "graph/window/GapSearch.h"

#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"
#include "graph/draw/DateTexts.h"

#include <cmath>

namespace {
// Midnight itself has none (DayOfTimeStamp would give it to the day before).
double CalendarDay(double t)
{
    // Half of 0.1 s is added first, so a time that rounding left just under midnight still counts
    // as the new day.
    return std::floor(t + 0.05 / 86400);
}

bool HasTimeOfDay(double t)
{
    return !SameTime(t, CalendarDay(t));
}

QString GapTimeText(double t)
{
    // The date alone would hide that the gap starts or ends at midnight.
    const QString text = DateTimeText(t);
    return !HasTimeOfDay(t) ? text + QStringLiteral(" 00:00:00") : text;
}

void AddMissingDays(std::vector<TGapEntry>& gaps, TSensorData& data, double searchEnd)
{
    while (!data.AtEnd && TimeBefore(data.CurTime, searchEnd) && int(gaps.size()) < MaxGapEntries) {
        const double p = data.CurTime;
        data.MoveBy(1);
        if (data.AtEnd)
            break;
        const double firstMissing = DayOfTimeStamp(p) + 1;
        const double nextDay = DayOfTimeStamp(data.CurTime);
        // Values on days 10 and 14 give n = 4 and the entry 11 - 13; n = 2 is a single missing
        // day, and below 2 no day lies between.
        const int n = int(nextDay - DayOfTimeStamp(p));
        if (n < 2)
            continue;
        QString text = DisplayDateText(firstMissing);
        if (n > 2)
            text += QStringLiteral(" - ") + DisplayDateText(nextDay - 1);
        gaps.push_back({text, p, data.CurTime});
    }
}

bool Invalid(const TSensorData& data)
{
    return data.CurFlags & vfNoValue;
}

void AddLongSteps(std::vector<TGapEntry>& gaps, TSensorData& data, double searchEnd, double allowedWidth)
{
    // A step has to start from a usable value, so leading invalid ones are skipped.
    while (!data.AtEnd && Invalid(data))
        data.MoveBy(1);
    while (!data.AtEnd && TimeBefore(data.CurTime, searchEnd) && int(gaps.size()) < MaxGapEntries) {
        const double p = data.CurTime;
        // Invalid values are passed over, so they widen the step instead of ending it.
        do
            data.MoveBy(1);
        while (!data.AtEnd && Invalid(data));
        if (data.AtEnd)
            break;
        if (TimeAfter(data.CurTime - p, allowedWidth))
            gaps.push_back({GapTimeText(p) + QStringLiteral(" - ") + GapTimeText(data.CurTime), p, data.CurTime});
    }
}
} // namespace

std::vector<TGapEntry> SearchGaps(TSensorData& data, double startDay, double endDay, double allowedWidth,
                                  bool missingDays)
{
    std::vector<TGapEntry> gaps;
    data.Locate(startDay);
    const double searchEnd = endDay + 1;
    if (data.AtEnd || data.CurTime == 0)
        return gaps;
    if (missingDays)
        AddMissingDays(gaps, data, searchEnd);
    else
        AddLongSteps(gaps, data, searchEnd, allowedWidth);
    return gaps;
}

TTimeRange GapViewRange(double b, double e)
{
    double s = HasTimeOfDay(b) ? CalendarDay(b) : b - 1;
    double t = HasTimeOfDay(e) ? CalendarDay(e) + 1 : e + 1;
    const double length = e - b;
    static const struct {
        double Length;
        int Margin;
    } margins[] = {{200, 50}, {100, 40}, {50, 20}, {30, 12}, {20, 8}, {10, 4}, {5, 3}, {2, 1}};
    // The lengths fall, so the first match decides. A gap from 10.5 to 13.25 starts as 10 to 14,
    // its length 2.75 takes margin 1, and 9 to 15 is shown.
    for (const auto& m : margins)
        if (length >= m.Length) {
            s -= m.Margin;
            t += m.Margin;
            break;
        }
    // For a gap from 10.1 to 10.9 only 0.1 day would remain on either side, so the range becomes 9
    // to 12.
    if (b - s < 0.25)
        s -= 1;
    if (t - e < 0.25)
        t += 1;
    return {s, t};
}
