/*
 * Passes the readings of a run on to its table and its views. AddSensor enters each sensor in both
 * the collection and records, and CreateTable comes after it; NewValue then sets a sensor's value
 * and tells the views, while AppendRow makes a row of the values set so far. PrepareTransfer later
 * takes a sensor's series and record from these same two stores.
 */
#include "sonde/window/OnlineMonitoringManager.h"

#include "core/base/ProgramFolder.h"

#include <QDir>

// An empty station number stays empty instead of becoming ten zeros, because AddSensor takes empty
// to mean that there is no stored record to look for.
TOnlineMonitoringManager::TOnlineMonitoringManager(int workspaceNo, const QString& stationNo, IMonitoringOwner* owner)
    : StationNo(stationNo.isEmpty() ? QString() : stationNo.rightJustified(10, QLatin1Char('0')).toUpper()), WorkspaceNo(workspaceNo),
      collection(std::make_unique<TSensorCollection>(ProgramDir() + QStringLiteral("/Monitoring"))), owner(owner)
{
}

TOnlineMonitoringManager::~TOnlineMonitoringManager()
{
    // Takes the front view anew each time, since CloseView may call RemoveView and change the
    // list; removeOne then finds nothing to remove.
    while (!views.isEmpty()) {
        IMonitoringView* view = views.front();
        view->CloseView();
        views.removeOne(view); // a view that refused to close is not asked again
    }
}

QString TOnlineMonitoringManager::SensorNumber(const QString& number) { return number.rightJustified(4, QLatin1Char('0')).toUpper(); }

void TOnlineMonitoringManager::AddSensor(const QString& number, const QString& name, const QString& unit, float yMin, float yMax, int decimals)
{
    const QString padded = SensorNumber(number);
    collection->AddSensor(padded);
    TSsParameter record;
    // A sensor the station already has keeps its stored record.
    if (!StationNo.isEmpty() && ReadStoredSensorRecord(WorkspaceNo, StationNo, padded, record)) {
        // The name, unit, range and decimals passed in go unused on this path.
        records.insert(padded, record);
        return;
    }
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
    // The folder must exist before the table is created in it.
    QDir().mkpath(collection->Folder());
    collection->CreateTable(tableName);
}

void TOnlineMonitoringManager::NewValue(const QString& number, bool redraw, float value, TDateTime time, std::uint16_t flags)
{
    const QString padded = SensorNumber(number);
    // AddSensor fills records on both of its paths, so a missing entry means the sensor was never
    // registered.
    if (!records.contains(padded))
        return;
    collection->SetValue(padded, flags, value);
    ForEachView([&](IMonitoringView& view) { view.NewValue(padded, redraw, value, time, flags); });
}

void TOnlineMonitoringManager::AppendRow(TDateTime t) { collection->AppendRow(t); }

void TOnlineMonitoringManager::ForEachView(const std::function<void(IMonitoringView&)>& serve)
{
    // Loops over a copy because serving a view may change views. The check against the live list
    // skips a view that left meanwhile, whose pointer may no longer be valid; a view added
    // meanwhile waits for the next call.
    for (IMonitoringView* view : QList(views))
        if (views.contains(view))
            serve(*view);
}

void TOnlineMonitoringManager::RedrawViews() { ForEachView([](IMonitoringView& view) { view.Redraw(); }); }

void TOnlineMonitoringManager::RepaintDepthViews() { ForEachView([](IMonitoringView& view) { view.RepaintDepth(); }); }

void TOnlineMonitoringManager::AddView(IMonitoringView* view)
{
    if (view && !views.contains(view))
        views.append(view);
}

void TOnlineMonitoringManager::RemoveView(IMonitoringView* view) { views.removeOne(view); }

std::optional<TMonitoredSeriesCopy> TOnlineMonitoringManager::PrepareTransfer(const QString& number, const TTransferQuestions& ask)
{
    if (!StationInWorkspace(WorkspaceNo, StationNo)) {
        QString station = StationNo;
        if (!EnsureMonitoringStation(WorkspaceNo, station, ask))
            return std::nullopt;
        // Taken over only on success, so declining keeps the old number.
        StationNo = station;
    }
    TVirtualTmpSensorData* series = SensorData(number);
    const TSsParameter* record = SensorRecord(number);
    if (!series || !record)
        return std::nullopt;
    return PrepareMonitoredSeries(WorkspaceNo, StationNo, *record, *series);
}

TVirtualTmpSensorData* TOnlineMonitoringManager::SensorData(const QString& number) const
{
    return collection->ViewOf(number.toUpper());
}

const TSsParameter* TOnlineMonitoringManager::SensorRecord(const QString& number) const
{
    // Keys have 4 characters and number is not padded here: "12" does not find "0012". The pointer
    // returned leads into records.
    const auto found = records.constFind(number.toUpper());
    return found == records.constEnd() ? nullptr : &*found;
}
