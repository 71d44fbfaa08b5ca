/*
 * Prints a computed main table as a form with title, column captions, detail rows and a foot with
 * the extremes. NextDetail and PaintDetail work together through the row number: the first chooses
 * it, the second derives from it whether to draw a rule, a year row or a summary row. Captions,
 * year rows and summary rows share the same boxes, which keeps them in line. The range must be the
 * one the result was computed with, because captions and year texts come from the range and the
 * figures from the result.
 */
#include "evaluation/reports/MainTableReport.h"

#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"
#include "evaluation/reports/ReportBands.h"

#include <algorithm>

namespace {

constexpr double DetailHeight = 2.9; // 46 rows between the title and the summary on one page
const QString Rule = QString(350, QLatin1Char('-'));

struct TCell {
    double Left;
    double Width;
};

// The year label and cells 1 to 15 of a detail row.
constexpr TCell YearLabelCell = {5.1, 16.5};
// Entry cell - 1 belongs to cell, so the order must follow the cell numbers: twelve months, two
// half-years, the year.
constexpr std::array<TCell, 15> ValueCells = {{{29.9, 15.9},
                                                {46.8, 13.0},
                                                {59.5, 15.1},
                                                {74.3, 15.6},
                                                {89.7, 15.2},
                                                {105.0, 15.2},
                                                {120.2, 15.2},
                                                {135.5, 15.2},
                                                {150.7, 15.2},
                                                {165.9, 13.8},
                                                {179.5, 15.2},
                                                {194.7, 15.2},
                                                {211.7, 19.8},
                                                {231.5, 19.8},
                                                {251.4, 19.8}}};

// Both lists must keep the column order that the computation gives the months, or figures would
// stand under the wrong caption. The year is not in them, as its caption is the same for both
// kinds of year.
const QStringList HydrologicalCaptions = {"Nov.", "Dez.",  "Jan.", "Feb.", "März", "April",      "Mai",
                                          "Juni", "Juli",  "Aug.", "Sept.", "Okt.", "W-Halbjahr", "S-Halbjahr"};
const QStringList CalendarCaptions = {"Jan.", "Feb.",  "März", "April", "Mai",  "Juni",       "Juli",
                                      "Aug.", "Sept.", "Okt.", "Nov.",  "Dez.", "1.Halbjahr", "2.Halbjahr"};
// Indexed by row / 20, so the order is that of the sections.
const QStringList SectionRules = {"- NIEDRIGWASSER ", "- MITTELWASSER ", "- HOCHWASSER ", "- JAHRE ",
                                  "- JAHRE GESAMT "};

} // namespace

TMainTableReport::TMainTableReport(const TMsParameter& station, const TSsParameter& sensor,
                                   const QString& areaNumber, const TMainTableRange& range,
                                   const TMainTableResult& result)
    : TSensorReport(station, sensor, areaNumber), range(range), result(result)
{
}

TReportPageSetup TMainTableReport::PageSetup() const
{
    return {true, 10, 24.3, 6.3, DetailHeight, 20.6};
}

QString TMainTableReport::DocumentName() const
{
    return QStringLiteral("Druckformular Haupttabelle");
}

void TMainTableReport::PaintTitle(TReportTarget& target)
{
    const TSensorTitleLayout layout{.Heading = QStringLiteral("HAUPTTABELLE"),
                                    .HeadingLeft = 111.7,
                                    .HeadingWidth = 80,
                                    .NameTop = 10.5,
                                    .NumberCaptionLeft = 91,
                                    .NumberWidth = 26,
                                    .BoxTop = 11,
                                    .BoxEdges = {135, 163, 188, 207, 227, 247},
                                    .PeriodLeft = 247,
                                    .PeriodTop = 6.5,
                                    .PeriodWidth = 30,
                                    .PeriodCaption = QStringLiteral("Beginn    Ende")};
    // The period in the title comes from the sensor's evaluation begin and end, not from the range
    // whose years label the summaries.
    PaintSensorTitle(target, layout, station, sensor, areaNumber, EvaluationBeginText(sensor),
                     EvaluationEndText(sensor));
}

void TMainTableReport::PaintColumnHeader(TReportTarget& target)
{
    const QStringList& captions = range.Hydrological ? HydrologicalCaptions : CalendarCaptions;
    const TReportFont font = ArialFont(10, false, true);
    target.Text(YearLabelCell.Left, 1, YearLabelCell.Width, 4.5, QStringLiteral("Jahr"), font, TReportAlign::Right);
    for (int i = 0; i < 14; ++i)
        target.Text(ValueCells[size_t(i)].Left, 1, ValueCells[size_t(i)].Width, 4.5, captions[i], font,
                    TReportAlign::Right);
    target.Text(ValueCells[14].Left, 1, ValueCells[14].Width, 4.5, QStringLiteral("Jahr"), font, TReportAlign::Right);
}

// Rows: 0, 20, 40, 60 and 80 open a section, 1-10, 21-30 and 41-50 are the year rows, 61-65 and
// 81-85 the summaries, 100 closes the table.
bool TMainTableReport::NextDetail()
{
    // Must run before each PaintDetail, since it sets row. The jumps skip the numbers that have no
    // line: 10 leads to 20, 65 to 80 and 85 to 100; after 100 comes 101, which ends the table.
    if (nextRow > 100)
        return false;
    row = nextRow;
    if (row == 10 || row == 30 || row == 50)
        nextRow = row + 10;
    else if (row == 65)
        nextRow = 80;
    else if (row == 85)
        nextRow = 100;
    else
        nextRow = row + 1;
    return true;
}

