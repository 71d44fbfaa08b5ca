#include "sonde/window/MonitoringTransfer.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/SensorDataStore.h"
#include "core/series/TmpSensorData.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationRows.h"
#include "core/stations/StationTree.h"


namespace {
constexpr double TenthSecond = 0.1 / 86400;

// The sensor's record, its tree node and its configuration row.
void CreateMonitoredSensor(int workspace, const QString& station, const QString& stationFolder, const TSsParameter& record)
{
    CreateSensorTable(stationFolder, workspace);
    WriteSensorParams(stationFolder, record.Nr, record, workspace);
    AddSensorNode(workspace, station, record);
    WriteQuickCfgRow(WorkspaceFolder(workspace), station, record);
}
} // namespace

bool StationInWorkspace(int workspace, const QString& station)
{
    QString checked;
    TMsParameter p;
    return TryStationNumber(station, checked) && ReadStationParams(nullptr, WorkspaceFolder(workspace), checked, workspace, p);
}

bool ReadStoredSensorRecord(int workspace, const QString& station, const QString& sensor, TSsParameter& record)
{
    return StationInWorkspace(workspace, station) &&
           ReadSensorParams(nullptr, StationFolderPath(WorkspaceFolder(workspace), station), sensor, workspace, record);
}

bool EnsureMonitoringStation(int workspace, QString& station, const TTransferQuestions& ask)
{
    if (!ask.Confirm || !ask.Confirm(LangText1(5318, station) + QLatin1Char(' ') + LangText(5319)))
        return false;
    if (station.isEmpty()) {
        QString answer;
        if (!ask.AskStation || !ask.AskStation(answer))
            return false;
        station = MakeIdentifierText(answer, StationNumberLength);
    }
    station = CheckedStationNumber(station);
    if (StationInWorkspace(workspace, station))
        return true;
    const QString workspaceFolder = WorkspaceFolder(workspace);
    if (workspaceFolder.isEmpty())
        throw std::runtime_error(LangText1(9152, QString::number(workspace)).toStdString());
    CreateStationTable(workspaceFolder, workspace);
    TMsParameter p;
    InitStationParams(station, p);
    p.Nr = station;
    p.Name = station.left(40);
    WriteStationParams(workspaceFolder, station, p, workspace);
    AddStationNode(workspace, p);
    return true;
}

void StoreMonitoredSeries(int workspace, const QString& station, const TSsParameter& record, TSensorData& live)
{
    const QString stationFolder = StationFolderPath(WorkspaceFolder(workspace), station);
    TSsParameter stored;
    const bool sensorExists = ReadSensorParams(nullptr, stationFolder, record.Nr, workspace, stored);
    if (!sensorExists)
        CreateMonitoredSensor(workspace, station, stationFolder, record);
    CreateSensorDataStore(stationFolder, record.Nr, workspace); // an existing store is kept

    TTmpSensorData buffer(stationFolder, record.Nr, 0, {}, workspace);
    live.Last();
    const double lastDay = DayOfTimeStamp(live.CurTime);
    live.First();
    const double firstDay = DayOfTimeStamp(live.CurTime);
    while (!live.AtEnd) {
        buffer.AppendValue(live.CurFlags, live.CurTime, live.CurValue);
        live.MoveBy(1);
    }
    if (sensorExists) {
        // The stored values of the monitored days stay where the monitoring has none.
        TBinSensorData series(stationFolder, record.Nr, TDisplayChainParams{}, workspace);
        series.Locate(firstDay + TenthSecond);
        while (TimeNotAfter(series.CurTime, lastDay + 1) && !series.AtEnd) {
            buffer.AddValue(series.CurFlags, false, RoundToMilliseconds(series.CurTime), series.CurValue);
            series.MoveBy(1);
        }
    }
    TDayWriterSettings settings;
    settings.Unattended = true;
    buffer.SaveToSensor(stationFolder, record.Nr, false, true, true, settings);
}
