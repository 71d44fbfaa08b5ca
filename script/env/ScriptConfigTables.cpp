/*
 * Reads and writes run configurations in workspace tables through short-lived table handles, each
 * closed when its pointer leaves scope. Reading goes through OpenForReading, and small helpers
 * then copy the rows into the caller's structures. Saving goes in a fixed order: checks first,
 * then the SCR_CFG row, then the creation of the two list tables for a new configuration, and last
 * their contents. The three-digit index ties these together, because it is both the key in SCR_CFG
 * and the ending of the list tables' names.
 */
#include "script/env/ScriptConfigTables.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceTables.h"
#include "core/map/ConfigPicker.h"
#include "core/db/WorkspaceRows.h"
#include "platform/table/Table.h"

namespace {

// Text numbers for LangText1 and LangText: the first is filled with a table's path, the second
// with the script limit, the third takes no argument.
constexpr int TableNotAccessibleText = 485;
constexpr int TooManyScriptsText = 9740;
constexpr int AllIndexesUsedText = 9741;

// Column 160 of KOMMU1 holds the station's hide digit; anything but a digit counts as 0.
constexpr int StationHideColumn = 160;

// Null means either that the workspace has no folder or that the open failed. Without a folder it
// returns before the open, so no message appears here even with showMessages.
std::unique_ptr<TTable> OpenForReading(int workspace, const QString& tableName, bool showMessages)
{
    const QString folder = WorkspaceFolder(workspace);
    if (folder.isEmpty())
        return nullptr;
    return OpenWorkspaceTable(folder, tableName, workspace, TOpenMode::ReadOnly, showMessages);
}

// Finds the row by the text of INDEX, so the caller must pass the three-digit form, "007" and not
// "7". Without a match config is left untouched.
bool ReadConfigRow(TTable& table, const QString& index, TScriptConfiguration& config)
{
    if (!table.Locate({QStringLiteral("INDEX")}, {index}))
        return false;
    config.Name = table.FieldByName(QStringLiteral("NAME")).AsString().trimmed();
    config.Mode = table.FieldByName(QStringLiteral("MODUS")).AsInteger();
    return true;
}

// Appends in table order without clearing the list first; ReadScriptConfiguration hands in a
// freshly reset configuration, so no old entries remain.
void ReadScripts(TTable& table, QList<TScriptConfigScript>& scripts)
{
    for (table.First(); !table.Eof(); table.Next()) {
        TScriptConfigScript script;
        script.File = table.FieldByName(QStringLiteral("SC_FILE")).AsString();
        script.OutputPath = table.FieldByName(QStringLiteral("OUT_PATH")).AsString();
        script.OutputName = table.FieldByName(QStringLiteral("OUTFNAME")).AsString();
        script.FtpPath = table.FieldByName(QStringLiteral("FTP_PATH")).AsString();
        script.Replace = table.FieldByName(QStringLiteral("REPLACE")).AsBoolean();
        scripts.append(script);
    }
}

void ReadSensors(TTable& table, QStringList& sensors)
{
    for (table.First(); !table.Eof(); table.Next())
        sensors.append(table.FieldByName(QStringLiteral("SENSOR")).AsString());
}

int StationHideDigit(const QString& kommu1)
{
    // Positions in the text count from 1 and QString indexes from 0, so column 160 is kommu1[159].
    // A text of 159 characters or fewer gives a null QChar, which is no digit and so yields 0, a
    // visible station.
    const QChar c = kommu1.size() >= StationHideColumn ? kommu1[StationHideColumn - 1] : QChar();
    return c.isDigit() ? c.digitValue() : 0;
}

// A new configuration gets an appended row. An existing one must still have its row under
// config.Index; if that is gone, nothing is written and the result is false.
bool WriteConfigRow(TTable& table, const TScriptConfiguration& config, bool isNew)
{
    if (isNew)
        table.Append();
    else if (table.Locate({QStringLiteral("INDEX")}, {config.Index}))
        table.Edit();
    else
        return false;
    table.FieldByName(QStringLiteral("NAME")).SetAsString(config.Name.trimmed());
    table.FieldByName(QStringLiteral("INDEX")).SetAsString(config.Index);
    table.FieldByName(QStringLiteral("MODUS")).SetAsInteger(config.Mode);
    table.Post();
    return true;
}

// Empties the table (opened exclusively) and appends one row per item; false when it cannot be
// opened.
template <typename Item, typename Fill>
bool RewriteRows(const QString& folder, int workspace, const QString& tableName, const QList<Item>& items, Fill fill)
{
    // Opened without messages, since the caller puts its own text into error. The old rows go
    // before the new ones are appended, so the list's order becomes the table's order and an empty
    // list leaves an empty table.
    const auto table = OpenWorkspaceTable(folder, tableName, workspace, TOpenMode::Exclusive, false);
    if (!table)
        return false;
    table->EmptyTable();
    for (const Item& item : items) {
        table->Append();
        fill(*table, item);
        table->Post();
    }
    return true;
}

}  // namespace

