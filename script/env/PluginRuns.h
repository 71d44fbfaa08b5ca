#pragma once

// Plug-in scripts: script files in the program folder's Plugins folders that the main window's
// tree popup, the start-up and the graph window run. Each runs with a context of its own whose
// script folder is the file's folder and whose variables describe what the user chose.

#include "core/base/ServiceRegistry.h"
#include "graph/window/PluginMenus.h"
#include "script/engine/base/Variant.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

class TProgramRun;
class TTreeNode;

using TScriptVariables = std::vector<std::pair<QString, TVariant>>;

struct TPluginScript {
    QString File;
    QString KindInfo; // "Workspace", "Region", "Station", "Sensor", "Startup", "Graph", ...
    int Workspace = 0;
    TScriptVariables Variables;
    bool Unattended = false;
    bool Debuggable = false; // the graph window's plug-ins: an editor in Debug Mode may take the run
    // Hears of a program that stays alive after its run with the script windows it opened.
    std::function<void(TProgramRun& program)> KeptAlive = nullptr;
    // The graph window the plug-in runs for: BeginGraphic without destination draws over its
    // graph, on the window's page.
    TGraphPluginSurface GraphSurface{};
    // That window, whose period, axis and rulers the script reads live.
    QObject* GraphWindow = nullptr;
    // The sensor a sensor plug-in runs for: the script's current sensor from the start.
    QString Station{};
    QString Sensor{};
};

// The script editor that debugs plug-in runs handed to it (the last one opened, in Debug Mode).
class IPluginDebugService {
public:
    virtual ~IPluginDebugService() = default;
    // Takes the compiled run for debugging before it starts; false when no editor takes it.
    virtual bool AttachPluginRun(const QString& scriptFile, TProgramRun& program) = 0;
    // The run has ended; its program is freed right after.
    virtual void PluginRunEnded(TProgramRun& program) = 0;
};
using PluginDebugService = TService<IPluginDebugService>;

// Loads, compiles and runs the script. False when it could not be read, did not compile or
// failed while running, with the messages; resultText is what the script produced.
bool RunPluginScript(const TPluginScript& plugin, QStringList& messages, QString& resultText);

// The tree plug-in folders by level 0..3 ("Workspace", "Region", "Station", "Sensor").
QString TreePluginKind(int level);

// The variables of a tree plug-in for a node of the level in the workspace: _WORKSPACE,
// _WORKSPACENAME, and by level _REGION, _REGIONNAME, _STATION1, _SENSOR1 of the node and the
// nodes above it.
TScriptVariables TreePluginVariables(int workspace, const QString& workspaceName, const TTreeNode* node, int level);
