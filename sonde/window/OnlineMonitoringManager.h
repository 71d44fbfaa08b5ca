#pragma once

// The live readings of one monitoring run of a sonde window: the monitored sensors (one per sonde
// parameter, numbered by the parameter's handle in 4 characters) with their sensor records, and
// the monitoring table MONITORING<name>.DB in the program folder's "Monitoring", into which every
// sample is written as one row. The table stays on disk when the manager goes.

#include "core/series/MonitoringTable.h"
#include "core/stations/StationRecords.h"

#include <QMap>
#include <memory>

class TOnlineMonitoringManager {
public:
    // stationNo: empty, or padded with "0" to 10 characters and upper-cased.
    TOnlineMonitoringManager(int workspaceNo, const QString& stationNo);

    // The 4-character upper-case form of a sensor number ("12" gives "0012").
    static QString SensorNumber(const QString& number);
    // Registers a sensor before the table is created.
    void AddSensor(const QString& number, const QString& name, const QString& unit, float yMin, float yMax, int decimals);
    // Creates the monitoring table of this run; tableName names it (the window's port number).
    void CreateTable(const QString& tableName);
    // A reading as the sensor's value of the next row; readings of unregistered sensors are dropped.
    void NewValue(const QString& number, float value, std::uint16_t flags);
    // Writes one row at t from every sensor's latest reading.
    void AppendRow(TDateTime t);

    TSensorCollection& Collection() { return *collection; }
    TVirtualTmpSensorData* SensorData(const QString& number) const;
    const TSsParameter* SensorRecord(const QString& number) const;
    QString StationNo;
    const int WorkspaceNo;

private:
    std::unique_ptr<TSensorCollection> collection;
    QMap<QString, TSsParameter> records;
};
