/*
 * Builds the headings, column widths and cell texts of the numeric table. Single values come from
 * the series cursor, which SingleValueRows places and moves, while AggregateRows only reads
 * finished interval records. Both fill a fixed array from the top and leave the rows they don't
 * reach empty. Values pass through NumericValueText, which chooses between a number and a code
 * text, and extreme pairs through RowExtremePair, which decides whether they may be shown.
 */
#include "evaluation/numeric/NumericTable.h"

#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/series/SensorDataUnit.h"
#include "core/series/ValueReaders.h"
#include "graph/draw/DateTexts.h"
#include "graph/draw/NumberFormat.h"
#include "graph/window/IntervalRecords.h"

#include <cmath>

namespace {

QString Text(int id)
{
    // Ampersands in the language texts are taken out so that they don't show up in headings and
    // cells.
    return LangText(id).remove(QLatin1Char('&'));
}

// Text a, a blank, text b.
QString Text2(int a, int b)
{
    return Text(a) + QLatin1Char(' ') + Text(b);
}

// The heading of an aggregate kind's value column.
int ValueHeadingId(int kind, int valueType)
{
    // Only daily values have a heading of their own for value type 1; monthly and yearly values
    // show the one of type 0 for it.
    switch (kind) {
    case 1:
        return valueType == 2 ? 28 : valueType == 1 ? 27 : 26;
    case 2:
        return valueType == 2 ? 31 : 29;
    default:
        return valueType == 2 ? 34 : 32;
    }
}

// Code n stands at index n - 1 in both tables, so their order and length must stay in step with
// the range test in PrecipitationCodeText.
const std::array<const char*, 22> CodeTextsMode1 = {"   GR", "   GR", "-RASN", "+RASN", "  -DZ", "   DZ", "  +DZ", "-RADZ",
                                                    "+RADZ", "  -RA", "   RA", "   RA", "  +RA", "-RASN", "+RASN", "  -GS",
                                                    "  +GS", "  -SN", "   SN", "  +SN", "  +SN", "   NP"};
const std::array<const char*, 22> CodeTextsMode2 = {"   A", "   A",  "RLS-", "RLS+", "  L-", "   L", "  L+", " RL-",
                                                    " RL+", "  R-", "   R", "   R",  "  R+", "RLS-", "RLS+", "  SP",
                                                    "  SP", "  S-", "   S", "  S+",  "  S+", "   C"};

// The time text of an extreme by kind, for the grid's min and max columns (2, 3) and the
// finer-level columns (4, 5).
QString ExtremeTimeText(int kind, bool finer, double t)
{
    switch (kind) {
    case 1:
        return TimeOfDayText(t, QStringLiteral("hh:mm:ss"));
    case 2:
        return finer ? DayMonthText(t) + QLatin1Char(' ') + TimeOfDayText(t, QStringLiteral("hh:mm")) : DayMonthText(t);
    default:
        return finer ? DayMonthText(t) : MonthNameText(t);
    }
}

QString ExtremeCell(int kind, bool finer, double value, double t, const TNumericFormat& format)
{
    return NumericValueText(value, format) + QStringLiteral("  [") + ExtremeTimeText(kind, finer, t) +
           QLatin1Char(']');
}

// The minimum and maximum cells of a row's extreme pair; empty where no values stand behind it.
QStringList ExtremeCells(int kind, int which, const TIntervalExtremes& extremes, const TNumericFormat& format)
{
    const TExtremePair pair = RowExtremePair(extremes, kind, which);
    if (!pair.Valid)
        return {QString(), QString()};
    // Pair 2 holds the extremes two levels below the row, so their times need the more detailed
    // text, except on daily rows, where both pairs show the time of day.
    const bool finer = which == 2;
    return {ExtremeCell(kind, finer, pair.Min, pair.MinTime, format),
            ExtremeCell(kind, finer, pair.Max, pair.MaxTime, format)};
}

// The period a row of kind names: the day, month or year that ends at periodEnd.
QString PeriodText(int kind, double periodEnd, int yearMonthOffset)
{
    switch (kind) {
    case 1:
        // The end is the first moment after the period, so one step back gives its name: an end of
        // 2 March names 1 March, and an end of 1 April names the month of March.
        return DisplayDateText(periodEnd - 1);
    case 2:
        return MonthNameText(PrevMonthSameDay(periodEnd)) + QLatin1Char('/') + YearText(PrevMonthSameDay(periodEnd));
    default:
        // The offset is taken off again to find the year's name: with offset 3, a year that ends
        // on 1 April 2002 starts on 1 April 2001 and is named after 1 January 2001.
        return YearText(AddMonths(-yearMonthOffset, PrevYearSameDay(periodEnd)));
    }
}

} // namespace

