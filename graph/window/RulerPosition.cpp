/*
 * Works out where a graph's two rulers stand and what the text line under the time axis says about
 * them. Single values are reached through a TSensorData cursor, which SnapRuler and StepRuler
 * move; aggregated values are reached by row in TIntervalRecords, where a ruler on one record
 * shows the value of the record before. The resulting points go to RulerLineTexts, which orders
 * them by time, and its texts go to LayOutRulerLine for height and position. RulerLineColors must
 * order the rulers in the same way, or the colours would change sides.
 */
#include "graph/window/RulerPosition.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/series/SensorDataUnit.h"
#include "graph/draw/DateTexts.h"
#include "graph/draw/GraphMapping.h"
#include "graph/draw/NumberFormat.h"
#include "graph/window/IntervalRecords.h"

#include <algorithm>
#include <cmath>
#include <optional>

TRulerPoint SnapRuler(TSensorData& cursor, double t, int intervalTenths)
{
    cursor.Locate(t);
    // A located time of 0 counts as no value, just like the end of the series.
    const bool found = !cursor.AtEnd && cursor.CurTime != 0;
    if (intervalTenths <= 0) {
        if (!found)
            return {t, 0, RulerNoValueFlags};
        return {cursor.CurTime, cursor.CurValue, cursor.CurFlags};
    }
    // A day has 864000 tenths of a second, so 600 tenths make one minute.
    const double interval = intervalTenths / 864000.0;
    const double grid = CeilToInterval(intervalTenths, t);
    if (!found)
        return {grid, 0, RulerNoValueFlags};
    if (TimeNotBefore(cursor.CurTime, grid + interval)) {
        // A gap: the latest point of the located value's grid before the next grid point.
        double time = cursor.CurTime;
        // With a ten-minute interval, grid 10:00 and a value at 10:34, the time goes back over
        // 10:24 and 10:14 to 10:04, the first before 10:10. Rounding at each step keeps errors
        // from adding up.
        while (TimeNotBefore(time, grid + interval))
            time = RoundToMilliseconds(time - interval);
        return {time, 0, RulerNoValueFlags};
    }
    if (SameTime(cursor.CurTime, grid))
        return {grid, cursor.CurValue, cursor.CurFlags};
    // A value off the grid is not shown; the ruler takes the grid point without a value.
    return {grid, 0, RulerNoValueFlags};
}

TRulerStep StepRuler(TSensorData& cursor, double t, int n, int intervalTenths, double start, double end)
{
    const double interval = intervalTenths / 864000.0;
    cursor.Locate(t);
    // When nothing is stored at t, Locate may already stand on the next grid point; moving one
    // further would skip it.
    if (n < 0 || !SameTime(cursor.CurTime, t + interval))
        cursor.MoveBy(n);
    if (intervalTenths <= 0 && n > 0)
        cursor.MoveBy(n);
    TRulerStep step;
    // Compared in whole tenths, so rounding in the day fractions does not look like a gap. With
    // interval 600, a step of 1 from 10:00 to a value at 10:05 spans 3000 tenths, so the ruler
    // stops at 10:01.
    if (intervalTenths > 0 && !cursor.AtBegin && !cursor.AtEnd &&
        std::llabs(std::llround((cursor.CurTime - t) * 864000.0)) > intervalTenths) {
        step.Moved = true;
        step.Point = {RoundToMilliseconds(t + n * interval), 0, RulerNoValueFlags};
        return step;
    }
    // Moved is still false here, so the caller must not use Point.
    if (cursor.AtBegin || cursor.AtEnd)
        return step;
    step.Moved = true;
    if (TimeBefore(cursor.CurTime, start))
        step.PeriodStep = -1;
    else if (TimeAfter(cursor.CurTime, end))
        step.PeriodStep = 1;
    step.Point = {cursor.CurTime, cursor.CurValue, cursor.CurFlags};
    return step;
}

TRulerPoint RulerOnRow(const TIntervalRecords& records, int row, int sourceType)
{
    if (row < 1 || row > records.Count())
        return {};
    TRulerPoint point{records.Record(row).Time, 0, RulerNoValueFlags};
    // Row 5 shows the value of record 4 at the start of record 5. Row 1 has no record before it
    // and keeps the no-value flags.
    if (row > 1) {
        point.Value = records.Record(row - 1).Of(sourceType);
        point.Flags = records.Record(row - 1).Flags;
    }
    return point;
}

