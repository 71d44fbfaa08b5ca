#pragma once

// The depth diagram items of the graph window's Extras menu: the station's depth sensors (names
// beginning with "DEP" whose number is a sonde parameter of the chosen unit system), at most six.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct TDepthPlotItem {
    QString Sensor; // the number, 4 characters
    QString Name;
    bool operator==(const TDepthPlotItem&) const = default;
};

inline constexpr int MaxDepthPlotItems = 6;

// From the station's sensors as "number=name" lines, in their order; isDepthParameter judges a
// sensor number (-1 for a number that is not one).
QList<TDepthPlotItem> DepthPlotItems(const QStringList& stationSensors, const std::function<bool(int)>& isDepthParameter);
