#include "shell/ui/SensorDialog.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/base/TextHelpers.h"
#include "core/stations/StationTree.h"
#include "shell/admin/MainWindowState.h"
#include "shell/dialogs/LiveMapTemplate.h"
#include "shell/dialogs/StationDialogModel.h"
#include "shell/ui/DialogSheets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int InvalidFloatText = 417;

QFormLayout* FormOf(QWidget* sheet)
{
    return static_cast<QFormLayout*>(sheet->layout());
}

QCheckBox* AddCheck(QWidget* sheet, const char* name, int textId)
{
    auto* check = new QCheckBox(sheet);
    check->setObjectName(QLatin1String(name));
    SetTag(check, textId);
    FormOf(sheet)->addRow(QString(), check);
    return check;
}

QString LimitText(float value)
{
    return QString::number(double(value), 'g', 7);
}

}  // namespace

TSensorDialog::TSensorDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SensorDialog"));
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    BuildGeneral();
    BuildEvaluation();
    BuildDisplay();
    BuildRawData();
    BuildAlarmLimits();

    const TDialogFrame frame = BuildDialogFrame(this, pages, "OKButton", "CancelButton");
    okButton = frame.Ok;
    rightsLabel = frame.Rights;
    connect(okButton, &QPushButton::clicked, this, [this] {
        if (Accept())
            accept();
    });
    resize(600, 520);
    ApplyLanguage();
}

QLineEdit* TSensorDialog::AddEdit(QWidget* sheet, const char* name, int labelId, int maxLength, const QString& label)
{
    QLineEdit* edit = AddSheetEdit(sheet, name, labelId, maxLength, label);
    connect(edit, &QLineEdit::textEdited, this, &TSensorDialog::MarkModified);
    return edit;
}

QComboBox* TSensorDialog::AddCombo(QWidget* sheet, const char* name, int labelId, const QStringList& items)
{
    QComboBox* combo = AddSheetCombo(sheet, name, labelId, items);
    connect(combo, &QComboBox::activated, this, &TSensorDialog::MarkModified);
    return combo;
}

QStringList TSensorDialog::TextsFrom(int first, int count) const
{
    QStringList texts;
    for (int id = first; id < first + count; ++id)
        texts << LangText(id);
    return texts;
}

void TSensorDialog::BuildGeneral()
{
    QWidget* sheet = AddDialogSheet(pages, "Allgemein_Sheet", 362);
    nameEdit = AddEdit(sheet, "Name_Edit", 177, 40);
    numberEdit = AddEdit(sheet, "Nr_Edit", 141, 4);
    unitEdit = AddEdit(sheet, "Einheit_Edit", 0, 10, QStringLiteral("Einheit"));
    periodCombo = AddCombo(sheet, "Period_ComboBox", 8406, {});
    intervalCombo = AddCombo(sheet, "Interval_ComboBox", 8407, SensorIntervalTexts());
    usageCombo = AddCombo(sheet, "EinsatzTyp_Combo", 307, {});
    virtualCombo = AddCombo(sheet, "VirtuellSsTyp_ComboBox", 308, {});
    noteMemo = new QPlainTextEdit(sheet);
    noteMemo->setObjectName(QStringLiteral("Notiz_Memo"));
    noteMemo->setMaximumHeight(60);
    FormOf(sheet)->addRow(LangText(329), noteMemo);
    hideCheck = AddCheck(sheet, "HideSsCheckBox", 886);
    limitsCheck = AddCheck(sheet, "LimitsActiveCheckBox", 870);
    templateEdit = AddSheetEdit(sheet, "OnlineTemplateEdit", 836, 200);
    // The template is kept in live_map.txt, not in the record: it marks only its own change.
    connect(templateEdit, &QLineEdit::textEdited, this, [this] { templateChanged = true; });
    connect(noteMemo, &QPlainTextEdit::textChanged, this, &TSensorDialog::MarkModified);
    connect(periodCombo, &QComboBox::activated, this, [this](int index) {
        intervalCombo->setEnabled(index == 0 && model.IntervalEditable());
        model.DefinitionChanged = true;
    });
    connect(intervalCombo, &QComboBox::activated, this, [this] { model.DefinitionChanged = true; });
    connect(usageCombo, &QComboBox::activated, this, [this] {
        model.SummaryChanged = true;
        UpdateSheetVisibility();
    });
    for (QCheckBox* check : {hideCheck, limitsCheck})
        connect(check, &QCheckBox::toggled, this, [this] {
            MarkModified();
            model.SummaryChanged = true;
            UpdateSheetVisibility();
        });
    connect(nameEdit, &QLineEdit::textEdited, this, [this] { model.SummaryChanged = true; });
    connect(unitEdit, &QLineEdit::textEdited, this, [this] { model.SummaryChanged = true; });
}

