/*
 * Edits the definition of a virtual sensor, which is a formula with conditions, a table, an ETA
 * curve or a time correction, together with its sources. The pages are built once; FillPages
 * copies the model's definition into the controls and ShowPages leaves only the pages of the
 * current kind. Changes in the controls mostly just set flags through MarkDefinitionChanged, and
 * Store writes the definition. The kind and the validity lists are different: ChooseKind,
 * LoadCurveFile and RemoveSelectedEntry change the model at once.
 */
#include "shell/ui/SensorVirtualSheet.h"

#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/TextHelpers.h"
#include "core/stations/VirtualSensorDefs.h"
#include "core/ui/DayDates.h"
#include "core/ui/FormTranslation.h"
#include "core/ui/LeaveChecks.h"
#include "shell/dialogs/SensorSheetRules.h"
#include "shell/ui/DialogSheets.h"
#include "shell/dialogs/VirtualSensorRules.h"
#include "shell/ui/SensorDropLabel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

constexpr int TypeCannotChangeText = 636;
constexpr int InvalidFormulaText = 418;
constexpr int InvalidConditionText = 419;
constexpr int NotANumberText = 417;
constexpr int DateUsedText = 422;
constexpr int LoadButtonText = 8851;
constexpr int NewButtonText = 8852;
QLineEdit* AddFormulaEdit(QFormLayout* form, QWidget* page, const QString& name, const QString& label)
{
    auto* edit = new QLineEdit(page);
    edit->setObjectName(name);
    form->addRow(label, edit);
    return edit;
}

QPushButton* FlatButton(QWidget* parent, const QString& name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setFixedWidth(110);
    return button;
}

TObjectItemList& ListOf(TSensorDialogModel& model, bool eta)
{
    // The reference leads to the model's own list, so what callers add or remove there is changed
    // in the model itself.
    return eta ? model.EtaList : model.TableList;
}

}  // namespace

TSensorVirtualSheet::TSensorVirtualSheet(TSensorDialogModel& dialogModel, QWidget* parent)
    : QWidget(parent), model(dialogModel)
{
    setObjectName(QStringLiteral("VirtuellSs_Sheet"));
    setProperty("textId", 308);
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("VS_PageControl"));
    formulaPage = BuildFormulaPage();
    tablePage = BuildTablePage();
    sourcePage = BuildSourcePage();
    etaPage = BuildEtaPage();
    timePage = BuildTimeCorrectionPage();
    // ApplyLanguage sets the titles by tab index, so this order and the order of its ids belong
    // together.
    pages->addTab(formulaPage, QString());
    pages->addTab(tablePage, QString());
    pages->addTab(sourcePage, QString());
    pages->addTab(etaPage, QString());
    pages->addTab(timePage, QString());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    // Comes last, because it titles the tabs and fills the mode and UTC combos, which must exist
    // by then.
    ApplyLanguage();
}

QWidget* TSensorVirtualSheet::BuildFormulaPage()
{
    auto* page = new QWidget(pages);
    page->setObjectName(QStringLiteral("VSFormel_Sheet"));
    auto* form = new QFormLayout(page);
    formulaEdit = AddFormulaEdit(form, page, QStringLiteral("Formel_Edit"), QStringLiteral("Y="));
    for (int i = 0; i < 5; ++i) {
        // The IF at the start of the object name is what tells FormulaFieldProblem that the field
        // holds a condition and not a formula.
        ifEdits[size_t(i)] = AddFormulaEdit(form, page, QStringLiteral("IF%1_Edit").arg(i + 1),
                                            QStringLiteral("IF%1").arg(i + 1));
        thenEdits[size_t(i)] = AddFormulaEdit(form, page, QStringLiteral("THEN%1_Edit").arg(i + 1),
                                              QStringLiteral("THEN%1").arg(i + 1));
    }
    y0Edit = AddFormulaEdit(form, page, QStringLiteral("Y0_Edit"), QStringLiteral("Y0"));
    // A formula or condition fits its column whole: a cut one would be another formula.
    formulaEdit->setMaxLength(FormulaCellWidth);
    for (int i = 0; i < 5; ++i) {
        ifEdits[size_t(i)]->setMaxLength(ConditionCellWidth);
        thenEdits[size_t(i)]->setMaxLength(FormulaCellWidth);
    }
    // The main formula and the five IF and THEN pairs, eleven edits in all, share one check; Y0 is
    // a plain number and gets its own below.
    QList<QLineEdit*> checked{formulaEdit};
    for (int i = 0; i < 5; ++i)
        checked << ifEdits[size_t(i)] << thenEdits[size_t(i)];
    for (QLineEdit* edit : checked) {
        // The edit itself is passed on, not just its text, because FormulaFieldProblem writes a
        // default into an empty field.
        CheckWhenLeft(edit, [this, edit](const QString&) { return FormulaFieldProblem(edit); });
        connect(edit, &QLineEdit::textEdited, this, [this] { MarkDefinitionChanged(false); });
    }
    connect(y0Edit, &QLineEdit::textEdited, this, [this] { MarkDefinitionChanged(false); });
    CheckWhenLeft(y0Edit, [this](const QString& text) {
        // For the other kinds Y0 has no meaning, so its text is not checked there.
        return model.Record.VirtualType == vtFormula ? NumberCheck(NotANumberText)(text) : QString();
    });
    return page;
}