void TMainTableReport::PaintDetail(TReportTarget& target)
{
    const TReportFont ruleFont = ArialFont(8);
    // Has to come before the section test: 100 is also a multiple of 20 and would index a sixth
    // entry of SectionRules, which has five.
    if (row == 100) {
        target.Text(0, 0, 0, DetailHeight, QString(15, QLatin1Char('-')) + Rule, ruleFont);
        return;
    }
    if (row % 20 == 0) {
        target.Text(0, 0, 0, DetailHeight, SectionRules[row / 20] + Rule, ruleFont);
        return;
    }
    // The 1-based place within the section. Row 47 gives 7 and so the seventh year of the highs,
    // rows[6]; row 83 gives 3, the all-years mean in AllYears[2].
    const int d = row % 20;
    if (row < 60) {
        const TMainYearRows& rows = row < 20 ? result.Low : row < 40 ? result.Mean : result.High;
        PaintYearRow(target, rows[size_t(d - 1)]);
        return;
    }
    const bool tenYears = row < 80;
    // Both summaries are read through their common base, which holds the values and counts; the
    // dates of the ten-year records are not printed here.
    const TAllYearsValueRecord& record =
        tenYears ? static_cast<const TAllYearsValueRecord&>(result.TenYears.Records[size_t(d - 1)])
                 : result.AllYears[size_t(d - 1)];
    // With a range shorter than ten years the window begins before the data, so the label takes
    // the later of the two dates.
    const double firstDate = tenYears ? std::max(range.Start, range.WindowStart) : range.Start;
    PaintSummaryRow(target, record, SummaryRowLabel(d, firstDate));
}

void TMainTableReport::PaintYearRow(TReportTarget& target, const TMainTableYearRow& yearRow) const
{
    // Leaves the line blank for a window year without data. For calendar years 2008 to 2010 the
    // window begins in 2001, so rows 1 to 7 stay empty and 2008 stands in row 8.
    if (yearRow[0] == 0)
        return;
    const TReportFont font = ArialFont(8);
    // The stored date is the last day of the year's last closed month, so a hydrological year that
    // ends on 31 October 2010 prints as 2010.
    target.Text(YearLabelCell.Left, 0, YearLabelCell.Width, DetailHeight, QString::number(YearPartOf(yearRow[0])),
                font, TReportAlign::Right);
    for (size_t cell = 1; cell <= 15; ++cell)
        target.Text(ValueCells[cell - 1].Left, 0, ValueCells[cell - 1].Width, DetailHeight,
                    FormatReportValue(yearRow[cell], decimals), font, TReportAlign::Right);
}

void TMainTableReport::PaintSummaryRow(TReportTarget& target, const TAllYearsValueRecord& record,
                                       const QString& label) const
{
    const TReportFont font = ArialFont(8);
    target.Text(YearLabelCell.Left, 0, YearLabelCell.Width, DetailHeight, label, font, TReportAlign::Right);
    // SummaryCellValue makes the mean from sum and count here, so the raw cells must not be
    // printed directly.
    for (int cell = 1; cell <= YearCell; ++cell)
        target.Text(ValueCells[size_t(cell - 1)].Left, 0, ValueCells[size_t(cell - 1)].Width, DetailHeight,
                    FormatReportValue(SummaryCellValue(record, cell), decimals), font, TReportAlign::Right);
}

QString TMainTableReport::RangeYearText(double date) const
{
    // Goes through the year number, so a hydrological range that starts on 1 November 2000 reads
    // 2001 and not 2000.
    return QString::number(MainTableYearNumber(range.Hydrological, YearPartOf(date), MonthPartOf(date)));
}

QString TMainTableReport::SummaryRowLabel(int record, double firstDate) const
{
    // The numbers are one above the TMainSummaryRow values. Read downwards, labels 2 to 4 also
    // spell out the period, such as 2001, bis, 2010, beside MN, M and MH.
    switch (record) {
    case 1:
        return QStringLiteral("N");
    case 2:
        return RangeYearText(firstDate) + QStringLiteral("     MN");
    case 3:
        return QStringLiteral("bis         M");
    case 4:
        return RangeYearText(range.End) + QStringLiteral("     MH");
    default:
        return QStringLiteral("H");
    }
}

void TMainTableReport::PaintSummary(TReportTarget& target)
{
    const TReportFont font = ArialFont(10);
    PaintLevelTexts(target, sensor);
    const double extremesLeft = 204.0;
    target.Text(extremesLeft, 0, 0, 4.5, QStringLiteral("Niedrigster und höchster gemessener Wert"), font);
    target.Text(extremesLeft, 4.5, 20, 4.5, QStringLiteral("der Jahre :"), font);
    target.Text(224.4, 4.5, 0, 4.5,
                RangeYearText(range.Start) + QStringLiteral(" bis ") + RangeYearText(range.End), font);
    const QString unit = QLatin1Char(' ') + sensor.Unit.trimmed();
    // Without a usable day in the range the value is missing and its date still 0, so the date is
    // left out rather than printed as a false day.
    auto footLine = [&](const QString& caption, double value, double date) {
        const QString dateText = IsReportMissing(value) ? QString() : DisplayDateText(date);
        return caption + dateText + QStringLiteral("   ") + FormatReportValue(value, decimals) + unit;
    };
    // This figure is the lowest daily mean, while the line below shows the highest peak. Both span
    // the whole range, so they may lie outside the years listed above.
    target.Text(extremesLeft, 9.0, 0, 4.5, footLine(QStringLiteral("NNW  am "), result.LowestMean, result.LowestMeanDate),
                font);
    target.Text(extremesLeft, 13.2, 0, 4.5,
                footLine(QStringLiteral("HHW  am "), result.HighestPeak, result.HighestPeakTime), font);
    target.Text(0, 17.7, 0, 4.5, station.Note.trimmed(), font);
}
