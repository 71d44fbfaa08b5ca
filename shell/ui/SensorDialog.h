#pragma once

// The sensor dialog: a thin form over TSensorDialogModel and TAlarmLevelList (shell/dialogs),
// which load, check and store the sensor; this class only moves values between them and the
// controls.

#include "core/ui/FormTranslation.h"
#include "shell/dialogs/AlarmLevelList.h"
#include "shell/dialogs/SensorDialogModel.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

class TSensorDialog : public QDialog, public TTranslatableForm {
    Q_OBJECT
public:
    explicit TSensorDialog(QWidget* parent = nullptr);
    void ApplyLanguage() override;

    // Fills the dialog for the sensor node (existing sensor) or station node (new sensor).
    void Prepare(TTreeNode* node, int workspace, const QString& station, const QString& sensor);
    // The OK step: checks, then saves when modified and allowed. False when the dialog must stay
    // open (the reason shown).
    bool Accept();

private:
    QLineEdit* AddEdit(QWidget* sheet, const char* name, int labelId, int maxLength, const QString& label = {});
    QComboBox* AddCombo(QWidget* sheet, const char* name, int labelId, const QStringList& items);
    QStringList TextsFrom(int first, int count) const;
    void BuildGeneral();
    void BuildEvaluation();
    void BuildDisplay();
    void BuildRawData();
    void BuildAlarmLimits();
    void LoadControls();
    void StoreControls();
    void RefreshLevelGrids();
    void AddLevel();
    void LevelCellChanged(bool upper, int row, int column);
    void MarkModified();
    void UpdateSheetVisibility();

    TSensorDialogModel model;
    TAlarmLevelList levels;
    TTreeNode* node = nullptr;
    int workspace = 0;
    bool loading = false;
    bool templateChanged = false;

    QTabWidget* pages;
    QWidget* evaluationSheet;
    QWidget* displaySheet;
    QWidget* limitsSheet;
    QLineEdit* nameEdit;
    QLineEdit* numberEdit;
    QLineEdit* unitEdit;
    QComboBox* periodCombo;
    QComboBox* intervalCombo;
    QComboBox* usageCombo;
    QComboBox* virtualCombo;
    QPlainTextEdit* noteMemo;
    QCheckBox* hideCheck;
    QCheckBox* limitsCheck;
    QLineEdit* templateEdit;
    QCheckBox* averageCheck;
    QCheckBox* sumCheck;
    QCheckBox* manualCheck;
    QLineEdit* widthEdit;
    QLineEdit* decimalsEdit;
    QLineEdit* headerEdit;
    QLineEdit* yAxisEdit;
    std::vector<std::pair<QLineEdit*, float TSsParameter::*>> numberEdits;
    QCheckBox* plausiCheck;
    QTableWidget* upperGrid;
    QTableWidget* lowerGrid;
    QLineEdit* levelValueEdit;
    QLineEdit* levelTextEdit;
    QRadioButton* upperRadio;
    QCheckBox* notifyAllCheck;
    QPushButton* okButton;
    QLabel* rightsLabel;
};

// Registers the sensor dialog as the opener the station tree's commands use.
void RegisterSensorDialog();