int StepRow(const TIntervalRecords& records, int row, int n, double start, double end)
{
    const int count = records.Count();
    // RulerOnRow answers row 1 of an empty list with a default point.
    if (count == 0)
        return 1;
    row = std::clamp(row + n, 1, count);
    // With daily records 1 to 10, start 3 and end 6, row 9 comes back to 6 and row 2 goes up to 4.
    // The start loop runs last, so when no record lies in the range the row after start wins, or
    // else the last row.
    while (row > 1 && TimeAfter(records.Record(row).Time, end))
        --row;
    while (row < count && TimeNotAfter(records.Record(row).Time, start))
        ++row;
    return row;
}

int RulerRowInView(const TIntervalRecords& records, double t, double start, double end)
{
    // A step of 0 moves nothing but still applies the limits of the view.
    return StepRow(records, records.RowAtOrAfter(t), 0, start, end);
}

TRulerPoint DraggedRulerOnRecords(const TIntervalRecords& records, double t, int sourceType,
                                  const TRulerPoint& previous)
{
    const int i = records.RowAtOrAfter(t);
    if (i <= 1)
        return {t, previous.Value, previous.Flags};
    if (i == 2) // no period value before the first record: nothing to interpolate with
        return {t, records.Record(1).Of(sourceType), records.Record(1).Flags};
    // Each value belongs to the end of its period, which is the start of the next record; hence
    // the times are taken one row later than the values.
    const TIntervalRecord& a = records.Record(i - 2);
    const TIntervalRecord& b = records.Record(i - 1);
    const double ta = records.Record(i - 1).Time;
    const double tb = records.Record(i).Time;
    // Between ta 10 with value 4 and tb 11 with value 8, t 10.25 gives share 0.25 and value 5. The
    // test avoids dividing by zero, and the clamp prevents extrapolation.
    const double share = tb > ta ? std::clamp((t - ta) / (tb - ta), 0.0, 1.0) : 1.0;
    // A flag on either period marks the interpolated value too.
    return {t, a.Of(sourceType) + (b.Of(sourceType) - a.Of(sourceType)) * share, std::uint16_t(a.Flags | b.Flags)};
}

QString RulerTimeText(double t, int valueType, bool dragging, int yearMonthOffset)
{
    switch (valueType) {
    case 1:
        // A resting ruler stands where its day ends, so at midnight on 5 May it names 4 May.
        return DisplayDateText(dragging ? t : t - 1);
    case 2:
        return FormatDatePattern(dragging ? t : PrevMonthSameDay(t), QStringLiteral("MM/yyyy"));
    case 3: {
        // The shift comes first, so that a year starting later than January is named by the
        // calendar year it begins in.
        const double shifted = AddMonths(-yearMonthOffset, t);
        return YearText(dragging ? shifted : PrevYearSameDay(shifted));
    }
    default:
        // Date and time always, midnight too: the ruler names the stored value it stands on.
        return DisplayDateText(t) + QLatin1Char(' ') + LongTimeText(t);
    }
}

QString RulerNumberText(double value, int decimals)
{
    return FormatFloatPattern(value, DecimalsPattern(decimals, 10));
}

QString RulerValueText(const TRulerPoint& point, int decimals, bool aggregated)
{
    // For single values other flags leave the number visible.
    const bool none = aggregated ? point.Flags != 0 : (point.Flags & vfNoValue) != 0;
    return none ? QStringLiteral("---") : RulerNumberText(point.Value, decimals);
}

TRulerLineSides RulerLineSides(int curveCount, bool allAxes, bool dynamicAxes)
{
    constexpr int AxisShift = 1000;
    const TExtraAxes extra = MultigraphExtraAxes(curveCount, allAxes, dynamicAxes);
    // Two extra axes on the left put the left text at -2000.
    return {RulerLeftTextX - AxisShift * extra.Left, RulerRightTextX + AxisShift * extra.Right};
}

TRulerLineColors RulerLineColors(const TRulerColoring& coloring, const TRulerPoint& a, const TRulerPoint& b,
                                 int activeRuler)
{
    if (coloring.Multigraph)
        return {coloring.ActiveCurve, coloring.ActiveCurve};
    if (!coloring.ColoredTexts)
        return {};
    const auto handle = [&](int ruler) { return ruler == activeRuler ? coloring.ActiveHandle : coloring.InactiveHandle; };
    // Equal times must put a on the left here as in RulerLineTexts.
    const bool aLeft = a.Time <= b.Time;
    return {handle(aLeft ? 0 : 1), handle(aLeft ? 1 : 0)};
}

