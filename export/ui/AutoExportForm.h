#pragma once

// The automatic-export configuration editor: a named list of sensors of one workspace, each with
// its own target folder, file name, export type, value type and format options. Sensors come
// from the station tree by drag and drop (a sensor, every sensor of a station or of a region);
// OK saves the configuration (AutoExportConfigs) and closes the editor.

#include "export/engine/ExportInfo.h"

#include <QWidget>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class TTreeNode;

class TAutoExportForm : public QWidget {
public:
    TAutoExportForm(QWidget* owner, int workspace, const QString& workspacePath);

    // Loads a stored configuration; a missing one leaves the editor empty.
    void LoadConfiguration(const QString& name);
    // A region, station or sensor node of the editor's workspace adds its sensors; false for any
    // other node.
    bool AcceptsNode(const TTreeNode* node) const;
    bool AddNode(const TTreeNode* node);
    void DeleteSelectedItem();
    void UseSettingsForAll();
    // Saves and closes; stays open (with the message shown) when something is missing.
    void OkClick();
    const std::vector<TExportInfo>& Items() const { return items; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildTextPanel();
    void AddItem(const QString& region, const QString& station, const QString& sensor);
    void ItemChanged(int current);
    void StoreControls(TExportInfo& info) const;
    void ShowControls(const TExportInfo& info);
    void ShowItem(int row);
    void ShowValueType();
    void ValueTypeClick();
    void ExportTypeChanged();
    void SeparatorChanged();
    void DecimalSeparatorChanged();
    void ChooseFolder();
    void StoreSelected();

    int workspace;
    QString workspacePath;
    QString loadedName;
    std::vector<TExportInfo> items;
    int shownRow = -1;  // the item whose settings the controls show; it takes them on leaving
    int valueType = evSingleValues;
    int sourceType = esMean;

    QLineEdit* nameEdit;
    QListWidget* sensorList;
    QLineEdit* pathEdit;
    QLineEdit* fileNameEdit;
    QCheckBox* overwriteCheck;
    QComboBox* exportTypeCombo;
    QPushButton* valueTypeLabel;
    QWidget* textPanel;
    QGroupBox* rawPanel;
    QGroupBox* zrxpPanel;
    QGroupBox* sandrePanel;
    QCheckBox* headerCheck;
    QComboBox* separatorCombo;
    QComboBox* delimiterCombo;
    QComboBox* decSepCombo;
    QComboBox* timeFormatCombo;
    QCheckBox* rawWithEdCheck;
    QCheckBox* zrxpRawCheck;
    QComboBox* sandrePrefixCombo;
    std::vector<std::pair<QCheckBox*, bool TExportInfo::*>> switches;
};

// Opens the editor for a new configuration, and the picker's "Edit" through IAutoExportWindows.
void RegisterAutoExportForm();
