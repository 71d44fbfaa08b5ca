#pragma once

// The script services of lower subsystems that the script environment fills: import scripts of
// the automatic import and the graph window's plug-in scripts. Dialog boxes and the main window's
// plug-in menus come from script_ui (RegisterScriptWindows).

// Registers the services for the program's run; false unregisters them.
void RegisterScriptServices(bool on);
