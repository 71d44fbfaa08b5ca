/*
 * Reads and changes rows in the tables of a workspace, its stations and the program folder. The
 * usual path is to open the table, find the row by its key, then edit, append or delete it; the
 * table is let go when its owning pointer leaves scope. Region members and configuration sets take
 * two steps, as a row in one table gives the name of the next. Invalid time spans pass from a
 * source sensor through the link table to the range table of each linked virtual sensor. Some
 * routines work on the global CurrentWorkspace, which must be set before they are called.
 */
#include "core/db/WorkspaceRows.h"

#include "core/base/ColumnFit.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "core/db/ConfigNames.h"
#include "core/db/DatabaseSessions.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceTables.h"
#include "platform/table/Table.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// The LAYER_NR of the WS_MAP row that is not a layer: its LAYER_NAME holds the map's name and its
// COLOR the number of layers.
constexpr int MapHeaderLayer = 99;

// Opens a table of the program folder in the default session.
std::unique_ptr<TTable> OpenProgramTable(const QString& tableName, TOpenMode mode = TOpenMode::Shared)
{
    auto table = std::make_unique<TTable>();
    table->DatabaseName = ProgramDir();
    table->TableName = tableName;
    table->Exclusive = mode == TOpenMode::Exclusive;
    table->ReadOnly = mode == TOpenMode::ReadOnly;
    if (!OpenTableEx(table, true, true))
        return nullptr;
    return table;
}

bool LocateText(TTable& table, const QString& field, const QString& value)
{
    // Ignores case, unlike the exact comparison in DeleteRowsWithValue. A hit leaves the cursor on
    // the row, so callers edit or delete it right away.
    return table.Locate({field}, {value}, loCaseInsensitive);
}

// Deletes every row whose field equals value exactly.
void DeleteRowsWithValue(TTable& table, const QString& field, const QString& value)
{
    table.First();
    while (!table.Eof()) {
        // Delete brings the next row under the cursor, so Next is called just when the row stays;
        // calling it after a delete would skip a row.
        if (table.FieldByName(field).AsString() == value)
            table.Delete();
        else
            table.Next();
    }
}

}  // namespace

// ---- Opening

std::unique_ptr<TTable> OpenWorkspaceTable(const QString& folder, const QString& tableName, int workspace,
                                           TOpenMode mode, bool showMessages)
{
    auto table = std::make_unique<TTable>();
    table->DatabaseName = folder;
    table->TableName = tableName;
    AssignFolderSession(*table, workspace);
    table->Exclusive = mode == TOpenMode::Exclusive;
    table->ReadOnly = mode == TOpenMode::ReadOnly;
    if (!OpenTableEx(table, true, showMessages))
        return nullptr;
    return table;
}

bool IsPlainTableName(const QString& name)
{
    // Checks names read from a table field before they become part of a table name: one with a
    // dot, slash or blank inside fails, and so does an empty one, as + asks for at least one
    // character.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    return plain.match(name).hasMatch();
}

// ---- Workspace list

void AddWorkspaceRow(int number, const QString& name, const QString& path)
{
    auto table = OpenProgramTable(QStringLiteral("WS_DATEI"));
    if (!table)
        return;
    table->Append();
    table->FieldByName("WS_NR").SetAsInteger(number);
    table->FieldByName("WS_NAME").SetAsString(name);
    table->FieldByName("WS_PATH").SetAsString(path);
    table->Post();
}

void DeleteWorkspaceRow(int number)
{
    auto table = OpenProgramTable(QStringLiteral("WS_DATEI"));
    if (table && table->Locate({"WS_NR"}, {number}))
        table->Delete();
}

void WriteEmptyHtmlFile(const QString& folder)
{
    WriteTextFile(QByteArray("<HTML>\r\n<HEAD></HEAD>\r\n<BODY></BODY>\r\n</HTML>\r\n"),
                  StoredFilePath(folder, QStringLiteral("empty.htm")), false);
}

// ---- Stations and regions

