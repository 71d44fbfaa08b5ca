#pragma once

// Pieces the title and summary bands of the printed evaluation reports share.

#include "platform/report/ReportTarget.h"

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
