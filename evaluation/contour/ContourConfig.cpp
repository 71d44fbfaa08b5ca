/*
 * Stores named contour configurations in workspace tables and reads them back. The index in a
 * configuration's main row forms the names of its sensor and level tables, so saving and loading
 * both settle the row first and then follow its index. The side tables are filled only after the
 * main row is posted, so a save that reports TableFailed may already have changed that row. Two
 * helpers turn loaded values into a level list and into the settings for reading sample points.
 */
#include "evaluation/contour/ContourConfig.h"

#include "core/base/ProgramOptionsLock.h"
#include "core/db/ConfigNames.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "platform/table/Table.h"

#include <algorithm>
#include <memory>

namespace {

const QString ConfigTable = QStringLiteral("CONTOURCFG");

QString SensorTableName(const QString& index)
{
    return QStringLiteral("CSL_") + index;
}

QString LevelTableName(const QString& index)
{
    return QStringLiteral("CLL_") + index;
}

// Asked before the table is opened for saving, so that a folder without one gets it created first.
bool ConfigTableExists(const QString& folder)
{
    TTable table;
    table.DatabaseName = folder;
    table.TableName = ConfigTable;
    return table.Exists();
}

// Walks the whole table and leaves the cursor at its end, so the caller must not depend on the
// current row afterwards.
QStringList StoredIndexes(TTable& table)
{
    QStringList used;
    for (table.First(); !table.Eof(); table.Next())
        used << table.FieldByName(QStringLiteral("INDEX")).AsString();
    return used;
}

// Fills the current row only; the caller puts the table into edit or append state before and posts
// after. INDEX is left to the caller too, because an existing row must keep the one that names its
// side tables.
void WriteConfigRow(TTable& table, const TContourConfig& c)
{
    auto field = [&table](const char* name) -> TField& { return table.FieldByName(QLatin1String(name)); };
    field("NAME").SetAsString(c.Name);
    field("DATETIME").SetAsDateTime(c.DateTime);
    field("VALTYPE").SetAsInteger(c.ValueType);
    field("SRCTYPE").SetAsInteger(c.SourceType);
    field("COORDTYPE").SetAsInteger(c.Coordinates);
    field("DELTATYPE").SetAsInteger(c.DistanceToSurface ? 1 : 0);
    // The grid is square, so one size goes into both dimensions; ReadConfigRow takes it back from
    // GRIDDIMX alone.
    field("GRIDDIMX").SetAsInteger(c.GridSize);
    field("GRIDDIMY").SetAsInteger(c.GridSize);
    field("GRIDMETHOD").SetAsInteger(c.Method);
    field("P_INT1").SetAsInteger(c.Exponent);
    field("XMIN").SetAsFloat(c.XMin);
    field("XMAX").SetAsFloat(c.XMax);
    field("YMIN").SetAsFloat(c.YMin);
    field("YMAX").SetAsFloat(c.YMax);
    field("LABELING").SetAsBoolean(c.Label);
    field("VORKOMMA").SetAsInteger(c.Before);
    field("NACHKOMMA").SetAsInteger(c.After);
    field("MULTICOLOR").SetAsBoolean(c.Multicolour);
}

void ReadConfigRow(TTable& table, TContourConfig& c)
{
    auto field = [&table](const char* name) -> const TField& { return table.FieldByName(QLatin1String(name)); };
    c.Name = field("NAME").AsString();
    // Out-of-range types are pulled to the nearest bound: a stored 7 becomes 3 and a stored -1
    // becomes 0. The other numbers are taken as stored.
    c.ValueType = std::clamp(field("VALTYPE").AsInteger(), 0, 3);
    c.SourceType = std::clamp(field("SRCTYPE").AsInteger(), 0, 2);
    c.DateTime = field("DATETIME").AsDateTime();
    c.Coordinates = field("COORDTYPE").AsInteger();
    // Only 1 counts as set; any other stored number reads as false.
    c.DistanceToSurface = field("DELTATYPE").AsInteger() == 1;
    c.GridSize = field("GRIDDIMX").AsInteger();
    c.Method = field("GRIDMETHOD").AsInteger();
    c.Exponent = field("P_INT1").AsInteger();
    c.XMin = field("XMIN").AsFloat();
    c.XMax = field("XMAX").AsFloat();
    c.YMin = field("YMIN").AsFloat();
    c.YMax = field("YMAX").AsFloat();
    c.Label = field("LABELING").AsBoolean();
    c.Before = field("VORKOMMA").AsInteger();
    c.After = field("NACHKOMMA").AsInteger();
    c.Multicolour = field("MULTICOLOR").AsBoolean();
}

// Opens a configuration's own table exclusively and replaces its rows.
template <class TFill>
bool RefillTable(const QString& folder, const QString& name, TFill fill)
{
    // A failed opening returns before anything is emptied, so the old rows then stay.
    auto table = OpenWorkspaceTable(folder, name, 0, TOpenMode::Exclusive);
    if (!table)
        return false;
    table->EmptyTable();
    fill(*table);
    table->Close();
    return true;
}

} // namespace

TContourLevels LevelsOfRows(const std::vector<TContourLevelRow>& rows, const QString& format)
{
    TContourLevels levels;
    for (const TContourLevelRow& row : rows)
        levels.Append({FormatLevel(row.Level, format), row.Label, row.Color});
    // Sorted once after the last row, so the order in which the rows were stored does not matter.
    levels.Sort();
    return levels;
}

