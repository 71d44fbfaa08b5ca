#pragma once

// Pieces the title and summary bands of the printed evaluation reports share.

#include "platform/report/ReportTarget.h"

#include <array>

struct TMsParameter;
struct TSsParameter;

TReportFont ArialFont(double size, bool bold = false, bool italic = false);

// A caption (10 pt) over its bold value, both centred in a box; the caption's top is top.
void PaintCaptionBox(TReportTarget& target, double left, double top, double width, const QString& caption,
                     const QString& value);

// "caption name  Nummer : number" on one line; the name's cell ends where "Nummer :" begins.
void PaintNameLine(TReportTarget& target, double top, double numberCaptionLeft, double numberWidth,
                   const QString& caption, const QString& name, const QString& number);

// "Geländehöhe", "Meßpunkthöhe RohrOK." and "Filterunterkante" with the sensor's texts.
void PaintLevelTexts(TReportTarget& target, const TSsParameter& sensor);

// "Auswertung (Jahr)" over the period caption, over the begin and end texts side by side; the
// first caption's top is top.
void PaintEvaluationPeriod(TReportTarget& target, double left, double top, double width, const QString& periodCaption,
                           const QString& begin, const QString& end);

// Where a sensor report's title band puts its parts, in mm.
struct TSensorTitleLayout {
    QString Heading; // 24 pt bold italic
    double HeadingLeft = 0;
    double HeadingWidth = 0;
    double NameTop = 0; // the station's line; the sensor's follows 6.5 mm lower
    double NumberCaptionLeft = 0;
    double NumberWidth = 0;
    double BoxTop = 0;
    // The edges of the boxes side by side: area number, catchment area, map, easting, northing.
    std::array<double, 6> BoxEdges{};
    double PeriodLeft = 0;
    double PeriodTop = 0;
    double PeriodWidth = 0;
    QString PeriodCaption;
};

// The title band of a sensor report: heading, station and sensor lines, the caption boxes and the
// evaluation period with its begin and end texts.
void PaintSensorTitle(TReportTarget& target, const TSensorTitleLayout& layout, const TMsParameter& station,
                      const TSsParameter& sensor, const QString& areaNumber, const QString& begin,
                      const QString& end);
