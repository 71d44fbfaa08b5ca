/*
 * Finds, numbers and deletes the named configurations of a workspace. A fixed table of kinds
 * drives it: a kind supplies the configuration table's name and the prefixes of the tables that
 * belong to one configuration. Removal goes from the row to its INDEX and from there to the
 * prefixed tables, and the three-digit check stands between a stored value and the deletion of
 * files.
 */
#include "core/map/ConfigPicker.h"

#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/db/ConfigNames.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceRows.h"
#include "platform/table/Table.h"

#include <QSet>
#include <algorithm>
#include <array>

namespace {

// FindConfigKind uses the kind number as the position in this array, so the entries must stay in
// the order of TConfigKindNumber.
const std::array<TConfigKind, 4> ConfigKinds = {{
    {MultiGraphConfigs, "MULTICFG", 86, {}},
    {ContourConfigs, "CONTOURCFG", 293, {"CSL_", "CLL_"}},
    {AutoExportConfigs, "AUTOEXPO", 587, {"EXPO"}},
    {ScriptRunConfigs, "SCR_CFG", 910, {"SCLST", "SELST"}},
}};


} // namespace

const TConfigKind* FindConfigKind(int kind)
{
    return kind >= 0 && kind < static_cast<int>(ConfigKinds.size()) ? &ConfigKinds[kind] : nullptr;
}

bool IsConfigIndex(const QString& text)
{
    // Compares with '0' and '9' because QChar::isDigit would also accept digits of other scripts.
    return text.size() == 3 &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= '0' && c <= '9'; });
}

QString FirstFreeConfigIndex(int workspace, const QString& tableName)
{
    const QString folder = WorkspaceFolder(workspace);
    if (folder.isEmpty()) {
        return {};
    }
    QSet<QString> used;
    if (StoredFileExists(folder, tableName + ".DB")) {
        auto table = OpenWorkspaceTable(folder, tableName, workspace, TOpenMode::ReadOnly);
        // A table that exists but won't open gives no index, as "000" might already belong to a
        // row in it.
        if (!table) {
            return {};
        }
        for (table->First(); !table->Eof(); table->Next()) {
            used.insert(table->FieldByName("INDEX").AsString().trimmed());
        }
    }
    // With rows 000, 001 and 003 the result is "002": gaps are filled before higher numbers.
    for (int i = 0; i <= 999; ++i) {
        const QString index = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        if (!used.contains(index)) {
            return index;
        }
    }
    return {};
}

bool RemoveConfiguration(int workspace, const TConfigKind& kind, const QString& name)
{
    const QString folder = WorkspaceFolder(workspace);
    if (folder.isEmpty()) {
        return false;
    }
    QString index;
    {
        auto table = OpenWorkspaceTable(folder, kind.TableName, workspace, TOpenMode::Shared);
        if (!table) {
            return false;
        }
        if (LocateConfigName(*table, name)) {
            if (kind.HasIndex()) {
                // Read before Delete, while the cursor is still on the row; without a match index
                // stays empty and DeleteConfigTables returns silently.
                index = table->FieldByName("INDEX").AsString().trimmed();
            }
            table->Delete();
        }
    }
    DeleteConfigTables(folder, kind, index);
    return true;
}

void DeleteConfigTables(const QString& workspaceFolder, const TConfigKind& kind, const QString& index)
{
    // The index comes from a stored row: only a checked three-digit one may name files to delete,
    // and only in a workspace folder (an empty one would mean the current folder).
    if (workspaceFolder.isEmpty()) {
        return;
    }
    if (!IsConfigIndex(index)) {
        if (!index.isEmpty()) {
            LogProgramLine(
                QStringLiteral("Configuration tables of index \"%1\" in %2 left alone: not a valid index")
                    .arg(index, workspaceFolder));
        }
        return;
    }
    // Index "007" of the contour kind names the tables CSL_007 and CLL_007.
    for (const QString& prefix : kind.TablePrefixes) {
        TTable table;
        table.DatabaseName = workspaceFolder;
        table.TableName = prefix + index;
        // Caught per table, so one that can't be deleted is logged and the remaining prefixes are
        // still tried.
        try {
            if (table.Exists()) {
                table.DeleteTable();
            }
        } catch (const EDatabaseError& e) {
            LogProgramLine(QStringLiteral("%1 could not be deleted: %2").arg(table.FilePath(), e.Message()));
        }
    }
}
