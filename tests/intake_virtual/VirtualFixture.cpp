/*
 * Builds a workspace on disk that tests can run virtual sensor updates against, and reads back
 * what an update left there. Parameters, series and marks go through the tables and stores of a
 * temporary folder; only the path is kept in memory between calls. A station has to be added
 * before its sensors, and a sensor before values are stored into it. Update reads the parameters
 * at the moment of the call, so it computes with whatever a test wrote last.
 */
#include "tests/intake_virtual/VirtualFixture.h"

#include "core/stations/StationRows.h"
#include "core/series/SensorDataStore.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/VirtualSensorDefs.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "platform/table/Table.h"

#include <QDir>
#include <stdexcept>

TVirtualFixture::TVirtualFixture()
{
    // The path keeps its trailing slash and is passed on in that form. The folder goes away with
    // dir when the fixture is destroyed.
    workspace = dir.filePath(QStringLiteral("ws")) + QLatin1Char('/');
    QDir().mkpath(workspace);
    CreateStationTable(workspace, 0);
    CreateSourceLinkTable(workspace, 0);
    CreateRedundantSensorTable(workspace, 0);
}

void TVirtualFixture::AddStation(const QString& station)
{
    TMsParameter p;
    InitStationParams(station, p);
    p.TimeZone = 26; // UTC + 1 h
    WriteStationParams(workspace, station, p, 0);
    CreateSensorTable(StationFolder(station), 0);
}

void TVirtualFixture::AddMeasured(const QString& station, const QString& sensor, int interval)
{
    TSsParameter p;
    InitSensorParams(sensor, p);
    p.Aperiodic = interval == 0 ? 1 : 0;
    p.Interval = interval;
    // The store is made only once the parameter row is written. Throwing ends the test at its
    // setup instead of letting a missing sensor show up later as wrong values.
    if (!WriteSensorParams(StationFolder(station), sensor, p, 0) ||
        !CreateSensorDataStore(StationFolder(station), sensor, 0))
        throw std::runtime_error("sensor not made");
}

void TVirtualFixture::Store(const QString& station, const QString& sensor, const std::vector<TValueRow>& rows,
                            int interval, bool computed)
{
    TDayWriterSettings settings;
    settings.StorageInterval = interval;
    // Both switches follow the one argument: updates leave a day stored as measured alone, while a
    // day stored as computed can be replaced.
    settings.AllDays = !computed;
    settings.Computed = computed;
    WriteRowsToSensor(StationFolder(station), sensor, rows, settings);
}

std::vector<TValueRow> TVirtualFixture::Grid(double first, double last, int interval,
                                             const std::function<double(double)>& value)
{
    std::vector<TValueRow> rows;
    // Starts one interval after first, so a day at 9000 tenths gives 96 rows, from 00:15 to 00:00
    // of the next day. Rounding at each step keeps errors of the day fractions from adding up. The
    // interval must be above zero, or t would stand still.
    for (double t = RoundToMilliseconds(first + double(interval) / TenthsPerDay); TimeNotAfter(t, last);
         t = RoundToMilliseconds(t + double(interval) / TenthsPerDay))
        rows.push_back({t, value(t), 0});
    return rows;
}

void TVirtualFixture::AddVirtual(const QString& station, TSsParameter& p)
{
    const QString folder = StationFolder(station);
    if (!WriteSensorParams(folder, p.Nr, p, 0) || !CreateSensorDataStore(folder, p.Nr, 0))
        throw std::runtime_error("virtual sensor not made");
    // Written last, so a sensor that could not be made leaves no links behind.
    WriteSourceLinks(workspace, station + QLatin1Char('/') + p.Nr, p);
}

TSsParameter TVirtualFixture::Params(const QString& station, const QString& sensor) const
{
    TSsParameter p;
    if (!ReadSensorParams(nullptr, StationFolder(station), sensor, 0, p))
        throw std::runtime_error("sensor not read");
    return p;
}

std::vector<TStoredValue> TVirtualFixture::Read(const QString& station, const QString& sensor) const
{
    std::vector<TStoredValue> values;
    TBinSensorData series(StationFolder(station), sensor, TDisplayChainParams{}, 0);
    // A time of zero or less ends the loop too and so never gets into the result.
    for (series.First(); !series.AtEnd && series.CurTime > 0; series.MoveBy(1))
        values.push_back({series.CurTime, series.CurValue, series.CurFlags});
    return values;
}

