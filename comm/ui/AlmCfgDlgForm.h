#pragma once

#include "comm/alarms/AlmConfigEditor.h"
#include "comm/paths/CommPaths.h"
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

// The alarm configuration dialog: name, communication path, autostart, and the station/sensor
// entries (sensors dragged in from the station tree or map) with their outputs, message address
// and trigger groups. Non-modal; frees itself when closed; after a save it tells its list.
class TAlmCfgDlgForm : public QDialog, public TTranslatableForm {
    Q_OBJECT
public:
    using TSavedListener = std::function<void(const QString& name)>;
    explicit TAlmCfgDlgForm(TSavedListener onSaved = {}, QWidget* owner = nullptr);

    void NewConfig();
    void LoadConfig(int number);
    // Adds a dragged sensor node (level 3); false when refused.
    bool AddSensorNode(const TTreeNode* node);
    void RemoveSelectedEntry();
    // OK: saves and closes; false (dialog stays open) when the save was refused.
    bool SaveConfig();
    void ApplyLanguage() override;
    const TAlmConfigEditor& Editor() const { return editor; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void ShowConfig();
    void ShowEntry();
    void StoreEntry();
    int CurrentEntry() const;

    TAlmConfigEditor editor;
    TSavedListener onSaved;
    bool showing = false;
    QLineEdit* nameEdit = nullptr;
    QComboBox* paths = nullptr;
    QList<TCommPathListEntry> pathList;  // the rows of paths
    QCheckBox* autoStart = nullptr;
    QListWidget* entries = nullptr;
    QGroupBox* entryPanel = nullptr;
    QCheckBox* visualAcoustic = nullptr;
    QCheckBox* protocolFile = nullptr;
    QCheckBox* printer = nullptr;
    QSpinBox* printerNumber = nullptr;
    QComboBox* addresses = nullptr;
    QCheckBox* groups[5] = {};
    QPushButton* okButton = nullptr;
};