bool SaveScriptConfiguration(int workspace, TScriptConfiguration& config, bool scriptsChanged, bool sensorsChanged,
                             QString& error)
{
    const QString folder = WorkspaceFolder(workspace);
    const QString configTable = folder + QStringLiteral("SCR_CFG");
    // Checked before any table is touched, so a refused configuration changes nothing on disk: 100
    // scripts pass, 101 do not.
    if (config.Scripts.size() > MaxConfigScripts) {
        error = LangText1(TooManyScriptsText, QString::number(MaxConfigScripts));
        return false;
    }
    // The empty folder is tested first, so that no table is created under a path without a folder.
    if (folder.isEmpty() || !EnsureScriptConfigTable(folder)) {
        error = LangText1(TableNotAccessibleText, configTable);
        return false;
    }
    // Must be taken before Index is filled below; the later steps use it to choose between
    // appending and editing the row and to decide whether the list tables are created.
    const bool isNew = config.Index.isEmpty();
    if (isNew) {
        // The index is written into the caller's config, which therefore knows its number after
        // the save. An empty result means that none is free.
        config.Index = FirstFreeConfigIndex(workspace, QStringLiteral("SCR_CFG"));
        if (config.Index.isEmpty()) {
            error = LangText(AllIndexesUsedText);
            return false;
        }
    }
    {
        // The block releases SCR_CFG before the list tables are created and rewritten.
        const auto table = OpenWorkspaceTable(folder, QStringLiteral("SCR_CFG"), workspace, TOpenMode::Shared, false);
        if (!table || !WriteConfigRow(*table, config, isNew)) {
            error = LangText1(TableNotAccessibleText, configTable);
            return false;
        }
    }
    const QString listTable = QStringLiteral("SCLST") + config.Index;
    const QString sensorTable = QStringLiteral("SELST") + config.Index;
    // Creation can fail by returning false or by throwing; both end in the same message naming the
    // script list table.
    try {
        if (isNew && !(CreateScriptListTable(folder, config.Index) && CreateScriptSensorTable(folder, config.Index))) {
            error = LangText1(TableNotAccessibleText, folder + listTable);
            return false;
        }
    } catch (const std::exception&) {
        error = LangText1(TableNotAccessibleText, folder + listTable);
        return false;
    }
    // An unchanged list is not even opened, so its exclusive access is needed only when there is
    // something to write. For a new configuration with unchanged lists the tables stay as they
    // were created.
    if (scriptsChanged && !RewriteRows(folder, workspace, listTable, config.Scripts,
                                       [](TTable& table, const TScriptConfigScript& script) {
                                           table.FieldByName(QStringLiteral("SC_FILE")).SetAsString(script.File);
                                           table.FieldByName(QStringLiteral("OUT_PATH")).SetAsString(script.OutputPath);
                                           table.FieldByName(QStringLiteral("OUTFNAME")).SetAsString(script.OutputName);
                                           table.FieldByName(QStringLiteral("FTP_PATH")).SetAsString(script.FtpPath);
                                           table.FieldByName(QStringLiteral("REPLACE")).SetAsBoolean(script.Replace);
                                       })) {
        error = LangText1(TableNotAccessibleText, folder + listTable);
        return false;
    }
    if (sensorsChanged && !RewriteRows(folder, workspace, sensorTable, config.Sensors,
                                       [](TTable& table, const QString& sensor) {
                                           table.FieldByName(QStringLiteral("SENSOR")).SetAsString(sensor);
                                       })) {
        error = LangText1(TableNotAccessibleText, folder + sensorTable);
        return false;
    }
    return true;
}

