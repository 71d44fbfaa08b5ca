#pragma once

// The main window's plug-in scripts: every file of Plugins/Workspace, Region, Station and Sensor
// in the program folder becomes an entry of the tree popup's "Plugins" menu of that level
// ("A#B#Name.ext" is the entry Name in the sub-menu B of the sub-menu A), and the station and
// sensor entries also of the map popup; choosing one runs the script for the selected node. The
// scripts of Plugins/Startup run once at the start.

#include "core/base/Services.h"

#include <QString>

class TMapView;
class TStationTreePanel;

// Fills the four plug-in menus of the tree popup from the program folder's plug-in folders.
void BuildTreePluginMenus(TStationTreePanel& panel, const QString& programDir);
// Fills the map popup's station and sensor plug-in menus the same way.
void BuildMapPluginMenus(TMapView& map, const QString& programDir);

// Runs a tree plug-in for the selected node of the current workspace; its messages, else its
// result text, are shown to the user.
void RunTreePlugin(const QString& file, int level);

// Runs the start-up plug-ins; their failures go to the alarm and message list.
void RunStartupPluginScripts(const QString& programDir);

class TMainWindowPlugins : public IPluginService {
public:
    void BuildPluginMenus() override;
    void RunStartupPlugins() override;
};

// Registers the script boxes and file dialogs, the main window's plug-ins and the execute dialog
// of script run configurations for the program's run; false unregisters them.
void RegisterScriptWindows(bool on);