TSensorDropLabel* TSensorVirtualSheet::AddDropLabel(const char* name, int source, bool cycleCheck)
{
    // The label starts as a child of the sheet. The source page gives it a new parent by hand; on
    // the other pages the layout does so.
    auto* label = new TSensorDropLabel(name, this);
    // The kind, the workspace and the numbers are read at each drag, so one callback serves
    // whatever sensor is loaded later.
    label->Accepts = [this, source](const TTreeNode* node) {
        // A table sensor has one source only.
        if (model.Record.VirtualType == vtTable && source > 1)
            return false;
        return DraggedSensorAccepted(node, workspace, model.StationNumber, model.OpenedNumber);
    };
    connect(label, &TSensorDropLabel::Dropped, this,
            [this, label, source, cycleCheck](TTreeNode* node) { SourceDropped(label, source, cycleCheck, node); });
    connect(label, &TSensorDropLabel::DoubleClicked, this, [this, label] {
        label->clear();
        // Taking a source away changes the sources just as a drop does.
        MarkDefinitionChanged(true);
    });
    return label;
}

QWidget* TSensorVirtualSheet::BuildSourcePage()
{
    auto* page = new QWidget(pages);
    page->setObjectName(QStringLiteral("VSQuellen_Sheet"));
    auto* layout = new QVBoxLayout(page);
    auto* firstRow = new QGridLayout;
    // The sources after the first have a panel of their own, so that ShowPages can hide them in
    // one step for a table.
    sources2To6 = new QWidget(page);
    sources2To6->setObjectName(QStringLiteral("VSSource2To6Panel"));
    auto* otherRows = new QGridLayout(sources2To6);
    otherRows->setContentsMargins(0, 0, 0, 0);
    for (int k = 1; k <= ViSsSourceCount; ++k) {
        // The click handlers below keep a reference to this row, so the elements of rows must stay
        // in place as long as the sheet lives.
        TSourceRow& row = rows[size_t(k - 1)];
        QWidget* parent = k == 1 ? page : sources2To6;
        // The temporary Latin-1 name lives until the end of this statement, which is enough, as
        // the label copies it into its object name.
        row.Label = AddDropLabel(QStringLiteral("VSMSNR_Label%1").arg(k).toLatin1().constData(), k, true);
        row.Label->setParent(parent);
        row.Interpolate = new QCheckBox(QStringLiteral("Interpol."), parent);
        row.Interpolate->setObjectName(QStringLiteral("Interpol_CheckBox%1").arg(k));
        row.ValueKind = FlatButton(parent, QStringLiteral("TW_SText%1").arg(k));
        row.Sign = FlatButton(parent, QStringLiteral("SignLabel%1").arg(k));
        row.Sign->setFixedWidth(24);
        row.Days = new QSpinBox(parent);
        row.Days->setObjectName(QStringLiteral("VS_Day_UpDown%1").arg(k));
        // The count of days has no sign; the direction of the offset is held by the Sign button
        // alone.
        row.Days->setRange(0, 1000);
        row.Time = new QTimeEdit(parent);
        row.Time->setObjectName(QStringLiteral("VS_DT_Picker%1").arg(k));
        row.Time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        QGridLayout* grid = k == 1 ? firstRow : otherRows;
        const int line = k == 1 ? 0 : k - 2;
        grid->addWidget(new QLabel(QStringLiteral("X%1").arg(k), parent), line, 0);
        grid->addWidget(row.Label, line, 1);
        grid->addWidget(row.Interpolate, line, 2);
        grid->addWidget(row.ValueKind, line, 3);
        grid->addWidget(row.Sign, line, 4);
        grid->addWidget(row.Days, line, 5);
        grid->addWidget(row.Time, line, 6);
        connect(row.Interpolate, &QCheckBox::clicked, this, [this] { MarkDefinitionChanged(false); });
        connect(row.ValueKind, &QPushButton::clicked, this, [this, &row] {
            // Each click goes one kind further, 0, 1, 2 and back to 0. The number is kept in the
            // row because the button shows only a translated caption.
            row.Kind = (row.Kind + 1) % 3;
            row.ValueKind->setText(ValueKindCaption(row.Kind));
            MarkDefinitionChanged(false);
        });
        connect(row.Sign, &QPushButton::clicked, this, [this, &row] {
            // The button's text is the state itself: FillPages sets it and Store compares it with
            // "-", so it must stay a bare sign.
            row.Sign->setText(row.Sign->text() == QLatin1String("+") ? QStringLiteral("-") : QStringLiteral("+"));
            MarkDefinitionChanged(true);
        });
        // valueChanged is also emitted when FillPages sets the value; filled keeps that from
        // counting as a change by the user.
        connect(row.Days, &QSpinBox::valueChanged, this, [this] {
            if (filled)
                MarkDefinitionChanged(true);
        });
        connect(row.Time, &QTimeEdit::userTimeChanged, this, [this] {
            if (filled)
                MarkDefinitionChanged(true);
        });
    }
    layout->addLayout(firstRow);
    layout->addWidget(sources2To6);
    auto* start = new QHBoxLayout;
    validFromCheck = new QCheckBox(page);
    validFromCheck->setObjectName(QStringLiteral("VS_ValidCheckBox"));
    SetTag(validFromCheck, 394);
    validFromPicker = new QDateEdit(page);
    validFromPicker->setObjectName(QStringLiteral("VS_ValidDTPicker"));
    validFromPicker->setCalendarPopup(true);
    validFromPicker->setDisplayFormat(DisplayDateFormat());
    start->addWidget(validFromCheck);
    start->addWidget(validFromPicker);
    start->addStretch();
    layout->addLayout(start);
    auto* box = new QGroupBox(page);
    box->setObjectName(QStringLiteral("VSSourceRadioGroup"));
    SetTag(box, 395);
    auto* boxLayout = new QVBoxLayout(box);
    invalidSourceGroup = new QButtonGroup(box);
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(box);
        radio->setObjectName(QStringLiteral("VSSourceRadio%1").arg(i));
        SetTag(radio, 396 + i);
        // The button's id is the InvalidSourceMode that is stored, 0 to 2, with the texts 396 to
        // 398.
        invalidSourceGroup->addButton(radio, i);
        boxLayout->addWidget(radio);
    }
    layout->addWidget(box);
    layout->addStretch();
    connect(validFromCheck, &QCheckBox::clicked, this, [this] { MarkDefinitionChanged(false); });
    connect(validFromPicker, &QDateEdit::userDateChanged, this, [this] { MarkDefinitionChanged(false); });
    connect(invalidSourceGroup, &QButtonGroup::idClicked, this, [this] { MarkDefinitionChanged(false); });
    return page;
}

