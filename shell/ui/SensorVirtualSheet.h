#pragma once

// The virtual-sensor sheet of the sensor dialog: pages for the formula, the table, the source
// sensors, the ETA method and the time correction, shown by the kind. It edits the definition
// of the dialog's model (TSensorDialogModel::Record.VirtualDef) and its validity lists; the rules
// themselves are in shell/dialogs/VirtualSensorRules.

#include "shell/dialogs/SensorDialogModel.h"

#include <QWidget>
#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class TSensorDropLabel;

class TSensorVirtualSheet : public QWidget {
    Q_OBJECT
public:
    TSensorVirtualSheet(TSensorDialogModel& model, QWidget* parent);
    void ApplyLanguage();

    // Fills the pages from the model's definition (workspace and station folder for the lists
    // and the drops).
    void Load(int workspace, const QString& stationFolder);
    // A new kind chosen on the general sheet: false (text 636 shown) when a virtual sensor would
    // become another kind of virtual sensor; otherwise a new empty definition of that kind.
    bool ChooseKind(int kind);
    // Copies the pages into the model's record.
    void Store();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The refusal of a formula (or, for IF edits, condition) field of a formula sensor, checked as
    // it is left and at OK: an empty field becomes "0" ("False") first; text 418 or 419 when it
    // does not compile.
    QString FormulaFieldProblem(QLineEdit* edit) const;
    struct TSourceRow {
        TSensorDropLabel* Label;
        QCheckBox* Interpolate;
        QPushButton* ValueKind;
        QPushButton* Sign;
        QSpinBox* Days;
        QTimeEdit* Time;
        int Kind = 0;
    };
    QWidget* BuildFormulaPage();
    QWidget* BuildSourcePage();
    QWidget* BuildTablePage();
    QWidget* BuildEtaPage();
    QWidget* BuildTimeCorrectionPage();
    QWidget* BuildValidityList(const char* prefix, bool eta);
    TSensorDropLabel* AddDropLabel(const char* name, int source, bool cycleCheck);
    void ShowPages(int kind);
    void FillPages();
    void FillValidityList(bool eta);  // read from its table, then shown
    void ShowValidityList(bool eta);
    void LoadCurveFile(bool eta);
    void StartEditor(bool eta, bool entry);
    void RemoveSelectedEntry(bool eta);
    void SourceDropped(TSensorDropLabel* label, int source, bool cycleCheck, TTreeNode* node);
    void MarkDefinitionChanged(bool sources);
    QString ValueKindCaption(int kind) const;

    TSensorDialogModel& model;
    int workspace = 0;
    QString stationFolder;
    bool filled = false;  // false while the pages are being filled
    QTabWidget* pages;
    QWidget* formulaPage;
    QWidget* sourcePage;
    QWidget* tablePage;
    QWidget* etaPage;
    QWidget* timePage;
    QWidget* sources2To6;
    QLineEdit* formulaEdit;
    std::array<QLineEdit*, 5> ifEdits{};
    std::array<QLineEdit*, 5> thenEdits{};
    QLineEdit* y0Edit;
    std::array<TSourceRow, 6> rows{};
    QCheckBox* validFromCheck;
    QDateEdit* validFromPicker;
    QButtonGroup* invalidSourceGroup;
    QListWidget* etaList;
    QListWidget* tableList;
    QDateEdit* etaDate;
    QDateEdit* tableDate;
    TSensorDropLabel* etaLevelLabel;
    TSensorDropLabel* etaEtaLabel;
    TSensorDropLabel* timeValueLabel;
    TSensorDropLabel* timeTimeLabel;
    QComboBox* timeModeCombo;
    QComboBox* timeUnitCombo;
    QComboBox* timeUtcCombo;
};
