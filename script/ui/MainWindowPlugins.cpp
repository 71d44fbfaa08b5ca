/*
 * Builds the plug-in menus of the station tree and the map from the script files on disk, and runs
 * those scripts. A menu entry carries its file and level; choosing it checks the workspace and
 * hands both to RunTreePlugin, which gathers the selected node's data and shows what the script
 * reports. Start-up scripts take a separate path, with failures written to the alarm list instead
 * of a message box. RegisterScriptWindows makes these services and the other script windows
 * reachable, or takes them away again.
 */
#include "script/ui/MainWindowPlugins.h"
#include "script/ui/DebugInfoForm.h"
#include "script/ui/ExecuteConfigForm.h"
#include "script/ui/ScriptCfgForm.h"
#include "script/ui/ScriptEditorForm.h"
#include "script/ui/ScriptManagerForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramState.h"
#include "core/stations/WorkspaceLoader.h"
#include "graph/window/PluginMenus.h"
#include "script/env/PluginRuns.h"
#include "script/ui/ScriptDialogBoxes.h"
#include "script/ui/ScriptFileDialogBoxes.h"
#include "script/ui/ScriptForm.h"
#include "script/ui/ScriptPreviewForm.h"
#include "shell/Heartbeat.h"
#include "shell/admin/MainWindowState.h"
#include "shell/ui/MapView.h"
#include "shell/ui/StationTreePanel.h"
#include "shell/ui/Vantor3Form.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

namespace {

// Indexed by plug-in level, so the order must match the level numbers: 2 is the station and 3 the
// sensor.
const char* const LevelSuffixes[] = {"ws", "region", "station", "sensor"};

QString PluginFolderOf(const QString& programDir, const QString& kind)
{
    return programDir + QStringLiteral("/Plugins/") + kind + QLatin1Char('/');
}

// The sub-menu of parent named name, made with the caption when it is not there yet.
QMenu* SubMenu(QMenu* parent, const QString& caption, const QString& name)
{
    for (QMenu* menu : parent->findChildren<QMenu*>(name, Qt::FindDirectChildrenOnly)) {
        return menu;
    }
    QMenu* menu = parent->addMenu(caption);
    menu->setObjectName(name);
    return menu;
}

} // namespace

namespace {

// Fills root with the plug-ins of the level's folder; suffix tells the menus' names apart.
void FillPluginMenu(QMenu* root, int level, const QString& suffix, const QString& programDir)
{
    // clear() removes the entries but leaves the sub-menu objects as children of root. SubMenu
    // would find those by name and fill menus that are no longer shown, so they are deleted first.
    qDeleteAll(root->findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
    root->clear();
    for (const QString& file : PluginFiles(PluginFolderOf(programDir, TreePluginKind(level)))) {
        const TPluginMenuEntry entry = PluginMenuEntry(file, false); // no export marks here
        QMenu* menu = root;
        for (const QString& sub : entry.SubMenus) {
            // Each step goes one menu deeper, so files with the same leading parts share their
            // sub-menus. The suffix, such as "treestation" or "mapstation", keeps the object names
            // of the two popups apart.
            menu = SubMenu(menu, sub, PluginSubMenuName(sub) + suffix);
        }
        QAction* item = menu->addAction(entry.Caption);
        item->setObjectName(QFileInfo(file).completeBaseName());
        item->setToolTip(file);
        // File and level are captured by value because the loop variable is gone when the entry is
        // chosen. With item as context, the connection ends when the menu is rebuilt.
        QObject::connect(item, &QAction::triggered, item, [file, level] {
            if (CheckWorkspaceAvailable(CurrentWorkspace, true)) {
                RunTreePlugin(file, level);
            }
        });
    }
}

} // namespace

void BuildTreePluginMenus(TStationTreePanel& panel, const QString& programDir)
{
    for (int level = 0; level < 4; ++level) {
        FillPluginMenu(panel.PluginMenu(level), level,
                       QStringLiteral("tree") + QLatin1String(LevelSuffixes[level]), programDir);
    }
}

void BuildMapPluginMenus(TMapView& map, const QString& programDir)
{
    // Starts at 2, as the map popup has menus for stations and sensors only.
    for (int level = 2; level < 4; ++level) {
        FillPluginMenu(map.PluginMenu(level), level, QStringLiteral("map") + QLatin1String(LevelSuffixes[level]),
                       programDir);
    }
}

void RunTreePlugin(const QString& file, int level)
{
    // Read once, so that the name, the variables and the script all refer to the same workspace.
    const int workspace = CurrentWorkspace;
    const QString name = WorkspaceName(workspace);
    TPluginScript plugin{file, TreePluginKind(level), workspace,
                         TreePluginVariables(workspace, name, SelectedNode, level)};
    const TTreeNode* station = SelectedNode != nullptr ? SelectedNode->Parent() : nullptr;
    // Station and sensor numbers are filled in only for a sensor plug-in whose node and parent
    // both have data; otherwise both keep their defaults.
    if (level == 3 && station != nullptr && station->Data() && SelectedNode->Data()) {
        plugin.Station = station->Data()->Number;
        plugin.Sensor = SelectedNode->Data()->Number;
    }
    QStringList messages;
    QString result;
    RunPluginScript(plugin, messages, result);
    if (!messages.isEmpty()) {
        ShowMessage(messages.join(QLatin1Char('\n')));
    } else if (!result.isEmpty()) {
        ShowMessage(result);
    }
}

void RunStartupPluginScripts(const QString& programDir)
{
    for (const QString& file : PluginFiles(PluginFolderOf(programDir, QStringLiteral("Startup")), true)) {
        QStringList messages;
        QString result;
        // Messages of a script that succeeds are dropped; only a failed one goes on to the alarm
        // list, and the next file runs either way.
        if (RunPluginScript({file, QStringLiteral("Startup"), 0, {}}, messages, result)) {
            continue;
        }
        if (IAlarmListService* alarms = TService<IAlarmListService>::Get()) {
            // The lock is held until the entry has been added.
            const std::lock_guard lock(AlarmListLock);
            alarms->AddAlarmListEntry(0, 0, NowDateTime(), 0, {}, {},
                                      QStringLiteral("Startup Script: ") + QFileInfo(file).fileName() +
                                          QLatin1Char(' ') + messages.join(QLatin1Char(' ')),
                                      0, 0, 0);
        }
    }
}

void TMainWindowPlugins::BuildPluginMenus()
{
    if (Vantor3Form != nullptr) {
        BuildTreePluginMenus(Vantor3Form->StationTreePanel(), ProgramDir());
        BuildMapPluginMenus(Vantor3Form->MapView(), ProgramDir());
    }
}

void TMainWindowPlugins::RunStartupPlugins()
{
    RunStartupPluginScripts(ProgramDir());
    RaiseScriptWindows();
}

void RegisterScriptWindows(bool on)
{
    // Static, because the registries keep plain pointers to these objects until they are
    // unregistered.
    static TScriptDialogBoxes boxes;
    static TMainWindowPlugins plugins;
    ScriptDialogService::Register(on ? &boxes : nullptr);
    TService<IPluginService>::Register(on ? &plugins : nullptr);
    RegisterExecuteConfigWindow(on);
    RegisterScriptConfigWindows(on);
    RegisterScriptEditorWindow(on);
    RegisterScriptManagerWindow(on);
    RegisterDebugInfoWindow(on);
    RegisterScriptFormService(on);
    RegisterScriptPreviewService(on);
    RegisterScriptFileDialogs(on);
}
