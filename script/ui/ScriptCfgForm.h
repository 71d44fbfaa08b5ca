#pragma once

// The script run configuration window: a configuration's name, its scripts with the output file
// of each, its sensors (dragged from the station tree) and its mode, with the number of script
// executions the mode gives. OK stores it (new: under the first free index). It frees itself when
// closed.

#include "script/env/ScriptConfigTables.h"

#include <QWidget>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class TTreeNode;

class TScriptCfgForm : public QWidget {
public:
    TScriptCfgForm(int workspace, QWidget* parent = nullptr);

    // Fills the window with configuration index of the workspace; false (with a message) when its
    // tables cannot be read.
    bool LoadConfiguration(int index);
    // Shows the runs per script and the total for the chosen mode.
    void UpdateCounts();
    // Appends the sensor of a dragged tree node; false (nothing added) for anything but a sensor
    // of this workspace that is not listed yet.
    bool AddSensorNode(const TTreeNode* node);
    // Stores the configuration; false (the window stays open) when it was refused.
    bool Save();

    const TScriptConfiguration& Configuration() const { return Config; }
    // The file dialog of "..."; replaceable for tests.
    std::function<QString()> ChooseScriptFile;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddScriptFile(const QString& file);
    void ShowSelectedScript();
    void StoreSelectedScript();
    void ModeClicked();
    void DeleteSelected(QListWidget* list);
    void OpenScriptInEditor(const QString& file);
    // The sensor text of a dragged node, empty when the node may not be dropped.
    QString DroppableSensor(const TTreeNode* node) const;

    int Workspace;
    TScriptConfiguration Config;
    bool ScriptsChanged = false;
    bool SensorsChanged = false;
    int WorkspaceSensors = 0;
    int WorkspaceStations = 0;
    QLineEdit* NameEdit;
    QListWidget* ScriptList;
    QListWidget* SensorList;
    QLineEdit* OutputFileEdit;
    QLineEdit* OutputPathEdit;
    QCheckBox* OverwriteCheckBox;
    QButtonGroup* ModeGroup;
    QLabel* RunsPerScriptLabel;
    QLabel* TotalRunsLabel;
};

// Opens TShellWindow::ScriptConfigNew with an empty configuration window of the current workspace
// and lets the configuration picker open stored ones (on: registers, off: removes).
void RegisterScriptConfigWindows(bool on);
