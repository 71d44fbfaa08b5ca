#include "evaluation/reports/MainTableReport.h"

#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"

#include <algorithm>

namespace {

constexpr double DetailHeight = 3.0;
const QString Rule = QString(350, QLatin1Char('-'));

struct TCell {
    double Left;
    double Width;
};

// The year label and cells 1 to 15 of a detail row.
constexpr TCell YearLabelCell = {5.1, 16.5};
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

const QStringList HydrologicalCaptions = {"Nov.", "Dez.",  "Jan.", "Feb.", "März", "April",      "Mai",
                                          "Juni", "Juli",  "Aug.", "Sept.", "Okt.", "W-Halbjahr", "S-Halbjahr"};
const QStringList CalendarCaptions = {"Jan.", "Feb.",  "März", "April", "Mai",  "Juni",       "Juli",
                                      "Aug.", "Sept.", "Okt.", "Nov.",  "Dez.", "1.Halbjahr", "2.Halbjahr"};
const QStringList SectionRules = {"- NIEDRIGWASSER ", "- MITTELWASSER ", "- HOCHWASSER ", "- JAHRE ",
                                  "- JAHRE GESAMT "};

TReportFont Font(double size, bool bold = false, bool italic = false)
{
    return {QStringLiteral("Arial"), size, bold, italic};
}

// A caption over its value, both centred in a box of the title band.
void TitleBox(TReportTarget& target, double left, double width, const QString& caption, const QString& value)
{
    target.Text(left, 10.5, width, 4.5, caption, Font(10), TReportAlign::Center);
    target.Text(left, 16.5, width, 4.5, value.trimmed(), Font(10, true), TReportAlign::Center);
}

// "Meßstelle :" with the station, "Sensor :" with the sensor: name and number on one line.
void NameLine(TReportTarget& target, double top, const QString& caption, const QString& name, const QString& number)
{
    target.Text(0, top + 1, 20, 4.5, caption, Font(10));
    target.Text(20, top, 70, 5.5, name.trimmed(), Font(12, true, true));
    target.Text(92, top + 1, 16, 4.5, QStringLiteral("Nummer :"), Font(10));
    target.Text(108, top, 26, 5.5, number.trimmed(), Font(12, true, true));
}

} // namespace

TMainTableReport::TMainTableReport(const TMsParameter& station, const TSsParameter& sensor,
                                   const QString& areaNumber, const TMainTableRange& range,
                                   const TMainTableResult& result)
    : station(station), sensor(sensor), areaNumber(areaNumber), range(range), result(result)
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

void TMainTableReport::BeforePrint()
{
    nextRow = 0;
    decimals = sensor.Decimals;
}

void TMainTableReport::PaintTitle(TReportTarget& target)
{
    target.Text(111.7, 0, 80, 10, QStringLiteral("HAUPTTABELLE"), Font(24, true, true));
    NameLine(target, 10.5, QStringLiteral("Meßstelle :"), station.Name, station.Nr);
    NameLine(target, 17.0, QStringLiteral("Sensor :"), sensor.Name, sensor.Nr);
    TitleBox(target, 135, 28, QStringLiteral("Gebietskennzahl"), areaNumber);
    TitleBox(target, 163, 25, QStringLiteral("Einzugsgebiet"), station.CatchmentArea);
    TitleBox(target, 188, 19, QStringLiteral("Topo.Karte"), station.TopoMapNr);
    TitleBox(target, 207, 20, QStringLiteral("Rechtswert"), FormatGeneralFloat(sensor.Easting));
    TitleBox(target, 227, 20, QStringLiteral("Hochwert"), FormatGeneralFloat(sensor.Northing));
    target.Text(247, 6.0, 30, 4.5, QStringLiteral("Auswertung (Jahr)"), Font(10), TReportAlign::Center);
    target.Text(247, 10.5, 30, 4.5, QStringLiteral("Beginn    Ende"), Font(10), TReportAlign::Center);
    target.Text(247, 16.5, 15, 4.5, EvaluationBeginText(sensor).trimmed(), Font(10, true), TReportAlign::Center);
    target.Text(262, 16.5, 15, 4.5, EvaluationEndText(sensor).trimmed(), Font(10, true), TReportAlign::Center);
}

