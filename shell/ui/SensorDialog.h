#pragma once

// The sensor dialog: a thin form over TSensorDialogModel (shell/dialogs),
// which load, check and store the sensor; this class and its sheets only move values between
// them and the controls. It is modeless, so that source and partner sensors can be dragged into
// it from the station tree and the map; it finds its tree node again by number on OK, so a node
// deleted meanwhile is never used.

#include "core/ui/FormTranslation.h"
#include "shell/dialogs/SensorDialogModel.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TSensorAlarmLimitsSheet;
class TSensorGaugeSheet;
class TMapPositionSheet;
class TSensorRedundancySheet;
class TSensorStatusSheet;
class TSensorVirtualSheet;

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* AddEdit(QWidget* sheet, const char* name, int labelId, int maxLength, const QString& label = {});
    QComboBox* AddCombo(QWidget* sheet, const char* name, int labelId, const QStringList& items);
    QCheckBox* AddCheckBox(QWidget* sheet, const char* name, int textId);
    QSpinBox* AddSpin(QWidget* sheet, const char* name, int labelId, int minimum, int maximum);
    QStringList TextsFrom(int first, int count) const;
    void BuildGeneral();
    void BuildEvaluation();
    void BuildDisplay();
    void BuildRawData();
    void AddSheet(QWidget* sheet);
    void LoadControls();
    void StoreControls();
    void MarkModified();
    void UsageChosen(int usage);
    void VirtualKindChosen(int kind);
    void RedundancyClicked(bool checked);
    void NotificationChosen(int index);
    void FillNotificationList();
    // The address book's entries, read when first needed: the book may be missing or elsewhere.
    const TObjectItemList& AddressBook();
    void PageShown(int index);
    void UpdateSheetVisibility();
    void UpdateEnabledControls();
    void StoreLiveMapTemplate();
    TTreeNode* CurrentNode() const;

    TSensorDialogModel model;
    TObjectItemList addresses;
    bool addressesRead = false;
    int workspace = 0;
    bool loading = false;
    bool templateChanged = false;

    QTabWidget* pages;
    QWidget* generalSheet;
    QWidget* evaluationSheet;
    QWidget* displaySheet;
    QWidget* rawSheet;
    TSensorAlarmLimitsSheet* limitsSheet;
    TMapPositionSheet* mapSheet;
    TSensorStatusSheet* statusSheet;
    TSensorGaugeSheet* gaugeSheet;
    TSensorVirtualSheet* virtualSheet;
    TSensorRedundancySheet* redundancySheet;
    QLineEdit* nameEdit;
    QLineEdit* numberEdit;
    QLineEdit* unitEdit;
    QComboBox* periodCombo;
    QComboBox* intervalCombo;
    QComboBox* usageCombo;
    QComboBox* weatherCombo;
    QComboBox* virtualCombo;
    QPlainTextEdit* noteMemo;
    QCheckBox* hideCheck;
    QCheckBox* redundantCheck;
    QCheckBox* limitsCheck;
    QLineEdit* templateEdit;
    QCheckBox* averageCheck;
    QCheckBox* sumCheck;
    QCheckBox* manualCheck;
    QComboBox* timeOutputCombo;
    QComboBox* extraInfoCombo;
    QSpinBox* widthSpin;
    QSpinBox* decimalsSpin;
    QComboBox* toleranceCombo;
    QCheckBox* changedCheck;
    QCheckBox* notForStatisticsCheck;
    QLineEdit* headerEdit;
    QLineEdit* yAxisEdit;
    QComboBox* graphTypeCombo;
    QCheckBox* outputCheck;
    QLineEdit* outputFactorEdit;
    QLineEdit* outputOffsetEdit;
    QLineEdit* outputUnitEdit;
    std::vector<std::pair<QLineEdit*, float TSsParameter::*>> numberEdits;
    QCheckBox* transferCheck;
    QCheckBox* transferAutoCheck;
    QCheckBox* plausiCheck;
    QLineEdit* plausiMinEdit;
    QLineEdit* plausiMaxEdit;
    QLineEdit* plausiGradientEdit;
    QComboBox* notificationCombo;
    QCheckBox* readWithStatusCheck;
    QCheckBox* markNfsCheck;
    QSpinBox* binDecimalsSpin;
    QCheckBox* binUnipolarCheck;
    QPushButton* okButton;
    QLabel* rightsLabel;
};

// Registers the sensor dialog as the opener the station tree's commands use.
void RegisterSensorDialog();
