/*
 * Prints the table of undershoot durations row by row on top of the common sensor report.
 * NextDetail moves the row counter on and PaintDetail paints the row it chose, so the two must be
 * called in turn. The curves arrive finished in the result; here they are only formatted and
 * placed. The column positions in the header and in the rows are separate numbers that have to
 * agree.
 */
#include "evaluation/reports/DurationTableReport.h"

#include "core/base/DateHelpers.h"
#include "core/base/TextHelpers.h"
#include "evaluation/reports/ReportBands.h"

#include <algorithm>

namespace {

// Serves both as the row height given to the page setup and as the text height in PaintDetail, so
// the two stay equal.
constexpr double DetailHeight = 4.2;
constexpr int RowCount = 47;

} // namespace

// The result is copied into the report, so the caller's own need not live until printing.
TDurationTableReport::TDurationTableReport(const TMsParameter& station, const TSsParameter& sensor,
                                           const QString& areaNumber, int year, const TDurationResult& result)
    : TSensorReport(station, sensor, areaNumber), year(year), result(result)
{
}

TReportPageSetup TDurationTableReport::PageSetup() const
{
    return {false, 10, 37.6, 20.6, DetailHeight, 19.3};
}

QString TDurationTableReport::DocumentName() const
{
    return QStringLiteral("Druckformular Dauertabelle");
}

// Fills the shared title layout for this form; the period shows only the years of the sensor's
// first and last data.
void TDurationTableReport::PaintTitle(TReportTarget& target)
{
    const TSensorTitleLayout layout{.Heading = QStringLiteral("DAUERTABELLE"),
                                    .HeadingLeft = 60,
                                    .HeadingWidth = 90,
                                    .NameTop = 11.0,
                                    .NumberCaptionLeft = 112,
                                    .NumberWidth = 28,
                                    .BoxTop = 24.0,
                                    .BoxEdges = {0, 30, 57, 79, 106, 133},
                                    .PeriodLeft = 158,
                                    .PeriodTop = 11.5,
                                    .PeriodWidth = 32,
                                    .PeriodCaption = QStringLiteral(" Beginn     Ende")};
    PaintSensorTitle(target, layout, station, sensor, areaNumber,
                     QString::number(YearPartOf(sensor.DataFrom)),
                     QString::number(YearPartOf(sensor.DataTo)));
}

void TDurationTableReport::PaintColumnHeader(TReportTarget& target)
{
    // The printed span is cut to the sensor's data: for 2003 and data from 1998 to 2002 the header
    // reads "1998 - 2002", not "1994 - 2003".
    const int lastYear = YearPartOf(std::min(sensor.DataTo, EncodeDate(year, 12, 31)));
    const int firstYear = YearPartOf(std::max(sensor.DataFrom, EncodeDate(year - 9, 1, 1)));
    const QString last = QString::number(lastYear);
    target.Text(0, 0, 0, 5.5, QStringLiteral("Unterschrittene Wasserstände"), ArialFont(12, true));
    // The captions are one string spaced by blanks, so a change of wording or font size shifts
    // them against the columns of PaintDetail.
    target.Text(0, 6.0, 0, 4.5,
                QStringLiteral("Unterschreitungs-       Wasserw.Jahr       Kalenderjahr          Obere Hüllwerte     "
                               "Mittlere Werte    Untere Hüllwerte"),
                ArialFont(10));
    target.Text(0, 10.5, 0, 4.5,
                QStringLiteral(
                    "  dauer in Tagen                                                                      "
                    "der letzten (10) Kalenderjahre : ") +
                    QString::number(firstYear) + QStringLiteral(" - ") + last,
                ArialFont(10));
    // The year stands at the same left edges, 42.1 and 72.5, as the hydrological and calendar
    // values below.
    target.Text(42.1, 15.5, 25, 4.5, last, ArialFont(10));
    target.Text(72.5, 15.5, 25, 4.5, last, ArialFont(10));
}

bool TDurationTableReport::NextDetail()
{
    // Returns false once all 47 rows are given out, and row then keeps its last value.
    if (nextRow >= RowCount)
        return false;
    row = nextRow++;
    return true;
}

void TDurationTableReport::PaintDetail(TReportTarget& target)
{
    // Both rules must leave here: the closing row 46 would give the index -1 below.
    if (row == 0 || row == RowCount - 1) {
        target.Text(0, 0, 0, DetailHeight, QString(350, QLatin1Char('-')), ArialFont(8));
        return;
    }
    // Runs the classes backwards: row 1 gives index 44 (365 days), row 45 gives index 0 (0 days).
    const size_t k = size_t(DurationClassCount - row);
    const TDurationBlock& b = result.Block;
    const bool fullYear = k == size_t(DurationClassCount - 1);
    const int days = DurationClasses[k];
    // The brackets mark 365 as the whole length of a common year; in a leap year it is an ordinary
    // duration and stands without them.
    const QString daysText = fullYear && result.EvaluationYearLength == 365 ? QStringLiteral("(365)")
                                                                             : PadLeft(QString::number(days), 4, u' ');
    const TReportFont font = ArialFont(10);
    const double top = 0;
    target.Text(10.1, top, 30, DetailHeight, daysText, font);
    target.Text(42.1, top, 28, DetailHeight, FormatReportValue(b.Hydrological[k], decimals), font);
    target.Text(72.5, top, 30, DetailHeight, FormatReportValue(b.Calendar[k], decimals), font);
    // The row of 365 days shows only the two single years; its envelope and mean columns stay
    // blank.
    if (fullYear)
        return;
    target.Text(104.8, top, 26, DetailHeight, FormatReportValue(b.Upper[k], decimals), font);
    target.Text(131.8, top, 26, DetailHeight, FormatReportValue(b.Mean[k], decimals), font);
    target.Text(159.0, top, 31, DetailHeight, FormatReportValue(b.Lower[k], decimals), font);
}

void TDurationTableReport::PaintSummary(TReportTarget& target)
{
    PaintLevelTexts(target, sensor);
    target.Text(0, 14.3, 0, 4.5, station.Note.trimmed(), ArialFont(10));
}
