/*
 * Builds a complete demo workspace from constant tables of stations, regions, rain showers and map
 * shapes. The measured values are computed from one list of showers plus hashed noise, so rain,
 * water level and temperatures fit together; the end day merely shifts their times.
 * CreateExampleWorkspace drives the work: it points the program-wide path of workspace 1 at a
 * temporary folder, writes the tables, the stations, the regions and the map in that order, then
 * renames the folder and enters it in the workspace list. If an exception comes before the rename,
 * destructors restore the program-wide state and delete the temporary folder.
 */
#include "shell/ExampleWorkspace.h"

#include "core/base/DateHelpers.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/DayBlockWriter.h"
#include "core/series/SensorDataStore.h"
#include "core/stations/StationParams.h"
#include "core/stations/WorkspaceLoader.h"
#include "platform/table/Table.h"

#include <QDir>
#include <QFileInfo>
#include <QPointF>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <shapefil.h>
#include <stdexcept>
#include <vector>

namespace {

const QString ExampleName = QStringLiteral("Example network");

enum class TQuantity { WaterLevel, WaterTemperature, Precipitation, AirTemperature };

struct TExampleSensor {
    const char* Nr;
    TQuantity Quantity;
};

// The table below fills these fields by position, so a new or moved field must be carried through
// all its entries. The first entry of Sensors becomes the station's main sensor, so the list must
// not be empty.
struct TExampleStation {
    const char* Nr;
    const char* Name;
    bool Gauge; // a river gauge; otherwise a weather station
    const char* RiverKm;
    float Easting;
    float Northing;
    float LevelBase;  // cm at low flow
    float LevelPerMm; // cm of rise per mm of rain
    double Lag;       // days from the rain to the start of the rise
    float TempOffset; // °C against the upstream water or the valley air
    std::vector<TExampleSensor> Sensors;
};

const std::vector<TExampleStation>& ExampleStations()
{
    static const std::vector<TExampleStation> stations = {
        {"0000001001",
         "Hollins Bridge",
         true,
         "24.6",
         512340,
         5823450,
         62,
         1.6f,
         0.05,
         0,
         {{"0001", TQuantity::WaterLevel}, {"0002", TQuantity::WaterTemperature}}},
        {"0000001002",
         "Ashford Weir",
         true,
         "15.2",
         518910,
         5819870,
         118,
         2.4f,
         0.15,
         0.4f,
         {{"0001", TQuantity::WaterLevel},
          {"0002", TQuantity::WaterTemperature},
          {"0010", TQuantity::Precipitation}}},
        {"0000001003",
         "Kettle Mill",
         true,
         "3.8",
         526480,
         5814120,
         164,
         3.1f,
         0.3,
         0.9f,
         {{"0001", TQuantity::WaterLevel}, {"0002", TQuantity::WaterTemperature}}},
        {"0000002001",
         "Brackenhill",
         false,
         "",
         509770,
         5827630,
         0,
         0,
         0,
         -1.2f,
         {{"0010", TQuantity::Precipitation}, {"0011", TQuantity::AirTemperature}}},
    };
    return stations;
}

struct TExampleRegion {
    const char* Nr;
    const char* Name;
    const char* MemberTable;
    QStringList Stations;
};

// The station numbers must match those in ExampleStations. A station may belong to more than one
// region: 0000001001 and 0000001002 are in both.
const std::vector<TExampleRegion>& ExampleRegions()
{
    static const std::vector<TExampleRegion> regions = {
        {"000000000001", "River Wend", "GBM_00", {"0000001001", "0000001002", "0000001003"}},
        {"000000000002", "Upper catchment", "GBM_01", {"0000001001", "0000001002", "0000002001"}},
    };
    return regions;
}

// A rain shower: start (days after the first day), duration (days) and peak intensity (mm per
// 15 minutes).
struct TShower {
    double Start;
    double Duration;
    double Peak;
    // Total rain in mm. The mean of a half sine is 2/pi of its peak, and Duration * 96 is the
    // number of quarter hours. The first shower gives 1.2 * 0.637 * 12, about 9.2 mm.
    double Depth() const { return Peak * 2 / std::numbers::pi * Duration * 96; }
};

// Starts are written as day plus hour / 24, with the first day as 0, so 4 + 14.0 / 24 is 14:00 on
// the fifth day. The hours need their decimal point: 14 / 24 would be an integer division and give
// 0.
const std::vector<TShower>& Showers()
{
    static const std::vector<TShower> showers = {
        {4 + 14.0 / 24, 3.0 / 24, 1.2},  {11 + 2.5 / 24, 6.0 / 24, 0.6},  {12 + 16.0 / 24, 2.0 / 24, 2.5},
        {19 + 9.0 / 24, 4.0 / 24, 0.8},  {27 + 18.5 / 24, 1.5 / 24, 3.0}, {33 + 6.0 / 24, 8.0 / 24, 0.5},
        {34 + 13.0 / 24, 3.0 / 24, 1.0}, {44 + 20.0 / 24, 2.5 / 24, 1.8}, {51 + 11.0 / 24, 5.0 / 24, 0.7},
        {57 + 15.5 / 24, 2.0 / 24, 2.2},
    };
    return showers;
}

// Deterministic noise in [-1, 1] for a series and a record (the same values on every machine).
double Noise(std::uint64_t series, std::uint64_t index)
{
    // Mixes series and record number into 64 well-scattered bits; the unsigned products wrap
    // around by definition, so the result does not depend on the platform. The top 53 bits fit a
    // double exactly, and dividing them by 2^52 gives 0 up to just under 2, hence -1 up to just
    // under 1 after the subtraction.
    std::uint64_t z = series * 0x9E3779B97F4A7C15ull + index + 1;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return double(z >> 11) / double(1ull << 52) - 1;
}

double Round(double value, double step)
{
    // Rounds to the nearest multiple of step, halves away from zero: 0.157 with step 0.1 becomes
    // 1.57, then 2, then 0.2. The step must not be 0.
    return std::round(value / step) * step;
}

// Rain in the 15 minutes that end at d (days after the first day).
double RainAt(double d)
{
    // The shower's curve is sampled in the middle of the interval. For the interval ending at
    // 14:15 on the day of the first shower this is 14:07:30, 7.5 of 180 minutes into it, so the
    // rain is 1.2 * sin(pi / 24), about 0.16 mm. Overlapping showers would add up.
    const double middle = d - 0.5 / 96;
    double rain = 0;
    for (const TShower& s : Showers())
        if (middle > s.Start && middle < s.Start + s.Duration)
            rain += s.Peak * std::sin(std::numbers::pi * (middle - s.Start) / s.Duration);
    return rain;
}

// Runoff of every shower seen at a gauge: a rise over six hours after the lag, then a recession.
double RunoffAt(double d, double lag)
{
    double runoff = 0;
    for (const TShower& s : Showers()) {
        // Days since this shower's runoff reached the gauge; before that it adds nothing.
        const double x = d - s.Start - lag;
        if (x <= 0)
            continue;
        // Both branches meet at the full depth when x is 0.25, so the curve has no jump, and 1.8
        // days later about 37 % is left. At Hollins Bridge, with a lag of 0.05, the first shower
        // peaks on its day at 21:12 and lifts the level by 1.6 * 9.2, about 15 cm.
        runoff += s.Depth() * (x < 0.25 ? x / 0.25 : std::exp(-(x - 0.25) / 1.8));
    }
    return runoff;
}

// Daily cycle peaking at 15:00.
double DailyCycle(double d)
{
    // The day fraction 0.625, which is 15:00, gives a quarter of a turn and so the maximum 1; the
    // curve crosses zero at 9:00 and 21:00.
    return std::sin(2 * std::numbers::pi * (d - std::floor(d) - 0.375));
}

// Computes one value from the station's constants, the showers and a noise between -1 and 1. The
// rounding steps match the decimals in QuantityInfos, so a change there needs one here.
double ExampleValue(const TExampleStation& station, TQuantity quantity, double d, double noise)
{
    switch (quantity) {
    case TQuantity::WaterLevel:
        // Low-flow level plus the rise from rain, a slow swing of 2.5 cm over 23 days and a small
        // daily cycle that is lowest in the afternoon.
        return Round(station.LevelBase + station.LevelPerMm * RunoffAt(d, station.Lag) +
                         2.5 * std::sin(2 * std::numbers::pi * d / 23) - 0.6 * DailyCycle(d) + 0.3 * noise,
                     0.1);
    // The shift by 0.08 days puts the warmest water at about 16:55, nearly two hours after the
    // warmest air, and runoff from rain cools it.
    case TQuantity::WaterTemperature:
        return Round(9.5 + station.TempOffset + 0.06 * d + 1.1 * DailyCycle(d - 0.08) -
                         0.08 * RunoffAt(d, station.Lag) + 0.05 * noise,
                     0.01);
    case TQuantity::Precipitation:
        // The noise scales the rain by 0.75 to 1.25 instead of being added, so a dry interval
        // stays exactly 0.
        return Round(std::max(0.0, RainAt(d) * (1 + 0.25 * noise)), 0.1);
    case TQuantity::AirTemperature:
        // Rain lowers the air temperature by 1.5 degrees at most, reached at 1 mm in the interval,
        // so a heavy shower causes no deeper drop.
        return Round(8 + station.TempOffset + 0.1 * d + 5 * DailyCycle(d) +
                         3 * std::sin(2 * std::numbers::pi * d / 9) - 1.5 * std::min(1.0, RainAt(d)) +
                         0.3 * noise,
                     0.1);
    }
    // Reached just for a value outside the enumeration, as each quantity returns above.
    return 0;
}

// Name, unit, usage kind (2 gauge, 4 meteorology, 5 quality), decimals and graph range of each
// quantity, in the order of TQuantity.
struct TQuantityInfo {
    const char* Name;
    const char* Unit;
    int UsageType;
    int Decimals;
    float YMin;
    float YMax;
};

constexpr TQuantityInfo QuantityInfos[] = {
    {"Water level", "cm", 2, 1, 0, 300},
    {"Water temperature", "\u00B0C", 5, 2, 0, 25},
    {"Precipitation", "mm", 4, 1, 0, 5},
    {"Air temperature", "\u00B0C", 4, 1, -10, 30},
};

void InitExampleSensor(const TExampleSensor& sensor, TSsParameter& p)
{
    InitSensorParams(QString::fromLatin1(sensor.Nr), p);
    // The enumeration value is the index, so a new quantity needs its row at the same position in
    // QuantityInfos and a case in ExampleValue.
    const TQuantityInfo& info = QuantityInfos[int(sensor.Quantity)];
    p.Name = QString::fromUtf8(info.Name);
    p.Unit = QString::fromUtf8(info.Unit);
    p.UsageType = info.UsageType;
    p.Decimals = info.Decimals;
    p.YMin = info.YMin;
    p.YMax = info.YMax;
    p.Interval = ExampleStorageInterval;
    p.Aperiodic = 0;
    if (sensor.Quantity == TQuantity::Precipitation) {
        // Rain is summed, not averaged, over longer periods.
        p.Average = false;
        p.Summate = true;
        p.DaySumYMax = 40;
        p.MonthSumYMax = 150;
    }
}

// Creates the sensor's store and writes its values with the day writer, which also sets the
// sensor row's data period.
void WriteExampleSeries(const QString& stationFolder, const TExampleStation& station,
                        const TExampleSensor& sensor, std::uint64_t seriesIndex, double firstDay)
{
    const QString nr = QString::fromLatin1(sensor.Nr);
    if (!CreateSensorDataStore(stationFolder, nr, ExampleWorkspaceNumber))
        throw std::runtime_error("example series store already holds data");

    std::vector<TValueRow> rows;
    // With 15-minute storage this is 96 records a day, so 60 days give 5760 rows for each sensor.
    const int perDay = TenthsPerDay / ExampleStorageInterval;
    rows.reserve(size_t(ExampleSeriesDays) * perDay);
    // Counting starts at 1 because a value carries the end of its interval: k = 1 is 00:15 of the
    // first day and k = 5760 is 00:00 after the last one.
    for (int k = 1; k <= ExampleSeriesDays * perDay; ++k) {
        const double d = double(k) / perDay;
        // Worked out from k each time instead of adding up a step, so rounding errors do not grow
        // along the series.
        const double time = RoundToMilliseconds(firstDay + double(k) * ExampleStorageInterval / TenthsPerDay);
        rows.push_back(
            {time, ExampleValue(station, sensor.Quantity, d, Noise(seriesIndex, std::uint64_t(k))), 0});
    }

    auto sensorRow = OpenWorkspaceTable(stationFolder, QStringLiteral("SS_DATEI"), ExampleWorkspaceNumber);
    if (!sensorRow || !sensorRow->Locate({QStringLiteral("NR")}, {nr}, loCaseInsensitive))
        throw std::runtime_error("example sensor row not found");
    TDayWriterSettings settings;
    settings.StorageInterval = ExampleStorageInterval;
    settings.AllDays = true;
    WriteRowsToSensor(stationFolder, nr, rows, settings, ExampleWorkspaceNumber, sensorRow.get());
}

// seriesIndex runs on across the stations and numbers the sensors 1 to 9. It seeds the noise, so
// the two rain series share their showers but not their scatter, and inserting a sensor changes
// the noise of those after it.
void AddExampleStation(const QString& workspaceFolder, const TExampleStation& station,
                       std::uint64_t& seriesIndex, double firstDay)
{
    const QString nr = QString::fromLatin1(station.Nr);
    TMsParameter p;
    InitStationParams(nr, p);
    p.Name = QString::fromLatin1(station.Name);
    p.Easting = station.Easting;
    p.Northing = station.Northing;
    p.MapX[1] = station.Easting;
    p.MapY[1] = station.Northing;
    p.UsageType = station.Gauge ? 1 : 3;
    p.MainSensor = QString::fromLatin1(station.Sensors.front().Nr);
    if (station.Gauge) {
        p.WaterName = QStringLiteral("Wend");
        p.RiverKm = QString::fromLatin1(station.RiverKm);
    }
    if (!WriteStationParams(workspaceFolder, nr, p, ExampleWorkspaceNumber))
        throw std::runtime_error("example station not written");

    const QString stationFolder = BuildStationDir(workspaceFolder, nr);
    // The sensor table has to exist before WriteSensorParams adds a row, and that row before
    // WriteExampleSeries looks it up.
    CreateSensorTable(stationFolder, ExampleWorkspaceNumber);
    for (const TExampleSensor& sensor : station.Sensors) {
        TSsParameter s;
        InitExampleSensor(sensor, s);
        if (!WriteSensorParams(stationFolder, s.Nr, s, ExampleWorkspaceNumber))
            throw std::runtime_error("example sensor not written");
        WriteExampleSeries(stationFolder, station, sensor, ++seriesIndex, firstDay);
    }
}

void AddExampleRegion(const QString& workspaceFolder, const TExampleRegion& region)
{
    auto regions = OpenWorkspaceTable(workspaceFolder, QStringLiteral("GB_DATEI"), ExampleWorkspaceNumber);
    if (!regions)
        throw std::runtime_error("GB_DATEI of the example not opened");
    regions->Append();
    regions->FieldByName("GB_NR").SetAsString(QString::fromLatin1(region.Nr));
    regions->FieldByName("GB_TEXT").SetAsString(QString::fromLatin1(region.Name));
    regions->FieldByName("GB_MDATEI").SetAsString(QString::fromLatin1(region.MemberTable));
    regions->Post();
    // The row is posted and the table closed before the member routines run. AddRegionMember gets
    // no folder or table name, just the workspace, station and region numbers, so the region's row
    // and the workspace path must be in place by then.
    regions.reset();
    CreateRegionMemberTable(workspaceFolder, QString::fromLatin1(region.MemberTable), ExampleWorkspaceNumber);
    for (const QString& station : region.Stations)
        AddRegionMember(ExampleWorkspaceNumber, station, QString::fromLatin1(region.Nr));
}

// The example's map: the catchment as a polygon below the river Wend as a line, both passing
// the gauges; map units are the stations' eastings and northings.
struct TExampleShape {
    const char* Name;
    int ShapeType;
    // The bytes are blue, green, red from high to low: 0xC06020 is a strong blue with red 0x20,
    // and 0xC8E8D0 a pale green.
    int Color; // Windows colour value
    std::vector<QPointF> Points;
};

// The river line passes through the exact coordinates of the three gauges, so moving a gauge in
// ExampleStations means moving its point here. The polygon repeats its first point as the last and
// runs clockwise, as the shape file format asks of an outer ring.
const std::vector<TExampleShape>& ExampleShapes()
{
    static const std::vector<TExampleShape> shapes = {
        {"wend_river",
         SHPT_ARC,
         0xC06020,
         {{505200, 5829800},
          {509100, 5826400},
          {512340, 5823450},
          {515600, 5821900},
          {518910, 5819870},
          {522300, 5817600},
          {526480, 5814120},
          {530900, 5811300}}},
        {"wend_catchment",
         SHPT_POLYGON,
         0xC8E8D0,
         {{503000, 5832000},
          {511500, 5831200},
          {517800, 5826300},
          {524600, 5821600},
          {532400, 5815200},
          {531600, 5809400},
          {524800, 5810400},
          {517200, 5814600},
          {509400, 5819400},
          {503600, 5824800},
          {503000, 5832000}}},
    };
    return shapes;
}

void WriteExampleShape(const QString& folder, const TExampleShape& shape)
{
    // Shapelib takes a narrow path, so the name is converted to the encoding of the file system.
    // It has no extension: the library adds its own for the geometry, index and attribute files.
    const QByteArray path = QFile::encodeName(folder + QString::fromLatin1(shape.Name));
    SHPHandle file = SHPCreate(path.constData(), shape.ShapeType);
    DBFHandle table = DBFCreate(path.constData());
    if (!file || !table)
        throw std::runtime_error("example map layer not written");
    std::vector<double> x;
    std::vector<double> y;
    for (const QPointF& p : shape.Points) {
        x.push_back(p.x());
        y.push_back(p.y());
    }
    SHPObject* object =
        SHPCreateSimpleObject(shape.ShapeType, static_cast<int>(x.size()), x.data(), y.data(), nullptr);
    // Index -1 appends the object, which makes it shape 0 in the new file. Attribute row 0 written
    // below belongs to it, since shapes and rows are paired by position.
    SHPWriteObject(file, -1, object);
    SHPDestroyObject(object);
    DBFAddField(table, "ID", FTInteger, 8, 0);
    DBFWriteIntegerAttribute(table, 0, 0, 1);
    // Closing writes out the headers and frees the files before the whole folder is renamed.
    DBFClose(table);
    SHPClose(file);
}

// The shape files in the folder being built; WS_MAP names the folder the example ends in.
void AddExampleMap(const QString& buildingFolder, const QString& finalFolder)
{
    auto table = OpenWorkspaceTable(buildingFolder, QStringLiteral("WS_MAP"), ExampleWorkspaceNumber);
    if (!table)
        throw std::runtime_error("WS_MAP of the example not opened");
    int layer = 0;
    for (const TExampleShape& shape : ExampleShapes()) {
        WriteExampleShape(buildingFolder, shape);
        // The rows hold the final folder without its trailing slash, although the files are still
        // in the temporary one, so they become right with the rename.
        AppendMapLayerRow(*table, layer++, finalFolder.chopped(1), QString::fromLatin1(shape.Name),
                          QStringLiteral("SHP"), shape.Color);
    }
    // After the loop layer is 2, so this row carries 1, the number of the last layer added.
    AppendMapLayerRow(*table, 99, QStringLiteral("___"), QStringLiteral("Wend catchment"),
                      QStringLiteral("___"), layer - 1);
}

// The program-wide state the table routines read, put back when the example is done.
class TSavedWorkspaceState {
public:
    TSavedWorkspaceState()
        : programDir(ProgramDir()), path(WorkspacePaths[ExampleWorkspaceNumber]),
          name(WorkspaceNames[ExampleWorkspaceNumber])
    {
    }
    ~TSavedWorkspaceState()
    {
        WorkspacePaths[ExampleWorkspaceNumber] = path;
        SetWorkspaceName(ExampleWorkspaceNumber, name);
        SetProgramDir(programDir);
    }
    TSavedWorkspaceState(const TSavedWorkspaceState&) = delete;
    TSavedWorkspaceState& operator=(const TSavedWorkspaceState&) = delete;

private:
    QString programDir;
    QString path;
    QString name;
};

} // namespace

