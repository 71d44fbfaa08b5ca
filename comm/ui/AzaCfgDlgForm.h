#pragma once

#include "comm/paths/CommPaths.h"
#include "comm/polling/AzaConfigEditor.h"
#include "core/ui/FormTranslation.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class TTreeNode;

// The polling configuration dialog: name, path, dialling, schedules and options of one
// workspace's configuration, and its station/sensor entries (stations and sensors dragged in
// from the station tree or map) with what each reads and logs. A configuration whose job is
// loaded can be looked at but not changed. Non-modal; frees itself when closed.
class TAZACfgDlgForm : public QDialog, public TTranslatableForm {
    Q_OBJECT
public:
    using TSavedListener = std::function<void(const QString& name)>;
    explicit TAZACfgDlgForm(TSavedListener onSaved = {}, QWidget* owner = nullptr);

    void NewConfig(int workspace);
    void LoadConfig(int number);
    // Adds a dragged station (its real sensors) or sensor of the configuration's workspace;
    // false when refused.
    bool AddNode(const TTreeNode* node);
    void RemoveSelectedEntry();
    // OK: false (dialog stays open) when the save was refused.
    bool SaveConfig();
    void ApplyLanguage() override;
    const TAzaConfigEditor& Editor() const { return editor; }

private:
    void BuildControls();
    void ShowConfig();
    void ShowEntry();
    void StoreEntry();
    void ControlsToConfig();
    void UpdateEnabling();
    int CurrentEntry() const;
    QCheckBox* Check(const char* name, int textId, QWidget* parent);

    TAzaConfigEditor editor;
    TSavedListener onSaved;
    bool editable = true;
    bool showing = false;
    QLineEdit* nameEdit = nullptr;
    QComboBox* paths = nullptr;
    QList<TCommPathListEntry> pathList;  // the rows of paths
    QSpinBox* dialAttempts = nullptr;
    QSpinBox* dialPause = nullptr;
    QCheckBox* autoStart = nullptr;
    QCheckBox* hideWindow = nullptr;
    QCheckBox* syncClock = nullptr;
    QCheckBox* dstCorrection = nullptr;
    QCheckBox* detailed = nullptr;
    QComboBox* standardCycle = nullptr;
    QComboBox* limitCycle = nullptr;
    QLineEdit* standardOffset = nullptr;
    QLineEdit* limitOffset = nullptr;
    QLineEdit* fixedTimes[AzaFixedTimeCount] = {};
    QListWidget* entries = nullptr;
    QGroupBox* entryPanel = nullptr;
    QCheckBox* entryStandard = nullptr;
    QCheckBox* entryLimit = nullptr;
    QCheckBox* entryFixed = nullptr;
    QCheckBox* entryProtocolFile = nullptr;
    QCheckBox* entryPrinter = nullptr;
    QSpinBox* entryPrinterNumber = nullptr;
    QCheckBox* entryStored = nullptr;
    QCheckBox* entryLastStored = nullptr;
    QCheckBox* entryInstant = nullptr;
    QComboBox* entryLimitKind = nullptr;
    QLineEdit* entryThreshold = nullptr;
    QCheckBox* entryAlarm = nullptr;
    QPushButton* okButton = nullptr;
};