void DeleteStationRow(const QString& station)
{
    auto table = OpenWorkspaceTable(WorkspaceFolder(CurrentWorkspace), QStringLiteral("MS_DATEI"), CurrentWorkspace);
    if (table && LocateText(*table, "NR", station))
        table->Delete();
}

QString GetRegionMemberTable(int workspace, const QString& region)
{
    auto table = OpenWorkspaceTable(WorkspaceFolder(workspace), QStringLiteral("GB_DATEI"), workspace,
                                    TOpenMode::ReadOnly);
    // GB_NR is searched with the number filled up to 12 characters, so "12" is looked up as
    // "000000000012"; a longer number is not cut.
    if (!table || !LocateText(*table, "GB_NR", region.rightJustified(12, '0')))
        return {};
    const QString name = table->FieldByName("GB_MDATEI").AsString().trimmed();
    // The name comes from a table field and is used to open a table, so one that is not plain is
    // reported and then treated as if the region had no member table.
    if (!name.isEmpty() && !IsPlainTableName(name)) {
        ShowMessage(QStringLiteral("Region %1: membership table name \"%2\" is not valid and is ignored.")
                        .arg(region, name));
        return {};
    }
    return name;
}

namespace {

std::unique_ptr<TTable> OpenRegionMemberTable(int workspace, const QString& region)
{
    const QString name = GetRegionMemberTable(workspace, region);
    if (name.isEmpty())
        return nullptr;
    return OpenWorkspaceTable(WorkspaceFolder(workspace), name, workspace);
}

}  // namespace

void AddRegionMember(int workspace, const QString& station, const QString& region)
{
    auto table = OpenRegionMemberTable(workspace, region);
    if (!table)
        return;
    table->Append();
    table->FieldByName("GBM_MSNR").SetAsString(station);
    table->Post();
}

void RemoveRegionMember(int workspace, const QString& station, const QString& region)
{
    auto table = OpenRegionMemberTable(workspace, region);
    if (table && LocateText(*table, "GBM_MSNR", station))
        table->Delete();
}

void RenameRegionMemberRow(int workspace, const QString& region, const QString& oldNumber, const QString& newNumber)
{
    auto table = OpenRegionMemberTable(workspace, region);
    if (!table || !LocateText(*table, "GBM_MSNR", oldNumber))
        return;
    // An empty new number means that the station leaves the region: its row is deleted rather than
    // kept with an empty number.
    if (newNumber.isEmpty()) {
        table->Delete();
    } else {
        table->Edit();
        table->FieldByName("GBM_MSNR").SetAsString(newNumber);
        table->Post();
    }
}

// ---- Sensors

void DeleteSensorRows(const QString& station, const QString& sensor)
{
    const QString folder = WorkspaceFolder(CurrentWorkspace);
    if (StoredFileExists(folder, QStringLiteral("QUICKCFG3.DB"))) {
        if (auto table = OpenWorkspaceTable(folder, QStringLiteral("QUICKCFG3"), CurrentWorkspace)) {
            // The table holds rows of different stations, and sensor numbers can repeat between
            // them. The filter must be set before the sensor is located; otherwise the row of
            // another station could be deleted.
            table->SetFilter({"MS_NR"}, {station});
            if (LocateText(*table, "SS_NR", sensor))
                table->Delete();
        }
    }
    const QString stationFolder = BuildStationDir(folder, station);
    if (auto table = OpenWorkspaceTable(stationFolder, QStringLiteral("SS_DATEI"), CurrentWorkspace)) {
        if (LocateText(*table, "NR", sensor))
            table->Delete();
    }
}


bool DeleteRedundantSensorRow(const QString& workspaceFolder, const QString& station, const QString& sensor)
{
    if (!StoredFileExists(workspaceFolder, QStringLiteral("RED_SENS.DB")))
        return false;
    auto table = OpenWorkspaceTable(workspaceFolder, QStringLiteral("RED_SENS"), 0);
    // The key joins station and sensor without the slash that SensorId puts between them; the
    // functions that work on RED_SENS must keep to this one form.
    if (!table || !LocateText(*table, "MS_SS_NR", station + sensor))
        return false;
    table->Delete();
    return true;
}

