#pragma once

// The printed text page of the numeric table's daily, monthly and yearly values: a header with
// the sensor, the range and its summary, then one fixed-column line per period of the range.

#include "evaluation/numeric/NumericTable.h"
#include "platform/report/TextLinesPrint.h"

#include <QStringList>

class TIntervalRecords;

struct TNumericPageHeader {
    double Today = 0;
    QString Station;
    QString Sensor;
    QString Unit;
    QString From;
    QString To;
    QString EvaluationLabel;
    int ValueCount = 0; // stored values in the range
};

// The range's summary over its periods; without a complete period every value prints empty.
struct TNumericPageSummary {
    bool WithMean = false;
    bool WithTotal = false;
    int Count = 0; // complete periods
    double Mean = 0;
    double Total = 0;
    double Max = 0; // the largest and smallest period value
    double MaxTime = 0;
    double Min = 0;
    double MinTime = 0;
    int FinerCount = 0;  // periods that carry extremes, flagged ones included
    double FinerMax = 0; // the extremes one level finer
    double FinerMaxTime = 0;
    double FinerMin = 0;
    double FinerMinTime = 0;

    // Whether the period values (mean, total, maximum, minimum) and the finer extremes are shown.
    bool HasPeriods() const { return Count > 0; }
    bool HasFinerExtremes() const { return FinerCount > 0; }
};

struct TNumericPageRange {
    int Kind = 1;      // 1 daily, 2 monthly, 3 yearly
    int ValueType = 0; // 0 mean, 1 time-weighted mean, 2 total
    double Start = 0;
    double End = 0;
    int YearMonthOffset = 0;
};

// The summary of the complete periods of the range (mean and total when asked for); the finer
// extremes cover every period whose row prints them: a day with a valid value, a month with a
// usable day, a year with a complete month.
TNumericPageSummary NumericPageSummary(const TIntervalRecords& records, const TNumericPageRange& range,
                                       bool withMean, bool withTotal);

// The page's lines, each indented by five blanks, in blocks a printed page does not split: a
// row stays with its line of finer extremes.
TTextBlocks NumericTextPageBlocks(const TNumericPageHeader& header, const TNumericPageSummary& summary,
                                  const TIntervalRecords& records, const TNumericPageRange& range,
                                  bool withMinMax, const TNumericFormat& format);
// The same lines one after the other.
QStringList NumericTextPage(const TNumericPageHeader& header, const TNumericPageSummary& summary,
                            const TIntervalRecords& records, const TNumericPageRange& range, bool withMinMax,
                            const TNumericFormat& format);