// Builds the page shared by tables and ETA curves: the list of entries, a date for the next one
// and the buttons. The handlers capture eta by value, which decides which of the model's lists
// they work on.
QWidget* TSensorVirtualSheet::BuildValidityList(const char* prefix, bool eta)
{
    auto* page = new QWidget(pages);
    auto* layout = new QVBoxLayout(page);
    auto* list = new QListWidget(page);
    list->setObjectName(QLatin1String(prefix) + QStringLiteral("ListBox"));
    auto* date = new QDateEdit(QDate::currentDate(), page);
    date->setObjectName(QLatin1String(prefix) + QStringLiteral("DatePicker"));
    date->setCalendarPopup(true);
    date->setDisplayFormat(DisplayDateFormat());
    auto* load = new QPushButton(page);
    SetTag(load, LoadButtonText);
    // The two pages spell their button names differently: ETA_LoadButton, but VSTable_Load_Button.
    load->setObjectName(QLatin1String(prefix) + (eta ? QStringLiteral("LoadButton") : QStringLiteral("Load_Button")));
    auto* create = new QPushButton(page);
    SetTag(create, NewButtonText);
    create->setObjectName(QLatin1String(prefix) + (eta ? QStringLiteral("NeuButton") : QStringLiteral("Neu_Button")));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(date);
    buttons->addWidget(load);
    buttons->addWidget(create);
    buttons->addStretch();
    layout->addWidget(list);
    layout->addLayout(buttons);
    (eta ? etaList : tableList) = list;
    (eta ? etaDate : tableDate) = date;
    connect(load, &QPushButton::clicked, this, [this, eta] { LoadCurveFile(eta); });
    // The button starts the editor for a new curve, the double click below for the entry clicked.
    connect(create, &QPushButton::clicked, this, [this, eta] { StartEditor(eta, false); });
    connect(list, &QListWidget::itemDoubleClicked, this, [this, eta] { StartEditor(eta, true); });
    // Lets the sheet's eventFilter see the Delete key pressed in the list.
    list->installEventFilter(this);
    return page;
}

