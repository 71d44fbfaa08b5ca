/*
 * Packs a dragged sensor into tab-separated UTF-8 text, unpacks it again and decides whether a
 * window takes it.
 */
#include "graph/window/SensorDrop.h"

#include "graph/window/MultiGraphConfig.h"

#include <QStringList>

QByteArray EncodeDraggedSensor(const TDraggedSensor& sensor)
{
    return QStringList{QString::number(sensor.Workspace), sensor.Station, sensor.Sensor}
        .join(QLatin1Char('\t'))
        .toUtf8();
}

std::optional<TDraggedSensor> DecodeDraggedSensor(const QByteArray& data)
{
    const QStringList parts = QString::fromUtf8(data).split(QLatin1Char('\t'));
    bool number = false;
    const int workspace = parts.value(0).toInt(&number);
    // Exactly three fields are required, so a tab inside a station or sensor name makes decoding
    // fail.
    if (parts.size() != 3 || !number || parts[1].isEmpty() || parts[2].isEmpty())
        return std::nullopt;
    return TDraggedSensor{workspace, parts[1], parts[2]};
}

bool AcceptsDroppedSensor(const TSensorDropTarget& target, int sensorWorkspace)
{
    // A status sensor blocks the drop only while it is the single curve.
    if (target.SensorCount == 1 && target.StatusSensor)
        return false;
    return sensorWorkspace == target.Workspace && target.SensorCount < MaxGraphSensors && !target.EditorActive;
}
