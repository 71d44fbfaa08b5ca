/*
 * Brings a monitored series into the station database in stages: the station is settled and
 * created if need be, then the sensor is made ready and the live values copied, then the copy is
 * written. The copy carries workspace, station, sensor and the merge decision, so the writing no
 * longer touches the live series and can run in another thread.
 */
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

// The station test comes first, so a number that can't name a folder never gets into the folder
// path.
bool ReadStoredSensorRecord(int workspace, const QString& station, const QString& sensor, TSsParameter& record)
{
    return StationInWorkspace(workspace, station) &&
           ReadSensorParams(nullptr, StationFolderPath(WorkspaceFolder(workspace), station), sensor, workspace, record);
}

bool EnsureMonitoringStation(int workspace, QString& station, const TTransferQuestions& ask)
{
    // A missing callback counts as a refusal, here and for the station number below.
    if (!ask.Confirm || !ask.Confirm(LangText1(5318, station) + QLatin1Char(' ') + LangText(5319)))
        return false;
    if (station.isEmpty()) {
        QString answer;
        if (!ask.AskStation || !ask.AskStation(answer))
            return false;
        station = MakeIdentifierText(answer, StationNumberLength);
    }
    // The caller's station is overwritten with the checked number, also when the user typed one
    // that exists already; that station is then used as it is.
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

TMonitoredSeriesCopy PrepareMonitoredSeries(int workspace, const QString& station, const TSsParameter& record, TSensorData& live)
{
    // Filled by position, so it depends on the order of the fields in the struct.
    TMonitoredSeriesCopy copy{workspace, station, record.Nr, false, {}};
    const QString stationFolder = StationFolderPath(WorkspaceFolder(workspace), station);
    TSsParameter stored;
    // Must be read before the sensor is created below; afterwards a record would be found for a
    // new sensor too, and Merge would be true for it.
    copy.Merge = ReadSensorParams(nullptr, stationFolder, record.Nr, workspace, stored);
    if (!copy.Merge)
        CreateMonitoredSensor(workspace, station, stationFolder, record);
    CreateSensorDataStore(stationFolder, record.Nr, workspace); // an existing store is kept
    // The walk moves the live series' own cursor and leaves it at the end.
    live.First();
    while (!live.AtEnd) {
        copy.Values.append({live.CurFlags, live.CurTime, live.CurValue});
        live.MoveBy(1);
    }
    return copy;
}

void StoreMonitoredSeries(const TMonitoredSeriesCopy& copy)
{
    if (copy.Values.isEmpty())
        return;
    const QString stationFolder = StationFolderPath(WorkspaceFolder(copy.Workspace), copy.Station);
    TTmpSensorData buffer(stationFolder, copy.Sensor, 0, {}, copy.Workspace);
    for (const TMonitoredValue& value : copy.Values)
        buffer.AppendValue(value.Flags, value.Time, value.Value);
    if (copy.Merge) {
        // The stored values of the monitored days stay where the monitoring has none.
        const double firstDay = DayOfTimeStamp(copy.Values.first().Time);
        // First and last value stand for the earliest and latest time, so the copy must be in time
        // order. Values from 100.9 to 101.2 give the days 100 and 101, and stored values up to 102
        // are read.
        const double lastDay = DayOfTimeStamp(copy.Values.last().Time);
        TBinSensorData series(stationFolder, copy.Sensor, TDisplayChainParams{}, copy.Workspace);
        // A day runs from just after midnight to the next midnight: the tenth of a second passes
        // over a value at the opening midnight, while one at the closing midnight, lastDay + 1, is
        // still taken.
        series.Locate(firstDay + TenthOfSecond);
        while (TimeNotAfter(series.CurTime, lastDay + 1) && !series.AtEnd) {
            buffer.AddValue(series.CurFlags, false, RoundToMilliseconds(series.CurTime), series.CurValue);
            series.MoveBy(1);
        }
    }
    TDayWriterSettings settings;
    settings.Unattended = true;
    buffer.SaveToSensor(stationFolder, copy.Sensor, false, true, true, settings);
}
