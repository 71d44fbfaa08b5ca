/*
 * Turns report values and a sensor's stored site texts into the strings the printed reports show,
 * so that callers need not know the index of each text in SiteTexts.
 */
#include "evaluation/reports/ReportTexts.h"

#include "core/base/TextHelpers.h"
#include "core/stations/StationRecords.h"
#include "graph/draw/NumberFormat.h"

QString FormatReportValue(double value, int decimals)
{
    if (IsReportMissing(value))
        return {};
    // rightJustified pads but does not cut: a text longer than ten characters keeps its full
    // length.
    return FormatFloatPattern(value, DecimalsPattern(decimals)).rightJustified(10, QLatin1Char(' '));
}

QString FormatGeneralFloat(float value)
{
    return SingleToText(value);
}

// Site texts 2 to 4 hold the three levels, 10 and 11 the evaluation period.
QString GroundLevelText(const TSsParameter& sensor)
{
    return sensor.SiteTexts[2];
}

QString MeasuringPointHeightText(const TSsParameter& sensor)
{
    return sensor.SiteTexts[3];
}

QString FilterBottomText(const TSsParameter& sensor)
{
    return sensor.SiteTexts[4];
}

QString EvaluationBeginText(const TSsParameter& sensor)
{
    return sensor.SiteTexts[10];
}

QString EvaluationEndText(const TSsParameter& sensor)
{
    return sensor.SiteTexts[11];
}