void SetRedundantSensorDestination(int workspace, int destination, const QString& station, const QString& sensor,
                                   const QString& installationId)
{
    auto table = OpenWorkspaceTable(WorkspaceFolder(workspace), QStringLiteral("RED_SENS"), workspace);
    if (!table)
        return;
    const QString key = station + sensor;
    // An existing row is changed and a missing one appended, so setting a destination again does
    // not add a second row for the same key.
    if (LocateText(*table, "MS_SS_NR", key))
        table->Edit();
    else
        table->Append();
    table->FieldByName("MS_SS_NR").SetAsString(key);
    table->FieldByName("V3DST_ID").SetAsString(installationId.left(15));
    table->FieldByName("DEST_IDX").SetAsInteger(destination);
    table->Post();
}

int GetRedundantSensorDestination(int workspace, const QString& station, const QString& sensor)
{
    auto table =
        OpenWorkspaceTable(WorkspaceFolder(workspace), QStringLiteral("RED_SENS"), workspace, TOpenMode::ReadOnly);
    // A table that does not open or a missing row gives 0, which the caller cannot tell from a
    // stored 0.
    if (!table || !LocateText(*table, "MS_SS_NR", station + sensor))
        return 0;
    return table->FieldByName("DEST_IDX").AsInteger();
}

void SetUvfNumber(const QString& workspaceFolder, const QString& station, const QString& uvfNumber)
{
    auto table = OpenWorkspaceTable(workspaceFolder, QStringLiteral("UVFNR"), 0);
    if (!table)
        return;
    const bool found = LocateText(*table, "MSNR", station);
    if (uvfNumber.isEmpty()) {
        if (found)
            table->Delete();
        return;
    }
    if (found)
        table->Edit();
    else
        table->Append();
    table->FieldByName("MSNR").SetAsString(station);
    table->FieldByName("UVFNR").SetAsString(uvfNumber.left(15));
    table->Post();
}

// ---- Virtual sensors

void SplitSensorId(const QString& id, QString& station, QString& sensor)
{
    // Undoes SensorId for a station number of 10 characters: "0000000012/0100" gives station
    // "0000000012" and, past the slash at index 10, sensor "0100". An id that is too short gives
    // an empty sensor, not an error.
    station = id.left(10);
    sensor = id.mid(11, 4);
}

QString SensorId(const QString& station, const QString& sensor)
{
    return station + '/' + sensor;
}

void DeleteSourceLinks(const QString& workspaceFolder, const QString& virtualId)
{
    if (auto table = OpenWorkspaceTable(workspaceFolder, QStringLiteral("SS_TO_VS"), 0))
        DeleteRowsWithValue(*table, "VIRTUAL", virtualId);
}

QString GetVirtualSensorOfSource(const QString& workspaceFolder, const QString& sourceId)
{
    auto table = OpenWorkspaceTable(workspaceFolder, QStringLiteral("SS_TO_VS"), 0, TOpenMode::ReadOnly);
    if (!table)
        return {};
    QString result;
    // The loop runs to the end without stopping at a match, so with several links of one source
    // the last row counts. The comparison is exact, also in case.
    for (table->First(); !table->Eof(); table->Next()) {
        if (table->FieldByName("SOURCE").AsString() == sourceId)
            result = table->FieldByName("VIRTUAL").AsString();
    }
    return result;
}

void AddInvalidRange(const QString& stationFolder, const QString& sensor, double start, double end,
                     const QString& sourceId)
{
    const QString tableName = InvalidRangeTableName(sensor);
    if (!StoredFileExists(stationFolder, tableName + QStringLiteral(".DB"))) {
        // A failed creation is not reported here because the open below decides: if the table is
        // there after all, the range is added, otherwise the function returns without a message.
        try {
            CreateInvalidRangeTable(stationFolder, sensor);
        } catch (const std::exception&) {
        }
    }
    auto ranges = OpenWorkspaceTable(stationFolder, tableName, 0, TOpenMode::Shared, false);
    if (!ranges)
        return;
    ranges->Append();
    ranges->FieldByName("START").SetAsDateTime(start);
    ranges->FieldByName("END").SetAsDateTime(end);
    ranges->FieldByName("SOURCE").SetAsString(sourceId);
    ranges->Post();
}