void TSensorDialog::BuildEvaluation()
{
    evaluationSheet = AddDialogSheet(pages, "Auswertung_Sheet", 363);
    averageCheck = AddCheck(evaluationSheet, "Mitteln_Check", 330);
    sumCheck = AddCheck(evaluationSheet, "Summieren_Check", 331);
    manualCheck = AddCheck(evaluationSheet, "Manuell_Check", 332);
    widthEdit = AddEdit(evaluationSheet, "Wertbreite_Text", 335, 2);
    decimalsEdit = AddEdit(evaluationSheet, "Nachkomma_Text", 336, 2);
    headerEdit = AddEdit(evaluationSheet, "druckkopf_Edit", 342, 80);
    for (QCheckBox* check : {averageCheck, sumCheck, manualCheck})
        connect(check, &QCheckBox::toggled, this, &TSensorDialog::MarkModified);
}

void TSensorDialog::BuildDisplay()
{
    displaySheet = AddDialogSheet(pages, "Darstellung_Sheet", 364);
    yAxisEdit = AddEdit(displaySheet, "YAchseText_Edit", 344, 30);
    const struct {
        const char* name;
        int label;
        QString caption;
        float TSsParameter::*field;
    } fields[] = {
        {"YMax_Edit", 356, {}, &TSsParameter::YMax},
        {"YMin_Edit", 0, QStringLiteral("Y-Min."), &TSsParameter::YMin},
        {"TSYMax_Edit", 28, {}, &TSsParameter::DaySumYMax},
        {"TSYMin_Edit", 0, QStringLiteral("Y-Min."), &TSsParameter::DaySumYMin},
        {"MSYMax_Edit", 31, {}, &TSsParameter::MonthSumYMax},
        {"MSYMin_Edit", 0, QStringLiteral("Y-Min."), &TSsParameter::MonthSumYMin},
        {"JSYMax_Edit", 34, {}, &TSsParameter::YearSumYMax},
        {"JSYMin_Edit", 0, QStringLiteral("Y-Min."), &TSsParameter::YearSumYMin},
    };
    for (const auto& f : fields)
        numberEdits.emplace_back(AddEdit(displaySheet, f.name, f.label, 25, f.caption), f.field);
}

void TSensorDialog::BuildRawData()
{
    QWidget* sheet = AddDialogSheet(pages, "Rohdaten_Sheet", 365);
    numberEdits.emplace_back(AddEdit(sheet, "DatUbrFaktorA_Edit", 0, 25, QStringLiteral("Y = A")),
                             &TSsParameter::RawFactorA);
    numberEdits.emplace_back(AddEdit(sheet, "DatUbrOffsetB_Edit", 0, 25, QStringLiteral("* X + B")),
                             &TSsParameter::RawOffsetB);
    plausiCheck = AddCheck(sheet, "DatUbrPlausi_Check", 372);
    numberEdits.emplace_back(AddEdit(sheet, "DatUbrPlausiUnten_Edit", 0, 25, QStringLiteral("Min.")),
                             &TSsParameter::PlausiMin);
    numberEdits.emplace_back(AddEdit(sheet, "DatUbrPlausiOben_Edit", 0, 25, QStringLiteral("Max.")),
                             &TSsParameter::PlausiMax);
    numberEdits.emplace_back(AddEdit(sheet, "DatUbrPlausiGrad_Edit", 373, 25), &TSsParameter::PlausiGradient);
    connect(plausiCheck, &QCheckBox::toggled, this, &TSensorDialog::MarkModified);
    for (auto& [edit, field] : numberEdits)
        connect(edit, &QLineEdit::editingFinished, this, [this, edit = edit] {
            double value = 0;
            if (!TryStrToFloatLocal(edit->text().trimmed(), value)) {
                ShowMessage(LangText(InvalidFloatText));
                edit->setFocus();
            }
        });
}