std::vector<std::tuple<double, double, QString>> TVirtualFixture::Marks(const QString& station,
                                                                        const QString& sensor) const
{
    std::vector<std::tuple<double, double, QString>> rows;
    TTable table;
    table.DatabaseName = StationFolder(station);
    table.TableName = InvalidRangeTableName(sensor);
    // No table counts as no marks. Otherwise the rows keep the table's order, which tests
    // expecting several marks rely on.
    if (!table.Exists())
        return rows;
    table.Open();
    for (table.First(); !table.Eof(); table.Next())
        rows.emplace_back(table.FieldByName("START").AsDateTime(), table.FieldByName("END").AsDateTime(),
                          table.FieldByName("SOURCE").AsString());
    return rows;
}

void TVirtualFixture::ClearMarks(const QString& station, const QString& sensor)
{
    TTable table;
    table.DatabaseName = StationFolder(station);
    table.TableName = InvalidRangeTableName(sensor);
    // There is no check for the table here, so the sensor must have been marked before.
    table.Open();
    table.EmptyTable();
}

void TVirtualFixture::Mark(const QString& station, const QString& sensor, double start, double end,
                           const QString& source)
{
    TTable table;
    table.DatabaseName = StationFolder(station);
    table.TableName = InvalidRangeTableName(sensor);
    if (!table.Exists())
        CreateInvalidRangeTable(StationFolder(station), sensor);
    table.Open();
    table.Append();
    table.FieldByName("START").SetAsDateTime(start);
    table.FieldByName("END").SetAsDateTime(end);
    table.FieldByName("SOURCE").SetAsString(source);
    table.Post();
}

void TVirtualFixture::MakeFloatTable(const QString& station, const QString& name, const QStringList& fields,
                                     const std::vector<std::vector<double>>& rows)
{
    TTable table;
    table.DatabaseName = StationFolder(station);
    table.TableName = name;
    for (const QString& field : fields)
        table.FieldDefs.push_back({field, TFieldType::Float, 0, false});
    table.CreateTable(true);
    table.Open();
    for (const std::vector<double>& row : rows) {
        table.Append();
        // A row needs at least as many numbers as there are fields, since the index is not
        // checked.
        for (int i = 0; i < fields.size(); ++i)
            table.FieldByName(fields[i]).SetAsFloat(row[size_t(i)]);
        table.Post();
    }
}

void TVirtualFixture::MakeValidityList(const QString& station, const QString& name,
                                       const std::vector<std::pair<double, int>>& rows)
{
    TTable table;
    table.DatabaseName = StationFolder(station);
    table.TableName = name;
    table.FieldDefs = {{"VDATE", TFieldType::Date, 0, false}, {"INDEX", TFieldType::Integer, 0, false}};
    // The primary key allows one table number per date; callers may pass the dates unsorted.
    table.IndexDefs = {{QString(), {"VDATE"}, ixPrimary}};
    table.CreateTable(true);
    table.Open();
    for (const auto& [date, index] : rows) {
        table.Append();
        table.FieldByName("VDATE").SetAsDateTime(date);
        table.FieldByName("INDEX").SetAsInteger(index);
        table.Post();
    }
}

TVSUpdateOutcome TVirtualFixture::Update(const QString& station, const QString& sensor, bool silent,
                                         IVSUpdateView* view)
{
    return UpdateVirtualSensorNow(workspace, station, sensor, Params(station, sensor), 0, silent, view);
}

TSsParameter FormulaSensor(const QString& number, int interval, const QStringList& sources,
                           const QString& formula)
{
    TSsParameter p;
    InitSensorParams(number, p);
    p.Interval = interval;
    p.Aperiodic = interval == 0 ? 1 : 0;
    p.VirtualType = vtFormula;
    auto def = std::make_unique<TViFormel>();
    for (int i = 0; i < sources.size(); ++i) {
        // Slots count from 1, so the first source is X1: "0000000001/0002" puts station 0000000001
        // and sensor 0002 into slot 1.
        def->SourceStation[i + 1] = sources[i].section(QLatin1Char('/'), 0, 0);
        def->SourceSensor[i + 1] = sources[i].section(QLatin1Char('/'), 1, 1);
    }
    def->Formula[1] = formula;
    p.VirtualDef = std::move(def);
    return p;
}
