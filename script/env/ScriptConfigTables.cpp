#include "script/env/ScriptConfigTables.h"

#include "core/base/ProgramState.h"
#include "core/db/WorkspaceRows.h"
#include "platform/table/Table.h"

namespace {

// Column 160 of KOMMU1 holds the station's hide digit; anything but a digit counts as 0.
constexpr int StationHideColumn = 160;

QString WorkspaceFolder(int workspace) { return ValidWorkspace(workspace) ? WorkspacePaths[size_t(workspace)] : QString(); }

std::unique_ptr<TTable> OpenForReading(int workspace, const QString& tableName, bool showMessages)
{
    const QString folder = WorkspaceFolder(workspace);
    if (folder.isEmpty())
        return nullptr;
    return OpenWorkspaceTable(folder, tableName, workspace, TOpenMode::ReadOnly, showMessages);
}

bool ReadConfigRow(TTable& table, const QString& index, TScriptConfiguration& config)
{
    if (!table.Locate({QStringLiteral("INDEX")}, {index}))
        return false;
    config.Name = table.FieldByName(QStringLiteral("NAME")).AsString().trimmed();
    config.Mode = table.FieldByName(QStringLiteral("MODUS")).AsInteger();
    return true;
}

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
    const QChar c = kommu1.size() >= StationHideColumn ? kommu1[StationHideColumn - 1] : QChar();
    return c.isDigit() ? c.digitValue() : 0;
}

}  // namespace

QString ScriptConfigIndexText(int index) { return QStringLiteral("%1").arg(index, 3, 10, QLatin1Char('0')); }

TScriptConfigRead ReadScriptConfiguration(int workspace, int index, TScriptConfiguration& config, bool showMessages,
                                          QString& failedTable)
{
    config = {};
    config.Index = ScriptConfigIndexText(index);
    const QString listTable = QStringLiteral("SCLST") + config.Index;
    const QString sensorTable = QStringLiteral("SELST") + config.Index;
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
        if (StationHideDigit(table->FieldByName(QStringLiteral("KOMMU1")).AsString()) == 0)
            targets.append({table->FieldByName(QStringLiteral("NR")).AsString(), QString()});
    }
    return true;
}