QWidget* TSensorVirtualSheet::BuildTablePage()
{
    QWidget* page = BuildValidityList("VSTable_", false);
    page->setObjectName(QStringLiteral("VSTabelle_Sheet"));
    return page;
}

QWidget* TSensorVirtualSheet::BuildEtaPage()
{
    QWidget* page = BuildValidityList("ETA_", true);
    page->setObjectName(QStringLiteral("VSETA_Sheet"));
    // The level and the ETA sensor are sources 1 and 2 of the definition, the same places that X1
    // and X2 use for a formula.
    etaLevelLabel = AddDropLabel("ETA_W_Label", 1, true);
    etaEtaLabel = AddDropLabel("ETA_ETA_Label", 2, true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("W"), etaLevelLabel);
    form->addRow(QStringLiteral("ETA"), etaEtaLabel);
    // The cast relies on BuildValidityList giving the page a QVBoxLayout; index 0 puts the two
    // sources above the list.
    static_cast<QVBoxLayout*>(page->layout())->insertLayout(0, form);
    return page;
}

QWidget* TSensorVirtualSheet::BuildTimeCorrectionPage()
{
    auto* page = new QWidget(pages);
    page->setObjectName(QStringLiteral("VSTimeCorrection_Sheet"));
    auto* form = new QFormLayout(page);
    timeValueLabel = AddDropLabel("TimeCorrVal_Label", 1, true);
    timeTimeLabel = AddDropLabel("TimeCorrTime_Label", 2, true);
    auto addLabelled = [page, form](QWidget* control, const char* name, int textId) {
        auto* caption = new QLabel(page);
        caption->setObjectName(QLatin1String(name));
        SetTag(caption, textId);
        form->addRow(caption, control);
    };
    addLabelled(timeValueLabel, "TimeCorrValCaption", 1210);
    addLabelled(timeTimeLabel, "TimeCorrTimeCaption", 1211);
    // This combo and the UTC one stay empty here, as ApplyLanguage fills them with translated
    // texts.
    timeModeCombo = new QComboBox(page);
    timeModeCombo->setObjectName(QStringLiteral("TimeCorrectionModeComboBox"));
    form->addRow(QString(), timeModeCombo);
    timeUnitCombo = new QComboBox(page);
    timeUnitCombo->setObjectName(QStringLiteral("TimeCorrTimeUnitComboBox"));
    timeUnitCombo->addItems(TimeUnitItems());
    form->addRow(QString(), timeUnitCombo);
    timeUtcCombo = new QComboBox(page);
    timeUtcCombo->setObjectName(QStringLiteral("TimeCorrectUTCComboBox"));
    form->addRow(QStringLiteral("UTC"), timeUtcCombo);
    for (QComboBox* combo : {timeModeCombo, timeUnitCombo, timeUtcCombo})
        connect(combo, &QComboBox::activated, this, [this] { MarkDefinitionChanged(false); });
    return page;
}

