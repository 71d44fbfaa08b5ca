#include "comm/link/SensorReadMode.h"

#include "core/base/StationNumbers.h"
#include "core/stations/StationParams.h"

int SensorReadModeDigit(const TSsParameter& p) { return p.AuxInt3; }

int LoadSensorReadMode(const QString& workspaceFolder, const QString& station, const QString& sensor, int workspace)
{
    QString number;
    TSsParameter p;
    if (!TryStationNumber(station, number) ||
        !ReadSensorParams(nullptr, BuildStationDir(workspaceFolder, number), sensor, workspace, p))
        return 0;
    return SensorReadModeDigit(p);
}
