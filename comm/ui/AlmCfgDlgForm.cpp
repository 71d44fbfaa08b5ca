/*
 * Edits one alarm configuration that the editor holds in memory and stores it when OK is pressed.
 * ShowConfig and ShowEntry copy the configuration into the controls. StoreEntry copies the panel
 * back into the current entry after a change, while name, path and autostart are read only in
 * SaveConfig. Row n of the entry list stands for entry n of the configuration, so rows and entries
 * are added and removed together. The showing flag keeps StoreEntry quiet while the controls are
 * being filled.
 */
#include "comm/ui/AlmCfgDlgForm.h"

#include "comm/paths/CommPaths.h"
#include "comm/polling/AzaConfigEditor.h"
#include "comm/ui/AlmTrigCfgForm.h"
#include "comm/ui/TaggedControls.h"
#include "comm/ui/TreeNodeDrop.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageIcons.h"
#include "core/base/MessageService.h"
#include "core/db/WorkspaceRows.h"
#include "core/stations/StationTree.h"
#include "platform/table/Table.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Tree depth at which a node's data is read as a TSensor; the level is tested before the data is
// touched.
constexpr int SensorLevel = 3;

}  // namespace

// Closing deletes the object, so it has to be created with new, and a pointer kept by the caller
// is dead after that. The controls stay empty until NewConfig or LoadConfig runs.
TAlmCfgDlgForm::TAlmCfgDlgForm(TSavedListener onSaved, QWidget* owner) : QDialog(owner), onSaved(std::move(onSaved))
{
    setObjectName("AlmCfgDlgForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    BuildControls();
    ApplyLanguage();
}

void TAlmCfgDlgForm::BuildControls()
{
    auto* grid = new QGridLayout(this);
    auto* top = new QGridLayout;
    nameEdit = Named(new QLineEdit(this), "EdiConfigName");
    nameEdit->setMaxLength(80);
    paths = Named(new QComboBox(this), "CmbBoxKomWeg");
    pathList = ListCommPaths();
    // The rows follow pathList one for one; ShowConfig and SaveConfig need this order to turn a
    // path number into a row and back.
    for (const TCommPathListEntry& path : pathList)
        paths->addItem(path.Text, path.Number);
    autoStart = Named(new QCheckBox(this), "ChkBoxAutoStart", 678);
    top->addWidget(Named(new QLabel(this), "LblConfigName", 500), 0, 0);
    top->addWidget(nameEdit, 0, 1);
    top->addWidget(Named(new QLabel(this), "LblKomWeg", 5001), 1, 0);
    top->addWidget(paths, 1, 1);
    top->addWidget(autoStart, 2, 1);
    top->setColumnStretch(1, 1);
    grid->addLayout(top, 0, 0, 1, 2);

    entries = Named(new QListWidget(this), "ListBoxMsSs");
    new TTreeNodeDrop(
        entries, [](const TTreeNode* node) { return node->Level() == SensorLevel; },
        [this](const TTreeNode* node) { return AddSensorNode(node); }, [this] { RemoveSelectedEntry(); });
    grid->addWidget(entries, 1, 0);

    entryPanel = Named(new QGroupBox(this), "PanelMsSsParameter");
    auto* panel = new QVBoxLayout(entryPanel);
    visualAcoustic = Named(new QCheckBox(entryPanel), "ChkBoxOptAkus", 5630);
    protocolFile = Named(new QCheckBox(entryPanel), "ChkBoxProtFile", 5631);
    // These two outputs are only displayed. StoreEntry does not write them, so an entry keeps its
    // stored values.
    visualAcoustic->setEnabled(false);
    protocolFile->setEnabled(false);
    printer = Named(new QCheckBox(entryPanel), "ChkBoxDrucken", 5632);
    printerNumber = Named(new QSpinBox(entryPanel), "SpinEditDruckertyp");
    printerNumber->setRange(1, 3);
    auto* printerRow = new QHBoxLayout;
    printerRow->addWidget(printer);
    printerRow->addWidget(printerNumber);
    addresses = Named(new QComboBox(entryPanel), "CmbBoxAlarmListBox");
    addresses->installEventFilter(this);
    TObjectItemList addressItems;
    FillMessageAddressList(addressItems);
    // Row 0 is the empty choice with address 0, meaning that no message address is set.
    addresses->addItem(QString(), 0);
    for (const TObjectItem& item : addressItems)
        addresses->addItem(item.Text, item.Object.isNull() ? 0 : item.Object.toInt());
    auto* groupBox = Named(new QGroupBox(entryPanel), "GrpBoxAZAAlarm", 5621);
    auto* groupRow = new QHBoxLayout(groupBox);
    // Index g is also the bit number in TriggerGroups, from A = bit 0 to E = bit 4.
    for (int g = 0; g < 5; ++g) {
        const QString letter(QChar('A' + g));
        groups[g] = new QCheckBox(letter, groupBox);
        groups[g]->setObjectName("ChkBoxAZA" + letter);
        groupRow->addWidget(groups[g]);
        connect(groups[g], &QCheckBox::toggled, this, &TAlmCfgDlgForm::StoreEntry);
    }
    auto* groupConfig = Named(new QPushButton(groupBox), "ButAZAAlarmCfg", 5614);
    groupRow->addWidget(groupConfig);
    panel->addWidget(visualAcoustic);
    panel->addWidget(protocolFile);
    panel->addLayout(printerRow);
    panel->addWidget(Named(new QLabel(entryPanel), "LblAlarmListBox", 8751));
    panel->addWidget(addresses);
    panel->addWidget(groupBox);
    panel->addStretch();
    grid->addWidget(entryPanel, 1, 1);

    okButton = Named(new QPushButton(this), "OKButton", 46);
    auto* cancel = Named(new QPushButton(this), "CancelButton", 47);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);

    connect(entries, &QListWidget::currentRowChanged, this, &TAlmCfgDlgForm::ShowEntry);
    connect(printer, &QCheckBox::toggled, this, &TAlmCfgDlgForm::StoreEntry);
    connect(printerNumber, &QSpinBox::valueChanged, this, &TAlmCfgDlgForm::StoreEntry);
    connect(addresses, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Headings (object 0) cannot be chosen.
        if (index > 0 && addresses->itemData(index).toInt() <= 0) {
            QApplication::beep();
            // Going to row 0 emits the signal again. That nested call passes the test above and
            // stores address 0, so this one can simply return.
            addresses->setCurrentIndex(0);
            return;
        }
        StoreEntry();
    });
    // The window has no owner and frees itself, so it stays open when this dialog closes.
    connect(groupConfig, &QPushButton::clicked, this, [] { (new TKAlmAZATrigCfgForm)->show(); });
    connect(okButton, &QPushButton::clicked, this, [this] {
        if (SaveConfig())
            close();
    });
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
}

