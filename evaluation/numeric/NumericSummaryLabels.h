#pragma once

// The summary labels beside the numeric table (maximum and minimum with their times, mean, total):
// filled only from what the range holds, empty otherwise, as the printed page leaves them.

#include "evaluation/numeric/NumericTable.h"
#include "graph/window/GraphCache.h"

#include <QString>
#include <optional>

struct TNumericPageSummary;
struct TSingleValueSummary;

struct TNumericSummaryLabels {
    QString Max;
    QString Min;
    QString Mean;
    QString Total;
};

// Single values (kind 0): empty without a valid value in the range.
TNumericSummaryLabels NumericSummaryLabels(const TSingleValueSummary& summary, const TNumericFormat& format);
// Daily, monthly or yearly values (kind 1 to 3): empty without a complete period.
TNumericSummaryLabels NumericSummaryLabels(const TNumericPageSummary& summary, int kind,
                                           const TNumericFormat& format);
// The statistics a graph painted for values of the kind: empty without them.
TNumericSummaryLabels NumericSummaryLabels(const std::optional<TRangeStats>& painted, int kind,
                                           const TNumericFormat& format);
