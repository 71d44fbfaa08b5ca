/*
 * Turns a request for a stored export configuration into a plan that the batch run can work
 * through. PrepareBatchExport finds the configuration's row in AUTOEXPO, takes its INDEX, opens
 * EXPO<INDEX> and reads the rows into items. The items get their region, station and sensor names
 * from the station tree when the workspace is loaded, otherwise from its tables. The helpers pass
 * a reason up through resultText, where an empty text means that no fault has been described yet.
 */
#include "export/batch/BatchExportPlan.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "core/db/ConfigNames.h"
#include "core/db/WorkspaceRows.h"
#include "core/stations/StationTree.h"
#include "platform/table/Table.h"

namespace {

constexpr int TableNotAccessibleText = 485;

// Opens a table of the workspace folder; on failure resultText is text 485 for its file.
std::unique_ptr<TTable> OpenConfigTable(const TBatchExportPlan& plan, const QString& tableName, TOpenMode mode,
                                        QString& resultText)
{
    std::unique_ptr<TTable> table = OpenWorkspaceTable(plan.WorkspacePath, tableName, plan.Workspace, mode, false);
    if (!table)
        resultText = LangText1(TableNotAccessibleText, plan.WorkspacePath + tableName + QStringLiteral(".DB"));
    return table;
}

QString FieldText(TTable& table, const char* field)
{
    return table.FieldByName(QLatin1String(field)).AsString();
}

// The configuration's INDEX; empty when the row is missing. By name the row's DATETIME becomes end.
QString FindConfigIndex(TTable& autoExpo, const TBatchExportRequest& request, QString& resultText)
{
    if (request.ByIndex) {
        // Stored indexes have three digits, so a job's "7" is looked up as "007".
        const QString index = PadLeft(request.Configuration, 3, u'0');
        if (!autoExpo.Locate({QStringLiteral("INDEX")}, {index}, loCaseInsensitive)) {
            resultText = QStringLiteral("Exportindex %1 not found!").arg(index);
            return {};
        }
        return FieldText(autoExpo, "INDEX").trimmed();
    }
    // A missing name leaves resultText empty; PrepareBatchExport recognises the empty index with
    // the empty text and supplies the message.
    if (!LocateConfigName(autoExpo, request.Configuration))
        return {};
    // The row is stamped while the plan is being made, before a single sensor is exported, which
    // is why AUTOEXPO is opened shared and not read-only. A job, which comes by index, has
    // returned above and leaves DATETIME alone.
    autoExpo.Edit();
    autoExpo.FieldByName(QStringLiteral("DATETIME")).SetAsDateTime(request.End);
    autoExpo.Post();
    return FieldText(autoExpo, "INDEX").trimmed();
}

// The NAME of the row whose key field equals key; empty when the table or the row is missing.
QString NameInTable(const QString& folder, const QString& tableName, int workspace, const QString& keyField,
                    const QString& key, const char* nameField)
{
    std::unique_ptr<TTable> table = OpenWorkspaceTable(folder, tableName, workspace, TOpenMode::ReadOnly, false);
    if (!table || !table->Locate({keyField}, {key}))
        return {};
    return FieldText(*table, nameField);
}

// Takes the names from the tree already in memory, so no table is opened per item. When the
// station is not found, SensorName stays as it was, and ReadItems decides by that field whether
// the item is kept.
void FillNamesFromTree(const TStationTree& tree, int workspace, TExportInfo& item)
{
    if (const TTreeNode* region = FindRegionNode(tree, workspace, item.RegionNumber))
        item.RegionName = region->Data() ? region->Data()->Name : QString();
    const TTreeNode* station = FindStationNode(tree, workspace, item.StationNumber);
    if (!station || !station->Data())
        return;
    item.StationName = station->Data()->Name;
    // The sensors are the direct children of the station node; the first one with the item's
    // number gives the name.
    for (int i = 0; i < station->Count(); ++i) {
        const TTreeNode* sensor = station->Item(i);
        if (sensor->Data() && sensor->Data()->Number == item.SensorNumber) {
            item.SensorName = sensor->Data()->Name;
            return;
        }
    }
}

// Opens up to three tables for one item: regions and stations lie in the workspace folder, the
// sensors in the station's own folder.
void FillNamesFromTables(const TBatchExportPlan& plan, TExportInfo& item)
{
    const QString& folder = plan.WorkspacePath;
    item.RegionName = NameInTable(folder, QStringLiteral("GB_DATEI"), plan.Workspace, QStringLiteral("GB_NR"),
                                  item.RegionNumber, "GB_TEXT");
    item.StationName =
        NameInTable(folder, QStringLiteral("MS_DATEI"), plan.Workspace, QStringLiteral("NR"), item.StationNumber, "NAME");
    QString stationFolder;
    // A station number that yields no folder is treated like a missing sensor: SensorName stays
    // unset here and the remaining items are still read.
    try {
        stationFolder = StationFolderPath(folder, item.StationNumber);
    } catch (const EInvalidNumber&) {
        return;
    }
    item.SensorName = NameInTable(stationFolder, QStringLiteral("SS_DATEI"), plan.Workspace, QStringLiteral("NR"),
                                  item.SensorNumber, "NAME");
}

// Reads every row of EXPO<INDEX>; an item whose sensor has no name is dropped.
void ReadItems(TTable& sensors, TBatchExportPlan& plan)
{
    // A null tree selects the lookup in the tables, both for a workspace that is not loaded and
    // when there is no main tree.
    const TStationTree* tree = WorkspaceLoaded[size_t(plan.Workspace)] ? MainStationTree() : nullptr;
    for (sensors.First(); !sensors.Eof(); sensors.Next()) {
        TExportInfo item;
        QString error;
        // An unreadable row costs only that row: it is logged and the loop goes on.
        if (!item.ReadFromTable(sensors, error)) {
            LogProgramLine(QStringLiteral("Export configuration %1: row not read: %2").arg(plan.ConfigIndex, error));
            continue;
        }
        item.WorkspacePath = plan.WorkspacePath;
        if (tree)
            FillNamesFromTree(*tree, plan.Workspace, item);
        else
            FillNamesFromTables(plan, item);
        if (item.SensorName.isEmpty()) {
            LogProgramLine(QStringLiteral("Export configuration %1: sensor %2/%3 not found, left out")
                               .arg(plan.ConfigIndex, item.StationNumber, item.SensorNumber));
            continue;
        }
        // Items keep the order of the table rows, and the run exports them in this order.
        plan.Items.push_back(std::move(item));
    }
}

} // namespace

