/*
 * Turns the sensor list into the points of the map. CollectSamplePoints takes each entry through
 * ReadSensorSample, which opens the series and picks value, coordinates and surface height, and
 * then through AddSample, which applies the station fallback, drops unusable samples and stores
 * the rest. The set's range is widened with each stored value, so it covers just the points that
 * are kept. An entry that fails is skipped and the others still count. MakeTestPoints fills the
 * same kind of set with random points instead.
 */
#include "evaluation/contour/SamplePoints.h"

#include "core/base/StationNumbers.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationTree.h"
#include "evaluation/statistics/PeriodStatistics.h"

#include <cmath>
#include <random>

namespace {

constexpr std::uint16_t BeyondSeriesFlag = 0x1000;

// The value the settings ask for; invalid when the series has none there.
void ReadValue(TSensorData& data, const TSampleSettings& settings, int completeness, TSensorSample& sample)
{
    // An instant is read straight from the series and only the flag for a time beyond it makes the
    // value invalid; the other value types go through a period statistic.
    if (settings.ValueType == 0) {
        std::uint16_t flags = 0;
        sample.Value = float(data.InterpolatedValue(settings.Instant, flags));
        sample.Valid = !(flags & BeyondSeriesFlag);
        return;
    }
    TPeriodStatistic stat;
    TPeriodExtremes ext;
    // The statistics take a whole day, so a time of day left in the instant is cut off: 45000.75
    // becomes 45000.
    const double day = std::floor(settings.Instant);
    if (settings.ValueType == 1)
        ReadDayStatistic(data, stat, ext, day, completeness);
    else if (settings.ValueType == 2)
        CalcMonthStatistic(data, settings.SourceType, stat, day, ext, completeness, nullptr);
    else
        CalcYearStatistic(data, settings.SourceType, settings.YearMonthOffset, day, stat, ext, completeness, nullptr);
    sample.Value = float(StatisticValueOf(stat, settings.SourceType));
    sample.Valid = !(stat.Flags & sfIncomplete);
}

} // namespace

std::pair<QString, QString> SplitSensorEntry(const QString& entry)
{
    // The character at index 10 is the separator and is skipped. Both parts are trimmed, so padded
    // numbers work, and an entry without a second part gives an empty sensor.
    return {entry.left(10).trimmed(), entry.mid(11, 4).trimmed()};
}

float SurfaceHeight(const TSsParameter& p, int heightForContour)
{
    return heightForContour == 1 ? p.Height1 : heightForContour == 2 ? p.Height2 : 0.0f;
}

std::optional<TSensorSample> ReadSensorSample(const QString& entry, const TSampleSettings& settings)
{
    auto [station, sensor] = SplitSensorEntry(entry);
    // Declared outside the try block because both the failure path and the normal one must release
    // its virtual definition.
    TSsParameter p;
    TSensorSample sample;
    try {
        QString folder = StationFolderPath(settings.WorkspacePath, station);
        ReadSensorParams(nullptr, folder, sensor, 0, p);
        auto data = TBinSensorData::CreateFromParams(folder, station, sensor, p, settings.Workspace);
        const bool map = settings.Coordinates == ccMapPosition;
        sample.X = map ? p.MapX[1] : p.Easting;
        sample.Y = map ? p.MapY[1] : p.Northing;
        ReadValue(*data, settings, p.Tolerance, sample);
    } catch (const std::exception&) {
        FreeVirtualDefinition(p);
        return std::nullopt;
    }
    sample.SurfaceHeight = SurfaceHeight(p, settings.HeightForContour);
    FreeVirtualDefinition(p);
    return sample;
}

TStationCoordinates MainTreeStationCoordinates(int workspace)
{
    // The tree is looked up on each call, not when the function is made, so no pointer into it is
    // held between calls.
    return [workspace](const QString& station, int kind) -> std::optional<std::pair<float, float>> {
        TStationTree* tree = MainStationTree();
        const TTreeNode* node = tree ? FindStationNode(*tree, workspace, station) : nullptr;
        const TMS* ms = node ? node->DataAs<TMS>() : nullptr;
        if (!ms)
            return std::nullopt;
        return kind == ccMapPosition ? std::pair(ms->MapX[1], ms->MapY[1]) : std::pair(ms->CoordX, ms->CoordY);
    };
}

std::optional<TSamplePoint> AddSample(TSampleSet& set, const QString& station, TSensorSample sample,
                                      const TSampleSettings& settings, const TStationCoordinates& stationCoordinates)
{
    // Only 0 in both coordinates counts as "none"; a sample with a single 0 keeps its own
    // position.
    if (sample.X == 0 && sample.Y == 0 && stationCoordinates) {
        if (auto xy = stationCoordinates(station, settings.Coordinates)) {
            sample.X = xy->first;
            sample.Y = xy->second;
        }
    }
    if ((sample.X == 0 && sample.Y == 0) || !sample.Valid)
        return std::nullopt;
    // A surface at 120 and a value of 115.5 give 4.5. This has to come before the range takes the
    // value, or the range would not match the stored points.
    if (settings.DistanceToSurface)
        sample.Value = sample.SurfaceHeight - sample.Value;
    set.Range.Take(sample.Value);
    set.Points.push_back({sample.X, sample.Y, sample.Value});
    return set.Points.back();
}

TSampleSet CollectSamplePoints(const QStringList& entries, const TSampleSettings& settings,
                               const TSampleCallbacks& callbacks)
{
    TSampleSet set;
    set.Points.reserve(std::size_t(entries.size()));
    for (qsizetype j = 0; j < entries.size(); ++j) {
        const std::optional<TSensorSample> sample = ReadSensorSample(entries[j], settings);
        // Skipped entries count as progress too, hence the call before the check. With 12 entries
        // it reports 41 and 83 percent.
        if ((j + 1) % 5 == 0 && callbacks.Progress)
            callbacks.Progress(int((j + 1) * 100 / entries.size()));
        if (!sample)
            continue;
        const auto point =
            AddSample(set, SplitSensorEntry(entries[j]).first, *sample, settings, callbacks.StationCoordinates);
        if (point && callbacks.PointStored)
            callbacks.PointStored(*point);
    }
    return set;
}

TSampleSet MakeTestPoints(int count, const TCoordinateRange& range, unsigned seed)
{
    // The same seed, count and range repeat the same points. The integer distribution includes
    // both of its ends.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(2, 4);
    std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
    TSampleSet set;
    for (int i = 0; i < count; ++i) {
        TSamplePoint p;
        p.Value = float(value(random));
        p.X = range.XMin + fraction(random) * range.XRange();
        p.Y = range.YMin + fraction(random) * range.YRange();
        set.Range.Take(p.Value);
        set.Points.push_back(p);
    }
    return set;
}
