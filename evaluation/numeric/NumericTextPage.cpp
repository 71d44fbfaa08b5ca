/*
 * Lays out the printed page of daily, monthly or yearly values as plain text in fixed columns.
 * NumericPageSummary first condenses the records of the range, and NumericTextPageBlocks then puts
 * the header with that summary in front of one block per record. Both walk the records through
 * ForRecordsInRange, so the summary and the rows cover the same periods when they get the same
 * range. Column positions count characters, so the page lines up only in a font of fixed width.
 */
#include "evaluation/numeric/NumericTextPage.h"

#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "graph/draw/DateTexts.h"
#include "graph/window/IntervalRecords.h"
#include "platform/report/TextLinesPrint.h"

#include <algorithm>

namespace {

const QString PrintIndent = QStringLiteral("     ");
// Character positions where the columns start, before the print indent is added. There are four,
// so Columns takes at most four cells.
constexpr std::array<int, 4> ColumnStarts = {0, 14, 33, 57};

QString Text(int id)
{
    return LangText(id).remove(QLatin1Char('&'));
}

QString Text2(int a, int b)
{
    return Text(a) + QLatin1Char(' ') + Text(b);
}

// Texts in the four columns, each padded to the next column's start.
QString Columns(const QStringList& cells)
{
    QString line;
    for (int i = 0; i < cells.size(); ++i) {
        // Padding never shortens the line: a 10 character date is filled up to 14, but a text that
        // already runs past the next start pushes the following cell to the right without a blank
        // between them.
        if (i > 0)
            line = line.leftJustified(ColumnStarts[size_t(i)], QLatin1Char(' '));
        line += cells[i];
    }
    return line;
}

// Labels with ":" padded to the longest label + 3, then their values; an empty value leaves the
// label alone.
QStringList LabelledLines(const QStringList& labels, const QStringList& values, int width)
{
    // Labels and values are paired by index, so both lists must have the same length.
    QStringList lines;
    for (int i = 0; i < labels.size(); ++i) {
        const QString label = labels[i] + QLatin1Char(':');
        lines << (values[i].isEmpty() ? label : label.leftJustified(width, QLatin1Char(' ')) + values[i]);
    }
    return lines;
}

// The 3 covers the colon and at least two blanks: with a longest label of 8 characters the values
// start at position 11.
int LongestPlus3(const QStringList& labels)
{
    int longest = 0;
    for (const QString& label : labels)
        longest = std::max(longest, int(label.size()));
    return longest + 3;
}

QString MonthYear(double t, const QString& separator)
{
    return MonthNameText(t) + separator + YearText(t);
}

QString PeriodValueTimeText(int kind, double t)
{
    // The time of a summary extreme names the whole period it belongs to, so a day, a month or a
    // year is enough here.
    return kind == 1 ? DisplayDateText(t) : kind == 2 ? MonthYear(t, QStringLiteral("/")) : YearText(t);
}

QString FinerTimeText(int kind, double t)
{
    // These extremes come from one level below the row, so each kind shows a finer time than
    // PeriodValueTimeText: the time of day within a day, the day within a month, the month within
    // a year.
    return kind == 1   ? DisplayDateText(t) + QStringLiteral("  ") + LongTimeText(t)
           : kind == 2 ? DisplayDateText(t)
                       : MonthYear(t, QStringLiteral("/"));
}

// The period a printed row names, from its start.
QString PeriodText(const TNumericPageRange& range, double start)
{
    if (range.Kind == 1)
        return DisplayDateText(start);
    if (range.Kind == 2)
        return MonthYear(start, QStringLiteral(" "));
    // With a year offset of 3, a year that starts on 1 April 2001 is moved back to 1 January 2001
    // and printed as 2001.
    return YearText(AddMonths(-range.YearMonthOffset, start));
}

// Time of an extreme in pair 1, kept short because the row already names the period around it.
QString ExtremeTimePart(int kind, double t)
{
    if (kind == 1)
        return QStringLiteral("  [") + LongTimeText(t) + QLatin1Char(']');
    if (kind == 2)
        return QStringLiteral(" [") + DayMonthText(t) + QLatin1Char(']');
    return QStringLiteral("  [") + MonthNameText(t) + QLatin1Char(']');
}

// Time of an extreme in pair 2. A monthly row names the month, so day and time of day suffice; a
// yearly row needs the full date.
QString FinerExtremeTimePart(int kind, double t)
{
    if (kind == 1)
        return QStringLiteral("  [") + LongTimeText(t) + QLatin1Char(']');
    if (kind == 2)
        return QStringLiteral(" [") + FormatDatePattern(t, QStringLiteral("dd")) + QStringLiteral(". ") +
               LongTimeText(t) + QLatin1Char(']');
    return QStringLiteral("  [") + DisplayDateText(t) + QLatin1Char(']');
}

// The records inside the range: from the first whose start is not before the range start, while
// the start lies before the range end.
template <class Visit>
void ForRecordsInRange(const TIntervalRecords& records, const TNumericPageRange& range, Visit visit)
{
    // Ending at the first start that is not before the range end relies on records in ascending
    // order of time. A period that starts exactly at the range start is taken, one that starts at
    // the range end is not.
    for (int k = 1; k <= records.Count(); ++k) {
        const double start = records.Record(k).Time;
        if (TimeBefore(start, range.Start))
            continue;
        if (!TimeBefore(start, range.End))
            break;
        visit(records.Record(k), records.Extremes(k));
    }
}

QStringList SummaryLines(const TNumericPageSummary& summary, int kind, const TNumericFormat& format)
{
    // Period values and finer extremes are tested apart, because a range of flagged records alone
    // can have extremes but no value.
    const bool any = summary.HasPeriods();
    auto value = [&](double v) { return any ? NumericValueText(v, format) : QString(); };
    auto valueAt = [&](bool shown, double v, const QString& time) {
        return shown ? NumericValueText(v, format) + QStringLiteral("  ") + time : QString();
    };
    const bool anyFiner = summary.HasFinerExtremes();
    const int finerId = kind == 1 ? 7 : kind == 2 ? 8 : 9;
    QStringList labels;
    QStringList values;
    // Labels and values must be added in the same order and number. Mean and total drop out
    // together with their labels when not wanted, while the four extreme labels stay even without
    // a value.
    if (summary.WithMean) {
        labels << Text(11);
        values << value(summary.Mean);
    }
    if (summary.WithTotal) {
        labels << Text(13);
        values << value(summary.Total);
    }
    labels << Text(56) << Text(57) << Text2(finerId, 83) << Text2(finerId, 84);
    values << valueAt(any, summary.Max, PeriodValueTimeText(kind, summary.MaxTime))
           << valueAt(any, summary.Min, PeriodValueTimeText(kind, summary.MinTime))
           << valueAt(anyFiner, summary.FinerMax, FinerTimeText(kind, summary.FinerMaxTime))
           << valueAt(anyFiner, summary.FinerMin, FinerTimeText(kind, summary.FinerMinTime));
    return LabelledLines(labels, values, LongestPlus3(labels));
}

QStringList HeaderLines(const TNumericPageHeader& header, const TNumericPageSummary& summary,
                        const TNumericPageRange& range, const TNumericFormat& format)
{
    QStringList lines;
    lines << QStringLiteral("VANTOR 3 - ") + Text(363) + QStringLiteral(": ") + DisplayDateText(header.Today)
          << QString();
    const QStringList names = {Text(131), Text(132), Text(142)};
    lines << LabelledLines(names, {header.Station, header.Sensor, header.Unit}, LongestPlus3(names))
          << QString();
    const QStringList period = {Text(475), Text(476)};
    lines << LabelledLines(period, {header.From, header.To}, LongestPlus3(period)) << QString();
    lines << QString::number(header.ValueCount) + QLatin1Char(' ') + header.EvaluationLabel << QString();
    lines << SummaryLines(summary, range.Kind, format) << QString();
    return lines;
}

// The column heading, then one block per row (its line and the finer extremes' line).
TTextBlocks DataBlocks(const TIntervalRecords& records, const TNumericPageRange& range, bool withMinMax,
                       const TNumericFormat& format)
{
    const int kind = range.Kind;
    const int periodId = kind == 1 ? 143 : kind == 2 ? 203 : 205;
    // Value type 1 shares the heading of type 0 here, for daily values too, unlike in the table on
    // screen.
    const int valueId = kind == 1   ? (range.ValueType == 2 ? 28 : 26)
                        : kind == 2 ? (range.ValueType == 2 ? 31 : 29)
                                    : (range.ValueType == 2 ? 34 : 32);
    QStringList heading;
    // The page puts the maximum (83) before the minimum (84), the reverse of the table, and the
    // cells of the rows below follow the same order.
    heading << Columns({Text(periodId), Text(valueId), Text2(kind + 1, 83), Text2(kind + 1, 84)});
    if (withMinMax)
        heading << Columns({QString(), QString(), Text2(kind, 83), Text2(kind, 84)});
    heading << QString();
    TTextBlocks blocks = {heading};
    ForRecordsInRange(records, range, [&](const TIntervalRecord& record, const TIntervalExtremes& ext) {
        const QString period = PeriodText(range, record.Time);
        // Flag 0x4000 marks a missing period: it gets a single line with text 477 in the value
        // column, even when the finer extremes are printed.
        if (record.Flags & 0x4000) {
            blocks << QStringList{Columns({period, Text(477)})};
            return;
        }
        // Other flags hide only the value, so the extremes can still follow on the same line.
        const QString value =
            record.Flags ? QStringLiteral("---") : NumericValueText(record.Of(range.ValueType), format);
        const TExtremePair first = RowExtremePair(ext, kind, 1);
        QStringList row = {first.Valid
                               ? Columns({period, value,
                                          NumericValueText(first.Max, format) + ExtremeTimePart(kind, first.MaxTime),
                                          NumericValueText(first.Min, format) + ExtremeTimePart(kind, first.MinTime)})
                               : Columns({period, value})};
        if (withMinMax) {
            // The line stays, empty without values behind the pair, so every row keeps its two lines.
            const TExtremePair second = RowExtremePair(ext, kind, 2);
            row << (second.Valid ? Columns({QString(), QString(),
                                            NumericValueText(second.Max, format) +
                                                FinerExtremeTimePart(kind, second.MaxTime),
                                            NumericValueText(second.Min, format) +
                                                FinerExtremeTimePart(kind, second.MinTime)})
                                 : QString());
        }
        blocks << row;
    });
    return blocks;
}

} // namespace

