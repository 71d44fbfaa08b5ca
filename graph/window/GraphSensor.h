#pragma once

// One curve of a graph window: a stored sensor with its record, its series cursor, its curve
// cache and the settings it is drawn with. Opening reads only; the record's data extent days are
// written back when they changed, never for a read-only window or a linked sensor.

#include "core/series/SensorDataUnit.h"
#include "core/stations/StationRecords.h"
#include "graph/window/GraphCache.h"
#include "graph/window/IntervalRecords.h"
#include "graph/window/MultiGraphConfig.h"

#include <QString>
#include <memory>

struct TGraphSensor {
    int Workspace = 0;
    QString StationDir;
    QString StationName; // of the station record; empty when it has none
    TCurveSettings Settings;
    TSsParameter Params;
    std::unique_ptr<TBinSensorData> Data; // null for a live curve
    // A live curve (online windows) reads a monitoring view, which its monitoring run owns.
    TSensorData* Live = nullptr;
    std::unique_ptr<TGraphCache> Cache = std::make_unique<TGraphCache>();
    TIntervalRecords Records; // of aggregated values
    TRangeStats Stats;
    // A status sensor's bit drawn in a multigraph, as a mask (1 << bit).
    int Channel = 1;

    // The series changed in the store: the cursor reads it again, the cache and the interval
    // records are computed afresh.
    void Reload();

    // The series the curve shows: the live view or the stored series.
    TSensorData& Series() const { return Live ? *Live : *Data; }

    bool IsStatusSensor() const { return Params.UsageType == 1; }
    // The bit of Channel.
    int ChannelBit() const;
    bool AggregatesAllowed() const { return Params.Average || Params.Summate; }
    bool IsPeriodic() const { return Params.Aperiodic == 0; }
    int IntervalTenths() const { return IsPeriodic() ? Params.Interval : 0; }
};

// How the window names a curve to the user: station and sensor by name, each by its number when
// it has no name ("Musterbach / Water level").
QString CurveName(const TGraphSensor& sensor);
// The numbers behind a curve ("0000001001/0001").
QString CurveNumbers(const TGraphSensor& sensor);

// A cursor of its own on the store the curve's cursor reads, with the same display chain and
// original-data switch, for work beside the window's (a copy in a worker thread). Raises the
// store's errors.
std::unique_ptr<TBinSensorData> OpenSecondCursor(const TGraphSensor& sensor);

// Opens the sensor of a workspace; null with error set when it cannot be read. The curve gets the
// record's graph type (polygon when it is outside 0..5) and y range of single values. ownSeries
// reads the sensor's own store where its record would show a redundant partner's data.
std::unique_ptr<TGraphSensor> OpenGraphSensor(int workspace, const QString& station, const QString& sensor,
                                              bool readOnly, QString& error, bool ownSeries = false);

// The range of the sensor's values a curve of this value type and source uses by default.
void DefaultCurveRange(const TGraphSensor& sensor, int valueType, int sourceType, double& yMin, double& yMax);