TRulerLineLayout LayOutRulerLine(const std::function<double(const QString&, int)>& widthAt,
                                 const TRulerLineTexts& texts, TRulerLineSides sides, int height)
{
    // The middle text may move between the side texts (two blanks from each) as far as it must.
    const auto middleAt = [&](int h) -> std::optional<int> {
        const double gap = widthAt(QStringLiteral("  "), h);
        const double halfMiddle = widthAt(texts.Middle, h) / 2;
        // The lowest and highest centre the middle text can take. With sides 0 and 6000, widths
        // 2800, 1000 and 1500 and gap 100, they are 3400 and 3900, so the centre moves from 3000
        // to 3400.
        const double lowest = sides.LeftX + widthAt(texts.Left, h) + gap + halfMiddle;
        const double highest = sides.RightX - widthAt(texts.Right, h) - gap - halfMiddle;
        if (lowest > highest)
            return std::nullopt;
        return int(std::lround(std::clamp(double(RulerMiddleTextX), lowest, highest)));
    };
    // Text widths grow with the height; a step at a time is exact enough, fonts are not always
    // linear at small sizes.
    int h = std::max(height, 1);
    std::optional<int> middle = middleAt(h);
    while (!middle && h > 1) {
        // Integer division makes h smaller at each step, 100 to 90 and 2 to 1, so the loop ends.
        // If even height 1 does not fit, the middle text stays at its default centre.
        h = h * 10 / 11;
        middle = middleAt(h);
    }
    return {h, sides.LeftX, middle.value_or(RulerMiddleTextX), sides.RightX};
}

QRect RulerHandleRect(QPoint top, int size, int clientWidth)
{
    const int half = (size - 1) / 2;
    // With size 9 and width 500, a ruler at 495 gets its handle centred on 496.
    const int x = top.x() + size > clientWidth ? clientWidth - half : top.x();
    return QRect(x - half, top.y() - size, size, size);
}

TRulerLineTexts RulerLineTexts(const TRulerPoint& a, const TRulerPoint& b, int dragged, int decimals,
                               int valueType, int yearMonthOffset)
{
    const bool aFirst = a.Time <= b.Time;
    const TRulerPoint& left = aFirst ? a : b;
    const TRulerPoint& right = aFirst ? b : a;
    const double diff = right.Time - left.Time;
    // The whole days are split off first because the time text covers less than a day: 2.25 gives
    // 2 days and 06:00:00.
    const int days = int(std::floor(diff));
    QString span = TimeOfDayText(diff - days, QStringLiteral("hh:mm:ss")); // a duration, not a clock time
    if (days == 1)
        span = QStringLiteral("1 ") + LangText(202) + QStringLiteral("  ") + span;
    else if (days > 1)
        span = QString::number(days) + QLatin1Char(' ') + LangText(91) + QStringLiteral("  ") + span;
    const bool aggregated = valueType > 0;
    const QString leftValue = RulerValueText(left, decimals, aggregated);
    const QString rightValue = RulerValueText(right, decimals, aggregated);
    // Testing the finished texts blanks the difference exactly when a side shows no value,
    // whichever flag rule applied.
    const QString valueDiff = leftValue == QLatin1String("---") || rightValue == QLatin1String("---")
                                  ? QStringLiteral("---")
                                  : RulerNumberText(std::abs(right.Value - left.Value), decimals);
    const QString gap = QStringLiteral("   ");
    auto timeText = [&](const TRulerPoint& ruler) {
        // The ruler is recognised by its address, so left and right must stay references to a and
        // b; copies would never match.
        const bool dragging = dragged >= 0 && &ruler == (dragged == 0 ? &a : &b);
        return RulerTimeText(ruler.Time, valueType, dragging, yearMonthOffset);
    };
    return {timeText(left) + gap + leftValue, span + gap + valueDiff, timeText(right) + gap + rightValue};
}

// The corners may come in either time order, since RulerLineTexts sorts them.
TRulerLineTexts ZoomLineTexts(double anchorTime, double anchorValue, double cornerTime, double cornerValue,
                              int decimals)
{
    // A rectangle's corners always have a value: they are points of the plot, not stored values.
    return RulerLineTexts({anchorTime, anchorValue, 0}, {cornerTime, cornerValue, 0}, -1, decimals, 0, 0);
}
