/*
 * Runs one pass over the watched folders and hands each file that has stopped changing to an
 * importer. Run lists a folder, IsComplete holds back files whose size or time still moves, and
 * ImportOne picks the reader and returns a result text whose leading '-' means failure. Sensors
 * named by the importers become sorted keys for the scripts that follow a folder or the whole
 * cycle. File snapshots carry over in memory from cycle to cycle, while the list of open temporary
 * tables is read from and written back to OpenTDBList.txt in the workspace folder.
 */
#include "shell/autoimport/AutoImportRun.h"

#include "core/base/DateHelpers.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "intake/import/ImportByExtension.h"
#include "intake/import/ImportEngine.h"
#include "intake/import/ImportFileMoves.h"
#include "shell/autoimport/AlarmInfoFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A file that goes to Error/ is named with its reason in the program log, where it stays when
// the alarm list has been cleared.
void LogRefusedFile(const QString& path, const QString& result)
{
    // The first character is the result's sign, so "-Bad date" is logged as "Bad date" and a bare
    // "-" as "not imported".
    const QString reason = result.mid(1).trimmed();
    LogProgramLine("Auto Import: " + path +
                   " -> Error: " + (reason.isEmpty() ? QStringLiteral("not imported") : reason));
}

void ScriptNotice(int workspace, const QString& message)
{
    if (IAlarmListService* alarms = TService<IAlarmListService>::Get()) {
        std::lock_guard lock(AlarmListLock);
        alarms->AddAlarmListEntry(0, 0, NowDateTime(), workspace, QString(), QString(), message, 0, 0, 0);
    }
}

QMap<QString, QString> LoadOpenTempTables(const QString& file)
{
    QMap<QString, QString> list;
    for (const QString& line : ReadSystemTextFile(file)) {
        const int equals = line.indexOf('=');
        // Splits at the first '=', so "A=B=C" gives key A with value B=C; a line without '=' or
        // with nothing before it is dropped.
        if (equals > 0)
            list.insert(line.left(equals), line.mid(equals + 1));
    }
    return list;
}

void SaveOpenTempTables(const QString& file, const QMap<QString, QString>& list)
{
    QStringList lines;
    for (auto it = list.begin(); it != list.end(); ++it)
        lines << it.key() + '=' + it.value();
    WriteTextLines(lines, file);
}

QString ScriptOf(const QStringList& scripts, const QString& name)
{
    // The first matching line wins, and everything after its first '=' is returned, so a script
    // path may itself contain '='.
    for (const QString& line : scripts)
        if (line.section('=', 0, 0).compare(name, Qt::CaseInsensitive) == 0)
            return line.section('=', 1);
    return {};
}

void RunSensorsScript(const QString& script, int workspace, const QStringList& keys)
{
    IImportScriptService* scripts = TService<IImportScriptService>::Get();
    if (scripts == nullptr || script.isEmpty() || !QFile::exists(script))
        return;
    QString result;
    scripts->RunImportedSensorsScript(script, workspace, keys, result);
    if (result.startsWith('-'))
        ScriptNotice(workspace, "Script: " + script + ' ' + result);
}

} // namespace

QString ImportedSensorKey(int workspace, const QString& stationSensor)
{
    const QString key = QString::number(workspace) + '/' + stationSensor;
    // With a 15-character station and sensor, workspace 3 gives 17 characters and gets the zero,
    // while workspace 12 gives 18 and stays as it is; equal lengths let the keys sort by workspace
    // as text.
    return key.size() < 18 ? '0' + key : key;
}

bool TAutoImportRunner::IsComplete(const QString& path, QMap<QString, TSnapshot>& seen)
{
    const QFileInfo info(path);
    const TSnapshot now{info.size(), info.lastModified()};
    // Noted even when the answer is no, because the next cycle compares against it. A file of 2000
    // bytes now and 5000 at the next cycle waits both times and goes through in the third if
    // nothing has changed since.
    seen.insert(path, now);
    const auto before = snapshots.constFind(path);
    return before != snapshots.constEnd() && before->Size == now.Size && before->Modified == now.Modified;
}

