/*
 * Keeps the list of watched folders in memory in step with AutoImport.txt. Loading rebuilds the
 * list from the file's numbered sections; saving one workspace rewrites its section, writes the
 * file and only then exchanges that workspace's entry. Both build entries through AddFolderEntry
 * from the ini text in memory, so a loaded and a saved folder get their definition the same way.
 * Callers share one settings object by reference.
 */
#include "shell/autoimport/AutoImportSettings.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/base/TextHelpers.h"
#include "intake/import/ImportFileMoves.h"
#include "intake/import/IniText.h"

#include <QDir>

TAutoImportSettings& AutoImportSettings()
{
    static TAutoImportSettings settings;
    return settings;
}

namespace {

void AddFolderEntry(TAutoImportSettings& settings, int workspace, const QString& folder, const TIniText& ini)
{
    TAutoImportFolder entry;
    entry.Folder = WithTrailingSlash(folder);
    entry.Definition.LoadAutoImportSection(workspace, &ini);
    // Appended at the end, so a workspace that is saved again comes last in the next cycle.
    settings.Folders.push_back(entry);
}

} // namespace

void LoadAutoImportSettings()
{
    TAutoImportSettings& settings = AutoImportSettings();
    // Clears the earlier list first, so that loading again does not double the folders.
    settings = {};
    TIniText ini;
    ini.LoadFromFile(AutoImportPath());
    settings.Mode = ini.ReadInteger("SCRIPTS", "MODE", 0);
    for (int w = 1; w <= MaxWorkspaces; ++w) {
        const QString section = QString::number(w);
        const QString folder = ini.ReadString(section, "PATH", QString()).trimmed();
        if (folder.isEmpty())
            continue;
        // A folder missing at load time stays unwatched until the settings are loaded or saved
        // again; its script is left out as well.
        if (!QDir(folder).exists()) {
            if (IAlarmListService* alarms = TService<IAlarmListService>::Get()) {
                std::lock_guard lock(AlarmListLock);
                alarms->AddAlarmListEntry(0, 0, NowDateTime(), w, QString(), QString(),
                                          "AutoImport: Directory '" + folder + "' not found!", 0, 0, 0);
            }
            continue;
        }
        AddFolderEntry(settings, w, folder, ini);
        const QString script = ini.ReadString(section, "SCRIPT", QString());
        // Stored as "3=script" for workspace 3, the form in which the cycle looks up a folder's
        // script.
        if (!script.isEmpty())
            settings.Scripts << section + '=' + script;
    }
    if (settings.Mode & 2)
        settings.Scripts << "WSSCRIPT=" + ini.ReadString("SCRIPTS", "WSSCRIPT", QString());
    if (settings.Mode & 4)
        settings.Scripts << "TOTALSCRIPT=" + ini.ReadString("SCRIPTS", "TOTALSCRIPT", QString());
}

bool ReadAutoImportSection(int workspace, TAutoImportSection& s)
{
    TIniText ini;
    ini.LoadFromFile(AutoImportPath());
    const QString n = QString::number(workspace);
    // Without a section the caller's values stay untouched, so a freshly made TAutoImportSection
    // keeps its defaults.
    if (!ini.SectionExists(n))
        return false;
    s.Folder = ini.ReadString(n, "PATH", QString());
    s.Separator = ini.ReadString(n, "SEPARATOR", ";");
    s.DateColumn = ini.ReadInteger(n, "DATECOLUMN", 1);
    s.TimeColumn = ini.ReadInteger(n, "TIMECOLUMN", 2);
    s.ValueColumn = ini.ReadInteger(n, "VALUECOLUMN", 3);
    s.TwoDigitYearMode = ini.ReadInteger(n, "YY_TO_YYYY", 0);
    s.DateOrder = ini.ReadInteger(n, "DATEORDER", 0);
    s.MoveToDone = ini.ReadBool(n, "MOVETODONE", true);
    s.Overwrite = ini.ReadBool(n, "OVERWRITE", false);
    s.RawTest = ini.ReadBool(n, "RAWTEST", false);
    s.NotifyAlarmId = ini.ReadInteger(n, "NOTIFYALARMID", 0);
    return true;
}

TAutoImportSave SetAutoImportFolder(int workspace, const TAutoImportSection& s)
{
    TIniText ini;
    ini.LoadFromFile(AutoImportPath());
    const QString n = QString::number(workspace);
    // The workspace's import script and its fixed separator are not edited here, so saving keeps
    // them.
    const QString script = ini.ReadString(n, "SCRIPT", QString());
    const QString fixedSeparator = ini.ReadString(n, "FIXEDSEPARATOR", QString());
    // Erasing first clears keys that are not written below, and for an empty folder it is the
    // whole change; the two values above must be read before it.
    ini.EraseSection(n);
    const QString folder = s.Folder.trimmed();
    if (!folder.isEmpty()) {
        ini.WriteString(n, "PATH", folder);
        ini.WriteString(n, "SEPARATOR", s.Separator);
        ini.WriteInteger(n, "DATECOLUMN", s.DateColumn);
        ini.WriteInteger(n, "TIMECOLUMN", s.TimeColumn);
        ini.WriteInteger(n, "VALUECOLUMN", s.ValueColumn);
        ini.WriteInteger(n, "DATEORDER", s.DateOrder);
        ini.WriteInteger(n, "YY_TO_YYYY", s.TwoDigitYearMode);
        ini.WriteBool(n, "MOVETODONE", s.MoveToDone);
        ini.WriteBool(n, "OVERWRITE", s.Overwrite);
        ini.WriteBool(n, "RAWTEST", s.RawTest);
        ini.WriteInteger(n, "NOTIFYALARMID", s.NotifyAlarmId);
        if (!script.isEmpty())
            ini.WriteString(n, "SCRIPT", script);
        if (!fixedSeparator.isEmpty())
            ini.WriteString(n, "FIXEDSEPARATOR", fixedSeparator);
    }
    // The watched folders follow the file only once it is kept, so that they never differ from
    // what the next start reads.
    if (const QString error = ini.SaveToFile(AutoImportPath()); !error.isEmpty())
        return {false, LangText1(9101, AutoImportPath()) + ' ' + error};
    TAutoImportSettings& settings = AutoImportSettings();
    for (auto it = settings.Folders.rbegin(); it != settings.Folders.rend(); ++it)
        if (it->Definition.Number == workspace) {
            // base() of a reverse iterator points one element further on: for the entry at index 1
            // it gives index 2, so the iterator is advanced once to erase index 1. The loop must
            // stop here, as the erase invalidates its iterator.
            settings.Folders.erase(std::next(it).base());
            break;
        }
    if (folder.isEmpty())
        return {true, QString()};
    QString problem;
    // A subfolder that cannot be created is reported, yet the folder is watched and Saved stays
    // true, because the file is already written.
    for (const QString& sub : {ErrorFolderName, DoneFolderName})
        if (!QDir().mkpath(WithTrailingSlash(folder) + sub))
            problem = LangText1(8108, WithTrailingSlash(folder) + sub);
    AddFolderEntry(settings, workspace, folder, ini);
    return {true, problem};
}

TAutoImportPathCheck CheckAutoImportPath(const QString& trimmedPath)
{
    if (trimmedPath.isEmpty())
        return TAutoImportPathCheck::Ok;
    // Existence is tested before length, so a root that is not there is reported as Missing; an
    // existing "C:/" has 3 characters and counts as Root.
    if (!QDir(trimmedPath).exists())
        return TAutoImportPathCheck::Missing;
    return trimmedPath.size() < 4 ? TAutoImportPathCheck::Root : TAutoImportPathCheck::Ok;
}
