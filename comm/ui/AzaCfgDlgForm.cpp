/*
 * Edits one polling configuration of a workspace: general settings, cycles, fixed times and the
 * sensors to be read with their options. The editor holds the data; ShowConfig and ShowEntry fill
 * the controls from it, StoreEntry writes the panel back to the current entry, and
 * ControlsToConfig collects the rest just before saving. List rows and configuration entries share
 * their index. Two flags steer the flow: showing blocks StoreEntry while controls are filled, and
 * editable blocks adding, removing and OK. NewConfig or LoadConfig has to follow construction.
 */
#include "comm/ui/AzaCfgDlgForm.h"

#include "comm/alarms/ConfigList.h"
#include "comm/paths/CommPaths.h"
#include "comm/records/CommRecords.h"
#include "comm/ui/TreeNodeDrop.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageIcons.h"
#include "core/base/MessageService.h"
#include "core/base/TextHelpers.h"
#include "core/stations/CellColumns.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "platform/table/Table.h"
#include "shell/admin/MainWindowState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Tree depths of the nodes that can be dropped: a station brings its sensors, a sensor only
// itself.
constexpr int StationLevel = 2;
constexpr int SensorLevel = 3;

// The mask admits digits only but not just valid times: 99:99 can be typed. The range is dealt
// with by the Checked...Text functions when editing ends and again on saving.
QLineEdit* TimeEdit(const QString& name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setInputMask(QStringLiteral("99:99"));
    edit->setMaximumWidth(60);
    return edit;
}

// Each item carries its cycle in seconds as data. ShowConfig finds the row by that value and
// ControlsToConfig reads it back, so the order of the list does not matter.
QComboBox* CycleBox(const char* name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (const TAzaCycleItem& item : AzaCycleList())
        box->addItem(item.Text, item.Seconds);
    return box;
}

QSpinBox* Spin(const char* name, int low, int high, QWidget* parent)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(low, high);
    return spin;
}

QLabel* Label(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// The station keeps its workspace number as text, possibly padded with blanks, so it is trimmed
// and converted before the comparison.
bool SameWorkspace(const TMS& station, int workspace)
{
    return station.WorkspaceNumber.trimmed().toInt() == workspace;
}

}  // namespace