void TSensorVirtualSheet::ApplyLanguage()
{
    TranslateComponents(this);
    const int ids[] = {310, 312, 391, 311, 313};
    for (int i = 0; i < pages->count(); ++i)
        pages->setTabText(i, LangText(ids[i]));
    // The choice is kept by index, because the texts change with the language. On the first call
    // the combo is empty and its index stays -1 until FillPages selects an entry.
    const auto refill = [](QComboBox* combo, const QStringList& items) {
        const int index = combo->currentIndex();
        combo->clear();
        combo->addItems(items);
        combo->setCurrentIndex(index);
    };
    refill(timeModeCombo, {LangText(1215), LangText(1216)});
    refill(timeUtcCombo, {LangText(609), LangText(610), LangText(611)});
    // These captions depend on the kind of each row, so they are set from it and not by a fixed
    // text id.
    for (TSourceRow& row : rows)
        row.ValueKind->setText(ValueKindCaption(row.Kind));
}

QString TSensorVirtualSheet::ValueKindCaption(int kind) const
{
    // The first caption reads "Mes. individ." in French, where text 7 would not fit.
    if (kind == 0 && LanguageOffset() == 20000)
        return QStringLiteral("Mes. individ.");
    static const int ids[] = {7, 11, 13};
    // A kind outside 0 to 2 is shown as the nearest valid one, so the table of ids is not overrun.
    return LangText(ids[qBound(0, kind, 2)]);
}

void TSensorVirtualSheet::Load(int workspaceNumber, const QString& folder)
{
    workspace = workspaceNumber;
    // Must be set before FillPages, which reads the validity lists from this folder.
    stationFolder = folder;
    FillPages();
    ShowPages(model.Record.VirtualType);
}

void TSensorVirtualSheet::FillPages()
{
    // Null when the record has no definition; the controls then get defaults, such as empty source
    // labels, an empty formula and "0" for Y0.
    const TViSs* def = model.Record.VirtualDef.get();
    // Lowered while values are set, so that the handlers of the day and time fields do not take
    // them for input; raised again at the end.
    filled = false;
    const auto labelOf = [def](int k) {
        return def ? SourceLabelText(def->SourceStation[k], def->SourceSensor[k]) : QString();
    };
    for (int k = 1; k <= ViSsSourceCount; ++k) {
        TSourceRow& row = rows[size_t(k - 1)];
        row.Label->setText(labelOf(k));
        row.Interpolate->setChecked(def && def->SourceInterpolate[k]);
        // Limited to the three kinds that the caption and the click handler know.
        row.Kind = def ? qBound(0, def->SourceParam[k], 2) : 0;
        row.ValueKind->setText(ValueKindCaption(row.Kind));
        // One signed offset is shown in three controls. A negative one of 1 day and 3661 seconds
        // gives "-", 1 and 01:01:01.
        const TSourceOffset offset = SplitSourceOffset(def ? def->SourceOffset[k] : 0.0);
        row.Sign->setText(offset.Negative ? QStringLiteral("-") : QStringLiteral("+"));
        row.Days->setValue(offset.Days);
        row.Time->setTime(QTime(0, 0).addSecs(offset.Seconds));
    }
    validFromCheck->setChecked(def && def->ValidFrom != 0);
    // A ValidFrom of 0 means no start date: the box is cleared and the picker just shows today.
    validFromPicker->setDate(def && def->ValidFrom != 0 ? DateOfDayNumber(def->ValidFrom) : QDate::currentDate());
    if (QAbstractButton* radio = invalidSourceGroup->button(def ? qBound(0, def->InvalidSourceMode, 2) : 0))
        radio->setChecked(true);
    // The cast gives null for another kind as well as for no definition, and the formula fields
    // are then reset.
    const auto* formula = dynamic_cast<const TViFormel*>(def);
    formulaEdit->setText(formula ? formula->Formula[1] : QString());
    for (int i = 0; i < 5; ++i) {
        // Formula[1] is the main formula, so the pairs begin at index 2: IF1 and THEN1 are
        // Condition[2] and Formula[2], IF5 and THEN5 have index 6.
        thenEdits[size_t(i)]->setText(formula ? formula->Formula[i + 2] : QString());
        ifEdits[size_t(i)]->setText(formula ? formula->Condition[i + 2] : QString());
    }
    y0Edit->setText(formula ? SingleToText(formula->Y0) : QStringLiteral("0"));
    // These four labels show the same sources 1 and 2 as the rows X1 and X2. Store reads only the
    // labels of the current kind.
    etaLevelLabel->setText(labelOf(1));
    etaEtaLabel->setText(labelOf(2));
    timeValueLabel->setText(labelOf(1));
    timeTimeLabel->setText(labelOf(2));
    const auto* correction = dynamic_cast<const TViTimeCorrection*>(def);
    timeModeCombo->setCurrentIndex(correction ? qBound(0, correction->CorrectionMode, 1) : 0);
    timeUtcCombo->setCurrentIndex(correction ? qBound(0, correction->CorrectionUTC, 2) : 0);
    // The definition holds the unit as a number, so it is looked up in the list; without a time
    // correction the unit 1 is selected.
    timeUnitCombo->setCurrentIndex(TimeUnitIndex(correction ? correction->CorrectionUnit : 1));
    if (model.Record.VirtualType == vtEta)
        FillValidityList(true);
    if (model.Record.VirtualType == vtTable)
        FillValidityList(false);
    filled = true;
}

