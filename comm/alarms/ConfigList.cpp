/*
 * Lists, checks and deletes the numbered configuration tables of both kinds in the program data
 * folder. The kind selects the table name, the number range and the protocol file. A list item
 * packs number and workspace into one integer, which DeleteRefusal and ActivateRefusal take apart
 * again. These two only answer from existence, right and job state; the caller carries out the
 * command when they return 0.
 */
#include "comm/alarms/ConfigList.h"

#include "comm/alarms/AlmConfig.h"
#include "comm/polling/AzaConfig.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "core/base/ServiceRegistry.h"
#include "core/db/DatabaseSessions.h"
#include "platform/table/Table.h"
#include "shell/ShellState.h"
#include "shell/admin/AccessRights.h"
#include "shell/admin/MainWindowState.h"

#include <QDir>
#include <QFile>
#include <cmath>

namespace {

constexpr int NoPrivilegeText = 629;

QString TableName(TConfigKind kind, int number)
{
    return kind == TConfigKind::Alarm ? AlmConfigTableName(number) : AzaConfigTableName(number);
}

int ConfigCount(TConfigKind kind)
{
    return kind == TConfigKind::Alarm ? AlmConfigCount : AzaConfigCount;
}

// Returns a table that is set up but not opened, owned by the caller; ListConfigs and ConfigExists
// ask Exists() on it.
std::unique_ptr<TTable> ConfigTable(TConfigKind kind, int number)
{
    auto table = std::make_unique<TTable>();
    table->DatabaseName = ProgramDataDir;
    table->TableName = TableName(kind, number);
    AssignTableSession(*table, DefaultSessionKind, 0);
    return table;
}

}  // namespace

std::vector<TConfigListItem> ListConfigs(TConfigKind kind)
{
    std::vector<TConfigListItem> items;
    // Unused numbers are skipped, so an item's position in the list is not its number; take that
    // from ConfigNumberOf(Object).
    for (int n = 0; n < ConfigCount(kind); ++n) {
        std::unique_ptr<TTable> t = ConfigTable(kind, n);
        if (!t->Exists())
            continue;
        t->Open();
        t->First();
        // An existing table without records is still listed, with an empty name and workspace 0.
        const QString name = t->Eof() ? QString() : t->FieldByName(QStringLiteral("SFIELD1")).AsString();
        const int workspace =
            kind == TConfigKind::Polling && !t->Eof() ? t->FieldByName(QStringLiteral("WS_INDEX")).AsInteger() : 0;
        // Number 5 in workspace 2 gives 5 + 65536 * 2 = 131077.
        items.push_back({name, ConfigListObject(n, workspace)});
    }
    return items;
}

bool ConfigExists(TConfigKind kind, int number)
{
    return ConfigTable(kind, number)->Exists();
}

QString ConfigProtocolPath(TConfigKind kind, int number)
{
    return QDir(ProgramDataDir)
        .filePath(kind == TConfigKind::Alarm ? AlmProtocolFileName(number) : AzaProtocolFileName(number));
}

void DeleteConfigFiles(TConfigKind kind, int number)
{
    const QString name = TableName(kind, number);
    const QDir folder(ProgramDataDir);
    for (const QString& file : {name + QStringLiteral(".DB"), name + QStringLiteral(".VAL")}) {
        // The file on disk may be spelled in another case than the table name. Results of the
        // removals are ignored, so a missing ".VAL" file does not stop the rest.
        const QString found = FindFileCaseInsensitive(ProgramDataDir, file);
        QFile::remove(found.isEmpty() ? folder.filePath(file) : found);
    }
    QFile::remove(ConfigProtocolPath(kind, number));
}

bool MayChangeConfig(TConfigKind kind, int workspace)
{
    if (kind == TConfigKind::Alarm)
        return CurrentRights.Configuration;
    try {
        return TAccessRights::FromValue(GetAccessRights(WorkspaceFolder(workspace), InstallationId, CurrentUserName))
            .Configuration;
    } catch (const std::exception&) {
        return false;  // a rights file that cannot be read grants nothing
    }
}

int ConfigJobState(TConfigKind kind, int number)
{
    IConfigJobService* jobs = TService<IConfigJobService>::Get();
    // Without a registered service the job check refuses nothing.
    return jobs ? jobs->JobState(kind, number) : JobNotLoaded;
}

int DeleteRefusal(TConfigKind kind, int object)
{
    const int number = ConfigNumberOf(object);
    // Existence comes before the right here: a configuration that has vanished gives -1 even to a
    // user without the right. ActivateRefusal asks in the opposite order.
    if (!ConfigExists(kind, number))
        return -1;
    if (!MayChangeConfig(kind, ConfigWorkspaceOf(object)))
        return NoPrivilegeText;
    if (ConfigJobState(kind, number) != JobNotLoaded)
        return kind == TConfigKind::Alarm ? 5501 : 5502;
    return 0;
}

int ActivateRefusal(TConfigKind kind, int object)
{
    const int number = ConfigNumberOf(object);
    if (!MayChangeConfig(kind, ConfigWorkspaceOf(object)))
        return NoPrivilegeText;
    if (!ConfigExists(kind, number))
        return -1;
    if (ConfigJobState(kind, number) != JobNotLoaded)
        return kind == TConfigKind::Alarm ? 5503 : 5504;
    return 0;
}

bool OneOffRange(TDateTime from, TDateTime to, TDateTime& start, TDateTime& end)
{
    // Whole days are compared, so 10.75 to 10.25 is accepted and gives 10 and 10. On false, start
    // and end stay untouched.
    if (std::floor(from) > std::floor(to))
        return false;
    start = std::floor(from);
    end = std::floor(to);
    return true;
}