void MarkVirtualSensorsInvalid(const QString& workspaceFolder, const QString& sourceId, double start, double end)
{
    auto links = OpenWorkspaceTable(workspaceFolder, QStringLiteral("SS_TO_VS"), 0, TOpenMode::ReadOnly);
    // Leaves early when no link names the source. This search ignores case, so the loop still has
    // to compare each row exactly.
    if (!links || !LocateText(*links, "SOURCE", sourceId))
        return;
    for (links->First(); !links->Eof(); links->Next()) {
        if (links->FieldByName("SOURCE").AsString() != sourceId)
            continue;
        try {
            QString station, sensor;
            SplitSensorId(links->FieldByName("VIRTUAL").AsString(), station, sensor);
            const double offset = links->FieldByName("OFFSET").AsFloat();
            // Moves the span to the virtual sensor's own time and cuts both ends to whole days.
            // With offset 0.5, a span from 100.6 to 100.9 becomes 100.1 to 100.4; both ends are
            // floored to 100, and the end is then raised to 101 so that the range has a length.
            const double first = std::floor(start - offset);
            double last = std::floor(end - offset);
            if (last == first)
                last += 1;
            AddInvalidRange(BuildStationDir(workspaceFolder, station), sensor, first, last, sourceId);
        } catch (const std::exception& error) {
            // One broken virtual sensor must not stop the others from being marked.
            LogProgramLine(QStringLiteral("Marking virtual sensor of %1 failed: %2").arg(sourceId, error.what()));
        }
    }
}

void ResetInvalidRanges(const QString& stationFolder, const QString& sensor)
{
    try {
        const QString tableName = InvalidRangeTableName(sensor);
        if (!StoredFileExists(stationFolder, tableName + QStringLiteral(".DB")))
            CreateInvalidRangeTable(stationFolder, sensor);
        auto table = OpenWorkspaceTable(stationFolder, tableName, 0, TOpenMode::Exclusive, false);
        if (!table)
            return;
        table->EmptyTable();
        // The emptied table gets one row with START and END at 0 and SOURCE "0", so it is not left
        // without rows.
        table->Append();
        table->FieldByName("START").SetAsDateTime(0);
        table->FieldByName("END").SetAsDateTime(0);
        table->FieldByName("SOURCE").SetAsString(QStringLiteral("0"));
        table->Post();
    } catch (const std::exception& error) {
        LogProgramLine(QStringLiteral("Resetting invalid ranges of %1 failed: %2").arg(sensor, error.what()));
    }
}

namespace {

void WriteValidityRows(const QString& stationFolder, const QString& tableName, const TObjectItemList& items)
{
    auto table = OpenWorkspaceTable(stationFolder, tableName, GetWorkspaceOfStationDir(stationFolder),
                                    TOpenMode::Exclusive);
    if (!table)
        return;
    // The old rows go first, so items must be the complete list and not just the changes.
    table->EmptyTable();
    for (const TObjectItem& item : items) {
        bool okDate = false;
        bool okIndex = false;
        // Object holds the date, whose time of day is floored away. The index is read from the
        // three characters after the first one: "x 12 rest" gives " 12", which is trimmed and read
        // as 12.
        const double day = std::floor(item.Object.toDouble(&okDate));
        const int index = item.Text.mid(1, 3).trimmed().toInt(&okIndex);
        if (!okDate || !okIndex || item.Object.isNull())
            continue;
        try {
            table->Append();
            table->FieldByName("VDATE").SetAsDateTime(day);
            table->FieldByName("INDEX").SetAsInteger(index);
            table->Post();
        } catch (const EDatabaseError&) {
            table->Cancel();  // a second table for the same day: the first one stays
        }
    }
}

}  // namespace

