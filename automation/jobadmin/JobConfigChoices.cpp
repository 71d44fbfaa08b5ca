/*
 * Builds the lists from the station tree arrays, an INI text and workspace tables, reading them
 * afresh on each call. Export choices join two sources in a fixed order, the INI sections first
 * and the AUTOEXPO rows after them. A source that is absent just adds nothing, so callers get a
 * shorter or empty list instead of an error.
 */
#include "automation/jobadmin/JobConfigChoices.h"

#include "core/base/ProgramState.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceRows.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "platform/table/Table.h"

#include <QFile>
#include <QStringDecoder>

namespace {

constexpr int ExpoIniBase = 30000;
constexpr int ExpoIniSections = 10;

// CONFIG_NAME of the sections "1" to "10" of an EXPO.INI text; empty where a section has none.
QList<QString> ExpoIniNames(const QString& text)
{
    QList<QString> names(ExpoIniSections);
    // -1 means outside sections 1 to 10, so keys before the first header are skipped.
    int section = -1;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            bool numeric = false;
            const int number = line.mid(1, line.size() - 2).trimmed().toInt(&numeric);
            // "[3]" selects slot 2; "[11]" or a header with letters gives -1, and its keys are
            // ignored until the next numbered header.
            section = numeric && number >= 1 && number <= ExpoIniSections ? number - 1 : -1;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Only the first "=" splits the line, so a name may contain more of them; a repeated key
        // in a section replaces the earlier name.
        if (section >= 0 && eq > 0 && line.left(eq).trimmed().compare(QLatin1String("CONFIG_NAME"), Qt::CaseInsensitive) == 0)
            names[section] = line.mid(eq + 1).trimmed();
    }
    return names;
}

}  // namespace

QList<TConfigChoice> WorkspaceChoices()
{
    QList<TConfigChoice> choices;
    for (int workspace = 1; workspace <= MaxWorkspaces; ++workspace)
        if (WorkspaceInTree[workspace])
            choices.append({QStringLiteral("%1 %2").arg(workspace).arg(WorkspaceNames[workspace]), workspace});
    return choices;
}

QList<TConfigChoice> ExportConfigChoices(int workspace)
{
    QList<TConfigChoice> choices;
    const QString folder = WorkspaceFolder(workspace);
    if (folder.isEmpty())
        return choices;
    QFile ini(StoredFilePath(folder, QStringLiteral("EXPO.INI")));
    if (ini.open(QIODevice::ReadOnly)) {
        const QList<QString> names = ExpoIniNames(QStringDecoder("windows-1252").decode(ini.readAll()));
        // Section 1 becomes 30001 and section 10 becomes 30010; sections without a name leave a
        // gap, so the numbers stay tied to the sections.
        for (int section = 0; section < ExpoIniSections; ++section)
            if (!names[section].isEmpty())
                choices.append({names[section], ExpoIniBase + section + 1});
    }
    // Checked before opening: a workspace without this table still offers its INI sections.
    if (!StoredFileExists(folder, QStringLiteral("AUTOEXPO.DB")))
        return choices;
    if (auto table = OpenWorkspaceTable(folder, QStringLiteral("AUTOEXPO"), workspace, TOpenMode::ReadOnly))
        for (table->First(); !table->Eof(); table->Next())
            choices.append({table->FieldByName(QStringLiteral("NAME")).AsString(),
                            table->FieldByName(QStringLiteral("INDEX")).AsString().trimmed().toInt()});
    return choices;
}

QList<TConfigChoice> ScriptConfigChoices(int workspace)
{
    TObjectItemList items;
    FillConfigNameList(workspace, items, QStringLiteral("SCR_CFG"));
    QList<TConfigChoice> choices;
    for (const TObjectItem& item : items)
        choices.append({item.Text, item.Object.toInt()});
    return choices;
}
