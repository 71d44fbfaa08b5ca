/*
 * Builds the tabbed dialog in which one sensor's settings are edited, and carries them between the
 * controls and the record in model. Prepare loads the model and fills pages and sheets from it,
 * then LoadControls sets this dialog's own controls. Choices that affect other controls are
 * handled at once and show, hide or enable sheets and fields. OK runs Accept, which copies
 * everything back with StoreControls, checks it and saves it if model.Modified is set. The flags
 * in model, together with loading and templateChanged, decide what is saved and whether the map is
 * redrawn.
 */
#include "shell/ui/SensorDialog.h"

#include "core/ui/EnterMovesFocus.h"
#include "core/ui/LeaveChecks.h"
#include "core/ui/PlainTextLimit.h"
#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/base/TextHelpers.h"
#include "core/db/WorkspaceTables.h"
#include "core/map/MapLayers.h"
#include "core/ui/ScreenFit.h"
#include "shell/admin/TypeConfig.h"
#include "core/stations/StationTree.h"
#include "core/stations/VirtualSensorDefs.h"
#include "shell/admin/MainWindowState.h"
#include "shell/admin/SensorDefinitionChanges.h"
#include "shell/dialogs/SensorSheetRules.h"
#include "shell/dialogs/StationDialogModel.h"
#include "shell/ui/DialogSheets.h"
#include "shell/ui/SensorAlarmLimitsSheet.h"
#include "shell/ui/SensorChannelSheets.h"
#include "shell/ui/MapPositionSheet.h"
#include "shell/ui/SensorRedundancySheet.h"
#include "shell/ui/SensorVirtualSheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int InvalidFloatText = 417;
constexpr int UnitText = 142;
constexpr int SensorConfigurationText = 125;
constexpr int NodeGoneText = 8853;
// This is both an index in usageCombo and the value kept in Record.UsageType, so the order of the
// combo's entries is part of the stored data. ApplyLanguage fills text 318 at index 0, 319 at
// index 1 and 322 at index 4.
constexpr int StatusUsage = 1;
constexpr int WeatherUsage = 4;

// The cast is unchecked, so it may be called only for a sheet whose layout is a QFormLayout.
QFormLayout* FormOf(QWidget* sheet)
{
    return static_cast<QFormLayout*>(sheet->layout());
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
    // Must follow BuildDisplay: it attaches the number check to the output factor and offset edits
    // made there, and to the entries both methods put into numberEdits.
    BuildRawData();
    mapSheet = new TMapPositionSheet(true, SensorTypes, InvalidFloatText, pages);
    AddSheet(mapSheet);
    connect(mapSheet, &TMapPositionSheet::Edited, this, &TSensorDialog::MarkModified);
    connect(mapSheet, &TMapPositionSheet::PositionChanged, this, [this] {
        // Besides what Edited does, a moved position sets MapPositionChanged, which makes Accept
        // refresh the map even for an existing sensor.
        model.Modified = model.SummaryChanged = model.MapPositionChanged = true;
    });
    statusSheet = new TSensorStatusSheet(model, pages);
    AddSheet(statusSheet);
    gaugeSheet = new TSensorGaugeSheet(model, pages);
    AddSheet(gaugeSheet);
    virtualSheet = new TSensorVirtualSheet(model, pages);
    AddSheet(virtualSheet);
    redundancySheet = new TSensorRedundancySheet(model, pages);
    AddSheet(redundancySheet);
    // The sheet gets a function instead of the list, so the addresses are read on first use and
    // shared with the notification combo.
    limitsSheet = new TSensorAlarmLimitsSheet(
        model, [this]() -> const TObjectItemList& { return AddressBook(); }, pages);
    AddSheet(limitsSheet);
    connect(pages, &QTabWidget::currentChanged, this, &TSensorDialog::PageShown);

    const TDialogFrame frame = BuildDialogFrame(this, pages, "OKButton", "CancelButton");
    DrawLiveValuesWhenFinished(this);
    okButton = frame.Ok;
    rightsLabel = frame.Rights;
    // Accept() is this class's own store-and-save step, accept() is QDialog's closing. A false
    // from the first leaves the dialog open with the input intact.
    connect(okButton, &QPushButton::clicked, this, [this] {
        if (Accept())
            accept();
    });
    // Enter moves on from control to control; the note and the channel grid keep it.
    MoveFocusOnEnterIn(this, {noteMemo, statusSheet->findChild<QWidget*>(QStringLiteral("StatusKanaele_Grid"))});
    resize(760, 600);
    ApplyLanguage();
}

// Puts the cursor into the name each time the dialog is shown. With this focus reason QLineEdit
// doesn't select its text, as it would after a Tab.
void TSensorDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    nameEdit->setFocus(Qt::OtherFocusReason);
}

// The sheet has to carry the number of its caption in the property "textId" already; without it
// toInt() yields 0.
void TSensorDialog::AddSheet(QWidget* sheet)
{
    pages->addTab(sheet, LangText(sheet->property("textId").toInt()));
}