void WriteEtaValidityTable(const QString& stationFolder, const TObjectItemList& items, int n)
{
    WriteValidityRows(stationFolder, EtaValidityTableName(n), items);
}

void WriteTableValidityTable(const QString& stationFolder, const TObjectItemList& items, const QString& sensor)
{
    WriteValidityRows(stationFolder, TableValidityTableName(sensor), items);
}

// ---- Map layers

namespace {

std::unique_ptr<TTable> OpenCurrentMapTable()
{
    return OpenWorkspaceTable(WorkspaceFolder(CurrentWorkspace), QStringLiteral("WS_MAP"), CurrentWorkspace,
                              TOpenMode::Exclusive);
}

}  // namespace

void WriteMapHeaderRow(int mapNumber, const QString& mapName)
{
    auto table = OpenCurrentMapTable();
    // Without a header row nothing is written. COLOR is left alone below, as in this row it holds
    // the layer count that DeleteMapLayer reads.
    if (!table || !table->Locate({"LAYER_NR"}, {MapHeaderLayer}))
        return;
    table->Edit();
    table->FieldByName("MAP_NR").SetAsInteger(mapNumber);
    table->FieldByName("LAYER_NAME").SetAsString(mapName);
    table->Post();
}

void AppendMapLayerRow(TTable& table, int layer, const QString& path, const QString& name, const QString& kind,
                       int color)
{
    table.Append();
    table.FieldByName("MAP_NR").SetAsInteger(1);
    table.FieldByName("LAYER_NR").SetAsInteger(layer);
    table.FieldByName("LAYER_PATH").SetAsString(path);
    table.FieldByName("LAYER_NAME").SetAsString(name);
    table.FieldByName("LAYER_TYPE").SetAsString(kind);
    table.FieldByName("COLOR").SetAsInteger(color);
    table.Post();
}

void DeleteMapLayer(int workspace, int layer)
{
    auto table =
        OpenWorkspaceTable(WorkspaceFolder(workspace), QStringLiteral("WS_MAP"), workspace, TOpenMode::Exclusive);
    if (!table || !table->Locate({"LAYER_NR"}, {MapHeaderLayer}))
        return;
    // count is the number before this deletion, and the test and the loop below rely on that old
    // value; the header row already gets the reduced one.
    const int count = table->FieldByName("COLOR").AsInteger();
    table->Edit();
    table->FieldByName("COLOR").SetAsInteger(count - 1);
    table->Post();
    if (count > 0) {
        if (!table->Locate({"LAYER_NR"}, {layer}))
            return;
        table->Delete();
        // Closes the gap in the numbers. With 4 layers and layer 2 deleted, d = 2 turns 3 into 2
        // and d = 3 turns 4 into 3. The order must be upwards, so that number d is free by the
        // time the row d + 1 takes it.
        for (int d = layer; d <= count - 1; ++d) {
            if (table->Locate({"LAYER_NR"}, {d + 1})) {
                table->Edit();
                table->FieldByName("LAYER_NR").SetAsInteger(d);
                table->Post();
            }
        }
    } else {
        // With no layers counted, the header row is removed as well, and the reduced count posted
        // above goes with it.
        if (table->Locate({"LAYER_NR"}, {layer}))
            table->Delete();
        if (table->Locate({"LAYER_NR"}, {MapHeaderLayer}))
            table->Delete();
    }
}

void RenumberMapLayers(int mapNumber, const QStringList& names)
{
    auto table = OpenCurrentMapTable();
    if (!table)
        return;
    table->SetFilter({"MAP_NR"}, {mapNumber});
    for (table->First(); !table->Eof(); table->Next()) {
        if (table->FieldByName("LAYER_NR").AsInteger() == MapHeaderLayer)
            continue;
        table->Edit();
        // The new number is the 0-based place of the layer's name in names, compared exactly; a
        // name that is not in the list gives -1. The names must differ from each other, as indexOf
        // returns the first match.
        table->FieldByName("LAYER_NR").SetAsInteger(int(names.indexOf(table->FieldByName("LAYER_NAME").AsString())));
        table->Post();
    }
}

