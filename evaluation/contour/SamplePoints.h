#pragma once

// The sample points of a contour map: one value per sensor of the window's list (an instant's
// value or a day, month or year statistic) at the sensor's coordinates, or at its station's when
// the sensor has none of the chosen kind.

#include "core/stations/StationRecords.h"
#include "evaluation/contour/ContourGrid.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

enum TContourCoordinates : int { ccGaussKrueger = 0, ccMapPosition = 1 };

struct TSampleSettings {
    QString WorkspacePath; // with a trailing "/"
    int Workspace = 0;
    int ValueType = 1;  // 0 the value at the instant, 1 day, 2 month, 3 year
    int SourceType = 0; // 0 mean, 1 weighted mean, 2 total
    double Instant = 0; // the day plus, for value type 0, the time of day in whole seconds
    int Coordinates = ccGaussKrueger;
    bool DistanceToSurface = false;
    int HeightForContour = 1; // 1 the sensor's height h1 is the surface, 2 h2, else 0
    int YearMonthOffset = 0;
};

// What one sensor contributes before the coordinate fallback.
struct TSensorSample {
    float X = 0;
    float Y = 0;
    float Value = 0;
    float SurfaceHeight = 0;
    bool Valid = false;
};

// The station's coordinates of the chosen kind; none when the station is unknown.
using TStationCoordinates = std::function<std::optional<std::pair<float, float>>(const QString& station, int kind)>;

// The station's coordinates from the main station tree, for sensors that have none of their own.
TStationCoordinates MainTreeStationCoordinates(int workspace);

struct TSampleSet {
    std::vector<TSamplePoint> Points;
    TSampleRange Range;
};

// A sensor list entry "station/sensor" split into its two numbers (characters 1-10 and 12-15).
std::pair<QString, QString> SplitSensorEntry(const QString& entry);

// The sensor's surface height by the option Height_For_Contour: 1 its h1, 2 its h2, else 0.
float SurfaceHeight(const TSsParameter& p, int heightForContour);

// Reads one sensor's value and coordinates; none when its series cannot be opened.
std::optional<TSensorSample> ReadSensorSample(const QString& entry, const TSampleSettings& settings);

// Stores sample as the set's next point unless it has no coordinates (after the station
// fallback) or no valid value; the stored point, or none.
std::optional<TSamplePoint> AddSample(TSampleSet& set, const QString& station, TSensorSample sample,
                                      const TSampleSettings& settings, const TStationCoordinates& stationCoordinates);

struct TSampleCallbacks {
    TStationCoordinates StationCoordinates;
    std::function<void(int percent)> Progress;           // every fifth entry
    std::function<void(const TSamplePoint&)> PointStored; // the point file's line
};

TSampleSet CollectSamplePoints(const QStringList& entries, const TSampleSettings& settings,
                               const TSampleCallbacks& callbacks);

// count random points over range with the values 2, 3 or 4 (the hidden test mode).
TSampleSet MakeTestPoints(int count, const TCoordinateRange& range, unsigned seed);