void TSensorVirtualSheet::FillValidityList(bool eta)
{
    // Without a station folder there is nothing to read, and the list already in the model is
    // shown.
    if (!stationFolder.isEmpty()) {
        const QString sensor = model.NewNumber();
        const QString table = eta ? QStringLiteral("SETATV0") : QStringLiteral("STAB") + sensor;
        ReadValidityList(stationFolder, table, ListOf(model, eta));
    }
    ShowValidityList(eta);
}

void TSensorVirtualSheet::ShowValidityList(bool eta)
{
    QListWidget* list = eta ? etaList : tableList;
    list->clear();
    // Row n of the widget is entry n of the model's list; RemoveSelectedEntry depends on this.
    for (const TObjectItem& item : ListOf(model, eta))
        list->addItem(item.Text);
}

void TSensorVirtualSheet::ShowPages(int kind)
{
    SetSheetShown(pages, formulaPage, kind == vtFormula);
    SetSheetShown(pages, tablePage, kind == vtTable);
    // Formula and table sensors share the source page; the ETA and time pages have source labels
    // of their own.
    SetSheetShown(pages, sourcePage, kind == vtFormula || kind == vtTable);
    SetSheetShown(pages, etaPage, kind == vtEta);
    SetSheetShown(pages, timePage, kind == vtTimeCorrection);
    sources2To6->setVisible(kind == vtFormula);
    // A formula or table sensor opens on its sources, not on the formula or the table.
    QWidget* active = kind == vtEta ? etaPage : kind == vtTimeCorrection ? timePage : sourcePage;
    pages->setCurrentWidget(active);
}

bool TSensorVirtualSheet::ChooseKind(int kind)
{
    // The test is against the kind at opening, not the current one: a sensor opened as a formula
    // can be set to none and back to formula, but not to table. One opened without a virtual kind
    // may take any. On false nothing has been changed.
    if (model.VirtualTypeAtOpening > vtNone && kind > vtNone && kind != model.VirtualTypeAtOpening) {
        ShowMessage(LangText(TypeCannotChangeText));
        return false;
    }
    model.Modified = model.SummaryChanged = true;
    // Set before FillPages, which decides by it whether a validity list is read.
    model.Record.VirtualType = kind;
    if (kind > vtNone) {
        // Replaces the definition held so far, even when the same kind is chosen again; what the
        // controls showed is then overwritten by FillPages.
        model.Record.VirtualDef = CreateVirtualDefinition(kind);
        FillPages();
        ShowPages(kind);
    } else {
        // Without a definition Store returns at once, so values left in the controls are not
        // written.
        model.Record.VirtualDef = nullptr;
    }
    return true;
}

