#pragma once

// Connects the automatic import to the main window's heartbeat at start.

#include <QString>
#include <functional>

class THeartbeat;

// Reads AutoImport.txt and lets the heartbeat run a cycle once a minute while a folder is
// watched; nothing when "V3AutoImport.exe" in the program folder does the automatic import.
// showStatus names the file in work in the main window's status bar.
void StartAutoImport(THeartbeat& heartbeat, std::function<void(const QString& text)> showStatus);
// The heartbeat's switch follows the list of watched folders (after the settings window saved).
void SyncAutoImportActive();
// Registers the automatic import's settings as IAutoImportSettingsService (at start-up): deleting
// a workspace removes its watched folder.
void RegisterAutoImportSettingsService();