void TAlmCfgDlgForm::ApplyLanguage()
{
    TranslateComponents(this);
    setWindowTitle(LangText(5611));
}

void TAlmCfgDlgForm::NewConfig()
{
    editor.NewConfig();
    ShowConfig();
}

// A database error is reported, and the dialog then shows whatever the editor holds. OK is enabled
// only if the editor allows saving.
void TAlmCfgDlgForm::LoadConfig(int number)
{
    try {
        editor.LoadConfig(number);
    } catch (const EDatabaseError& e) {
        ShowMessage(e.Message());
    }
    ShowConfig();
    okButton->setEnabled(editor.MaySave());
}

void TAlmCfgDlgForm::ShowConfig()
{
    showing = true;
    const TAlmObj& c = editor.Config();
    nameEdit->setText(c.Params.Name);
    paths->setCurrentIndex(CommPathListRow(pathList, c.Params.PathNumber, ConfigDefaultPath));
    autoStart->setChecked(c.Params.AutoStart);
    entries->clear();
    for (const TAlmEntry& e : c.Entries)
        entries->addItem(AlmEntryText(e));
    showing = false;
    entries->setCurrentRow(c.Entries.empty() ? -1 : 0);
    // Called directly because setCurrentRow emits nothing when the row stays the same: an empty
    // list remains at -1, and the panel must still be disabled.
    ShowEntry();
}

// Returns -1 when no row is current or the row has no entry. The second case occurs during a
// removal, when the entry is already gone but its row is not: with entry 2 of 0 to 2 removed, row
// 2 is past the end.
int TAlmCfgDlgForm::CurrentEntry() const
{
    const int row = entries->currentRow();
    return row >= 0 && row < int(editor.Config().Entries.size()) ? row : -1;
}