TNumericGridLayout NumericGridLayout(int kind, int valueType, int yearMonthOffset)
{
    TNumericGridLayout layout;
    if (kind == 0) {
        layout.EvaluationLabel = Text(7);
        layout.ColumnWidths = {80, 80, 100, 80};
        layout.Headings = {Text(143), Text(144), Text(54), Text(43)};
        return layout;
    }
    const int periodId = kind == 1 ? 143 : kind == 2 ? 203 : 205;
    const QString valueHeading = Text(ValueHeadingId(kind, valueType));
    // Min. and Max. of the level one finer and two finer than the row (text 1 to 4).
    const int finer = kind + 1;
    const int finest = kind;
    // The headings have text 84, the minimum, before text 83, the maximum, because ExtremeCells
    // returns its two cells in that order. For kind 2 the first pair is headed with text 3 and the
    // second with text 2.
    layout.Headings = {Text(periodId), valueHeading, Text2(84, finer), Text2(83, finer), Text2(84, finest),
                       Text2(83, finest)};
    layout.EvaluationLabel = valueHeading;
    layout.MinMaxCaption = Text(233 + kind);
    if (kind == 1) {
        layout.ColumnWidths = {80, 100, 160, 160, 160, 160};
    } else if (kind == 2) {
        layout.ColumnWidths = {80, 100, 140, 140, 180, 180};
    } else {
        layout.ColumnWidths = {80, 100, 140, 140, 160, 160};
        // The year 2001 only carries the day and month and is never shown. Offset 3 gives 1 April
        // as the first day and, twelve months on less one day, 31 March as the last.
        const double first = AddMonths(yearMonthOffset, EncodeDate(2001, 1, 1));
        const double last = AddMonths(12, first) - 1;
        layout.EvaluationLabel += QStringLiteral("  [") + DayMonthText(first) + QLatin1Char('-') + DayMonthText(last) +
                                  QLatin1Char(']');
    }
    return layout;
}

QString PrecipitationCodeText(double value, int mode)
{
    // Rounding comes before the range test, so 22.4 still finds the last text at index 21, while
    // 22.6 becomes 23 and gives an empty text.
    const double code = std::nearbyint(value);
    if (!(code >= 1 && code <= 22)) // NaN too
        return {};
    const auto& texts = mode == 2 ? CodeTextsMode2 : CodeTextsMode1;
    return QString::fromLatin1(texts[size_t(code) - 1]);
}

QString NumericValueText(double value, const TNumericFormat& format)
{
    if (format.DisplayMode == 1 || format.DisplayMode == 2)
        return PrecipitationCodeText(value, format.DisplayMode);
    return FormatFixedWidth(format.Width, format.Decimals, false, value);
}

QStringList SingleValueCells(const TSensorData& data, const TNumericFormat& format)
{
    // Flag 0x1000 replaces only the number; date, time and flag text are still filled.
    const QString value = (data.CurFlags & 0x1000) ? QStringLiteral("---") : NumericValueText(data.CurValue, format);
    return {DisplayDateText(data.CurTime), LongTimeText(data.CurTime), value,
            ValueFlagsText(data.CurFlags, format.FlagTextMode)};
}

TNumericRows SingleValueRows(TSensorData& data, const TSingleValueView& view, const TNumericFormat& format,
                             double time)
{
    TNumericRows rows;
    data.Locate(time);
    // t is the time the next row should have, while the cursor stands on the next stored value.
    // With a 10 minute interval and values at 10:00 and 10:30, the rows are 10:00, gaps at 10:10
    // and 10:20, then 10:30.
    double t = time;
    for (TNumericRow& row : rows) {
        // Nothing moves here, so once this holds the remaining rows stay empty too. Gaps after the
        // last value in the range therefore get no rows.
        if (data.AtEnd || TimeAfter(data.CurTime, view.RangeEnd))
            continue;
        if (view.FillGaps && DifferentTime(data.CurTime, t)) {
            row.Time = t;
            row.Cells = {DisplayDateText(t), LongTimeText(t), QStringLiteral("---"), Text(477)};
            // Only t advances on a gap row; the cursor keeps its value until t has caught up with
            // it.
            t += view.StorageInterval;
            continue;
        }
        row.Time = data.CurTime;
        row.Cells = SingleValueCells(data, format);
        t += view.StorageInterval;
        data.MoveBy(1);
    }
    return rows;
}

TExtremePair RowExtremePair(const TIntervalExtremes& extremes, int kind, int which)
{
    TExtremePair pair = extremes.Pair(which);
    // A day whose values are all left out of statistics has no figure of its own; the logger's
    // momentary extremes beside it would stand for nothing the row shows.
    if (kind == 1 && which == 2)
        pair.Valid = pair.Valid && extremes.FirstValid;
    return pair;
}

TNumericRows AggregateRows(const TIntervalRecords& records, int kind, int valueType, double rangeEnd,
                           const TNumericFormat& format, int yearMonthOffset, double time)
{
    TNumericRows rows;
    int k = 1;
    // Records are numbered from 1. One that ends exactly at time is not skipped, so passing a
    // row's own Time starts the table at that row again.
    while (k <= records.Count() && TimeBefore(records.IntervalEnd(k), time))
        ++k;
    for (TNumericRow& row : rows) {
        // A record that ends exactly at the range end is still shown.
        if (k > records.Count() || TimeAfter(records.IntervalEnd(k), rangeEnd))
            break;
        const TIntervalRecord& record = records.Record(k);
        const TIntervalExtremes& ext = records.Extremes(k);
        row.Time = records.IntervalEnd(k);
        // A flagged record loses only its value; the extreme cells follow their own Valid.
        row.Cells = QStringList{PeriodText(kind, row.Time, yearMonthOffset),
                                record.Flags ? QStringLiteral("---") : NumericValueText(record.Of(valueType), format)}
                    << ExtremeCells(kind, 1, ext, format) << ExtremeCells(kind, 2, ext, format);
        ++k;
    }
    return rows;
}