// ---- Configurations

bool WriteMultiGraphConfig(const QString& workspaceFolder, const QString& name, const QList<TMultiGraphCurve>& curves,
                           int workspace, double yMax, double yMin, double end, double start, int rightAxis, int active,
                           int count, const QString& extra)
{
    // The check comes before the table is created or opened, so a name that is refused there
    // leaves nothing behind.
    RequireColumnFit(QStringLiteral("NAME"), name, MultiGraphNameWidth);
    if (!StoredFileExists(workspaceFolder, QStringLiteral("MULTICFG.DB")))
        CreateMultiGraphTable(workspaceFolder, workspace);
    auto table = OpenWorkspaceTable(workspaceFolder, QStringLiteral("MULTICFG"), workspace);
    if (!table)
        return false;
    if (LocateConfigName(*table, name))
        table->Edit();
    else
        table->Append();
    table->FieldByName("NAME").SetAsString(name);
    table->FieldByName("COUNT").SetAsInteger(count);
    // Mind the parameter order: the end comes before the start and yMax before yMin. All four are
    // doubles, so swapped arguments still compile.
    table->FieldByName("STARTDT").SetAsDateTime(start);
    table->FieldByName("ENDDT").SetAsDateTime(end);
    table->FieldByName("ACTIVE").SetAsInteger(active);
    table->FieldByName("R_AXIS").SetAsInteger(rightAxis);
    table->FieldByName("YMIN").SetAsFloat(yMin);
    table->FieldByName("YMAX").SetAsFloat(yMax);
    table->FieldByName("EXTRA").SetAsString(extra);
    // Curve columns are filled for at most 6 curves and for no more than were given: count 8 with
    // 5 curves writes 5. COUNT itself keeps the number passed in.
    const int curveCount = qMin(qMin(count, 6), int(curves.size()));
    for (int n = 1; n <= curveCount; ++n) {
        const TMultiGraphCurve& curve = curves.at(n - 1);
        const QString s = QString::number(n);
        table->FieldByName("SENSOR" + s).SetAsString(SensorId(curve.Station, curve.Sensor));
        // Kind 1 packs two values into ValueType: the low byte is the value type and the part
        // above it the source type. 515 = 2 * 256 + 3 gives VALTYPE 3 and SRCTYPE 2. Other kinds
        // bring them in separate fields.
        if (curve.Kind == 1) {
            table->FieldByName("VALTYPE" + s).SetAsInteger(curve.ValueType & 0xFF);
            table->FieldByName("SRCTYPE" + s).SetAsInteger(curve.ValueType / 256);
            table->FieldByName("GRAPHTYPE" + s).SetAsInteger(0);
        } else {
            table->FieldByName("VALTYPE" + s).SetAsInteger(curve.ValueType);
            table->FieldByName("SRCTYPE" + s).SetAsInteger(curve.SourceType);
            table->FieldByName("GRAPHTYPE" + s).SetAsInteger(curve.GraphType);
        }
        table->FieldByName("COLOR" + s).SetAsInteger(curve.Color);
        table->FieldByName("TIMEDIF" + s).SetAsFloat(curve.TimeShift);
        table->FieldByName("YMIN" + s).SetAsFloat(curve.YMin);
        table->FieldByName("YMAX" + s).SetAsFloat(curve.YMax);
    }
    table->Post();
    return true;
}

void RemoveSensorFromMultiGraphs(const QString& workspaceFolder, const QString& sensorId)
{
    auto table = OpenWorkspaceTable(workspaceFolder, QStringLiteral("MULTICFG"), 0);
    if (!table)
        return;
    table->First();
    while (!table->Eof()) {
        const int count = qMin(table->FieldByName("COUNT").AsInteger(), 6);
        bool uses = false;
        for (int n = 1; n <= count && !uses; ++n)
            uses = table->FieldByName(QStringLiteral("SENSOR%1").arg(n)).AsString() == sensorId;
        // The whole configuration goes, not just the curve of this sensor. sensorId must have the
        // form that SensorId builds, as the comparison is exact.
        if (uses)
            table->Delete();
        else
            table->Next();
    }
}

