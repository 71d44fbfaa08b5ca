#pragma once

// The sensors a script run has opened: each cursor with a copy of its parameter record, keyed by
// "station/sensor". It keeps at most six; opening a seventh frees the one opened first, so
// scripts that alternate between a few sensors do not reopen them.

#include "core/series/SensorDataUnit.h"
#include "core/stations/StationRecords.h"

#include <QString>
#include <deque>
#include <memory>

struct TScriptSensor {
    QString Key;
    std::unique_ptr<TBinSensorData> Cursor;
    TSsParameter Params;
};

class TScriptSensorCache {
public:
    static constexpr int Capacity = 6;

    static QString KeyOf(const QString& station, const QString& sensor) { return station + '/' + sensor; }

    TScriptSensor* Find(const QString& station, const QString& sensor);
    // Caches the sensor, freeing the oldest entry when the cache is full.
    TScriptSensor& Add(const QString& station, const QString& sensor, std::unique_ptr<TBinSensorData> cursor,
                       const TSsParameter& params);
    void Clear() { Entries.clear(); }
    int Count() const { return int(Entries.size()); }

private:
    std::deque<TScriptSensor> Entries;
};