// textEdited comes only from the user's input, not from setText, so filling the edit while loading
// doesn't mark the sensor as modified. The same holds for activated in AddCombo and clicked in
// AddCheckBox.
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

QCheckBox* TSensorDialog::AddCheckBox(QWidget* sheet, const char* name, int textId)
{
    auto* check = new QCheckBox(sheet);
    check->setObjectName(QLatin1String(name));
    SetTag(check, textId);
    // The label cell stays empty because the check box carries its own text.
    FormOf(sheet)->addRow(QString(), check);
    connect(check, &QCheckBox::clicked, this, &TSensorDialog::MarkModified);
    return check;
}

QSpinBox* TSensorDialog::AddSpin(QWidget* sheet, const char* name, int labelId, int minimum, int maximum)
{
    auto* spin = new QSpinBox(sheet);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(minimum, maximum);
    auto* caption = new QLabel(sheet);
    caption->setObjectName(QLatin1String(name) + QStringLiteral("Label"));
    SetTag(caption, labelId);
    FormOf(sheet)->addRow(caption, spin);
    // Unlike the signals of the edits, combos and check boxes, valueChanged also fires on setValue
    // and when a new range clamps the value. MarkModified therefore has to test loading.
    connect(spin, &QSpinBox::valueChanged, this, &TSensorDialog::MarkModified);
    return spin;
}

// Returns consecutive texts in order: first 316 and count 2 give texts 316 and 317.
QStringList TSensorDialog::TextsFrom(int first, int count) const
{
    QStringList texts;
    for (int id = first; id < first + count; ++id)
        texts << LangText(id);
    return texts;
}

