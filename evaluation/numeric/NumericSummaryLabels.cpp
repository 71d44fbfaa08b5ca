/*
 * Turns the figures of a range, from single values, interval records or a painted graph, into the
 * four label texts. Each overload applies its own test for an empty range and hands its figures
 * over as TSummaryFigures, which Labels formats; without figures all four texts stay empty.
 */
#include "evaluation/numeric/NumericSummaryLabels.h"

#include "core/base/DisplayDates.h"
#include "evaluation/numeric/NumericTextPage.h"
#include "evaluation/numeric/SingleValueReport.h"
#include "graph/draw/DateTexts.h"

namespace {

// The time of a range extreme by the evaluation kind.
QString SummaryTimeText(int kind, double t)
{
    // Kind 0 adds the time of day to the date, since many single values can share a day.
    const QString date = ValueTypeDateText(kind, t);
    return kind == 0 ? date + QLatin1Char(' ') + LongTimeText(t) : date;
}

struct TSummaryFigures {
    double Max;
    double MaxTime;
    double Min;
    double MinTime;
    double Mean;
    double Total;
};

TNumericSummaryLabels Labels(bool any, int kind, const TSummaryFigures& f, const TNumericFormat& format)
{
    if (!any)
        return {};
    const QString gap = QStringLiteral("   ");
    return {NumericValueText(f.Max, format) + gap + SummaryTimeText(kind, f.MaxTime),
            NumericValueText(f.Min, format) + gap + SummaryTimeText(kind, f.MinTime),
            NumericValueText(f.Mean, format), NumericValueText(f.Total, format)};
}

} // namespace

TNumericSummaryLabels NumericSummaryLabels(const TSingleValueSummary& summary, const TNumericFormat& format)
{
    // A maximum below the minimum counts as an empty range; a single value, where both are equal,
    // passes.
    return Labels(summary.Max >= summary.Min, 0,
                  {summary.Max, summary.MaxTime, summary.Min, summary.MinTime, summary.Mean, summary.Total},
                  format);
}

TNumericSummaryLabels NumericSummaryLabels(const TNumericPageSummary& summary, int kind,
                                           const TNumericFormat& format)
{
    return Labels(summary.HasPeriods(), kind,
                  {summary.Max, summary.MaxTime, summary.Min, summary.MinTime, summary.Mean, summary.Total},
                  format);
}

TNumericSummaryLabels NumericSummaryLabels(const std::optional<TRangeStats>& painted, int kind,
                                           const TNumericFormat& format)
{
    if (!painted)
        return {};
    const TRangeStats& s = *painted;
    // Statistics that are present can still count no valid value, and the labels stay empty then
    // too.
    return Labels(s.ValidCount > 0, kind, {s.Max, s.MaxTime, s.Min, s.MinTime, s.Mean, s.Sum}, format);
}
