#include "evaluation/reports/DurationTableReport.h"

#include "core/base/DateHelpers.h"
#include "core/base/TextHelpers.h"

#include <algorithm>

namespace {

constexpr double DetailHeight = 4.2;
constexpr int RowCount = 47;

TReportFont Font(double size, bool bold = false, bool italic = false)
{
    return {QStringLiteral("Arial"), size, bold, italic};
}

void TitleBox(TReportTarget& target, double left, double width, const QString& caption, const QString& value)
{
    target.Text(left, 24.0, width, 4.5, caption, Font(10), TReportAlign::Center);
    target.Text(left, 29.5, width, 4.5, value.trimmed(), Font(10, true), TReportAlign::Center);
}

void NameLine(TReportTarget& target, double top, const QString& caption, const QString& name, const QString& number)
{
    target.Text(0, top + 1, 20, 4.5, caption, Font(10));
    target.Text(20, top, 95, 5.5, name.trimmed(), Font(12, true, true));
    target.Text(120, top + 1, 17, 4.5, QStringLiteral("Nummer :"), Font(10));
    target.Text(137, top, 53, 5.5, number.trimmed(), Font(12, true, true));
}

} // namespace

TDurationTableReport::TDurationTableReport(const TMsParameter& station, const TSsParameter& sensor,
                                           const QString& areaNumber, int year, const TDurationResult& result)
    : station(station), sensor(sensor), areaNumber(areaNumber), year(year), result(result)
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

void TDurationTableReport::BeforePrint()
{
    nextRow = 0;
    decimals = sensor.Decimals;
}

void TDurationTableReport::PaintTitle(TReportTarget& target)
{
    target.Text(60, 0, 90, 10, QStringLiteral("DAUERTABELLE"), Font(24, true, true));
    NameLine(target, 11.0, QStringLiteral("Meßstelle :"), station.Name, station.Nr);
    NameLine(target, 17.5, QStringLiteral("Sensor :"), sensor.Name, sensor.Nr);
    TitleBox(target, 0, 30, QStringLiteral("Gebietskennzahl"), areaNumber);
    TitleBox(target, 30, 27, QStringLiteral("Einzugsgebiet"), station.CatchmentArea);
    TitleBox(target, 57, 22, QStringLiteral("Topo.Karte"), station.TopoMapNr);
    TitleBox(target, 79, 27, QStringLiteral("Rechtswert"), FormatGeneralFloat(sensor.Easting));
    TitleBox(target, 106, 27, QStringLiteral("Hochwert"), FormatGeneralFloat(sensor.Northing));
    target.Text(140, 19.5, 40, 4.5, QStringLiteral("Auswertung (Jahr)"), Font(10), TReportAlign::Center);
    target.Text(140, 24.0, 40, 4.5, QStringLiteral(" Beginn     Ende"), Font(10), TReportAlign::Center);
    target.Text(140, 29.5, 20, 4.5, QString::number(YearPartOf(sensor.DataFrom)), Font(10, true),
                TReportAlign::Center);
    target.Text(160, 29.5, 20, 4.5, QString::number(YearPartOf(sensor.DataTo)), Font(10, true),
                TReportAlign::Center);
}

void TDurationTableReport::PaintColumnHeader(TReportTarget& target)
{
    const int lastYear = YearPartOf(std::min(sensor.DataTo, EncodeDate(year, 12, 31)));
    const int firstYear = YearPartOf(std::max(sensor.DataFrom, EncodeDate(year - 9, 1, 1)));
    const QString last = QString::number(lastYear);
    target.Text(0, 0, 0, 5.5, QStringLiteral("Unterschrittene Wasserstände"), Font(12, true));
    target.Text(0, 6.0, 0, 4.5,
                QStringLiteral("Unterschreitungs-       Wasserw.Jahr       Kalenderjahr          Obere Hüllwerte     "
                               "Mittlere Werte    Untere Hüllwerte"),
                Font(10));
    target.Text(0, 10.5, 0, 4.5,
                QStringLiteral("  dauer in Tagen                                                                      "
                               "der letzten (10) Kalenderjahre :"),
                Font(10));
    target.Text(42.1, 15.5, 25, 4.5, last, Font(10));
    target.Text(72.5, 15.5, 25, 4.5, last, Font(10));
    target.Text(104.8, 15.5, 80, 4.5, QString::number(firstYear) + QStringLiteral(" - ") + last, Font(10));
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
        target.Text(0, 0, 0, DetailHeight, QString(350, QLatin1Char('-')), Font(8));
        return;
    }
    const size_t k = size_t(DurationClassCount - row);
    const TDurationBlock& b = result.Block;
    const bool fullYear = k == size_t(DurationClassCount - 1);
    const int days = DurationClasses[k];
    const QString daysText = fullYear && result.EvaluationYearLength == 365 ? QStringLiteral("(365)")
                                                                             : PadLeft(QString::number(days), 4, u' ');
    const TReportFont font = Font(10);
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
    const QStringList levels = {QStringLiteral("Geländehöhe"), QStringLiteral("Meßpunkthöhe RohrOK."),
                                QStringLiteral("Filterunterkante")};
    const QStringList levelTexts = {GroundLevelText(sensor), MeasuringPointHeightText(sensor),
                                    FilterBottomText(sensor)};
    for (int i = 0; i < 3; ++i) {
        target.Text(0, 4.5 * i, 38, 4.5, levels[i], Font(10));
        target.Text(38.9, 4.5 * i, 40, 4.5, levelTexts[i], Font(10, true));
    }
    target.Text(0, 14.3, 0, 4.5, station.Note.trimmed(), Font(10));
}