QString ExampleWorkspaceFolder(const QString& programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("Workspaces/Example")) + QLatin1Char('/');
}

bool CreateExampleWorkspace(const QString& programFolderGiven, double endDay)
{
    // The list stores the workspace's absolute path, so the program finds it from any folder.
    const QString programFolder = QDir(programFolderGiven).absolutePath();
    // This test comes before anything is created or changed, so a program folder already in use is
    // left alone.
    if (StoredFileExists(programFolder, QStringLiteral("WS_DATEI.DB")))
        return false;
    const QString finalFolder = ExampleWorkspaceFolder(programFolder);
    if (QFileInfo::exists(finalFolder))
        throw std::runtime_error(QStringLiteral("%1 exists without a workspace list; it is left as it is")
                                     .arg(finalFolder)
                                     .toStdString());
    // The trailing slash is cut off first: with it, path() would return the Example folder itself
    // instead of Workspaces above it.
    const QString parent = QFileInfo(finalFolder.chopped(1)).path();
    if (!QDir().mkpath(parent))
        throw std::runtime_error(QStringLiteral("cannot create %1").arg(parent).toStdString());
    // Built beside its destination so that the final step can be a plain rename within one parent
    // folder. Until that succeeds, the destructor deletes the folder with whatever was written.
    QTemporaryDir building(parent + QStringLiteral("/.Example-XXXXXX"));
    if (!building.isValid())
        throw std::runtime_error(QStringLiteral("cannot create a folder in %1").arg(parent).toStdString());

    // Must be a named object created before the setters below, so that it holds the old values and
    // lives to the end of the function. Declared after building, it is destroyed first, so the old
    // path is back before the temporary folder is deleted.
    const TSavedWorkspaceState saved;
    const QString folder = building.path() + QLatin1Char('/');
    SetProgramDir(programFolder);
    WorkspacePaths[ExampleWorkspaceNumber] = folder;
    SetWorkspaceName(ExampleWorkspaceNumber, ExampleName);

    CreateWorkspaceTables(folder, ExampleWorkspaceNumber);
    // The time of day is dropped: an endDay of 45000.6 becomes 45000, so the first day is 44940
    // and the last value lies at 45000.0.
    const double firstDay = std::floor(endDay) - ExampleSeriesDays;
    std::uint64_t seriesIndex = 0;
    for (const TExampleStation& station : ExampleStations())
        AddExampleStation(folder, station, seriesIndex, firstDay);
    for (const TExampleRegion& region : ExampleRegions())
        AddExampleRegion(folder, region);
    AddExampleMap(folder, finalFolder);

    if (!QDir().rename(building.path(), finalFolder.chopped(1)))
        throw std::runtime_error(
            QStringLiteral("cannot move the example to %1").arg(finalFolder).toStdString());
    // The folder has left its temporary name, so the destructor has nothing to remove.
    building.setAutoRemove(false);
    // The temporary path is gone after the rename, so the workspace path has to follow before the
    // list routines run.
    WorkspacePaths[ExampleWorkspaceNumber] = finalFolder;
    CreateWorkspaceListTable(programFolder);
    AddWorkspaceRow(ExampleWorkspaceNumber, ExampleName, finalFolder);
    return true;
}
