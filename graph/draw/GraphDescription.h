#pragma once

// What the axes and the header of a graph need to know of the graph window that shows it: one
// sensor, or the slots of a multigraph. The graph window fills it; scripts and the web server
// draw without one. A plain value, so a painting never reaches into a window.

#include <QColor>
#include <QString>
#include <vector>

struct TGraphSlotDescription {
    QString StationName;
    QString StationNr;
    QString SensorName;
    QString SensorNr;
    int Decimals = 3; // of the slot's sensor record
    QColor Color = Qt::black;
};

struct TGraphDescription {
    int SensorCount = 1;
    int ActiveSensor = 1;    // slot number 1..SensorCount
    int RightAxisSensor = 2; // slot number of the right axis when not all axes are shown
    bool ShowAllAxes = false;
    bool DynamicAxes = false;
    // The sensor of a single graph (the active one of a multigraph).
    QString AreaName;
    QString StationName;
    QString StationNr;
    QString SensorName;
    QString SensorNr;
    int Decimals = 3;
    QString Headline; // the sensor record's headline; "§§" stands for the time of printing
    int ValueType = 0;
    int SourceType = 0;
    QString MultiGraphName;
    std::vector<TGraphSlotDescription> Slots; // slot 1 first

    // The slot of a 1-based number; a default slot for a number out of range.
    const TGraphSlotDescription& Slot(int number) const;
};