void TSensorDialog::BuildAlarmLimits()
{
    limitsSheet = AddDialogSheet(pages, "MeldestufenTabSheet", 870);
    auto makeGrid = [this](const char* name, bool upper) {
        auto* grid = new QTableWidget(0, 2, limitsSheet);
        grid->setObjectName(QLatin1String(name));
        grid->horizontalHeader()->setStretchLastSection(true);
        grid->verticalHeader()->hide();
        grid->setMaximumHeight(130);
        connect(grid, &QTableWidget::cellChanged, this,
                [this, upper](int row, int column) { LevelCellChanged(upper, row, column); });
        return grid;
    };
    upperGrid = makeGrid("UpperAlarmLimitsGrid", true);
    lowerGrid = makeGrid("LowerAlarmLimitsGrid", false);
    FormOf(limitsSheet)->addRow(LangText(877), upperGrid);
    FormOf(limitsSheet)->addRow(LangText(878), lowerGrid);
    levelValueEdit = AddSheetEdit(limitsSheet, "AlarmLimitValueEdit", 879, 25);
    levelTextEdit = AddSheetEdit(limitsSheet, "AlarmLimitTextEdit", 402, 40);
    upperRadio = new QRadioButton(LangText(877), limitsSheet);
    upperRadio->setObjectName(QStringLiteral("UpperLimitImage"));
    upperRadio->setChecked(true);
    auto* lowerRadio = new QRadioButton(LangText(878), limitsSheet);
    lowerRadio->setObjectName(QStringLiteral("LowerLimitImage"));
    auto* add = new QPushButton(limitsSheet);
    add->setObjectName(QStringLiteral("AddAlarmLevelButton"));
    SetTag(add, 303);
    auto* row = new QHBoxLayout;
    row->addWidget(upperRadio);
    row->addWidget(lowerRadio);
    row->addWidget(add);
    FormOf(limitsSheet)->addRow(QString(), row);
    notifyAllCheck = AddCheck(limitsSheet, "AlarmNotifyAllLimitsCheckBox", 876);
    connect(add, &QPushButton::clicked, this, &TSensorDialog::AddLevel);
    connect(notifyAllCheck, &QCheckBox::toggled, this, &TSensorDialog::MarkModified);
}

void TSensorDialog::ApplyLanguage()
{
    TranslateComponents(this);
    setWindowTitle(LangText(125));
    TranslateSheetCaptions(pages);
    const auto refill = [](QComboBox* combo, const QStringList& items) {
        const int index = combo->currentIndex();
        combo->clear();
        combo->addItems(items);
        combo->setCurrentIndex(index);
    };
    refill(periodCombo, TextsFrom(316, 2));
    refill(usageCombo, QStringList{LangText(318)} + TextsFrom(319, 5));
    refill(virtualCombo, TextsFrom(309, 5));
    for (QTableWidget* grid : {upperGrid, lowerGrid})
        grid->setHorizontalHeaderLabels({LangText(879), LangText(402)});
}

void TSensorDialog::Prepare(TTreeNode* target, int workspaceNumber, const QString& station, const QString& sensor)
{
    node = target;
    workspace = workspaceNumber;
    model.Load(workspace, station, sensor);
    const TSensor* treeSensor = model.Existing && target ? target->DataAs<TSensor>() : nullptr;
    templateEdit->setText(treeSensor && treeSensor->LiveMap ? treeSensor->LiveMapText : QString());
    templateChanged = false;
    levels.Load(model.Record);
    LoadControls();
    const QString blocked = StationSaveBlockedReason(CurrentRights.Configuration);
    okButton->setEnabled(blocked.isEmpty());
    rightsLabel->setText(blocked);
    pages->setCurrentIndex(0);
}

void TSensorDialog::LoadControls()
{
    loading = true;
    const TSsParameter& r = model.Record;
    nameEdit->setText(model.NameText);
    numberEdit->setText(model.NumberText);
    numberEdit->setEnabled(!model.Existing);
    unitEdit->setText(r.Unit.trimmed());
    periodCombo->setCurrentIndex(r.Aperiodic ? 1 : 0);
    periodCombo->setEnabled(!(model.DataExists && r.Aperiodic));
    intervalCombo->setCurrentIndex(r.Aperiodic ? -1 : SensorIntervalIndex(r.Interval));
    intervalCombo->setEnabled(!r.Aperiodic && model.IntervalEditable());
    usageCombo->setCurrentIndex(r.UsageType);
    virtualCombo->setCurrentIndex(r.VirtualType);
    noteMemo->setPlainText(r.Note.trimmed());
    hideCheck->setChecked(r.Hidden > 0);
    limitsCheck->setChecked(r.LimitCount > 0);
    notifyAllCheck->setChecked(r.NotifyAllLimits > 0);
    averageCheck->setChecked(r.Average);
    sumCheck->setChecked(r.Summate);
    manualCheck->setChecked(r.Manual);
    widthEdit->setText(QString::number(r.ValueWidth));
    decimalsEdit->setText(QString::number(r.Decimals));
    headerEdit->setText(r.PrintHeader.trimmed());
    yAxisEdit->setText(r.YAxisText.trimmed());
    for (auto& [edit, field] : numberEdits)
        edit->setText(LimitText(r.*field));
    plausiCheck->setChecked(r.Plausibility);
    RefreshLevelGrids();
    UpdateSheetVisibility();
    loading = false;
}

void TSensorDialog::UpdateSheetVisibility()
{
    const bool status = usageCombo->currentIndex() == 1;
    pages->setTabVisible(pages->indexOf(evaluationSheet), !status);
    pages->setTabVisible(pages->indexOf(displaySheet), !status);
    pages->setTabVisible(pages->indexOf(limitsSheet), limitsCheck->isChecked());
}

