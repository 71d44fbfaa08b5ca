#pragma once

// The plug-in menus of a graph window: every script file of the plug-in folders becomes a menu
// item, its name ("Tools#Export#Run.pas") giving the submenu path and the caption.

#include "core/base/ServiceRegistry.h"

#include <QString>
#include <QStringList>

// The plug-in folders of a graph window, in menu order: graph, import, export.
enum TPluginKind : int { pkGraph = 0, pkImport = 1, pkExport = 2 };

// What a plug-in script learns of the window that runs it.
struct TGraphPluginContext {
    int Workspace = 0;
    QString Station;
    QString Sensor;
    double Start = 0;
    double End = 0;
};

// Runs plug-in scripts; registered by the script environment. Until then the plug-in items are
// listed but disabled.
class IGraphPluginService {
public:
    virtual ~IGraphPluginService() = default;
    virtual void RunPlugin(TPluginKind kind, const QString& scriptFile,
                           const TGraphPluginContext& context) = 0;
};
using GraphPluginService = TService<IGraphPluginService>;

// <programDir>/Plugins/Graph/, .../Import/ or .../Export/.
QString PluginFolder(const QString& programDir, TPluginKind kind);

struct TPluginMenuEntry {
    QStringList SubMenus; // captions from the top down
    QString Caption;
    QString Path; // the script file
    bool operator==(const TPluginMenuEntry&) const = default;
};

// The regular, non-hidden files of a folder, by name; none for a missing folder.
QStringList PluginFiles(const QString& folder);

TPluginMenuEntry PluginMenuEntry(const QString& path);

// The component name of a submenu: its caption reduced to 0-9, A-Z, a-z and "_", then "menuitem".
QString PluginSubMenuName(const QString& caption);
