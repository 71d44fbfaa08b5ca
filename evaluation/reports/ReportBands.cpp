/*
 * Paints the text blocks that make up the title and summary bands of the reports, each at
 * positions in mm handed in by the caller. PaintSensorTitle builds a whole title band from the
 * smaller pieces: the heading, two name lines, five caption boxes and the evaluation period.
 * PaintLevelTexts is not part of that title and is called on its own. The functions keep no state,
 * so a piece's place depends on its arguments alone.
 */
#include "evaluation/reports/ReportBands.h"

#include "core/stations/StationRecords.h"
#include "evaluation/reports/ReportTexts.h"

#include <QStringList>

TReportFont ArialFont(double size, bool bold, bool italic)
{
    return {QStringLiteral("Arial"), size, bold, italic};
}

void PaintCaptionBox(TReportTarget& target, double left, double top, double width, const QString& caption,
                     const QString& value)
{
    target.Text(left, top, width, 4.5, caption, ArialFont(10), TReportAlign::Center);
    // The value starts 1 mm below the caption's cell, so the whole box is 5.5 + 4.5 = 10 mm high.
    target.Text(left, top + 5.5, width, 4.5, value.trimmed(), ArialFont(10, true), TReportAlign::Center);
}

void PaintNameLine(TReportTarget& target, double top, double numberCaptionLeft, double numberWidth,
                   const QString& caption, const QString& name, const QString& number)
{
    constexpr double nameLeft = 20;
    constexpr double numberCaptionWidth = 17;
    // The 10 pt cells start 1 mm lower than the 12 pt ones: 1 + 4.5 equals 5.5, so all cells of
    // the line end at the same height.
    target.Text(0, top + 1, nameLeft, 4.5, caption, ArialFont(10));
    // The name gets what is left between its caption and "Nummer :", less a 1 mm gap: with
    // numberCaptionLeft 120 it is 99 mm wide and ends at 119.
    target.Text(nameLeft, top, numberCaptionLeft - nameLeft - 1, 5.5, name.trimmed(), ArialFont(12, true, true));
    target.Text(numberCaptionLeft, top + 1, numberCaptionWidth, 4.5, QStringLiteral("Nummer :"), ArialFont(10));
    target.Text(numberCaptionLeft + numberCaptionWidth, top, numberWidth, 5.5, number.trimmed(),
                ArialFont(12, true, true));
}

void PaintLevelTexts(TReportTarget& target, const TSsParameter& sensor)
{
    const QStringList captions = {QStringLiteral("Geländehöhe"), QStringLiteral("Meßpunkthöhe RohrOK."),
                                  QStringLiteral("Filterunterkante")};
    // Texts and captions are paired by index, so both lists must keep the same order and length as
    // the loop below.
    const QStringList texts = {GroundLevelText(sensor), MeasuringPointHeightText(sensor), FilterBottomText(sensor)};
    for (int i = 0; i < 3; ++i) {
        // The rows touch without a gap, at 0, 4.5 and 9 mm, and the block always starts at the
        // band's top left.
        target.Text(0, 4.5 * i, 38, 4.5, captions[i], ArialFont(10));
        target.Text(38.9, 4.5 * i, 40, 4.5, texts[i], ArialFont(10, true));
    }
}

void PaintEvaluationPeriod(TReportTarget& target, double left, double top, double width, const QString& periodCaption,
                           const QString& begin, const QString& end)
{
    target.Text(left, top, width, 4.5, QStringLiteral("Auswertung (Jahr)"), ArialFont(10), TReportAlign::Center);
    target.Text(left, top + 4.5, width, 4.5, periodCaption, ArialFont(10), TReportAlign::Center);
    // Begin and end each take half of the width, centred in their half; the row ends 14.5 mm below
    // top.
    target.Text(left, top + 10, width / 2, 4.5, begin.trimmed(), ArialFont(10, true), TReportAlign::Center);
    target.Text(left + width / 2, top + 10, width / 2, 4.5, end.trimmed(), ArialFont(10, true), TReportAlign::Center);
}

void PaintSensorTitle(TReportTarget& target, const TSensorTitleLayout& layout, const TMsParameter& station,
                      const TSsParameter& sensor, const QString& areaNumber, const QString& begin,
                      const QString& end)
{
    target.Text(layout.HeadingLeft, 0, layout.HeadingWidth, 10, layout.Heading, ArialFont(24, true, true));
    PaintNameLine(target, layout.NameTop, layout.NumberCaptionLeft, layout.NumberWidth,
                  QStringLiteral("Meßstelle :"), station.Name, station.Nr);
    // A name line is 5.5 mm high, so an offset of 6.5 leaves 1 mm between station and sensor.
    PaintNameLine(target, layout.NameTop + 6.5, layout.NumberCaptionLeft, layout.NumberWidth,
                  QStringLiteral("Sensor :"), sensor.Name, sensor.Nr);
    const QStringList captions = {QStringLiteral("Gebietskennzahl"), QStringLiteral("Einzugsgebiet"),
                                  QStringLiteral("Topo.Karte"), QStringLiteral("Rechtswert"),
                                  QStringLiteral("Hochwert")};
    // The order must match the captions above and the edges in the layout; a new box needs an
    // entry in all three and a higher loop bound.
    const QStringList values = {areaNumber, station.CatchmentArea, station.TopoMapNr,
                                FormatGeneralFloat(sensor.Easting), FormatGeneralFloat(sensor.Northing)};
    // Six edges bound five boxes, and neighbours share an edge: edges 0, 35, 70 give two boxes of
    // 35 mm. The edges therefore have to ascend.
    for (size_t i = 0; i < 5; ++i)
        PaintCaptionBox(target, layout.BoxEdges[i], layout.BoxTop,
                        layout.BoxEdges[i + 1] - layout.BoxEdges[i], captions[int(i)], values[int(i)]);
    PaintEvaluationPeriod(target, layout.PeriodLeft, layout.PeriodTop, layout.PeriodWidth,
                          layout.PeriodCaption, begin, end);
}
