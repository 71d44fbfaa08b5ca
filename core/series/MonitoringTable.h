#pragma once

// Monitoring tables: the live readings of several sensors in one table MONITORING<name>.DB, one
// row per time with a value and a flags column per sensor. TSensorCollection creates the table
// and appends rows; each sensor's TVirtualTmpSensorData is a cursor over its two columns, so the
// graph and table views read it like any other series. All views move the table's one cursor.

#include "core/series/TmpSensorData.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class TTable;

// One sensor's columns of a monitoring table. Values are shown as stored (no display chain).
class TVirtualTmpSensorData : public TTableSeriesCursor {
public:
    TVirtualTmpSensorData(TTable* sharedTable, const QString& sensorName, int valueColumn);

    void Last() override;
    // Not provided for monitoring columns: raise std::logic_error.
    double TransformValue(double stored, double t) override;
    double ReTransformValue(double shown, double t) override;

    QString SensorName;
    int ValueColumn = 0;  // position of VALUE<s>; FLAGS<s> is the next column
    float PendingValue = 0;
    std::uint16_t PendingFlags = 0;
};

class TSensorCollection {
public:
    // The table will live in folder (default database session); nothing is created yet.
    explicit TSensorCollection(const QString& folder);
    // Frees the views and the table object; the table file stays.
    ~TSensorCollection();
    TSensorCollection(const TSensorCollection&) = delete;
    TSensorCollection& operator=(const TSensorCollection&) = delete;

    // Adds a sensor before CreateTable. Its name, as given, follows VALUE and FLAGS in its column
    // names: 1 to 20 letters, digits or "_" (EInvalidNumber otherwise; std::invalid_argument for
    // a name already in the collection, compared without case as column names are).
    void AddSensor(const QString& name);
    // Creates MONITORING<name>.DB anew (DATETIME, then VALUE<s> and FLAGS<s> per sensor in the
    // order of adding; primary index DATETIME), opens it and makes one view per sensor. Views of
    // an earlier CreateTable are freed. Errors of the table engine propagate.
    void CreateTable(const QString& name);
    // The sensor's pending value and flags for the next rows; std::out_of_range for a sensor not
    // in the collection, std::logic_error before CreateTable.
    void SetValue(const QString& name, std::uint16_t flags, float value);
    // Appends one row at t from every view's pending value; the views' LastTime := t. A time
    // already in the table fails with the engine's key violation.
    void AppendRow(double t);

    QString Folder() const { return folder; }
    int Count() const { return int(names.size()); }
    QString Name(int index) const { return names.at(size_t(index)); }
    // The view of a sensor (by position or name); null before CreateTable or when unknown.
    TVirtualTmpSensorData* View(int index) const;
    TVirtualTmpSensorData* ViewOf(const QString& name) const;
    TTable* Table() const { return table.get(); }
    double LastRowTime() const { return lastTime; }

private:
    int IndexOf(const QString& name) const;

    QString folder;
    std::vector<QString> names;
    std::vector<std::unique_ptr<TVirtualTmpSensorData>> views;
    std::unique_ptr<TTable> table;
    double lastTime = 0;
};
