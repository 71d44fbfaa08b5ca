#pragma once

// What the printed evaluation reports share: the missing value, how a value cell reads, and the
// sensor's descriptive texts they print.

#include <QString>

struct TSsParameter;

// A value that is missing in a report table.
constexpr double ReportMissingValue = -9999999;

inline bool IsReportMissing(double value)
{
    return value == ReportMissingValue;
}

// The value right-aligned in 10 characters with decimals places, a minus sign next to its digits;
// empty when missing.
QString FormatReportValue(double value, int decimals);
// A single-precision coordinate in the general float format (up to 15 significant digits).
QString FormatGeneralFloat(float value);

// The sensor's descriptive texts the reports print (site texts of gauge and groundwater sensors).
QString GroundLevelText(const TSsParameter& sensor);
QString MeasuringPointHeightText(const TSsParameter& sensor);
QString FilterBottomText(const TSsParameter& sensor);
QString EvaluationBeginText(const TSsParameter& sensor);
QString EvaluationEndText(const TSsParameter& sensor);