bool PrepareBatchExport(const TBatchExportRequest& request, TBatchExportPlan& plan, QString& resultText)
{
    resultText.clear();
    // This also resets JobLastRun, which is not filled here, so a caller that needs it must set it
    // after this call.
    plan = {};
    plan.Workspace = request.Workspace;
    plan.Start = request.Start;
    plan.End = request.End;
    plan.WorkspacePath = WorkspaceFolder(request.Workspace);
    if (plan.WorkspacePath.isEmpty()) {
        resultText = QStringLiteral("Invalid workspace path: ") + plan.WorkspacePath;
        return false;
    }
    // Table paths are built by plain concatenation, for example "C:/ws/" + "AUTOEXPO" + ".DB", so
    // the slash has to be there before the first table is opened.
    if (!plan.WorkspacePath.endsWith(u'/'))
        plan.WorkspacePath += u'/';
    try {
        {
            // The inner block closes AUTOEXPO before EXPO<INDEX> is opened; only the index text
            // outlives it.
            std::unique_ptr<TTable> autoExpo =
                OpenConfigTable(plan, QStringLiteral("AUTOEXPO"), TOpenMode::Shared, resultText);
            if (!autoExpo)
                return false;
            plan.ConfigIndex = FindConfigIndex(*autoExpo, request, resultText);
        }
        // Only a lookup by name gets here with both texts empty; a failed lookup by index has
        // already given its own message.
        if (plan.ConfigIndex.isEmpty() && resultText.isEmpty())
            resultText = QStringLiteral("Config Not Found!");
        if (!resultText.isEmpty())
            return false;
        // The index names a table: a damaged row must not reach another file.
        if (!IsPlainTableName(plan.ConfigIndex)) {
            resultText = QStringLiteral("Exportindex %1 not found!").arg(plan.ConfigIndex);
            return false;
        }
        std::unique_ptr<TTable> sensors = OpenConfigTable(plan, QStringLiteral("EXPO") + plan.ConfigIndex,
                                                          TOpenMode::ReadOnly, resultText);
        if (!sensors)
            return false;
        ReadItems(*sensors, plan);
    } catch (const EDatabaseError& e) {
        // Database errors of either table end the preparation with their own text; the plan may be
        // partly filled then and must not be run.
        resultText = e.Message();
        return false;
    }
    // Reached when the table has no rows as well as when each row was dropped above.
    if (plan.Items.empty()) {
        resultText = QStringLiteral("No sensors found to export!");
        return false;
    }
    return true;
}