// ApplyLanguage looks labels up by name and uses them without a null test, so BuildControls must
// come first. The title is set again in ShowConfig, once the workspace is known.
TAZACfgDlgForm::TAZACfgDlgForm(TSavedListener onSaved, QWidget* owner) : QDialog(owner), onSaved(std::move(onSaved))
{
    setObjectName("AZACfgDlgForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    BuildControls();
    ApplyLanguage();
}

// The box is created without a caption; the tag holds the id of its language text.
QCheckBox* TAZACfgDlgForm::Check(const char* name, int textId, QWidget* parent)
{
    auto* box = new QCheckBox(parent);
    box->setObjectName(name);
    SetTag(box, textId);
    return box;
}

// Builds the general settings at the top, the entry list at the lower left, the entry's panel
// beside it and the buttons below. The object names matter: ApplyLanguage finds three of the
// labels by them.
void TAZACfgDlgForm::BuildControls()
{
    auto* grid = new QGridLayout(this);
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName("EdiConfigName");
    nameEdit->setMaxLength(80);
    paths = new QComboBox(this);
    paths->setObjectName("CmbBoxKomWeg");
    pathList = ListCommPaths();
    for (const TCommPathListEntry& path : pathList)
        paths->addItem(path.Text, path.Number);
    dialAttempts = Spin("SpinEditWahlversuche", 1, 9, this);
    dialPause = Spin("SpinEditWahlpause", 1, 9, this);
    autoStart = Check("ChkBoxAutoStart", 678, this);
    hideWindow = Check("ChkBoxHideExeWindow", 5584, this);
    syncClock = Check("ChkBoxTimeSyncStation", 5562, this);
    dstCorrection = Check("ChkBoxTimeSyncStationDSTKorr", 5575, this);
    detailed = Check("ChkBoxProtDetail", 5563, this);
    standardCycle = CycleBox("CmbBoxZyklusStd", this);
    limitCycle = CycleBox("CmbBoxZyklusLimit", this);
    standardOffset = TimeEdit("MskEdiZyklusOffset", this);
    limitOffset = TimeEdit("MskEdiZyklusLimitOffset", this);

    auto* general = new QGridLayout;
    general->addWidget(Label("LblName", {}, this), 0, 0);
    // The label just added is fetched back by its grid cell, so row and column must match the line
    // above. Labels without a tag get a text composed in ApplyLanguage.
    SetTag(general->itemAtPosition(0, 0)->widget(), 500);
    general->addWidget(nameEdit, 0, 1, 1, 3);
    general->addWidget(Label("LblKomWeg", {}, this), 1, 0);
    SetTag(general->itemAtPosition(1, 0)->widget(), 5001);
    general->addWidget(paths, 1, 1, 1, 3);
    general->addWidget(Label("LblWahlversuche", {}, this), 2, 0);
    SetTag(general->itemAtPosition(2, 0)->widget(), 5561);
    auto* dialRow = new QHBoxLayout;
    dialRow->addWidget(dialAttempts);
    dialRow->addWidget(dialPause);
    dialRow->addStretch();
    general->addLayout(dialRow, 2, 1, 1, 3);
    general->addWidget(Label("LblZyklus1", {}, this), 3, 0);
    general->addWidget(standardCycle, 3, 1);
    general->addWidget(standardOffset, 3, 2);
    general->addWidget(Label("LblZyklusLimit", {}, this), 4, 0);
    general->addWidget(limitCycle, 4, 1);
    general->addWidget(limitOffset, 4, 2);
    general->addWidget(Label("LblZyklusOffset", {}, this), 5, 1, 1, 3);
    SetTag(general->itemAtPosition(5, 1)->widget(), 5566);
    general->addWidget(Label("LblZeitpunkte", {}, this), 6, 0);
    SetTag(general->itemAtPosition(6, 0)->widget(), 8752);
    auto* timesRow = new QHBoxLayout;
    for (int i = 0; i < AzaFixedTimeCount; ++i) {
        fixedTimes[i] = TimeEdit(QStringLiteral("MskEdiZeitpunkt%1").arg(i + 1), this);
        timesRow->addWidget(fixedTimes[i]);
        // The lambda captures the edit's pointer by value, because the loop variable no longer
        // exists when the signal arrives.
        connect(fixedTimes[i], &QLineEdit::editingFinished, this,
                [edit = fixedTimes[i]] { edit->setText(CheckedFixedTimeText(edit->text())); });
    }
    timesRow->addStretch();
    general->addLayout(timesRow, 6, 1, 1, 3);
    // Offsets have a checking function of their own, separate from the one for fixed times.
    for (QLineEdit* edit : {standardOffset, limitOffset})
        connect(edit, &QLineEdit::editingFinished, this, [edit] { edit->setText(CheckedOffsetText(edit->text())); });
    auto* options = new QVBoxLayout;
    for (QCheckBox* box : {autoStart, hideWindow, syncClock, dstCorrection, detailed})
        options->addWidget(box);
    general->addLayout(options, 0, 4, 7, 1);
    general->setColumnStretch(3, 1);
    grid->addLayout(general, 0, 0, 1, 2);
    connect(syncClock, &QCheckBox::toggled, this, &TAZACfgDlgForm::UpdateEnabling);

    grid->addWidget(Label("LblMsSs", {}, this), 1, 0);
    entries = new QListWidget(this);
    entries->setObjectName("ListBoxMsSs");
    // The filter reads editable at the time of the drag, as the flag is set only when a
    // configuration is created or loaded.
    new TTreeNodeDrop(
        entries,
        [this](const TTreeNode* node) {
            return editable && (node->Level() == StationLevel || node->Level() == SensorLevel);
        },
        [this](const TTreeNode* node) { return AddNode(node); }, [this] { RemoveSelectedEntry(); });
    grid->addWidget(entries, 2, 0);

    entryPanel = new QGroupBox(this);
    entryPanel->setObjectName("PanelMsSsParameter");
    auto* panel = new QGridLayout(entryPanel);
    entryStandard = Check("ChkBoxZyklus", 5564, entryPanel);
    entryLimit = Check("ChkBoxZyklusLimit", 5565, entryPanel);
    entryFixed = Check("ChkBoxZeitpunkte", 8752, entryPanel);
    entryProtocolFile = Check("ChkBoxProtFile", 5631, entryPanel);
    // Display only, like the alarm box further down: neither is connected to StoreEntry or written
    // by it, so the stored values stay.
    entryProtocolFile->setEnabled(false);
    entryPrinter = Check("ChkBoxDrucken", 5632, entryPanel);
    entryPrinterNumber = Spin("SpinEditDruckertyp", 1, 3, entryPanel);
    entryStored = Check("ChkBoxSpeicherwerte", 5570, entryPanel);
    entryLastStored = Check("ChkBoxLetzterSpeicherwert", 5571, entryPanel);
    entryInstant = Check("ChkBoxMomentanwert", 5572, entryPanel);
    entryLimitKind = new QComboBox(entryPanel);
    entryLimitKind->setObjectName("CmbBoxLimitart");
    // The row number is itself the stored LimitKind: 0 for none, 1 for above, 2 for below.
    // Reordering the items would change the meaning of saved entries.
    entryLimitKind->addItems({QStringLiteral(" --"), QStringLiteral(" >"), QStringLiteral(" <")});
    entryThreshold = new QLineEdit(entryPanel);
    entryThreshold->setObjectName("MskEdiLimitValue");
    entryAlarm = Check("ChkBoxLimitAlarmausgabe", 5006, entryPanel);
    entryAlarm->setEnabled(false);
    // Counts the panel's rows and advances after the last widget of each. Seven boxes take rows 0
    // to 6, the printer 7, the limit 8 and the alarm 9, which leaves the empty row 10 to take up
    // the spare height.
    int row = 0;
    for (QCheckBox* box : {entryStandard, entryLimit, entryFixed, entryStored, entryLastStored, entryInstant,
                           entryProtocolFile})
        panel->addWidget(box, row++, 0, 1, 3);
    panel->addWidget(entryPrinter, row, 0, 1, 2);
    panel->addWidget(entryPrinterNumber, row++, 2);
    panel->addWidget(Label("LblLimitart", {}, entryPanel), row, 0);
    SetTag(panel->itemAtPosition(row, 0)->widget(), 5005);
    panel->addWidget(entryLimitKind, row, 1);
    panel->addWidget(entryThreshold, row++, 2);
    panel->addWidget(entryAlarm, row++, 0, 1, 3);
    panel->setRowStretch(row, 1);
    grid->addWidget(entryPanel, 2, 1);
    for (QCheckBox* box : {entryStandard, entryLimit, entryFixed, entryPrinter, entryStored, entryLastStored,
                           entryInstant})
        connect(box, &QCheckBox::toggled, this, &TAZACfgDlgForm::StoreEntry);
    connect(entryPrinterNumber, &QSpinBox::valueChanged, this, &TAZACfgDlgForm::StoreEntry);
    connect(entryLimitKind, &QComboBox::currentIndexChanged, this, &TAZACfgDlgForm::StoreEntry);
    // The threshold is stored when editing ends and not on each key, so a half-typed number does
    // not reach the entry.
    connect(entryThreshold, &QLineEdit::editingFinished, this, &TAZACfgDlgForm::StoreEntry);
    connect(entries, &QListWidget::currentRowChanged, this, &TAZACfgDlgForm::ShowEntry);

    okButton = new QPushButton(this);
    okButton->setObjectName("OKButton");
    SetTag(okButton, 46);
    // Stays disabled until UpdateEnabling finds an editable configuration with at least one entry.
    okButton->setEnabled(false);
    auto* cancel = new QPushButton(this);
    cancel->setObjectName("CancelButton");
    SetTag(cancel, 47);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    connect(okButton, &QPushButton::clicked, this, [this] {
        if (SaveConfig())
            close();
    });
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
}

void TAZACfgDlgForm::ApplyLanguage()
{
    TranslateComponents(this);
    // The two captions are joined with a slash, and the & that marks a shortcut key is taken out.
    findChild<QLabel*>("LblMsSs")->setText(LangText(135).remove('&') + QStringLiteral(" / ") + LangText(136).remove('&'));
    findChild<QLabel*>("LblZyklus1")->setText(LangText(5564) + QStringLiteral(" / ") + LangText(5569));
    findChild<QLabel*>("LblZyklusLimit")->setText(LangText(5565) + QStringLiteral(" / ") + LangText(5569));
    const QString workspace = WorkspaceName(editor.Config().Params.Workspace);
    // Question marks stand in for a workspace that has no name.
    setWindowTitle(LangText(5560) + QStringLiteral(": ") + (workspace.isEmpty() ? QStringLiteral("???") : workspace));
}

// A new configuration can be edited at once; the user's rights are checked only in SaveConfig.
void TAZACfgDlgForm::NewConfig(int workspace)
{
    editor.NewConfig(workspace);
    editable = true;
    ShowConfig();
}

void TAZACfgDlgForm::LoadConfig(int number)
{
    try {
        editor.LoadConfig(number);
    } catch (const EDatabaseError& e) {
        ShowMessage(e.Message());
    }
    // The editor is handed a test that tells whether the polling job of a given number is loaded,
    // and decides with it whether changes are allowed.
    editable = editor.Editable([](int n) { return ConfigJobState(TConfigKind::Polling, n) != JobNotLoaded; });
    ShowConfig();
}

// Fills the general controls and the list first and lets ShowEntry fill the panel last.
// ApplyLanguage runs again because the window title contains the workspace of this configuration.
void TAZACfgDlgForm::ShowConfig()
{
    showing = true;
    const TAZAParamAllg& p = editor.Config().Params;
    nameEdit->setText(p.Name);
    paths->setCurrentIndex(CommPathListRow(pathList, p.PathNumber, ConfigDefaultPath));
    dialAttempts->setValue(p.DialAttempts);
    dialPause->setValue(p.DialPauseMinutes);
    autoStart->setChecked(p.AutoStart);
    hideWindow->setChecked(p.HideRunWindow);
    syncClock->setChecked(p.SyncStationClock);
    dstCorrection->setChecked(p.DstCorrection);
    detailed->setChecked(p.DetailedProtocol);
    standardCycle->setCurrentIndex(standardCycle->findData(p.StandardCycle));
    limitCycle->setCurrentIndex(limitCycle->findData(p.LimitCycle));
    standardOffset->setText(MinutesToHHMM(p.StandardOffset));
    limitOffset->setText(MinutesToHHMM(p.LimitOffset));
    for (int i = 0; i < AzaFixedTimeCount; ++i)
        fixedTimes[i]->setText(FixedTimeText(p.FixedTimes[i]));
    entries->clear();
    for (const TAZAEntry& e : editor.Config().Entries)
        entries->addItem(e.StationNumber + QStringLiteral(" / ") + e.SensorNumber);
    showing = false;
    ApplyLanguage();
    entries->setCurrentRow(editor.Config().Entries.empty() ? -1 : 0);
    // Called directly because selecting a row that is already current emits no signal; an empty
    // list must still hide the panel.
    ShowEntry();
    UpdateEnabling();
}

// Has to run after each change to the entries, since OK depends on their number. The daylight
// saving box is only greyed out without clock synchronisation; its check mark stays and is still
// saved.
void TAZACfgDlgForm::UpdateEnabling()
{
    dstCorrection->setEnabled(syncClock->isChecked());
    okButton->setEnabled(editable && !editor.Config().Entries.empty());
}

// The row is also compared with the number of entries, because during a removal the list briefly
// has one row more than the configuration.
int TAZACfgDlgForm::CurrentEntry() const
{
    const int row = entries->currentRow();
    return row >= 0 && row < int(editor.Config().Entries.size()) ? row : -1;
}

// Hides the panel when no entry is current. Otherwise it copies the entry with showing set, since
// the first changed box would else make StoreEntry overwrite fields not yet displayed.
void TAZACfgDlgForm::ShowEntry()
{
    const int row = CurrentEntry();
    entryPanel->setVisible(row >= 0);
    if (row < 0)
        return;
    showing = true;
    const TAZAEntry& e = editor.Config().Entries[row];
    entryStandard->setChecked(e.StandardCycle);
    entryLimit->setChecked(e.LimitCycle);
    entryFixed->setChecked(e.FixedTimes);
    entryProtocolFile->setChecked(e.ProtocolFile);
    entryPrinter->setChecked(e.ProtocolPrinter);
    entryPrinterNumber->setValue(e.PrinterNumber);
    entryStored->setChecked(e.ReadStoredData);
    entryLastStored->setChecked(e.ReadLastStoredValue);
    entryInstant->setChecked(e.ReadInstantaneousValue);
    // Limits a stored kind to the three rows of the box: 5 becomes 2 and -1 becomes 0.
    entryLimitKind->setCurrentIndex(qBound(0, e.LimitKind, 2));
    entryThreshold->setText(FloatToGeneralText(e.LimitThreshold));
    entryAlarm->setChecked(e.LimitAlarm);
    showing = false;
}

// Copies the panel into the entry in memory; nothing is saved yet. It does nothing while ShowEntry
// or ShowConfig fills the controls or when no entry is current.
void TAZACfgDlgForm::StoreEntry()
{
    const int row = CurrentEntry();
    if (showing || row < 0)
        return;
    TAZAEntry& e = editor.Config().Entries[row];
    e.StandardCycle = entryStandard->isChecked();
    e.LimitCycle = entryLimit->isChecked();
    e.FixedTimes = entryFixed->isChecked();
    e.ProtocolPrinter = entryPrinter->isChecked();
    e.PrinterNumber = entryPrinterNumber->value();
    e.ReadStoredData = entryStored->isChecked();
    e.ReadLastStoredValue = entryLastStored->isChecked();
    e.ReadInstantaneousValue = entryInstant->isChecked();
    e.LimitKind = entryLimitKind->currentIndex();
    const double threshold = StrToFloatTolerant(entryThreshold->text(), 0);
    // The entry holds a float. A number beyond its range, such as 1e40, is stored as 0, because
    // converting it would be undefined.
    e.LimitThreshold = InSingleRange(threshold) ? float(threshold) : 0;
}

// Collects the sensors first and adds them only if the checks pass, so a refused node changes
// nothing. Sensors with a VirtType other than 0 are skipped: a station with four sensors, one of
// them virtual, gives three entries.
bool TAZACfgDlgForm::AddNode(const TTreeNode* node)
{
    if (!editable || !node)
        return false;
    const int workspace = editor.Config().Params.Workspace;
    std::vector<const TSensor*> sensors;
    if (node->Level() == SensorLevel) {
        if (const auto* sensor = node->DataAs<TSensor>(); sensor && sensor->VirtType == 0)
            sensors.push_back(sensor);
    } else if (node->Level() == StationLevel) {
        for (int i = 0; i < node->Count(); ++i)
            if (const auto* sensor = node->Item(i)->DataAs<TSensor>(); sensor && sensor->VirtType == 0)
                sensors.push_back(sensor);
    }
    // The first sensor's station stands for the whole group in this test. A node from another
    // workspace is refused, as is a station without a usable sensor.
    if (sensors.empty() || !sensors.front()->Station || !SameWorkspace(*sensors.front()->Station, workspace))
        return false;
    for (const TSensor* sensor : sensors) {
        editor.AddEntry(sensor->Station->Number, sensor->Station->Name, sensor->Number, sensor->Name);
        const TAZAEntry& e = editor.Config().Entries.back();
        entries->addItem(e.StationNumber + QStringLiteral(" / ") + e.SensorNumber);
    }
    entries->setCurrentRow(entries->count() - 1);
    // The first entry makes OK available.
    UpdateEnabling();
    return true;
}

// The entry goes first, then its row, whose item belongs to the caller after takeItem. ShowEntry
// then displays the entry that moved up, and removing the last one disables OK.
void TAZACfgDlgForm::RemoveSelectedEntry()
{
    const int row = CurrentEntry();
    if (!editable || row < 0)
        return;
    editor.RemoveEntry(row);
    delete entries->takeItem(row);
    ShowEntry();
    UpdateEnabling();
}

void TAZACfgDlgForm::ControlsToConfig()
{
    // Picks up a threshold whose editing has not ended yet; the other panel controls have already
    // stored their changes.
    StoreEntry();
    TAZAParamAllg& p = editor.Config().Params;
    p.Name = nameEdit->text().trimmed();
    p.PathNumber = CommPathOfListRow(pathList, paths->currentIndex());
    p.DialAttempts = dialAttempts->value();
    p.DialPauseMinutes = dialPause->value();
    p.AutoStart = autoStart->isChecked();
    p.HideRunWindow = hideWindow->isChecked();
    p.SyncStationClock = syncClock->isChecked();
    p.DstCorrection = dstCorrection->isChecked();
    p.DetailedProtocol = detailed->isChecked();
    // A cycle the list does not hold (written by another program or an older version) shows no
    // item; it is kept as it is, not saved as 0.
    if (standardCycle->currentIndex() >= 0)
        p.StandardCycle = standardCycle->currentData().toInt();
    if (limitCycle->currentIndex() >= 0)
        p.LimitCycle = limitCycle->currentData().toInt();
    // The text is checked again because an edit with a mask emits editingFinished only for
    // complete input, so a partly filled field arrives here unchecked. Times are kept in minutes:
    // 01:30 becomes 90.
    p.StandardOffset = HHMMToMinutes(CheckedOffsetText(standardOffset->text()));
    p.LimitOffset = HHMMToMinutes(CheckedOffsetText(limitOffset->text()));
    for (int i = 0; i < AzaFixedTimeCount; ++i)
        p.FixedTimes[i] = HHMMToMinutes(CheckedFixedTimeText(fixedTimes[i]->text()));
}

// Both the right to change this workspace's configuration and the general configuration right are
// needed. They are tested before the controls are copied, so a refusal leaves the configuration as
// it was. False keeps the dialog open; on true the OK handler closes it.
bool TAZACfgDlgForm::SaveConfig()
{
    if (!MayChangeConfig(TConfigKind::Polling, editor.Config().Params.Workspace) || !CurrentRights.Configuration) {
        ShowMessage(LangText(629));
        return false;
    }
    ControlsToConfig();
    try {
        switch (editor.Save()) {
        case TAzaConfigEditor::TSaveResult::DuplicateName:
            ShowWarning(LangText(5087));
            return false;
        case TAzaConfigEditor::TSaveResult::NoFreeNumber:
            ShowWarning(LangText1(AllConfigNumbersUsedText, QString::number(AzaConfigCount)));
            return false;
        case TAzaConfigEditor::TSaveResult::Saved:
            break;
        }
    } catch (const EDatabaseError& e) {
        ShowMessage(e.Message());
        return false;
    }
    // The listener may be empty. It receives the trimmed name from the configuration, not the raw
    // text of the edit, and runs before the dialog closes.
    if (onSaved)
        onSaved(editor.Config().Params.Name);
    return true;
}
