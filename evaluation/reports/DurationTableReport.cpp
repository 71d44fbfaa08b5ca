#include "evaluation/reports/DurationTableReport.h"

#include "core/base/DateHelpers.h"
#include "core/base/TextHelpers.h"
#include "evaluation/reports/ReportBands.h"

#include <algorithm>

namespace {

constexpr double DetailHeight = 4.2;
constexpr int RowCount = 47;

} // namespace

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

void TDurationTableReport::PaintTitle(TReportTarget& target)
{
    target.Text(60, 0, 90, 10, QStringLiteral("DAUERTABELLE"), ArialFont(24, true, true));
    PaintNameLine(target, 11.0, 112, 28, QStringLiteral("Meßstelle :"), station.Name, station.Nr);
    PaintNameLine(target, 17.5, 112, 28, QStringLiteral("Sensor :"), sensor.Name, sensor.Nr);
    PaintCaptionBox(target, 0, 24.0, 30, QStringLiteral("Gebietskennzahl"), areaNumber);
    PaintCaptionBox(target, 30, 24.0, 27, QStringLiteral("Einzugsgebiet"), station.CatchmentArea);
    PaintCaptionBox(target, 57, 24.0, 22, QStringLiteral("Topo.Karte"), station.TopoMapNr);
    PaintCaptionBox(target, 79, 24.0, 27, QStringLiteral("Rechtswert"), FormatGeneralFloat(sensor.Easting));
    PaintCaptionBox(target, 106, 24.0, 27, QStringLiteral("Hochwert"), FormatGeneralFloat(sensor.Northing));
    PaintEvaluationPeriod(target, 158, 11.5, 32, QStringLiteral(" Beginn     Ende"),
                          QString::number(YearPartOf(sensor.DataFrom)), QString::number(YearPartOf(sensor.DataTo)));
}

void TDurationTableReport::PaintColumnHeader(TReportTarget& target)
{
    const int lastYear = YearPartOf(std::min(sensor.DataTo, EncodeDate(year, 12, 31)));
    const int firstYear = YearPartOf(std::max(sensor.DataFrom, EncodeDate(year - 9, 1, 1)));
    const QString last = QString::number(lastYear);
    target.Text(0, 0, 0, 5.5, QStringLiteral("Unterschrittene Wasserstände"), ArialFont(12, true));
    target.Text(0, 6.0, 0, 4.5,
                QStringLiteral("Unterschreitungs-       Wasserw.Jahr       Kalenderjahr          Obere Hüllwerte     "
                               "Mittlere Werte    Untere Hüllwerte"),
                ArialFont(10));
    target.Text(0, 10.5, 0, 4.5,
                QStringLiteral("  dauer in Tagen                                                                      "
                               "der letzten (10) Kalenderjahre :"),
                ArialFont(10));
    target.Text(42.1, 15.5, 25, 4.5, last, ArialFont(10));
    target.Text(72.5, 15.5, 25, 4.5, last, ArialFont(10));
    target.Text(104.8, 15.5, 80, 4.5, QString::number(firstYear) + QStringLiteral(" - ") + last, ArialFont(10));
}

bool TDurationTableReport::NextDetail()
{
    if (nextRow >= RowCount)
        return false;
    row = nextRow++;
    return true;
}

void TDurationTableReport::PaintDetail(TReportTarget& target)
{
    if (row == 0 || row == RowCount - 1) {
        target.Text(0, 0, 0, DetailHeight, QString(350, QLatin1Char('-')), ArialFont(8));
        return;
    }
    const size_t k = size_t(DurationClassCount - row);
    const TDurationBlock& b = result.Block;
    const bool fullYear = k == size_t(DurationClassCount - 1);
    const int days = DurationClasses[k];
    const QString daysText = fullYear && result.EvaluationYearLength == 365 ? QStringLiteral("(365)")
                                                                             : PadLeft(QString::number(days), 4, u' ');
    const TReportFont font = ArialFont(10);
    const double top = 0;
    target.Text(10.1, top, 30, DetailHeight, daysText, font);
    target.Text(42.1, top, 28, DetailHeight, FormatReportValue(b.Hydrological[k], decimals), font);
    target.Text(72.5, top, 30, DetailHeight, FormatReportValue(b.Calendar[k], decimals), font);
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