TNumericPageSummary NumericPageSummary(const TIntervalRecords& records, const TNumericPageRange& range,
                                       bool withMean, bool withTotal)
{
    TNumericPageSummary summary;
    summary.WithMean = withMean;
    summary.WithTotal = withTotal;
    // The two counts run separately because a record can add to one and not to the other. Each
    // also tells when its extremes are still unset.
    int count = 0;
    int finerCount = 0;
    ForRecordsInRange(records, range, [&](const TIntervalRecord& record, const TIntervalExtremes& ext) {
        // A flagged row prints no value of its own but still its extremes, when it has any; a
        // missing one neither.
        if (record.Flags & 0x4000)
            return;
        const TExtremePair finer = RowExtremePair(ext, range.Kind, 1);
        if (finer.Valid) {
            // The first pair sets the extremes whatever its size, so the zeros the summary starts
            // with never win: -5 followed by -3 gives a maximum of -3. Later pairs must be
            // strictly larger or smaller, so the earliest time is kept among equal ones.
            const bool firstFiner = finerCount++ == 0;
            if (firstFiner || finer.Max > summary.FinerMax) {
                summary.FinerMax = finer.Max;
                summary.FinerMaxTime = finer.MaxTime;
            }
            if (firstFiner || finer.Min < summary.FinerMin) {
                summary.FinerMin = finer.Min;
                summary.FinerMinTime = finer.MinTime;
            }
        }
        // From here on only unflagged records count, so Total, Mean, Max and Min leave out the
        // periods printed as "---".
        if (record.Flags != 0)
            return;
        const double value = record.Of(range.ValueType);
        const bool first = count++ == 0;
        summary.Total += value;
        if (first || value > summary.Max) {
            summary.Max = value;
            // The period's start is kept, which is also what PeriodText names a row from.
            summary.MaxTime = record.Time;
        }
        if (first || value < summary.Min) {
            summary.Min = value;
            summary.MinTime = record.Time;
        }
    });
    summary.Count = count;
    summary.FinerCount = finerCount;
    // The mean gives each counted period the same weight: totals of 2, 4 and 9 give 15 / 3 = 5.
    // Without a period it is 0 instead of a division by zero.
    summary.Mean = count > 0 ? summary.Total / count : 0;
    return summary;
}

TTextBlocks NumericTextPageBlocks(const TNumericPageHeader& header, const TNumericPageSummary& summary,
                                  const TIntervalRecords& records, const TNumericPageRange& range,
                                  bool withMinMax, const TNumericFormat& format)
{
    TTextBlocks blocks;
    // Each header line becomes a block of its own, while a record's two lines share one.
    for (const QString& line : HeaderLines(header, summary, range, format))
        blocks << QStringList{line};
    blocks << DataBlocks(records, range, withMinMax, format);
    // The indent goes in last, on empty lines too, because Columns measures its starts from the
    // beginning of the line and would misplace the cells if the indent were already there.
    for (QStringList& block : blocks)
        for (QString& line : block)
            line.prepend(PrintIndent);
    return blocks;
}

QStringList NumericTextPage(const TNumericPageHeader& header, const TNumericPageSummary& summary,
                            const TIntervalRecords& records, const TNumericPageRange& range, bool withMinMax,
                            const TNumericFormat& format)
{
    // The same page as one flat list of lines, for a caller that has no use for the blocks.
    return JoinedLines(NumericTextPageBlocks(header, summary, records, range, withMinMax, format));
}