QString TSensorVirtualSheet::FormulaFieldProblem(QLineEdit* edit) const
{
    // The fields of a sensor of another kind are hidden and must not stop the user with a message.
    if (model.Record.VirtualType != vtFormula)
        return {};
    const bool condition = edit->objectName().startsWith(QLatin1String("IF"));
    // An empty field gets a neutral default, which then goes through the same check. setText
    // raises no textEdited, so this alone does not mark the definition changed.
    if (edit->text().trimmed().isEmpty())
        edit->setText(condition ? QStringLiteral("False") : QStringLiteral("0"));
    if (FormulaTextValid(edit->text(), condition))
        return {};
    return LangText(condition ? InvalidConditionText : InvalidFormulaText);
}

void TSensorVirtualSheet::SourceDropped(TSensorDropLabel* label, int source, bool cycleCheck, TTreeNode* node)
{
    Q_UNUSED(source);
    const QString candidate = DraggedSensorLabel(node);
    if (cycleCheck) {
        // The links are read anew at each drop. If they cannot be read the label keeps its text,
        // since nothing could then rule out a cycle.
        const std::optional<TSourceLinks> links = ReadSourceLinks(WorkspaceFolder(workspace));
        if (!links)
            return;
        // If sensor A is computed from B, dropping A as a source while B is edited would make each
        // depend on the other.
        if (IsCyclicSourceReference(*links, SensorId(model.StationNumber, model.NewNumber()), candidate)) {
            ShowMessage(QStringLiteral("Zyklische Referenz nicht zulässig!"));
            return;
        }
    }
    label->setText(candidate);
    MarkDefinitionChanged(true);
}

void TSensorVirtualSheet::LoadCurveFile(bool eta)
{
    // The extension is listed in both spellings for systems where file filters tell upper from
    // lower case.
    const QString filter = eta ? QStringLiteral("Hüllkurve (SETAT*.db SETAT*.DB)")
                               : QStringLiteral("Tabelle (STABT*.db STABT*.DB)");
    const QString file = QFileDialog::getOpenFileName(this, QString(), stationFolder, filter);
    // The file dialog returns an empty name when it is cancelled.
    if (file.isEmpty())
        return;
    if (const QString problem = CurveFileProblem(stationFolder, file, eta); !problem.isEmpty()) {
        ShowMessage(problem);
        return;
    }
    // The entry becomes valid on the day set in the page's own date field, which the user chooses
    // before pressing the button.
    const double day = DayNumberOfDate((eta ? etaDate : tableDate)->date());
    // False is reported as a date already in use; the method then ends with the flags untouched.
    if (!AddValidityEntry(ListOf(model, eta), ValidityEntryText(CurveFileIndex(file), day), day)) {
        ShowMessage(LangText(DateUsedText));
        return;
    }
    (eta ? model.EtaListChanged : model.TableListChanged) = true;
    // Another curve leaves the source sensors as they are, so SourcesChanged is not set.
    MarkDefinitionChanged(false);
    ShowValidityList(eta);
}

void TSensorVirtualSheet::StartEditor(bool eta, bool entry)
{
    QListWidget* list = eta ? etaList : tableList;
    // Without a current entry there is nothing to open; a new curve needs none.
    if (entry && !list->currentItem())
        return;
    QString error;
    // An empty entry text stands for a new curve.
    if (!StartCurveEditor(CurveEditorArguments(eta, stationFolder, entry ? list->currentItem()->text() : QString()),
                          error))
        ShowMessage(error);
}

void TSensorVirtualSheet::RemoveSelectedEntry(bool eta)
{
    QListWidget* list = eta ? etaList : tableList;
    const int row = list->currentRow();
    TObjectItemList& items = ListOf(model, eta);
    // currentRow is -1 when no entry is current.
    if (row < 0 || row >= items.size())
        return;
    items.removeAt(row);
    // takeItem hands the item over to the caller, so it must be deleted here. The model's entry at
    // the same index went just before, which keeps list and widget in step; this method does not
    // touch the curve file.
    delete list->takeItem(row);
    (eta ? model.EtaListChanged : model.TableListChanged) = true;
    MarkDefinitionChanged(false);
}