void TSensorDialog::BuildGeneral()
{
    generalSheet = AddDialogSheet(pages, "Allgemein_Sheet", 362);
    QWidget* sheet = generalSheet;
    nameEdit = AddEdit(sheet, "Name_Edit", 177, 40);
    numberEdit = AddEdit(sheet, "Nr_Edit", 141, 4);
    unitEdit = AddEdit(sheet, "Einheit_Edit", UnitText, 10);
    periodCombo = AddCombo(sheet, "Period_ComboBox", 8406, {});
    intervalCombo = AddCombo(sheet, "Interval_ComboBox", 8407, SensorIntervalTexts());
    usageCombo = AddCombo(sheet, "EinsatzTyp_Combo", 307, {});
    weatherCombo = AddCombo(sheet, "WeatherCodeComboBox", 0,
                            {QStringLiteral("---"), QStringLiteral("METAR"), QStringLiteral("NWS")});
    // This caption is fixed text, hence the label number 0 above. labelForField returns a plain
    // QWidget, so the text is set through the property instead of a cast to QLabel.
    FormOf(sheet)->labelForField(weatherCombo)->setProperty("text", QStringLiteral("Wetter Code"));
    virtualCombo = AddCombo(sheet, "VirtuellSsTyp_ComboBox", 308, {});
    noteMemo = new QPlainTextEdit(sheet);
    noteMemo->setObjectName(QStringLiteral("Notiz_Memo"));
    noteMemo->setMaximumHeight(60);
    // QPlainTextEdit has no maximum length of its own, unlike the line edits, so the limit has to
    // be attached separately.
    LimitPlainTextLength(noteMemo, PackedCellWidth);
    FormOf(sheet)->addRow(LangText(329), noteMemo);
    hideCheck = AddCheckBox(sheet, "HideSsCheckBox", 886);
    // Made without AddCheckBox, which would mark every click as a change: RedundancyClicked can
    // refuse the tick and marks the sensor only when it stands.
    redundantCheck = new QCheckBox(sheet);
    redundantCheck->setObjectName(QStringLiteral("RedundantCheckBox"));
    SetTag(redundantCheck, 771);
    FormOf(sheet)->addRow(QString(), redundantCheck);
    limitsCheck = new QCheckBox(sheet);
    limitsCheck->setObjectName(QStringLiteral("LimitsActiveCheckBox"));
    SetTag(limitsCheck, 870);
    FormOf(sheet)->addRow(QString(), limitsCheck);
    templateEdit = AddSheetEdit(sheet, "OnlineTemplateEdit", 836, 200);
    // The template is kept in live_map.txt, not in the record: it marks only its own change.
    connect(templateEdit, &QLineEdit::textEdited, this, [this] { templateChanged = true; });
    connect(noteMemo, &QPlainTextEdit::textChanged, this, &TSensorDialog::MarkModified);
    connect(periodCombo, &QComboBox::activated, this, [this](int index) {
        // Written to the record at once, before UpdateEnabledControls asks the model whether the
        // interval may be edited.
        model.Record.Aperiodic = index == 1 ? 1 : 0;
        model.DefinitionChanged = true;
        // An existing sensor made aperiodic cannot go back within this opening.
        if (model.Existing && index == 1)
            periodCombo->setEnabled(false);
        UpdateEnabledControls();
    });
    // Comes on top of the MarkModified that AddCombo has connected: Modified makes Accept save,
    // DefinitionChanged records what kind of change it was.
    connect(intervalCombo, &QComboBox::activated, this, [this] { model.DefinitionChanged = true; });
    // activated is not emitted by setCurrentIndex, so UsageChosen and VirtualKindChosen can put a
    // refused choice back without being called again.
    connect(usageCombo, &QComboBox::activated, this, &TSensorDialog::UsageChosen);
    connect(virtualCombo, &QComboBox::activated, this, &TSensorDialog::VirtualKindChosen);
    connect(redundantCheck, &QCheckBox::clicked, this, &TSensorDialog::RedundancyClicked);
    connect(hideCheck, &QCheckBox::clicked, this, [this] { model.SummaryChanged = true; });
    connect(limitsCheck, &QCheckBox::clicked, this, [this] {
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
    QWidget* sheet = evaluationSheet;
    averageCheck = AddCheckBox(sheet, "Mitteln_Check", 330);
    sumCheck = AddCheckBox(sheet, "Summieren_Check", 331);
    manualCheck = AddCheckBox(sheet, "Manuell_Check", 332);
    timeOutputCombo = AddCombo(sheet, "Zeitausgabe_ComboBox", 333,
                               {QStringLiteral("---"), QStringLiteral("12:34"), QStringLiteral("12:34:56"),
                                QStringLiteral("12:34:56:7")});
    extraInfoCombo = AddCombo(sheet, "Zusatzinfo_ComboBox", 334, {});
    widthSpin = AddSpin(sheet, "Wertbreite_UpDown", 335, 1, 20);
    decimalsSpin = AddSpin(sheet, "Nachkomma_UpDown", 336, 0, 10);
    toleranceCombo = AddCombo(sheet, "Toleranz_Combo", 337, {});
    changedCheck = AddCheckBox(sheet, "Veraenderte_Check", 341);
    notForStatisticsCheck = AddCheckBox(sheet, "ShowNfSCheckBox", 743);
    headerEdit = AddEdit(sheet, "druckkopf_Edit", 342, 80);
    // The decimals never exceed the width.
    connect(decimalsSpin, &QSpinBox::valueChanged, this, [this](int decimals) {
        // The two spin boxes limit each other: with 3 decimals the width can't go below 3, and
        // with width 4 the decimals stop at 4. qMax keeps the width at 1 or more when there are no
        // decimals.
        widthSpin->setMinimum(qMax(1, decimals));
        if (!loading)
            model.SummaryChanged = true;
    });
    connect(widthSpin, &QSpinBox::valueChanged, this, [this](int width) { decimalsSpin->setMaximum(qMin(10, width)); });
}

void TSensorDialog::BuildDisplay()
{
    displaySheet = AddDialogSheet(pages, "Darstellung_Sheet", 364);
    QWidget* sheet = displaySheet;
    yAxisEdit = AddEdit(sheet, "YAchseText_Edit", 344, 30);
    graphTypeCombo = AddCombo(sheet, "GraphTyp_ComboBox", 215, {});
    // Ties each edit to the record field it shows. A label number of 0 means that the fixed
    // caption is used. The pairs go into numberEdits, which both LoadControls and StoreControls
    // walk through, so a plain number field added here is loaded, checked and stored without
    // further code.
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
        numberEdits.emplace_back(AddEdit(sheet, f.name, f.label, 25, f.caption), f.field);
    outputCheck = AddCheckBox(sheet, "AusgabeCalc_Check", 360);
    // The captions spell out Y = factor * X + offset: factor 2, offset 1 and X = 10 give 21. These
    // two edits stay out of numberEdits because StoreControls takes them over only while
    // outputCheck is ticked.
    outputFactorEdit = AddEdit(sheet, "AusgabeFaktor_Edit", 0, 25, QStringLiteral("Y="));
    outputOffsetEdit = AddEdit(sheet, "AusgabeOffset_Edit", 0, 25, QStringLiteral("  * X +"));
    outputUnitEdit = AddEdit(sheet, "AusgabeEinheit_Edit", 361, 8);
    connect(outputCheck, &QCheckBox::clicked, this, &TSensorDialog::UpdateEnabledControls);
}

void TSensorDialog::BuildRawData()
{
    rawSheet = AddDialogSheet(pages, "Rohdaten_Sheet", 365);
    QWidget* sheet = rawSheet;
    // Raw data are always transferred: both switches are shown, not offered.
    transferCheck = AddCheckBox(sheet, "DatUebernahme_Check", 369);
    transferCheck->setEnabled(false);
    transferAutoCheck = AddCheckBox(sheet, "DatUbrSofort_Check", 370);
    transferAutoCheck->setEnabled(false);
    // These two share the storing loop with the axis limits, but LoadControls formats them
    // differently.
    numberEdits.emplace_back(AddEdit(sheet, "DatUbrFaktorA_Edit", 371, 25), &TSsParameter::RawFactorA);
    numberEdits.emplace_back(AddEdit(sheet, "DatUbrOffsetB_Edit", 0, 25, QStringLiteral("* X + B")),
                             &TSsParameter::RawOffsetB);
    plausiCheck = AddCheckBox(sheet, "DatUbrPlausi_Check", 372);
    plausiMinEdit = AddEdit(sheet, "DatUbrPlausiUnten_Edit", 0, 25, QStringLiteral("Min."));
    plausiMaxEdit = AddEdit(sheet, "DatUbrPlausiOben_Edit", 0, 25, QStringLiteral("Max."));
    plausiGradientEdit = AddEdit(sheet, "DatUbrPlausiGrad_Edit", 373, 25);
    notificationCombo = AddCombo(sheet, "OutOfRangeNotificationComboBox", 1230, {});
    readWithStatusCheck = AddCheckBox(sheet, "ReadWithStatusCheckBox", 725);
    markNfsCheck = AddCheckBox(sheet, "MarkNFSCheckBox", 726);
    binDecimalsSpin = AddSpin(sheet, "BinPackedNachkommaUpDown", 848, 0, 5);
    binUnipolarCheck = AddCheckBox(sheet, "BinPackedDataUnipolarCheckBox", 849);
    connect(plausiCheck, &QCheckBox::clicked, this, &TSensorDialog::UpdateEnabledControls);
    connect(readWithStatusCheck, &QCheckBox::clicked, this, &TSensorDialog::UpdateEnabledControls);
    connect(notificationCombo, &QComboBox::activated, this, &TSensorDialog::NotificationChosen);
    notificationCombo->installEventFilter(this);
    // The five edits that are stored separately are listed by hand, the others come from
    // numberEdits. A new number edit outside numberEdits belongs here too: StoreControls silently
    // keeps the old value when a text can't be read, so this check is what tells the user.
    std::vector<QLineEdit*> checked = {outputFactorEdit, outputOffsetEdit, plausiMinEdit, plausiMaxEdit,
                                       plausiGradientEdit};
    for (auto& [edit, field] : numberEdits)
        checked.push_back(edit);
    for (QLineEdit* edit : checked)
        CheckWhenLeft(edit, NumberCheck(InvalidFloatText));
}

void TSensorDialog::ApplyLanguage()
{
    TranslateComponents(this);
    setWindowTitle(LangText(SensorConfigurationText));
    TranslateSheetCaptions(pages);
    // clear() drops the selection, so the index is saved first and set again afterwards. On the
    // call from the constructor the combos are still empty and the index is -1; setting it again
    // undoes Qt's automatic choice of the first entry, and LoadControls selects the real one
    // later.
    const auto refill = [](QComboBox* combo, const QStringList& items) {
        const int index = combo->currentIndex();
        combo->clear();
        combo->addItems(items);
        combo->setCurrentIndex(index);
    };
    refill(periodCombo, TextsFrom(316, 2));
    refill(usageCombo, QStringList{LangText(318)} + TextsFrom(319, 5));
    refill(virtualCombo, TextsFrom(309, 5));
    refill(extraInfoCombo, {QStringLiteral("---"), LangText(720), LangText(721)});
    refill(toleranceCombo, TextsFrom(338, 3));
    refill(graphTypeCombo, TextsFrom(209, 6));
    mapSheet->ApplyLanguage();
    statusSheet->ApplyLanguage();
    gaugeSheet->ApplyLanguage();
    virtualSheet->ApplyLanguage();
    redundancySheet->ApplyLanguage();
}

// Fills the dialog for one sensor, existing or new. model.Load has to come first because the
// sheets and controls below read from the record it fills.
void TSensorDialog::Prepare(TTreeNode* target, int workspaceNumber, const QString& station, const QString& sensor)
{
    workspace = workspaceNumber;
    model.Load(workspace, station, sensor);
    // The live map text is held by the tree's sensor, so it can be shown only for an existing
    // sensor whose node was passed in. Otherwise the edit starts empty.
    const TSensor* treeSensor = model.Existing && target ? target->DataAs<TSensor>() : nullptr;
    templateEdit->setText(treeSensor && treeSensor->LiveMap ? treeSensor->LiveMapText : QString());
    templateChanged = false;
    // The address list and the combo are emptied together: FillNotificationList does nothing while
    // the combo has entries, and their indexes must match the list.
    addresses.clear();
    addressesRead = false;
    notificationCombo->clear();
    const QString stationFolder = StationFolderPath(WorkspaceFolder(workspace), model.StationNumber);
    virtualSheet->Load(workspace, stationFolder);
    // The heights are copied in separately here, and StoreControls copies them back in the same
    // way. The symbol index comes from the model, not from the record.
    TMapPosition position = MapPositionOf(model.Record, model.MapSymbolIndex);
    position.Height1 = model.Record.Height1;
    position.Height2 = model.Record.Height2;
    mapSheet->Load(workspace, position);
    redundancySheet->Load(workspace);
    statusSheet->Load();
    gaugeSheet->Load();
    LoadControls();
    QString caption = LangText(SensorConfigurationText);
    // The date range appears only if both ends are known; a 0 in either date leaves the plain
    // title.
    if (model.Existing && model.DataExists && model.Record.DataFrom != 0 && model.Record.DataTo != 0)
        caption += QStringLiteral(": (") + DisplayDateText(model.Record.DataFrom) + QStringLiteral(" - ") +
                   DisplayDateText(model.Record.DataTo) + QLatin1Char(')');
    setWindowTitle(caption);
    // An empty reason means saving is allowed. Otherwise OK is disabled and the reason is shown
    // beside the buttons.
    const QString blocked = StationSaveBlockedReason(CurrentRights.Configuration);
    okButton->setEnabled(blocked.isEmpty());
    rightsLabel->setText(blocked);
    pages->setCurrentIndex(0);
    // Cleared after all controls and sheets have been filled, so that only later input counts as a
    // change.
    model.Modified = model.SummaryChanged = model.SourcesChanged = model.DefinitionChanged = false;
}

void TSensorDialog::LoadControls()
{
    // While this is set, MarkModified ignores the signals that the spin boxes and the note send
    // when filled by code. It has to be reset on every way out, or later input would never mark
    // the sensor as modified and Accept would not save it.
    loading = true;
    const TSsParameter& r = model.Record;
    nameEdit->setText(model.NameText);
    numberEdit->setText(model.NumberText);
    numberEdit->setEnabled(!model.Existing);
    unitEdit->setText(r.Unit.trimmed());
    periodCombo->setCurrentIndex(r.Aperiodic ? 1 : 0);
    // Locked only for an aperiodic sensor that has data. A periodic one can still be made
    // aperiodic, even with data.
    periodCombo->setEnabled(!(model.DataExists && r.Aperiodic));
    // An aperiodic sensor shows no interval. StoreControls leaves Record.Interval alone at index
    // -1, so the stored interval survives.
    intervalCombo->setCurrentIndex(r.Aperiodic ? -1 : SensorIntervalIndex(r.Interval));
    usageCombo->setCurrentIndex(r.UsageType);
    weatherCombo->setCurrentIndex(r.WeatherCode);
    virtualCombo->setCurrentIndex(r.VirtualType);
    noteMemo->setPlainText(r.Note.trimmed());
    hideCheck->setChecked(r.Hidden > 0);
    redundantCheck->setChecked(r.RedundantMode > 0);
    limitsCheck->setChecked(r.LimitCount > 0);
    limitsSheet->Load();
    averageCheck->setChecked(r.Average);
    sumCheck->setChecked(r.Summate);
    manualCheck->setChecked(r.Manual);
    timeOutputCombo->setCurrentIndex(r.TimeOutput);
    extraInfoCombo->setCurrentIndex(r.ExtraInfo);
    // The ranges are set before the values, or setValue could be clamped by the limits left from
    // earlier values. For width 8 and 3 decimals the width's minimum becomes 3 and the decimals'
    // maximum 8, then both values fit. The handlers from BuildEvaluation adjust the ranges again
    // on the way and end at the same limits.
    widthSpin->setMinimum(qMax(1, r.Decimals));
    decimalsSpin->setMaximum(qMin(10, r.ValueWidth));
    widthSpin->setValue(r.ValueWidth);
    decimalsSpin->setValue(r.Decimals);
    toleranceCombo->setCurrentIndex(r.Tolerance);
    changedCheck->setChecked(r.ShowChanged);
    notForStatisticsCheck->setChecked(r.ShowNotForStatistics);
    headerEdit->setText(r.PrintHeader.trimmed());
    yAxisEdit->setText(r.YAxisText.trimmed());
    graphTypeCombo->setCurrentIndex(r.GraphType);
    // The raw factor and offset are not formatted with the sensor's decimals. StoreControls reads
    // the shown text back, so digits missing from it would be lost from the record.
    for (auto& [edit, field] : numberEdits)
        edit->setText(field == &TSsParameter::RawFactorA || field == &TSsParameter::RawOffsetB
                          ? SingleToText(r.*field)
                          : FormatSensorValue(r.*field, r.Decimals));
    outputCheck->setChecked(r.OutputCalc);
    outputFactorEdit->setText(FormatSensorValue(r.OutputFactor, 5));
    outputOffsetEdit->setText(FormatSensorValue(r.OutputOffset, 5));
    outputUnitEdit->setText(r.OutputUnit.trimmed());
    transferCheck->setChecked(r.RawTransfer);
    transferAutoCheck->setChecked(r.RawTransferAuto);
    plausiCheck->setChecked(r.Plausibility);
    plausiMinEdit->setText(SingleToText(r.PlausiMin));
    plausiMaxEdit->setText(SingleToText(r.PlausiMax));
    plausiGradientEdit->setText(SingleToText(r.PlausiGradient));
    // Reads the address list early only when there is a destination to show. Otherwise the combo
    // stays empty until the raw data page is opened.
    if (model.Existing && r.OutOfRangeNotify > 0)
        FillNotificationList();
    // Any value above 0 ticks the first box, the bit with value 2 the second: 1 gives only the
    // first, 3 gives both.
    readWithStatusCheck->setChecked(r.StatusOptions > 0);
    markNfsCheck->setChecked(r.StatusOptions & 2);
    binDecimalsSpin->setValue(r.BinPackedDecimals);
    binUnipolarCheck->setChecked(r.BinPackedUnipolar);
    // Both updates read the controls, not the record, so they have to follow the filling above.
    UpdateSheetVisibility();
    UpdateEnabledControls();
    loading = false;
}

// Decides from the current controls which tabs are offered. Usage 2 without virtual kind,
// redundancy or limits, for example, shows the evaluation, display and gauge sheets and hides the
// status, virtual, redundancy and limits sheets.
void TSensorDialog::UpdateSheetVisibility()
{
    const int usage = usageCombo->currentIndex();
    SetSheetShown(pages, evaluationSheet, usage != StatusUsage);
    SetSheetShown(pages, displaySheet, usage != StatusUsage);
    SetSheetShown(pages, statusSheet, usage == StatusUsage);
    SetSheetShown(pages, gaugeSheet, usage == 2 || usage == 3);
    SetSheetShown(pages, virtualSheet, virtualCombo->currentIndex() > 0);
    SetSheetShown(pages, redundancySheet, redundantCheck->isChecked());
    SetSheetShown(pages, limitsSheet, limitsCheck->isChecked());
}

// Sets what can be used from the current choices; it changes no values, so a disabled field keeps
// its text.
void TSensorDialog::UpdateEnabledControls()
{
    const bool periodic = periodCombo->currentIndex() == 0;
    intervalCombo->setEnabled(periodic && model.IntervalEditable());
    const int usage = usageCombo->currentIndex();
    weatherCombo->setVisible(usage == WeatherUsage);
    // The label is a widget of its own in the form and would stay visible if only the combo were
    // hidden.
    FormOf(generalSheet)->labelForField(weatherCombo)->setVisible(usage == WeatherUsage);
    averageCheck->setEnabled(usage != StatusUsage);
    sumCheck->setEnabled(usage != StatusUsage);
    for (QLineEdit* edit : {outputFactorEdit, outputOffsetEdit, outputUnitEdit}) {
        edit->setEnabled(outputCheck->isChecked());
        FormOf(displaySheet)->labelForField(edit)->setEnabled(outputCheck->isChecked());
    }
    // The type is spelled out because the list mixes QLineEdit and QComboBox pointers, from which
    // no common element type is deduced.
    for (QWidget* control :
         std::initializer_list<QWidget*>{plausiMinEdit, plausiMaxEdit, plausiGradientEdit, notificationCombo}) {
        control->setEnabled(plausiCheck->isChecked());
        FormOf(rawSheet)->labelForField(control)->setEnabled(plausiCheck->isChecked());
    }
    markNfsCheck->setEnabled(readWithStatusCheck->isChecked());
}

void TSensorDialog::MarkModified()
{
    if (!loading)
        model.Modified = true;
}

void TSensorDialog::UsageChosen(int usage)
{
    model.SummaryChanged = true;
    // A redundantly monitored sensor cannot become a status sensor.
    if (usage == StatusUsage && redundantCheck->isChecked())
        usageCombo->setCurrentIndex(model.Record.UsageType);
    // Taken from the combo, not from the parameter, because the choice may just have been put
    // back. With redundancy on and stored usage 2, choosing 1 returns the combo to 2 and the
    // record stays at 2.
    model.Record.UsageType = usageCombo->currentIndex();
    if (model.Record.UsageType == StatusUsage)
        statusSheet->Load();
    UpdateSheetVisibility();
    UpdateEnabledControls();
}

void TSensorDialog::VirtualKindChosen(int kind)
{
    // The kind it has already: a new definition would throw the formula and sources away.
    if (kind == model.Record.VirtualType)
        return;
    // The record's kind is not assigned here: that is left to the sheet, which works on the same
    // model. If it declines, the combo returns to the kind still in the record.
    if (!virtualSheet->ChooseKind(kind)) {
        virtualCombo->setCurrentIndex(model.Record.VirtualType);
        return;
    }
    UpdateSheetVisibility();
    if (model.Record.VirtualType > 0)
        pages->setCurrentWidget(virtualSheet);
}

// Counterpart of the refusal in UsageChosen: whichever of status usage and redundancy is chosen
// second is turned down. setChecked emits no clicked, so taking the tick back doesn't call this
// again.
void TSensorDialog::RedundancyClicked(bool checked)
{
    if (checked && usageCombo->currentIndex() == StatusUsage) {
        redundantCheck->setChecked(false);
        return;
    }
    model.Record.RedundantMode = checked ? 1 : 0;
    MarkModified();
    UpdateSheetVisibility();
}

// The combo index can be used directly in addresses because FillNotificationList adds one entry
// per address item in the same order.
void TSensorDialog::NotificationChosen(int index)
{
    // A header line of the address list is no destination.
    if (DestinationOfEntry(addresses, index) <= 0) {
        QApplication::beep();
        notificationCombo->setCurrentIndex(-1);
    }
    MarkModified();
}

bool TSensorDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The Delete key takes the notification destination away.
    if (watched == notificationCombo && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        notificationCombo->setCurrentIndex(-1);
        MarkModified();
        // Returning true consumes the key, so the combo itself doesn't get it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

const TObjectItemList& TSensorDialog::AddressBook()
{
    // A flag is used instead of testing for an empty list, so that an address book without entries
    // isn't read again at every call.
    if (!addressesRead) {
        addresses.clear();
        FillMessageAddressList(addresses);
        addressesRead = true;
    }
    return addresses;
}

void TSensorDialog::FillNotificationList()
{
    // A second fill would select the stored destination again and discard what the user has chosen
    // since. If there are no addresses, the combo stays empty and StoreControls keeps the stored
    // destination.
    if (notificationCombo->count() > 0)
        return;
    for (const TObjectItem& item : AddressBook())
        notificationCombo->addItem(item.Text);
    notificationCombo->setCurrentIndex(DestinationIndex(addresses, model.Record.OutOfRangeNotify));
}

// Gives the sheets that need it their work only when their page is opened. Without a current page,
// widget() returns null and no branch applies.
void TSensorDialog::PageShown(int index)
{
    QWidget* shown = pages->widget(index);
    if (shown == rawSheet)
        FillNotificationList();
    else if (shown == mapSheet)
        mapSheet->Shown();
    else if (shown == redundancySheet)
        redundancySheet->Shown();
}

// Copies the controls and sheets into the model without checking the result; Accept does that
// afterwards. Number texts that can't be read leave the field's old value in place.
void TSensorDialog::StoreControls()
{
    TSsParameter& r = model.Record;
    model.NameText = nameEdit->text();
    model.NumberText = numberEdit->text();
    r.Unit = unitEdit->text().trimmed().left(10);
    r.Aperiodic = periodCombo->currentIndex() == 1 ? 1 : 0;
    // Index -1, as shown for an aperiodic sensor, must not be used to look up an interval.
    const int interval = intervalCombo->currentIndex();
    if (interval >= 0)
        r.Interval = SensorIntervals()[size_t(interval)];
    r.UsageType = usageCombo->currentIndex();
    // The code is kept only for weather usage: entry 2 is stored as 2 with usage 4, but as 0 once
    // another usage is chosen. The qMax turns a combo without selection into 0.
    r.WeatherCode = r.UsageType == WeatherUsage ? static_cast<unsigned char>(qMax(0, weatherCombo->currentIndex())) : 0;
    r.Note = noteMemo->toPlainText().trimmed();
    r.Hidden = hideCheck->isChecked() ? 1 : 0;
    r.RedundantMode = redundantCheck->isChecked() ? 1 : 0;
    r.Average = averageCheck->isChecked();
    r.Summate = sumCheck->isChecked();
    r.Manual = manualCheck->isChecked();
    r.TimeOutput = qMax(0, timeOutputCombo->currentIndex());
    r.ExtraInfo = qMax(0, extraInfoCombo->currentIndex());
    r.ValueWidth = widthSpin->value();
    r.Decimals = decimalsSpin->value();
    r.Tolerance = qMax(0, toleranceCombo->currentIndex());
    r.ShowChanged = changedCheck->isChecked();
    r.ShowNotForStatistics = notForStatisticsCheck->isChecked();
    r.PrintHeader = headerEdit->text().trimmed();
    r.YAxisText = yAxisEdit->text().trimmed();
    r.GraphType = qMax(0, graphTypeCombo->currentIndex());
    float value = 0;
    for (auto& [edit, field] : numberEdits)
        if (TryStrToSingleLocal(edit->text(), value))
            r.*field = value;
    // Unchecked, the transformation keeps its stored factor, offset and unit.
    r.OutputCalc = outputCheck->isChecked();
    if (r.OutputCalc) {
        if (TryStrToSingleLocal(outputFactorEdit->text(), value))
            r.OutputFactor = value;
        if (TryStrToSingleLocal(outputOffsetEdit->text(), value))
            r.OutputOffset = value;
        r.OutputUnit = outputUnitEdit->text().trimmed();
    }
    r.Plausibility = plausiCheck->isChecked();
    if (r.Plausibility) {
        const std::pair<QLineEdit*, float TSsParameter::*> limits[] = {{plausiMinEdit, &TSsParameter::PlausiMin},
                                                                       {plausiMaxEdit, &TSsParameter::PlausiMax},
                                                                       {plausiGradientEdit,
                                                                        &TSsParameter::PlausiGradient}};
        for (const auto& [edit, field] : limits)
            if (TryStrToSingleLocal(edit->text(), value))
                r.*field = value;
        // An empty combo means that the list was not filled, not that the user removed the
        // destination, so the record keeps its value.
        if (notificationCombo->count() > 0)
            r.OutOfRangeNotify = DestinationOfEntry(addresses, notificationCombo->currentIndex());
    }
    r.StatusOptions = StatusOptionsOf(readWithStatusCheck->isChecked(), markNfsCheck->isChecked());
    r.BinPackedDecimals = binDecimalsSpin->value();
    r.BinPackedUnipolar = binUnipolarCheck->isChecked();
    if (r.UsageType == StatusUsage)
        statusSheet->Store();
    // Called for every usage. The sheet shows one reference point at a time, and the one on screen
    // still has to be copied into the record.
    gaugeSheet->KeepShownPoint();
    // Starts from the position in the record, lets the sheet write into it and then puts it back,
    // so whatever the sheet leaves untouched keeps its stored value.
    TMapPosition position = MapPositionOf(r, model.MapSymbolIndex);
    position.Height1 = r.Height1;
    position.Height2 = r.Height2;
    mapSheet->Store(position);
    StoreMapPosition(position, r);
    r.Height1 = position.Height1;
    r.Height2 = position.Height2;
    model.MapSymbolIndex = position.SymbolIndex;
    virtualSheet->Store();
    redundancySheet->Store();
    limitsSheet->Store(limitsCheck->isChecked());
}

TTreeNode* TSensorDialog::CurrentNode() const
{
    TStationTree* tree = MainStationTree();
    if (!tree)
        return nullptr;
    // An existing sensor is looked up by the number it was opened with. A new one has no node yet,
    // so its station's node is looked up instead. The result is null if the node is gone.
    return model.Existing ? FindSensorNode(*tree, workspace, model.StationNumber, model.OpenedNumber)
                          : FindStationNode(*tree, workspace, model.StationNumber);
}

// Returns true if the dialog may close, which includes cases where nothing was saved, and false if
// it must stay open for correction.
bool TSensorDialog::Accept()
{
    // A field refused when it was left is refused again: nothing is stored while one is.
    if (!RecheckLeftFields(this))
        return false;
    // Has to run before the check below, which looks at the model and not at the controls.
    StoreControls();
    if (const QString problem = SensorInputProblem(model, *MainStationTree(), workspace); !problem.isEmpty()) {
        ShowMessage(problem);
        return false;
    }
    // Without the configuration right the dialog simply closes, and nothing is written to the
    // tables or the live map text.
    if (!CurrentRights.Configuration)
        return true;
    // The dialog is modeless: its station or sensor may have left the tree meanwhile.
    TTreeNode* node = CurrentNode();
    if (!node) {
        ShowMessage(LangText(NodeGoneText));
        return true;
    }
    // A failed save keeps the dialog open, and neither the live map text nor the map is touched.
    if (model.Modified) {
        QString error;
        if (!SaveSensor(*MainStationTree(), workspace, model, error)) {
            ShowMessage(error);
            return false;
        }
    }
    // Independent of model.Modified: if only the template was edited, SaveSensor is skipped and
    // just the live map text is changed.
    if (templateChanged)
        StoreLiveMapTemplate();
    // A redraw is needed for a newly saved sensor or a changed position; other edits of an
    // existing sensor skip it. Without a registered map view there is nothing to refresh.
    if ((!model.Existing && model.Modified) || model.MapPositionChanged)
        if (IMainMapView* map = TService<IMainMapView>::Get())
            map->RefreshMap();
    return true;
}

// The record is kept already: a live_map.txt that cannot be changed leaves only the map label as it was.
void TSensorDialog::StoreLiveMapTemplate()
{
    QString error;
    // Uses the number from the model's current input, not OpenedNumber, since a new sensor was not
    // opened under any number.
    const TSensorPlace place{MainStationTree(), workspace, model.StationNumber, model.NewNumber()};
    if (!ChangeLiveMapTemplate(place, templateEdit->text().trimmed(), error))
        ShowMessage(error);
}

void RegisterSensorDialog()
{
    // Modeless, so that sensors can be dragged into it from the tree and the map; it frees itself.
    RegisterShellWindow(TShellWindow::SensorDialog, [](const TShellWindowRequest& request) {
        // Each request creates its own dialog. WA_DeleteOnClose releases it both when OK closes it
        // and when the user closes the window, so no pointer to it is kept here.
        auto* dialog = new TSensorDialog(DialogOwner());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        KeepAboveStayOnTopWindows(*dialog);
        // Filled before show(), so the window appears with its values and its final set of tabs.
        dialog->Prepare(request.Node, request.Workspace, request.Station, request.Sensor);
        dialog->show();
        return true;
    });
}