QString TAutoImportRunner::ImportOne(const TAutoImportFolder& folder, const QString& path, QStringList& imported,
                                     QMap<QString, QString>& openTables, bool& rescan)
{
    const int w = folder.Definition.Number;
    const QString extension = QFileInfo(path).suffix().toUpper();
    // Scripts are looked up before the built-in readers, so an entry for ALARM or INFO takes those
    // files away from them.
    const QString script = [&] {
        for (const QString& line : CurrentProgramOptions().ImportScripts)
            if (line.section('=', 0, 0).toUpper() == extension)
                return line.section('=', 1);
        return QString();
    }();
    IImportScriptService* scripts = TService<IImportScriptService>::Get();
    if (!script.isEmpty() && scripts != nullptr) {
        QString result;
        const bool ran = scripts->RunImportScript(path, ProgramDir() + "/Plugins/Import/" + script, w, true,
                                                  QString(), result);
        // A script that raised without a text still needs the leading '-', since the tests below
        // and in Run tell failure by it.
        if (!ran && result.isEmpty())
            result = QStringLiteral("-AutoImport Script failed");
        if (ran && !result.startsWith('-'))
            rescan = true;
        if (!result.isEmpty() && !result.startsWith('-'))
            imported << result; // a script's result text names the one sensor it fed
        // The script may have moved or deleted the file itself; a file still here goes to the
        // error folder after a failure and is deleted otherwise.
        if (QFile::exists(path)) {
            if (result.startsWith('-')) {
                MoveIntoSubfolder(path, ErrorFolderName);
                LogRefusedFile(path, result);
                ScriptNotice(w, "Importfile " + path + " : " + result);
            } else {
                DeleteImportedFile(path);
            }
        }
        return result;
    }
    if (path.contains(QLatin1String("Random.MIS"), Qt::CaseInsensitive)) {
        ImportRandomMisFile(w, path, folder.Definition.MoveToDone);
        return {};
    }
    if (extension == "ALARM") {
        ImportAlarmFile(w, path, folder.Definition.NotifyAlarmId, folder.Definition.MoveToDone);
        return {};
    }
    if (extension == "INFO") {
        ImportInfoFile(w, path, folder.Definition.MoveToDone);
        return {};
    }
    // A copy, because the request takes a changeable pointer and the folder is const: whatever the
    // import alters stays out of the settings list.
    TImportInfo definition = folder.Definition;
    TExtensionImportRequest request;
    request.WorkspacePath = WithTrailingSlash(WorkspaceFolder(w));
    request.Workspace = w;
    request.FileName = path;
    request.MoveToDone = definition.MoveToDone;
    request.Definition = &definition;
    request.Processed = &imported;
    request.MoveFiles = true;
    request.OpenTempTables = &openTables;
    const TExtensionImportResult result = ImportFileByExtension(request);
    // A file whose sensor is being edited waits for the next cycle; any other failure refused it.
    if (result.Text.startsWith('-') && result.ErrorCode != ieTableInUse)
        LogRefusedFile(path, result.Text);
    // Falls back to the request's own sensor when the import listed none; 15 characters is the
    // full form, 10 for the station, the slash and 4 for the sensor.
    if (imported.isEmpty() && result.Text.startsWith('+') && request.StationSensor.size() == 15)
        imported << request.StationSensor;
    return result.Text;
}

int TAutoImportRunner::Run(const TAutoImportSettings& settings)
{
    QStringList totalKeys;
    int importedFiles = 0;
    QMap<QString, TSnapshot> seen;
    int lastWorkspace = 0;
    for (const TAutoImportFolder& folder : settings.Folders) {
        const int w = folder.Definition.Number;
        if (!ValidWorkspace(w) || WorkspaceFolder(w).isEmpty())
            continue;
        const QString listFile = WithTrailingSlash(WorkspaceFolder(w)) + "OpenTDBList.txt";
        QMap<QString, QString> openTables = LoadOpenTempTables(listFile);
        const bool available = WorkspaceAvailable ? WorkspaceAvailable(w) : QDir(WorkspaceFolder(w)).exists();
        if (!available)
            continue;
        lastWorkspace = w;
        QStringList modifiedKeys;
        // The folder's script follows the last pass: one that found the folder emptied by
        // import scripts has nothing left to report.
        bool lastPassFoundFiles = false;
        for (bool rescan = true; rescan;) {
            rescan = false;
            // Directories are not listed, so files already moved to the done and error subfolders
            // are not read again.
            const QFileInfoList files =
                QDir(folder.Folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
            lastPassFoundFiles = !files.isEmpty();
            if (files.isEmpty())
                break;
            for (const QFileInfo& file : files) {
                if (ShowStatus)
                    ShowStatus("Auto Import: " + file.fileName());
                if (!IsComplete(file.absoluteFilePath(), seen))
                    continue;
                QStringList imported;
                const QString result = ImportOne(folder, file.absoluteFilePath(), imported, openTables, rescan);
                if (result.startsWith('-'))
                    continue; // no pause after a failure: the cycle runs in the user-interface thread
                // Alarm and information files end here: they name no sensor, so they neither count
                // as imported nor reach the scripts.
                if (imported.isEmpty())
                    continue;
                for (const QString& stationSensor : imported) {
                    const QString key = ImportedSensorKey(w, stationSensor);
                    if (!modifiedKeys.contains(key))
                        modifiedKeys << key;
                    if ((settings.Mode & 4) && !totalKeys.contains(key))
                        totalKeys << key;
                }
                ++importedFiles;
            }
        }
        modifiedKeys.sort();
        if (!modifiedKeys.isEmpty() && RefreshAfterNewData)
            RefreshAfterNewData();
        // Files on the last pass are enough for the script to run, even with no new keys, for
        // instance when they still wait to be complete.
        if ((settings.Mode == 1 || settings.Mode == 2) && lastPassFoundFiles)
            RunSensorsScript(ScriptOf(settings.Scripts, settings.Mode == 1 ? QString::number(w) : "WSSCRIPT"), w,
                             modifiedKeys);
        SaveOpenTempTables(listFile, openTables);
    }
    // The script gets the last workspace that could be reached, while the keys may come from
    // several.
    if ((settings.Mode & 4) && importedFiles > 0) {
        totalKeys.sort();
        RunSensorsScript(ScriptOf(settings.Scripts, "TOTALSCRIPT"), lastWorkspace, totalKeys);
    }
    // A workspace skipped in this cycle loses its snapshots too, so its files wait one extra cycle
    // after it is back.
    snapshots = seen; // files gone from the folders are forgotten
    if (ShowStatus)
        ShowStatus(QString());
    return importedFiles;
}
