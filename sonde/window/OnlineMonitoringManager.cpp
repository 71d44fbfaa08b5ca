#include "sonde/window/OnlineMonitoringManager.h"

#include "core/base/ProgramFolder.h"

#include <QDir>

TOnlineMonitoringManager::TOnlineMonitoringManager(int workspaceNo, const QString& stationNo)
    : StationNo(stationNo.isEmpty() ? QString() : stationNo.rightJustified(10, QLatin1Char('0')).toUpper()), WorkspaceNo(workspaceNo),
      collection(std::make_unique<TSensorCollection>(ProgramDir() + QStringLiteral("/Monitoring")))
{
}

QString TOnlineMonitoringManager::SensorNumber(const QString& number) { return number.rightJustified(4, QLatin1Char('0')).toUpper(); }

void TOnlineMonitoringManager::AddSensor(const QString& number, const QString& name, const QString& unit, float yMin, float yMax, int decimals)
{
    const QString padded = SensorNumber(number);
    collection->AddSensor(padded);
    TSsParameter record;
    InitSensorParams(padded, record);
    record.Name = (name.isEmpty() ? padded.trimmed() : name).left(40);
    record.Unit = unit.left(10);
    record.Aperiodic = 1;
    record.Interval = 0;
    record.YMax = yMax;
    record.YMin = yMin;
    record.Decimals = decimals;
    records.insert(padded, record);
}

void TOnlineMonitoringManager::CreateTable(const QString& tableName)
{
    QDir().mkpath(collection->Folder());
    collection->CreateTable(tableName);
}

void TOnlineMonitoringManager::NewValue(const QString& number, float value, std::uint16_t flags)
{
    const QString padded = SensorNumber(number);
    if (records.contains(padded))
        collection->SetValue(padded, flags, value);
}

void TOnlineMonitoringManager::AppendRow(TDateTime t) { collection->AppendRow(t); }

TVirtualTmpSensorData* TOnlineMonitoringManager::SensorData(const QString& number) const
{
    return collection->ViewOf(number.toUpper());
}

const TSsParameter* TOnlineMonitoringManager::SensorRecord(const QString& number) const
{
    const auto found = records.constFind(number.toUpper());
    return found == records.constEnd() ? nullptr : &*found;
}
