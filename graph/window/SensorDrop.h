#pragma once

// A sensor dragged from the station tree (or its map) onto a graph window: the drag carries the
// sensor's workspace, station and sensor number, and the window takes it as a further curve.

#include <QByteArray>
#include <QString>
#include <optional>

inline constexpr char SensorDragMimeType[] = "application/x-vantor3-sensor";

struct TDraggedSensor {
    int Workspace = 0;
    QString Station;
    QString Sensor;
    bool operator==(const TDraggedSensor&) const = default;
};

QByteArray EncodeDraggedSensor(const TDraggedSensor& sensor);
// Empty for data that is not a dragged sensor.
std::optional<TDraggedSensor> DecodeDraggedSensor(const QByteArray& data);

// The window state a drop depends on.
struct TSensorDropTarget {
    int Workspace = 0;
    int SensorCount = 1;
    bool EditorActive = false;
    bool StatusSensor = false; // the first curve is a status sensor's
};

// A window takes a sensor of its own workspace while it has room for a curve and its editor is
// off; a single graph of a status sensor takes none.
bool AcceptsDroppedSensor(const TSensorDropTarget& target, int sensorWorkspace);