QString FirstFreeConfigIndex(const QStringList& used)
{
    for (int i = 0; i <= 999; ++i) {
        // Pads to three decimal digits, so 7 gives "007". With "000", "001" and "003" in use the
        // result is "002". The comparison is by exact text, so a stored "2" would not block "002".
        const QString index = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        if (!used.contains(index))
            return index;
    }
    return {};
}

TContourConfigResult SaveContourConfig(const QString& folder, int workspace, const TContourConfig& config)
{
    if (!ConfigTableExists(folder))
        CreateContourConfigTable(folder, workspace);
    auto table = OpenWorkspaceTable(folder, ConfigTable, workspace);
    if (!table)
        return TContourConfigResult::TableFailed;
    QString index;
    // Decides more than edit or append: only a new name also gets its two side tables created
    // further down.
    const bool known = LocateConfigName(*table, config.Name);
    if (known) {
        index = table->FieldByName(QStringLiteral("INDEX")).AsString();
        // The stored index becomes part of table names, so one that is not plain is refused before
        // the row is edited.
        if (!IsPlainTableName(index))
            return TContourConfigResult::TableFailed;
        table->Edit();
    } else {
        // The scan moves the table's cursor, so it has to finish before Append starts the new row.
        index = FirstFreeConfigIndex(StoredIndexes(*table));
        if (index.isEmpty())
            return TContourConfigResult::NoFreeIndex;
        table->Append();
        table->FieldByName(QStringLiteral("INDEX")).SetAsString(index);
    }
    WriteConfigRow(*table, config);
    table->Post();
    table->Close();

    if (!known)
        CreateContourSensorTable(folder, index);
    // The sensors are written in list order, and loading reads them back in table order.
    const bool sensorsWritten = RefillTable(folder, SensorTableName(index), [&config](TTable& t) {
        for (const QString& sensor : config.Sensors) {
            t.Append();
            t.FieldByName(QStringLiteral("SENSOR")).SetAsString(sensor);
            t.Post();
        }
    });
    if (!sensorsWritten)
        return TContourConfigResult::TableFailed;
    if (!known)
        CreateContourLevelTable(folder, index);
    const bool levelsWritten = RefillTable(folder, LevelTableName(index), [&config](TTable& t) {
        for (const TContourLevelRow& level : config.Levels) {
            t.Append();
            t.FieldByName(QStringLiteral("LEVEL")).SetAsFloat(level.Level);
            t.FieldByName(QStringLiteral("LABEL_THIS")).SetAsBoolean(level.Label);
            // The field is a signed integer, so a colour with its top bit set is stored as a
            // negative number: 0xFF000000 becomes -16777216. Loading casts it back to the same
            // unsigned value.
            t.FieldByName(QStringLiteral("COLOR")).SetAsInteger(int(level.Color));
            t.Post();
        }
    });
    return levelsWritten ? TContourConfigResult::Done : TContourConfigResult::TableFailed;
}

TContourConfigResult LoadContourConfig(const QString& folder, int workspace, const QString& name,
                                       TContourConfig& config)
{
    auto table = OpenWorkspaceTable(folder, ConfigTable, workspace);
    if (!table)
        return TContourConfigResult::TableFailed;
    if (!LocateConfigName(*table, name))
        return TContourConfigResult::NotFound;
    const QString index = table->FieldByName(QStringLiteral("INDEX")).AsString();
    if (!IsPlainTableName(index))
        return TContourConfigResult::TableFailed;
    // Everything is gathered in a local copy, so a side table that fails to open leaves the
    // caller's config as it was.
    TContourConfig loaded;
    ReadConfigRow(*table, loaded);
    table->Close();

    auto sensors = OpenWorkspaceTable(folder, SensorTableName(index), 0);
    if (!sensors)
        return TContourConfigResult::TableFailed;
    for (sensors->First(); !sensors->Eof(); sensors->Next())
        loaded.Sensors << sensors->FieldByName(QStringLiteral("SENSOR")).AsString();
    auto levels = OpenWorkspaceTable(folder, LevelTableName(index), 0);
    if (!levels)
        return TContourConfigResult::TableFailed;
    for (levels->First(); !levels->Eof(); levels->Next())
        loaded.Levels.push_back({levels->FieldByName(QStringLiteral("LEVEL")).AsFloat(),
                                 levels->FieldByName(QStringLiteral("LABEL_THIS")).AsBoolean(),
                                 std::uint32_t(levels->FieldByName(QStringLiteral("COLOR")).AsInteger())});
    // Reached only when the row and both side tables were read; it replaces the whole config,
    // including the lists it held before.
    config = loaded;
    return TContourConfigResult::Done;
}

// The time comes from instant alone; the DateTime stored in config is not consulted here.
TSampleSettings ContourSampleSettings(const TContourConfig& config, const QString& workspacePath, int workspace,
                                      double instant)
{
    TSampleSettings s;
    s.WorkspacePath = workspacePath;
    s.Workspace = workspace;
    s.ValueType = config.ValueType;
    s.SourceType = config.SourceType;
    s.Instant = instant;
    // COORDTYPE is loaded without bounds, so this is where an unknown number turns into
    // Gauss-Krueger.
    s.Coordinates = config.Coordinates == ccMapPosition ? ccMapPosition : ccGaussKrueger;
    s.DistanceToSurface = config.DistanceToSurface;
    // These two come from the program options at the time of the call, not from the configuration,
    // so the same stored configuration can give different settings after the options change.
    s.HeightForContour = CurrentProgramOptions().Height_For_Contour;
    s.YearMonthOffset = CurrentProgramOptions().Year_MonthOffset;
    return s;
}