// Creating a table replaces it, so only a missing one is created.
bool EnsureScriptConfigTable(const QString& folder)
{
    if (StoredFileExists(folder, QStringLiteral("SCR_CFG.DB")))
        return true;
    try {
        // An exception becomes a log line and false, so callers have a single kind of failure to
        // handle. A plain false is passed on without a log line.
        return CreateScriptConfigTable(folder);
    } catch (const std::exception& error) {
        LogProgramLine(QStringLiteral("SCR_CFG of %1 not created: %2").arg(folder, QString::fromUtf8(error.what())));
        return false;
    }
}

// The count is per script, not for the whole run: with 4 listed sensors, mode 2 gives 4 and mode 3
// gives 1, since there each script is executed a single time. The counts that a mode does not use
// are ignored.
int ScriptRunsPerScript(int mode, int listedSensors, int workspaceSensors, int workspaceStations)
{
    switch (mode) {
    case scmAllSensorsOnce:
    case scmCorrespondingSensor:
    case scmWithoutParameters: return 1;
    case scmEverySensor: return listedSensors;
    case scmEveryWorkspaceSensor: return workspaceSensors;
    case scmEveryWorkspaceStation: return workspaceStations;
    default: return 0;
    }
}

// Pads with zeros to at least three digits: 7 becomes "007" and 42 becomes "042". The width is a
// minimum, so 1000 would keep its four digits and fall outside the index form.
QString ScriptConfigIndexText(int index) { return QStringLiteral("%1").arg(index, 3, 10, QLatin1Char('0')); }

TScriptConfigRead ReadScriptConfiguration(int workspace, int index, TScriptConfiguration& config, bool showMessages,
                                          QString& failedTable)
{
    // Starts from an empty configuration, so after Missing it holds just the index, and after
    // Failed whatever was read up to that point.
    config = {};
    config.Index = ScriptConfigIndexText(index);
    const QString listTable = QStringLiteral("SCLST") + config.Index;
    const QString sensorTable = QStringLiteral("SELST") + config.Index;
    // Set ahead of each open, so that an early return already carries the right name. After
    // Missing it still says SCR_CFG; only a complete read clears it.
    failedTable = QStringLiteral("SCR_CFG");
    {
        const auto table = OpenForReading(workspace, failedTable, showMessages);
        if (!table)
            return TScriptConfigRead::Failed;
        if (!ReadConfigRow(*table, config.Index, config))
            return TScriptConfigRead::Missing;
    }
    failedTable = sensorTable;
    if (const auto table = OpenForReading(workspace, sensorTable, showMessages))
        ReadSensors(*table, config.Sensors);
    else
        return TScriptConfigRead::Failed;
    failedTable = listTable;
    if (const auto table = OpenForReading(workspace, listTable, showMessages))
        ReadScripts(*table, config.Scripts);
    else
        return TScriptConfigRead::Failed;
    failedTable.clear();
    return TScriptConfigRead::Read;
}

// The list is cleared before the open, so after a failure it is empty and holds no targets of an
// earlier call.
bool ReadWorkspaceSensorTargets(int workspace, QList<TScriptConfigTarget>& targets, bool showMessages)
{
    targets.clear();
    const auto table = OpenForReading(workspace, QStringLiteral("QUICKCFG3"), showMessages);
    if (!table)
        return false;
    for (table->First(); !table->Eof(); table->Next()) {
        if (table->FieldByName(QStringLiteral("HIDE")).AsInteger() == 0)
            targets.append({table->FieldByName(QStringLiteral("MS_NR")).AsString(),
                            table->FieldByName(QStringLiteral("SS_NR")).AsString()});
    }
    return true;
}

bool ReadWorkspaceStationTargets(int workspace, QList<TScriptConfigTarget>& targets, bool showMessages)
{
    targets.clear();
    const auto table = OpenForReading(workspace, QStringLiteral("MS_DATEI"), showMessages);
    if (!table)
        return false;
    for (table->First(); !table->Eof(); table->Next()) {
        // The hide flag is a single character inside KOMMU1 here, not a field of its own as in
        // QUICKCFG3. The empty sensor marks the target as a whole station.
        if (StationHideDigit(table->FieldByName(QStringLiteral("KOMMU1")).AsString()) == 0)
            targets.append({table->FieldByName(QStringLiteral("NR")).AsString(), QString()});
    }
    return true;
}