void TAlmCfgDlgForm::ShowEntry()
{
    const int row = CurrentEntry();
    entryPanel->setEnabled(row >= 0);
    if (row < 0)
        return;
    // Without the flag, the first changed box would call StoreEntry and write the previous entry's
    // remaining control values into this one.
    showing = true;
    const TAlmEntry& e = editor.Config().Entries[row];
    visualAcoustic->setChecked(e.VisualAcoustic);
    protocolFile->setChecked(e.ProtocolFile);
    printer->setChecked(e.ProtocolPrinter);
    printerNumber->setValue(e.PrinterNumber);
    // findData gives -1 for an address that is not in the list; the empty row is shown then.
    const int address = addresses->findData(e.MessageAddress);
    addresses->setCurrentIndex(e.MessageAddress > 0 && address > 0 ? address : 0);
    // For example, TriggerGroups 5 (1 + 4) checks A and C.
    for (int g = 0; g < 5; ++g)
        groups[g]->setChecked(e.TriggerGroups & (1 << g));
    showing = false;
}

// Writes the whole panel to the entry in memory, so changing the row loses nothing. The group bits
// are rebuilt from zero: A and D checked give 1 + 8 = 9.
void TAlmCfgDlgForm::StoreEntry()
{
    const int row = CurrentEntry();
    if (showing || row < 0)
        return;
    TAlmEntry& e = editor.Config().Entries[row];
    e.ProtocolPrinter = printer->isChecked();
    e.PrinterNumber = printerNumber->value();
    e.MessageAddress = addresses->currentData().toInt();
    e.TriggerGroups = 0;
    for (int g = 0; g < 5; ++g)
        if (groups[g]->isChecked())
            e.TriggerGroups |= 1 << g;
}

// Repeats the level test of the drop filter because callers can also reach this method directly.
// The row is added only after the editor has accepted the entry, which keeps list and
// configuration in step.
bool TAlmCfgDlgForm::AddSensorNode(const TTreeNode* node)
{
    const auto* sensor = node && node->Level() == SensorLevel ? node->DataAs<TSensor>() : nullptr;
    if (!sensor || !sensor->Station)
        return false;
    if (!editor.AddEntry(sensor->Station->WorkspaceNumber.trimmed().toInt(), sensor->Station->Number,
                         sensor->Station->Name, sensor->Number, sensor->Name))
        return false;
    entries->addItem(AlmEntryText(editor.Config().Entries.back()));
    entries->setCurrentRow(entries->count() - 1);
    return true;
}

void TAlmCfgDlgForm::RemoveSelectedEntry()
{
    const int row = CurrentEntry();
    if (row < 0)
        return;
    editor.RemoveEntry(row);
    // takeItem hands the item over to the caller, who must delete it. It can also signal a row
    // change while the rows are still shifting, hence the second ShowEntry afterwards.
    delete entries->takeItem(row);
    ShowEntry();
}

// Does not close the dialog itself; the OK handler does that when the result is true. After a
// refusal the typed values remain in both the controls and the editor, so the user can correct
// them and try again.
bool TAlmCfgDlgForm::SaveConfig()
{
    TAlmObj& c = editor.Config();
    c.Params.Name = nameEdit->text().trimmed();
    c.Params.PathNumber = CommPathOfListRow(pathList, paths->currentIndex());
    c.Params.AutoStart = autoStart->isChecked();
    try {
        switch (editor.Save()) {
        case TAlmConfigEditor::TSaveResult::NoRight:
            ShowMessage(LangText(629));
            return false;
        case TAlmConfigEditor::TSaveResult::DuplicateName:
            ShowWarning(LangText(5087));
            return false;
        case TAlmConfigEditor::TSaveResult::NoFreeNumber:
            ShowWarning(LangText1(AllConfigNumbersUsedText, QString::number(AlmConfigCount)));
            return false;
        case TAlmConfigEditor::TSaveResult::Saved:
            break;
        }
    } catch (const EDatabaseError& e) {
        ShowMessage(e.Message());
        return false;
    }
    // The listener is optional, and calling an empty std::function would throw.
    if (onSaved)
        onSaved(c.Params.Name);
    return true;
}

bool TAlmCfgDlgForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == addresses && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // The index change reaches StoreEntry through the combo box's signal, so the entry's
        // address becomes 0 as well.
        addresses->setCurrentIndex(0);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
