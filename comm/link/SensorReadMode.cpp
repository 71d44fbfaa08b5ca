/*
 * Answers two questions about a stored sensor, both through LoadSensorRecord, which turns the
 * station number into its folder and reads the record there.
 */
#include "comm/link/SensorReadMode.h"

#include "core/base/StationNumbers.h"
#include "core/stations/StationParams.h"

int SensorReadModeDigit(const TSsParameter& p) { return p.AuxInt3; }

namespace {

bool LoadSensorRecord(const QString& workspaceFolder, const QString& station, const QString& sensor,
                      int workspace, TSsParameter& p)
{
    QString number;
    // The order matters: number is filled by the first call and names the folder for the second.
    // Callers use p only after a true result.
    return TryStationNumber(station, number) &&
           ReadSensorParams(nullptr, BuildStationDir(workspaceFolder, number), sensor, workspace, p);
}

}  // namespace

int LoadSensorReadMode(const QString& workspaceFolder, const QString& station, const QString& sensor, int workspace)
{
    TSsParameter p;
    return LoadSensorRecord(workspaceFolder, station, sensor, workspace, p) ? SensorReadModeDigit(p) : 0;
}

bool LoadSensorAperiodic(const QString& workspaceFolder, const QString& station, const QString& sensor,
                         int workspace)
{
    TSsParameter p;
    return LoadSensorRecord(workspaceFolder, station, sensor, workspace, p) && p.Aperiodic != 0;
}
