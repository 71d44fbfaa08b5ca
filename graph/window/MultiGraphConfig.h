#pragma once

// A multigraph's curves: the slot record a graph window keeps per sensor, and the stored
// configurations (one MULTICFG row per named multigraph) the main window reopens.

#include "core/db/WorkspaceRows.h"

#include <QColor>
#include <QList>
#include <QString>

constexpr int MaxGraphSensors = 6;

// The settings of one curve of a graph window.
struct TCurveSettings {
    QString StationNr;
    QString SensorNr;
    int ValueType = 0;  // 0 single values, 1 day, 2 month, 3 year values
    int SourceType = 0; // 0 mean, 1 time-weighted mean, 2 sum
    int GraphType = 0;  // 0 polygon .. 5 peaks
    QColor Color = Qt::black;
    double TimeOffset = 0; // days, against the first curve
    double YMin = 0;
    double YMax = 0;
    bool operator==(const TCurveSettings&) const = default;
};

struct TMultiGraphRow {
    QString Name;
    int Count = 0;
    int StoredCount = 0; // COUNT as stored, before it is bounded to the curves a row holds
    QList<TMultiGraphCurve> Curves;
    double Start = 0;
    double End = 0;
    int Active = 1;
    int RightAxis = 2;
    double YMin = 0;
    double YMax = 0;
    QString Extra; // "D" + depth sensor for a depth diagram
};

// The row of the named configuration (the name compared without regard to case); false when the
// table or the row is missing.
bool ReadMultiGraphRow(const QString& workspaceFolder, int workspace, const QString& name,
                       TMultiGraphRow& row);

// A curve's settings from its stored row. A status sensor's curve stores value and source type
// packed (value type + 256 x source type); the time shift is rounded to whole milliseconds.
TCurveSettings CurveSettingsFromRow(const TMultiGraphCurve& curve, bool statusSensor);

// The stored row of a curve's settings, packed for a status sensor as CurveSettingsFromRow reads it.
TMultiGraphCurve CurveRowFromSettings(const TCurveSettings& settings, bool statusSensor);

// The stored colour (red in the low byte) as a colour, and back.
QColor ColorFromStored(int value);
int StoredFromColor(const QColor& color);
