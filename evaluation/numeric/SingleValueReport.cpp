/*
 * Prints stored values one line at a time beneath a title block of range statistics.
 * CalcSingleValueSummary computes the figures first, and the report then keeps its own copy of
 * them while reading the rows straight from the shared TSensorData. That object has a single
 * cursor: BeforePrint places it, NextDetail advances it and PaintDetail prints whatever it stands
 * on. Anything else that moves the cursor during printing would change the rows, so the summary
 * has to be complete before the print begins.
 */
#include "evaluation/numeric/SingleValueReport.h"

#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/series/SensorDataUnit.h"
#include "core/series/ValueReaders.h"
#include "evaluation/statistics/RangeStatistics.h"
#include "graph/draw/DateTexts.h"

#include <cmath>

namespace {

TReportFont LabelFont()
{
    return {QStringLiteral("Arial"), 10, false, false};
}

QString Text(int id)
{
    // An ampersand in a language text is a keyboard mnemonic for menus and dialogs and would print
    // literally on paper.
    return LangText(id).remove(QLatin1Char('&'));
}

} // namespace

// Fills the figures only; Station, Sensor and Unit stay as the caller set them. The call moves the
// cursor of data.
void CalcSingleValueSummary(TSensorData& data, double start, double end, TSingleValueSummary& summary)
{
    float mean = 0;
    summary.Total = CalcRangeStatistic(data, rmSum, 1, start, end, mean, summary.Min, summary.Max, summary.MinTime,
                                       summary.MaxTime);
    summary.Mean = mean;
    // The rows run to the range's end inclusive, the range statistic's extremes stop before it.
    if (data.Locate(end) && (data.CurFlags & vfNotForStatistics) == 0) {
        // The strict comparison keeps the earlier time when the value at the end merely equals an
        // extreme already found.
        if (data.CurValue < summary.Min) {
            summary.Min = data.CurValue;
            summary.MinTime = data.CurTime;
        }
        if (data.CurValue > summary.Max) {
            summary.Max = data.CurValue;
            summary.MaxTime = data.CurTime;
        }
    }
    summary.ValueCount = data.CountBetween(start, end);
}

TSingleValueReport::TSingleValueReport(TSensorData& data, const TSingleValueView& view, const TNumericFormat& format,
                                       const TSingleValueSummary& summary, double today)
    : data(data), view(view), format(format), summary(summary), today(today)
{
}

TReportPageSetup TSingleValueReport::PageSetup() const
{
    return {false, 10, 43.1, 0, 4.8, 0};
}

QString TSingleValueReport::DocumentName() const
{
    return QStringLiteral("VANTOR 3 - ") + Text(363);
}

// A value at midnight belongs to the day before, so a range starting at midnight begins after it.
void TSingleValueReport::BeforePrint()
{
    const double start = view.RangeStart;
    // With a start of 45000.0 the search begins a tenth of a second later and passes over a value
    // stamped exactly 45000.0; a start of 45000.5 is used unchanged.
    data.Locate(FractionPart(start) != 0 ? start : start + TenthOfSecond);
    lastPrintedDate.clear();
    firstRecord = true;
}

void TSingleValueReport::PaintTitle(TReportTarget& target)
{
    const TReportFont font = LabelFont();
    auto text = [&](double left, double top, const QString& value) { target.Text(left, top, 0, 4.5, value, font); };
    auto extreme = [this](float value, double time) {
        return NumericValueText(value, format) + QStringLiteral("   ") + DisplayDateText(time) + QStringLiteral("  ") +
               LongTimeText(time);
    };
    target.Text(0, 1.1, 44, 4.5, DocumentName(), font);
    text(44.5, 1.1, DisplayDateText(today));
    target.Text(0, 9.0, 11.5, 4.5, Text(475), font);
    text(11.6, 9.0, DateTimeText(view.RangeStart));
    target.Text(0, 14.3, 11.5, 4.5, Text(476), font);
    text(11.6, 14.3, DateTimeText(view.RangeEnd));
    text(0, 21.2, QString::number(summary.ValueCount) + QLatin1Char(' ') + Text(7));
    // Captions and values are paired by index, so both lists must keep the same order and length.
    const QStringList captions = {Text(131), Text(132), Text(142)};
    const QStringList values = {summary.Station, summary.Sensor, summary.Unit};
    for (int i = 0; i < 3; ++i) {
        target.Text(100.5, 1.1 + 5.25 * i, 21, 4.5, captions[i], font);
        text(121.7, 1.1 + 5.25 * i, values[i]);
    }
    target.Text(0, 27.5, 11.5, 4.5, Text(83), font);
    target.Text(11.6, 27.5, 88, 4.5, extreme(summary.Max, summary.MaxTime), font);
    target.Text(0, 32.8, 11.5, 4.5, Text(84), font);
    target.Text(11.6, 32.8, 88, 4.5, extreme(summary.Min, summary.MinTime), font);
    target.Text(100.5, 27.5, 21, 4.5, Text(11), font);
    text(121.7, 27.5, NumericValueText(summary.Mean, format));
    target.Text(100.5, 32.8, 21, 4.5, Text(13), font);
    text(121.7, 32.8, NumericValueText(summary.Total, format));
    target.Line(0, 40.2, 190.8, 40.2);
}

bool TSingleValueReport::NextDetail()
{
    // BeforePrint already stands on the first row, so the first call must not advance or that row
    // would be lost. A value exactly at RangeEnd still prints.
    if (!firstRecord)
        data.MoveBy(1);
    firstRecord = false;
    return !data.AtEnd && !TimeAfter(data.CurTime, view.RangeEnd);
}

void TSingleValueReport::PaintDetail(TReportTarget& target)
{
    const TReportFont font = LabelFont();
    const QString date = DisplayDateText(data.CurTime);
    // The date appears only on the first row of each day; BeforePrint clears the remembered text
    // so that a repeated print shows it again.
    if (date != lastPrintedDate)
        target.Text(2.1, 0, 24, 4.5, date, font);
    lastPrintedDate = date;
    target.Text(26.5, 0, 21, 4.5, LongTimeText(data.CurTime), font);
    // Dashes replace only the number; the time and the flag texts of such a row still print.
    const QString value = (data.CurFlags & 0x1000) ? QStringLiteral("---") : NumericValueText(data.CurValue, format);
    target.Text(47.6, 0, 20, 4.5, value, font, TReportAlign::Right);
    target.Text(68.3, 0, 20, 4.5, ValueFlagsText(data.CurFlags, format.FlagTextMode), font, TReportAlign::Right);
}
