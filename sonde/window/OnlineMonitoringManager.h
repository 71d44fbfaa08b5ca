#pragma once

// The live readings of one monitoring run of a sonde window: the monitored sensors (one per sonde
// parameter, numbered by the parameter's handle in 4 characters) with their sensor records, the
// monitoring table MONITORING<name>.DB in the program folder's "Monitoring", into which every
// sample is written as one row, and the windows that show the readings live (tables, graph
// windows, depth diagrams). The table stays on disk when the manager goes; its views close.

#include "core/series/MonitoringTable.h"
#include "core/stations/StationRecords.h"
#include "sonde/window/MonitoringTransfer.h"

#include <QList>
#include <QMap>
#include <functional>
#include <memory>
#include <optional>

// What the views of a run ask of the window that feeds it.
class IMonitoringOwner {
public:
    virtual ~IMonitoringOwner() = default;
    // Space in a view: in manual mode the owner takes a sample.
    virtual void SpaceKey() = 0;
    virtual bool IsProfileMode() const = 0;
    // The owner's current-depth and next-target labels, which depth diagrams repeat.
    virtual QString CurrentDepthText() const = 0;
    virtual QString NextDepthText() const = 0;
};

// A window that shows a run's readings live.
class IMonitoringView {
public:
    virtual ~IMonitoringView() = default;
    // A reading of a monitored sensor (4-character number); with redraw the view draws at once.
    virtual void NewValue(const QString& sensor, bool redraw, float value, TDateTime time, std::uint16_t flags) = 0;
    // A sample's row is written: graphs and depth diagrams draw anew (tables show each reading as
    // it comes).
    virtual void Redraw() {}
    // The owner's depth labels changed: depth diagrams show their picture again with them.
    virtual void RepaintDepth() {}
    // Closes the window; its closing leaves the manager's views (RemoveView).
    virtual void CloseView() = 0;
};

class TOnlineMonitoringManager {
public:
    // stationNo: empty, or padded with "0" to 10 characters and upper-cased.
    TOnlineMonitoringManager(int workspaceNo, const QString& stationNo, IMonitoringOwner* owner = nullptr);
    // Closes every view first.
    ~TOnlineMonitoringManager();
    TOnlineMonitoringManager(const TOnlineMonitoringManager&) = delete;
    TOnlineMonitoringManager& operator=(const TOnlineMonitoringManager&) = delete;

    // The 4-character upper-case form of a sensor number ("12" gives "0012").
    static QString SensorNumber(const QString& number);
    // Registers a sensor before the table is created.
    void AddSensor(const QString& number, const QString& name, const QString& unit, float yMin, float yMax, int decimals);
    // Creates the monitoring table of this run; tableName names it (the window's port number).
    void CreateTable(const QString& tableName);
    // A reading as the sensor's value of the next row, handed to every view; readings of
    // unregistered sensors are dropped and reach no view.
    void NewValue(const QString& number, bool redraw, float value, TDateTime time, std::uint16_t flags);
    // Writes one row at t from every sensor's latest reading.
    void AppendRow(TDateTime t);
    void RedrawViews();
    void RepaintDepthViews();

    // Views in the order they were opened; a view leaves when its window closes.
    void AddView(IMonitoringView* view);
    void RemoveView(IMonitoringView* view);
    const QList<IMonitoringView*>& Views() const { return views; }

    // The first step of storing the sensor's monitored series in the station database, in the
    // user-interface thread: the station made ready (created after asking when the workspace
    // lacks it; a number typed then becomes StationNo), the sensor made ready and the monitored
    // series copied. Empty when the user declines or the sensor is not monitored. The copy is then
    // stored with StoreMonitoredSeries (merged with the values stored on the days it touches), in
    // any thread; database errors propagate.
    std::optional<TMonitoredSeriesCopy> PrepareTransfer(const QString& number, const TTransferQuestions& ask);

    TSensorCollection& Collection() { return *collection; }
    TVirtualTmpSensorData* SensorData(const QString& number) const;
    const TSsParameter* SensorRecord(const QString& number) const;
    IMonitoringOwner* Owner() const { return owner; }
    QString StationNo;
    const int WorkspaceNo;

private:
    // Serves each view; one may close (and leave the list) while the others are served.
    void ForEachView(const std::function<void(IMonitoringView&)>& serve);
    std::unique_ptr<TSensorCollection> collection;
    QMap<QString, TSsParameter> records;
    QList<IMonitoringView*> views;
    IMonitoringOwner* owner;
};