bool TSensorVirtualSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
        (watched == etaList || watched == tableList))
        RemoveSelectedEntry(watched == etaList);
    // The key event is passed on even when an entry was removed.
    return QWidget::eventFilter(watched, event);
}

// Call with true when a source or its time offset changed, with false for the rest, such as
// formulas, value kinds or curves. SourcesChanged is only set here, not cleared, so a later call
// with false does not lose it.
void TSensorVirtualSheet::MarkDefinitionChanged(bool sources)
{
    model.Modified = model.DefinitionChanged = true;
    if (sources)
        model.SourcesChanged = true;
}

void TSensorVirtualSheet::Store()
{
    TSsParameter& r = model.Record;
    TViSs* def = r.VirtualDef.get();
    // A sensor that is not virtual has no definition to write to.
    if (!def || r.VirtualType <= vtNone)
        return;
    // Splits the label's text back into station and sensor, the reverse of labelOf in FillPages.
    const auto storeSource = [def](int k, const QString& label) {
        SplitSourceLabel(label, def->SourceStation[k], def->SourceSensor[k]);
    };
    const auto storeRow = [&](int k) {
        const TSourceRow& row = rows[size_t(k - 1)];
        storeSource(k, row.Label->text());
        def->SourceInterpolate[k] = row.Interpolate->isChecked();
        def->SourceParam[k] = row.Kind;
        // Puts sign, days and time together again: "-", 1 and 01:01:01 give a negative offset of 1
        // day and 3661 seconds.
        def->SourceOffset[k] = JoinSourceOffset(
            {row.Sign->text() == QLatin1String("-"), row.Days->value(), QTime(0, 0).secsTo(row.Time->time())});
    };
    switch (r.VirtualType) {
    case vtFormula:
    case vtTable:
        // For a table only X1 is stored; the hidden rows are not read.
        for (int k = 1; k <= (r.VirtualType == vtFormula ? ViSsSourceCount : 1); ++k)
            storeRow(k);
        def->ValidFrom = validFromCheck->isChecked() ? DayNumberOfDate(validFromPicker->date()) : 0;
        // checkedId is -1 when no button is chosen, which is stored as mode 0.
        def->InvalidSourceMode = qMax(0, invalidSourceGroup->checkedId());
        // Null for a table, which has no formula fields.
        if (auto* formula = dynamic_cast<TViFormel*>(def)) {
            // Formulas and conditions are stored in capitals: x1+1 becomes X1+1, and the default
            // False becomes FALSE.
            formula->Formula[1] = formulaEdit->text().toUpper();
            for (int i = 0; i < 5; ++i) {
                formula->Formula[i + 2] = thenEdits[size_t(i)]->text().toUpper();
                formula->Condition[i + 2] = ifEdits[size_t(i)]->text().toUpper();
            }
            TryStrToSingleLocal(y0Edit->text(), formula->Y0);
        }
        break;
    case vtEta:
        storeSource(1, etaLevelLabel->text());
        storeSource(2, etaEtaLabel->text());
        // The ETA page has no start date, so none is stored.
        def->ValidFrom = 0;
        break;
    case vtTimeCorrection:
        // A corrected series has the time stamps of its time sensor.
        r.Aperiodic = 1;
        r.Interval = 0;
        storeSource(1, timeValueLabel->text());
        storeSource(2, timeTimeLabel->text());
        if (auto* correction = dynamic_cast<TViTimeCorrection*>(def)) {
            correction->CorrectionMode = timeModeCombo->currentIndex();
            // The unit is found from the entry's text, not its index, so the texts of
            // TimeUnitItems must be ones that TimeUnitSeconds knows.
            correction->CorrectionUnit = TimeUnitSeconds(timeUnitCombo->currentText());
            // No selection, index -1, is stored as the first entry.
            correction->CorrectionUTC = qMax(0, timeUtcCombo->currentIndex());
        }
        break;
    default: break;
    }
}