void TSensorDialog::MarkModified()
{
    if (!loading)
        model.Modified = true;
}

void TSensorDialog::RefreshLevelGrids()
{
    const bool wasLoading = loading;
    loading = true;
    for (bool upper : {true, false}) {
        QTableWidget* grid = upper ? upperGrid : lowerGrid;
        const auto& side = levels.Side(upper);
        grid->setRowCount(int(side.size()));
        for (int row = 0; row < int(side.size()); ++row) {
            grid->setItem(row, 0, new QTableWidgetItem(LimitText(side[size_t(row)].Value)));
            grid->setItem(row, 1, new QTableWidgetItem(side[size_t(row)].Text));
        }
        grid->setEnabled(!side.empty());
    }
    loading = wasLoading;
}

void TSensorDialog::AddLevel()
{
    if (const QString problem = levels.Add(levelValueEdit->text(), levelTextEdit->text(), upperRadio->isChecked());
        !problem.isEmpty()) {
        ShowMessage(problem);
        levelValueEdit->setFocus();
        return;
    }
    MarkModified();
    model.SummaryChanged = true;
    RefreshLevelGrids();
}

void TSensorDialog::LevelCellChanged(bool upper, int row, int column)
{
    if (loading)
        return;
    QTableWidget* grid = upper ? upperGrid : lowerGrid;
    const QString text = grid->item(row, column)->text();
    if (column == 1) {
        levels.SetText(upper, row, text.trimmed());
    } else if (const QString problem = levels.SetValue(upper, row, text); !problem.isEmpty()) {
        ShowMessage(problem);
    } else {
        model.SummaryChanged = true;
    }
    MarkModified();
    RefreshLevelGrids();
}

void TSensorDialog::StoreControls()
{
    TSsParameter& r = model.Record;
    model.NameText = nameEdit->text();
    model.NumberText = numberEdit->text();
    r.Unit = unitEdit->text().trimmed().left(10);
    r.Aperiodic = periodCombo->currentIndex() == 1 ? 1 : 0;
    const int interval = intervalCombo->currentIndex();
    if (interval >= 0)
        r.Interval = SensorIntervals()[size_t(interval)];
    r.UsageType = usageCombo->currentIndex();
    r.VirtualType = virtualCombo->currentIndex();
    if (r.VirtualType > 0 && (!r.VirtualDef || r.VirtualDef->VirtualType() != r.VirtualType))
        r.VirtualDef = CreateVirtualDefinition(r.VirtualType);
    if (r.VirtualType == 0)
        r.VirtualDef = nullptr;
    r.Note = noteMemo->toPlainText().trimmed();
    r.Hidden = hideCheck->isChecked() ? 1 : 0;
    r.Average = averageCheck->isChecked();
    r.Summate = sumCheck->isChecked();
    r.Manual = manualCheck->isChecked();
    r.ValueWidth = qBound(1, widthEdit->text().toInt(), 20);
    r.Decimals = qBound(0, decimalsEdit->text().toInt(), qMin(10, r.ValueWidth));
    r.PrintHeader = headerEdit->text().trimmed();
    r.YAxisText = yAxisEdit->text().trimmed();
    for (auto& [edit, field] : numberEdits) {
        double value = 0;
        if (TryStrToFloatLocal(edit->text().trimmed(), value))
            r.*field = float(value);
    }
    r.Plausibility = plausiCheck->isChecked();
    levels.Store(r, limitsCheck->isChecked(), notifyAllCheck->isChecked());
}

bool TSensorDialog::Accept()
{
    StoreControls();
    if (const QString problem = SensorInputProblem(model, *MainStationTree(), workspace); !problem.isEmpty()) {
        ShowMessage(problem);
        return false;
    }
    if (!CurrentRights.Configuration)
        return true;
    if (model.Modified) {
        QString error;
        if (!SaveSensor(*MainStationTree(), node, workspace, model, error)) {
            ShowMessage(error);
            return false;
        }
    }
    if (templateChanged) {
        const QString text = templateEdit->text().trimmed();
        LiveValuesInMap = WriteLiveMapTemplate(WorkspaceFolder(workspace), model.StationNumber, model.NewNumber(), text);
        if (TSensor* sensor = model.Existing && node ? node->DataAs<TSensor>() : nullptr) {
            sensor->LiveMap = !text.isEmpty();
            sensor->LiveMapText = text;
        }
    }
    return true;
}

void RegisterSensorDialog()
{
    // Modal, so the tree node it edits cannot leave the tree while it is open.
    RegisterShellWindow(TShellWindow::SensorDialog, [](const TShellWindowRequest& request) {
        TSensorDialog dialog(QApplication::activeWindow());
        dialog.Prepare(request.Node, request.Workspace, request.Station, request.Sensor);
        return dialog.exec() == QDialog::Accepted;
    });
}
