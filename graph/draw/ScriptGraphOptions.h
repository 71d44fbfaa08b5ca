#pragma once

// Drawing settings a script sets as variables of its context ("_BARWIDTH", "_graphfillcolor",
// "_AXISMINRANGE", "_AXISMIN", "_AXISMAX", "_AXISPADDING", "_axisunit", "_axislabel",
// "_headline", and its value format "_VALUEFORMAT"). The script environment fills one from its
// context for the graphs it draws; an unset field stands for a variable that does not exist.

#include <QColor>
#include <QString>
#include <optional>

struct TScriptGraphOptions {
    std::optional<double> BarWidth;  // percent of the interval
    std::optional<QColor> FillColor; // already converted from the script's colour value
    std::optional<double> AxisMinRange;
    std::optional<double> AxisMin;
    std::optional<double> AxisMax;
    std::optional<double> AxisPadding; // percent
    std::optional<QString> AxisUnit;
    std::optional<QString> AxisLabel;
    std::optional<QString> Headline;
    QString ValueFormat = QStringLiteral("0.00");
};