namespace {

// For every row of a configuration table: deletes the sensor's rows from prefix + INDEX.
void RemoveSensorFromConfigSets(const QString& workspaceFolder, const QString& configTable, const QString& prefix,
                                const QString& sensorId)
{
    auto configs = OpenWorkspaceTable(workspaceFolder, configTable, 0, TOpenMode::ReadOnly);
    if (!configs)
        return;
    for (configs->First(); !configs->Eof(); configs->Next()) {
        const QString index = configs->FieldByName("INDEX").AsString().trimmed();
        // INDEX becomes part of a table name, "CSL_" and "7" giving "CSL_7". A value that is not
        // plain, an empty one included, is passed over and the loop goes on with the next
        // configuration.
        if (!IsPlainTableName(index))
            continue;
        if (auto set = OpenWorkspaceTable(workspaceFolder, prefix + index, 0))
            DeleteRowsWithValue(*set, "SENSOR", sensorId);
    }
}

}  // namespace

void RemoveSensorFromContours(const QString& workspaceFolder, const QString& sensorId)
{
    RemoveSensorFromConfigSets(workspaceFolder, QStringLiteral("CONTOURCFG"), QStringLiteral("CSL_"), sensorId);
}

void RemoveSensorFromAutoExports(const QString& workspaceFolder, const QString& sensorId)
{
    if (StoredFileExists(workspaceFolder, QStringLiteral("AUTOEXPO.DB")))
        RemoveSensorFromConfigSets(workspaceFolder, QStringLiteral("AUTOEXPO"), QStringLiteral("EXPO"), sensorId);
}

void FillConfigNameList(int workspace, TObjectItemList& list, const QString& tableName)
{
    list.clear();
    const QString folder = WorkspaceFolder(workspace);
    // A workspace without a folder has no configurations (never those of the current folder).
    if (folder.isEmpty() || !StoredFileExists(folder, tableName + QStringLiteral(".DB")))
        return;
    auto table = OpenWorkspaceTable(folder, tableName, workspace, TOpenMode::ReadOnly);
    if (!table)
        return;
    // For SCR_CFG each item carries its INDEX in Object, with 0 for a text that is not a number;
    // for other tables Object stays empty.
    const bool withIndex = tableName.compare(QLatin1String("SCR_CFG"), Qt::CaseInsensitive) == 0;
    for (table->First(); !table->Eof(); table->Next()) {
        TObjectItem item{table->FieldByName("NAME").AsString(), QVariant()};
        if (withIndex)
            item.Object = table->FieldByName("INDEX").AsString().trimmed().toInt();
        list << item;
    }
}

void FillMessageAddressList(TObjectItemList& list)
{
    // The flag is read once and picks both the folder and the session, which have to belong
    // together.
    const bool local = UseLocalMessageTables;
    const QString folder = local ? LocalMessageDir : SharedMessageDir;
    auto addRows = [&](const QString& tableName) {
        auto table = std::make_unique<TTable>();
        AssignTableSession(*table, local ? DefaultSessionKind : SharedSessionKind, 0);
        table->DatabaseName = folder;
        table->TableName = tableName;
        table->ReadOnly = true;
        // This return leaves just the lambda: when one table does not open, its heading stays
        // without entries and the other table is still read.
        if (!OpenTableEx(table, true, true))
            return;
        // The entries are indented under their heading and carry their INDEX in Object. The
        // headings have an empty Object, which tells the two kinds of line apart.
        for (table->First(); !table->Eof(); table->Next())
            list << TObjectItem{"   " + table->FieldByName("NAME").AsString(), table->FieldByName("INDEX").AsInteger()};
    };
    list << TObjectItem{LangText(814).leftJustified(40, '-'), QVariant()};
    addRows(QStringLiteral("V3MSGADR"));
    list << TObjectItem{LangText(815).leftJustified(40, '-'), QVariant()};
    addRows(QStringLiteral("V3ADGRPS"));
}