void TMainTableReport::PaintColumnHeader(TReportTarget& target)
{
    const QStringList& captions = range.Hydrological ? HydrologicalCaptions : CalendarCaptions;
    const TReportFont font = Font(10, false, true);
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
    const TReportFont ruleFont = Font(8);
    if (row == 100) {
        target.Text(0, 0, 0, DetailHeight, QString(15, QLatin1Char('-')) + Rule, ruleFont);
        return;
    }
    if (row % 20 == 0) {
        target.Text(0, 0, 0, DetailHeight, SectionRules[row / 20] + Rule, ruleFont);
        return;
    }
    const int d = row % 20;
    if (row < 60) {
        const TMainYearRows& rows = row < 20 ? result.Low : row < 40 ? result.Mean : result.High;
        PaintYearRow(target, rows[size_t(d - 1)]);
        return;
    }
    const bool tenYears = row < 80;
    const TAllYearsValueRecord& record =
        tenYears ? static_cast<const TAllYearsValueRecord&>(result.TenYears.Records[size_t(d - 1)])
                 : result.AllYears[size_t(d - 1)];
    const double firstDate = tenYears ? std::max(range.Start, range.WindowStart) : range.Start;
    PaintSummaryRow(target, record, SummaryRowLabel(d, firstDate));
}

void TMainTableReport::PaintYearRow(TReportTarget& target, const TMainTableYearRow& yearRow) const
{
    if (yearRow[0] == 0)
        return;
    const TReportFont font = Font(8);
    target.Text(YearLabelCell.Left, 0, YearLabelCell.Width, DetailHeight, QString::number(YearPartOf(yearRow[0])),
                font, TReportAlign::Right);
    for (size_t cell = 1; cell <= 15; ++cell)
        target.Text(ValueCells[cell - 1].Left, 0, ValueCells[cell - 1].Width, DetailHeight,
                    FormatReportValue(yearRow[cell], decimals), font, TReportAlign::Right);
}

void TMainTableReport::PaintSummaryRow(TReportTarget& target, const TAllYearsValueRecord& record,
                                       const QString& label) const
{
    const TReportFont font = Font(8);
    target.Text(YearLabelCell.Left, 0, YearLabelCell.Width, DetailHeight, label, font, TReportAlign::Right);
    for (int cell = 1; cell <= YearCell; ++cell)
        target.Text(ValueCells[size_t(cell - 1)].Left, 0, ValueCells[size_t(cell - 1)].Width, DetailHeight,
                    FormatReportValue(SummaryCellValue(record, cell), decimals), font, TReportAlign::Right);
}

QString TMainTableReport::RangeYearText(double date) const
{
    return QString::number(MainTableYearNumber(range.Hydrological, YearPartOf(date), MonthPartOf(date)));
}

QString TMainTableReport::SummaryRowLabel(int record, double firstDate) const
{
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
    const TReportFont font = Font(10);
    const TReportFont bold = Font(10, true);
    const QStringList levels = {QStringLiteral("Geländehöhe"), QStringLiteral("Meßpunkthöhe RohrOK."),
                                QStringLiteral("Filterunterkante")};
    const QStringList levelTexts = {GroundLevelText(sensor), MeasuringPointHeightText(sensor),
                                    FilterBottomText(sensor)};
    for (int i = 0; i < 3; ++i) {
        target.Text(0, 4.5 * i, 38, 4.5, levels[i], font);
        target.Text(38.9, 4.5 * i, 40, 4.5, levelTexts[i], bold);
    }
    const double extremesLeft = 204.0;
    target.Text(extremesLeft, 0, 0, 4.5, QStringLiteral("Niedrigster und höchster gemessener Wert"), font);
    target.Text(extremesLeft, 4.5, 20, 4.5, QStringLiteral("der Jahre :"), font);
    target.Text(224.4, 4.5, 0, 4.5,
                RangeYearText(range.Start) + QStringLiteral(" bis ") + RangeYearText(range.End), font);
    const QString unit = QLatin1Char(' ') + sensor.Unit.trimmed();
    auto footLine = [&](const QString& caption, double value, double date) {
        const QString dateText = IsReportMissing(value) ? QString() : DisplayDateText(date);
        return caption + dateText + QStringLiteral("   ") + FormatReportValue(value, decimals) + unit;
    };
    target.Text(extremesLeft, 9.0, 0, 4.5, footLine(QStringLiteral("NNW  am "), result.LowestMean, result.LowestMeanDate),
                font);
    target.Text(extremesLeft, 13.2, 0, 4.5,
                footLine(QStringLiteral("HHW  am "), result.HighestPeak, result.HighestPeakTime), font);
    target.Text(0, 17.7, 0, 4.5, station.Note.trimmed(), font);
}
