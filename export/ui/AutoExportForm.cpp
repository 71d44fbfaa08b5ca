/*
 * Shows one shared set of controls for a whole list of sensor exports and keeps the list in step
 * with them. Entry i of items belongs to row i of sensorList, and shownRow says which entry the
 * controls stand for. Before another entry is shown, StoreSelected writes the controls back into
 * the old one, and ShowItem then fills them from the new one. Sensors enter through
 * LoadConfiguration or a drop handled by AddNode. Edits stay in memory until OkClick checks and
 * saves them, so cancelling just closes the window. RegisterAutoExportForm makes the editor
 * reachable for new and stored configurations.
 */
#include "export/ui/AutoExportForm.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/ServiceRegistry.h"
#include "core/base/Services.h"
#include "core/stations/StationTree.h"
#include "core/ui/FilePathDlg.h"
#include "core/ui/MultiConfigForm.h"
#include "core/ui/ScreenFit.h"
#include "export/batch/AutoExportConfigs.h"
#include "export/formats/SandreExport.h"
#include "shell/admin/MainWindowState.h"
#include "shell/ui/StationTreePanel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The ids from here to CancelText are resolved by LangText when a control or message is built, so
// the captions follow the language set at that time.
constexpr int CaptionText = 591;
constexpr int NameText = 500;
constexpr int ExportText = 180;
constexpr int ReplaceText = 585;
constexpr int FileNameText = 9595;
constexpr int ValueTypeText = 195;
constexpr int HeadlineText = 342;
constexpr int LineFormatText = 343;
constexpr int DayInfoText = 640;
constexpr int NoneText = 537;
constexpr int CountrySpecificText = 577;
constexpr int SystemConfigText = 580;
constexpr int LongText = 581;
constexpr int ShortText = 582;
constexpr int FlexibleTextText = 593;
constexpr int RawDataText = 365;
constexpr int WithEdFileText = 638;
constexpr int MidnightText = 642;
constexpr int ZrxpOriginalText = 1270;
constexpr int UseForAllText = 658;
constexpr int NameMissingText = 414;
constexpr int OkText = 46;
constexpr int CancelText = 47;
constexpr int HelpContext = 13500;
// These three positions index the list in ExportTypeNames, counted from 0: raw data is the fifth
// entry (4), ZRXP the seventh (6), Fichier Sandre the ninth (8). Inserting or moving a name there
// means changing them here, or ExportTypeChanged shows the wrong panel.
constexpr int RawPosition = 4;
constexpr int ZrxpPosition = 6;
constexpr int SandrePosition = 8;
constexpr int FileNameMissingText = 290;  // the other texts of an incomplete item concern the folder
// KommaIndex is a position in Separators, PointIndex a position in the decimal separator box,
// whose entries are country specific (0), point (1) and comma (2).
constexpr int KommaIndex = 3;
constexpr int PointIndex = 1;

// Ties a check box to the bool it edits. The pointer to member lets ShowControls and StoreControls
// handle all these boxes in one loop, so a new option needs only a table row and a field in
// TExportInfo.
struct TSwitch {
    const char* Name;
    int TextId;
    bool TExportInfo::*Field;
};

constexpr TSwitch ValueLineSwitches[] = {
    {"StationNrCheckBox", 531, &TExportInfo::WithStationNr}, {"SensorNrCheckBox", 532, &TExportInfo::WithSensorNr},
    {"DateCheckBox", 143, &TExportInfo::WithDate},           {"TimeCheckBox", 144, &TExportInfo::WithTime},
    {"DaysCheckBox", 533, &TExportInfo::WithDays},           {"InfoCheckBox", 334, &TExportInfo::WithInfo},
    {"UnitCheckBox", 142, &TExportInfo::WithUnit},           {"ValueCheckBox", 54, &TExportInfo::WithValue},
};

// Several boxes share a text id, such as 144 for both kinds of extreme times, so only the object
// name tells them apart.
constexpr TSwitch DayLineSwitches[] = {
    {"DayStationNrCheckBox", 531, &TExportInfo::DayWithStationNr},
    {"DaySensorNrCheckBox", 532, &TExportInfo::DayWithSensorNr},
    {"DayDateCheckBox", 143, &TExportInfo::DayWithDate},
    {"DayMeanCheckBox", 11, &TExportInfo::DayWithMean},
    {"DaySumCheckBox", 13, &TExportInfo::DayWithSum},
    {"DayExtremesCheckBox", 53, &TExportInfo::DayWithExtremes},
    {"DayMomExtremesCheckBox", 641, &TExportInfo::DayWithMomExtremes},
    {"DayExtremeTimesCheckBox", 144, &TExportInfo::DayWithExtremeTimes},
    {"DayMomExtremeTimesCheckBox", 144, &TExportInfo::DayWithMomExtremeTimes},
    {"DayUnitCheckBox", 142, &TExportInfo::DayWithUnit},
};

constexpr TSwitch OtherTextSwitches[] = {
    {"DTWithTextDelimiterCheckBox", 536, &TExportInfo::DateTimeDelimited},
    {"NrWithTextDelimiterCheckBox", 542, &TExportInfo::NumbersDelimited},
    {"As24CheckBox", MidnightText, &TExportInfo::MidnightAs24},
};

// Captions and characters are parallel lists: the box shows SeparatorNames[i] and the item stores
// Separators[i]. Both must keep the same order and length.
const QStringList SeparatorNames = {"Leerzeichen", "Strichpunkt", "Tabulator", "Komma"};
const QStringList Separators = {" ", ";", "\t", ","};

// The order is the contract with ExportTypeOfPosition and PositionOfExportType, which translate
// between a position here and the stored export type. It is built on each call because LangText
// supplies some of the names.
QStringList ExportTypeNames()
{
    return {LangText(FlexibleTextText), "UVF", "GW-1", "LGD", LangText(RawDataText), "Fichier Brut Standard FBS",
            "ZRXP", "LABDUES2", "Fichier Sandre", "Fichier Sandre BRGM", "HZB", "LUWG"};
}

QComboBox* MakeCombo(QWidget* parent, const char* name, const QStringList& items)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->addItems(items);
    return combo;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, int textId)
{
    auto* check = new QCheckBox(LangText(textId), parent);
    check->setObjectName(name);
    return check;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// Gives an empty string for a missing node or a node without data, so callers may pass a parent
// without checking it first.
QString NodeNumber(const TTreeNode* node)
{
    return node && node->Data() ? node->Data()->Number : QString();
}

} // namespace

// Builds all the controls, fills them with default settings and only then connects the signals.
// The window deletes itself on closing, so it must be created with new and not be used after
// close.
TAutoExportForm::TAutoExportForm(QWidget* owner, int workspace, const QString& workspacePath)
    : QWidget(owner, Qt::Window), workspace(workspace), workspacePath(workspacePath)
{
    setObjectName("AutoExportForm");
    setWindowTitle(LangText(CaptionText));
    setProperty("helpContext", HelpContext);
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);

    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName("NameEdit");
    nameEdit->setMaxLength(80);
    sensorList = new QListWidget(this);
    sensorList->setObjectName("SensorList");
    sensorList->installEventFilter(this);
    // With this policy the list's own actions form its context menu. LoadConfiguration fetches the
    // action added below as the first one, so it has to stay first.
    sensorList->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Captions of one station's sensors differ in their last digits: keep the widest one whole
    // beside the wide text-format panel, with room for the scroll bar.
    sensorList->setMinimumWidth(sensorList->fontMetrics().horizontalAdvance(QStringLiteral("0000000000/0000")) +
                                2 * sensorList->frameWidth() +
                                sensorList->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 12);
    auto* useForAll = new QAction(LangText(UseForAllText), sensorList);
    useForAll->setObjectName("UseSettingsForAllAction");
    useForAll->setEnabled(false);
    sensorList->addAction(useForAll);

    pathEdit = new QLineEdit(this);
    pathEdit->setObjectName("ExportPathEdit");
    pathEdit->setMaxLength(200);
    pathEdit->installEventFilter(this);
    auto* pathButton = new QPushButton(QStringLiteral("..."), this);
    pathButton->setObjectName("ExportPathButton");
    fileNameEdit = new QLineEdit(this);
    fileNameEdit->setObjectName("FileNameEdit");
    fileNameEdit->setMaxLength(50);
    overwriteCheck = MakeCheck(this, "OverwriteCheckBox", ReplaceText);
    exportTypeCombo = MakeCombo(this, "ExportTypeComboBox", ExportTypeNames());
    auto* valueGroup = new QGroupBox(LangText(ValueTypeText), this);
    valueGroup->setObjectName("ValueTypeGroupBox");
    valueTypeLabel = new QPushButton(valueGroup);
    valueTypeLabel->setObjectName("ValueTypeLabel");
    valueTypeLabel->setFlat(true);
    (new QVBoxLayout(valueGroup))->addWidget(valueTypeLabel);

    // Must come before ShowControls, since it creates the format boxes and fills switches, which
    // ShowControls walks through.
    textPanel = BuildTextPanel();
    rawPanel = new QGroupBox(LangText(RawDataText), this);
    rawPanel->setObjectName("RawDataPanel");
    rawWithEdCheck = MakeCheck(rawPanel, "ExportRawWithEDCheckBox", WithEdFileText);
    (new QVBoxLayout(rawPanel))->addWidget(rawWithEdCheck);
    zrxpPanel = new QGroupBox(QStringLiteral("ZRXP"), this);
    zrxpPanel->setObjectName("ZrxpPanel");
    zrxpRawCheck = MakeCheck(zrxpPanel, "ZRXPUseRawDataCheckBox", ZrxpOriginalText);
    (new QVBoxLayout(zrxpPanel))->addWidget(zrxpRawCheck);
    sandrePanel = new QGroupBox(QStringLiteral("SANDRE"), this);
    sandrePanel->setObjectName("SandrePanel");
    sandrePrefixCombo = MakeCombo(sandrePanel, "ExportSandrePrefixComboBox", SandrePrefixes());
    auto* sandreLayout = new QHBoxLayout(sandrePanel);
    sandreLayout->addWidget(MakeLabel(sandrePanel, "SandrePrefixLabel", QStringLiteral("Type de mesures:")));
    sandreLayout->addWidget(sandrePrefixCombo);

    auto* ok = new QPushButton(LangText(OkText), this);
    ok->setObjectName("OkButton");
    auto* cancel = new QPushButton(LangText(CancelText), this);
    cancel->setObjectName("CancelButton");

    auto* settings = new QGridLayout;
    settings->addWidget(MakeLabel(this, "ExportPathLabel", LangText(ExportText)), 0, 0);
    settings->addWidget(pathEdit, 0, 1);
    settings->addWidget(pathButton, 0, 2);
    settings->addWidget(MakeLabel(this, "FileNameLabel", LangText(FileNameText)), 1, 0);
    settings->addWidget(fileNameEdit, 1, 1);
    settings->addWidget(overwriteCheck, 1, 2);
    settings->addWidget(exportTypeCombo, 2, 1);
    settings->addWidget(valueGroup, 3, 0, 1, 3);
    settings->addWidget(textPanel, 4, 0, 1, 3);
    settings->addWidget(rawPanel, 5, 0, 1, 3);
    settings->addWidget(zrxpPanel, 6, 0, 1, 3);
    settings->addWidget(sandrePanel, 7, 0, 1, 3);
    // Each format panel has a grid row of its own, and hidden ones take no height. The empty row 8
    // absorbs the spare space, so the visible controls stay at the top.
    settings->setRowStretch(8, 1);
    auto* left = new QVBoxLayout;
    left->addWidget(MakeLabel(this, "NameLabel", LangText(NameText)));
    left->addWidget(nameEdit);
    left->addWidget(sensorList);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(settings, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    TExportInfo defaults;
    defaults.SetDefaults();
    // Runs before the connections exist, so no handler reacts to half-filled controls. The panels
    // still come out right because ShowControls ends with a direct call of ExportTypeChanged.
    ShowControls(defaults);
    // When no row is current, row() gives -1. ItemChanged then still stores the controls but shows
    // no other item.
    connect(sensorList, &QListWidget::currentItemChanged, this,
            [this, useForAll](QListWidgetItem* current, QListWidgetItem*) {
                useForAll->setEnabled(current != nullptr);
                ItemChanged(sensorList->row(current));
            });
    connect(useForAll, &QAction::triggered, this, &TAutoExportForm::UseSettingsForAll);
    connect(pathButton, &QPushButton::clicked, this, &TAutoExportForm::ChooseFolder);
    connect(valueTypeLabel, &QPushButton::clicked, this, &TAutoExportForm::ValueTypeClick);
    connect(exportTypeCombo, &QComboBox::currentIndexChanged, this, &TAutoExportForm::ExportTypeChanged);
    connect(rawWithEdCheck, &QCheckBox::toggled, this, &TAutoExportForm::ExportTypeChanged);
    connect(separatorCombo, &QComboBox::currentIndexChanged, this, &TAutoExportForm::SeparatorChanged);
    connect(decSepCombo, &QComboBox::currentIndexChanged, this, &TAutoExportForm::DecimalSeparatorChanged);
    connect(ok, &QPushButton::clicked, this, &TAutoExportForm::OkClick);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
}

// Creates the options of the flexible text format and records each check box with its field in
// switches. The caller adds the panel to the layout and ExportTypeChanged decides whether it is
// visible.
QWidget* TAutoExportForm::BuildTextPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName("TextFormatPanel");
    headerCheck = MakeCheck(panel, "ExportTextHeaderCheckBox", HeadlineText);
    switches.push_back({headerCheck, &TExportInfo::WithHeader});
    separatorCombo = MakeCombo(panel, "ExportSeparatorComboBox", SeparatorNames);
    delimiterCombo = MakeCombo(panel, "ExportTextDelimiterComboBox", {"\"", "'", LangText(NoneText)});
    decSepCombo = MakeCombo(panel, "ExportTextDecSepComboBox", {LangText(CountrySpecificText), ".", ","});
    const QString system = LangText(SystemConfigText);
    timeFormatCombo = MakeCombo(panel, "ExportTextTimeFormatComboBox",
                                {system + " (" + LangText(LongText) + ")", system + " (" + LangText(ShortText) + ")",
                                 "23:59:59", "23:59"});
    // Stays hidden even when the panel is shown, but still carries the item's time format:
    // ShowControls sets it and StoreControls reads it back, so editing other options does not lose
    // the choice.
    timeFormatCombo->hide();
    auto addSwitches = [&](QGroupBox* box, const auto& list) {
        auto* boxLayout = new QGridLayout(box);
        int i = 0;
        for (const TSwitch& s : list) {
            QCheckBox* check = MakeCheck(box, s.Name, s.TextId);
            switches.push_back({check, s.Field});
            // Fills two columns row by row: the fifth box (i = 4) lands in row 2, column 0.
            boxLayout->addWidget(check, i / 2, i % 2);
            ++i;
        }
    };
    auto* valueLine = new QGroupBox(LangText(LineFormatText), panel);
    valueLine->setObjectName("LineFormatGroupBox");
    addSwitches(valueLine, ValueLineSwitches);
    auto* dayLine = new QGroupBox(LangText(DayInfoText), panel);
    dayLine->setObjectName("DayInfoGroupBox");
    addSwitches(dayLine, DayLineSwitches);
    auto* layout = new QGridLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(headerCheck, 0, 0);
    layout->addWidget(separatorCombo, 0, 1);
    layout->addWidget(delimiterCombo, 0, 2);
    layout->addWidget(decSepCombo, 0, 3);
    layout->addWidget(timeFormatCombo, 0, 4);
    layout->addWidget(valueLine, 1, 0, 1, 2);
    layout->addWidget(dayLine, 1, 2, 1, 3);
    int column = 0;
    for (const TSwitch& s : OtherTextSwitches) {
        QCheckBox* check = MakeCheck(panel, s.Name, s.TextId);
        switches.push_back({check, s.Field});
        layout->addWidget(check, 2, column++);
    }
    return panel;
}

// Replaces the whole list with the stored items and shows the first. If loading fails, the editor
// keeps what it had, including loadedName.
void TAutoExportForm::LoadConfiguration(const QString& name)
{
    std::vector<TExportInfo> loaded;
    if (!LoadAutoExportConfiguration(workspacePath, workspace, name, loaded))
        return;
    // Held to the end of the method. Otherwise selecting row 0 would run ItemChanged, which could
    // write the controls of a formerly shown item into the freshly loaded ones.
    const QSignalBlocker block(sensorList);
    sensorList->clear();
    items = std::move(loaded);
    for (const TExportInfo& item : items)
        sensorList->addItem(item.StationNumber + u'/' + item.SensorNumber);
    nameEdit->setText(name);
    // Remembered apart from the name field, because the user may change the name before saving and
    // OkClick passes both names on.
    loadedName = name;
    if (!items.empty()) {
        sensorList->setCurrentRow(0);
        ShowItem(0);
        // The blocked signal would have enabled the action, so it is done by hand here.
        sensorList->actions().first()->setEnabled(true);
    }
}

// Decides both whether a drag is accepted and whether AddNode takes the node. A null node is
// refused, so an empty DragTreeNode does no harm.
bool TAutoExportForm::AcceptsNode(const TTreeNode* node) const
{
    return node && (node->DataAs<TGebiet>() || node->DataAs<TMS>() || node->DataAs<TSensor>()) &&
           GetNodeWorkspaceNumber(node) == workspace;
}

// Appends to items and to the list together, which keeps index and row equal. It neither selects
// nor shows the new entry; AddNode does that after the last one.
void TAutoExportForm::AddItem(const QString& region, const QString& station, const QString& sensor)
{
    TExportInfo info;
    info.SetDefaults();
    info.RegionNumber = region;
    info.StationNumber = station;
    info.SensorNumber = sensor;
    info.WorkspacePath = workspacePath;
    items.push_back(info);
    const QSignalBlocker block(sensorList);
    sensorList->addItem(station + u'/' + sensor);
}

bool TAutoExportForm::AddNode(const TTreeNode* node)
{
    if (!AcceptsNode(node))
        return false;
    // Saves pending edits first, because the station and region branch ends in ShowItem, which
    // overwrites the controls without storing them.
    StoreSelected();
    if (node->DataAs<TSensor>()) {
        const TTreeNode* station = node->Parent();
        AddItem(NodeNumber(station->Parent()), NodeNumber(station), NodeNumber(node));
        // Selecting the new row fires currentItemChanged, and ItemChanged then shows the item.
        sensorList->setCurrentRow(int(items.size()) - 1);
        return true;
    }
    // The region number is passed in because the two callers find it differently: for a station it
    // comes from the parent node, for a region from the dropped node itself.
    auto addStation = [this](const TTreeNode* station, const QString& region) {
        for (int i = 0; i < station->Count(); ++i)
            AddItem(region, NodeNumber(station), NodeNumber(station->Item(i)));
    };
    if (node->DataAs<TMS>())
        addStation(node, NodeNumber(node->Parent()));
    else
        for (int i = 0; i < node->Count(); ++i)
            addStation(node->Item(i), NodeNumber(node));
    // Shows the last item without moving the list's current row, so shownRow and the current row
    // can differ afterwards. The check covers a station or region without sensors dropped on an
    // empty list.
    if (!items.empty())
        ShowItem(int(items.size()) - 1);
    return true;
}

void TAutoExportForm::DeleteSelectedItem()
{
    const int row = sensorList->currentRow();
    if (row < 0)
        return;
    items.erase(items.begin() + row);
    // Keeps shownRow on the same item after the erase. With row 2 deleted, a shownRow of 4 becomes
    // 3, 1 stays 1, and 2 becomes -1, which makes StoreSelected skip the item that is gone.
    shownRow = shownRow == row ? -1 : shownRow > row ? shownRow - 1 : shownRow;
    // Items is already one shorter than the list here, so ItemChanged must not run until the row
    // is gone too.
    const QSignalBlocker block(sensorList);
    // takeItem hands the row object over to the caller, so it has to be deleted here.
    delete sensorList->takeItem(row);
    if (sensorList->currentRow() >= 0)
        ShowItem(sensorList->currentRow());
}

// The range check makes this harmless when nothing is shown (-1) or the list is empty, so callers
// need not test first.
void TAutoExportForm::StoreSelected()
{
    if (shownRow >= 0 && shownRow < int(items.size()))
        StoreControls(items[size_t(shownRow)]);
}

void TAutoExportForm::ShowItem(int row)
{
    shownRow = row;
    ShowControls(items[size_t(row)]);
}

// The order matters: ShowItem moves shownRow and refills the controls, so storing afterwards would
// lose the edits of the item being left.
void TAutoExportForm::ItemChanged(int current)
{
    StoreSelected();
    if (current >= 0 && current < int(items.size()))
        ShowItem(current);
}

void TAutoExportForm::UseSettingsForAll()
{
    if (sensorList->currentRow() < 0 || shownRow < 0)
        return;
    const int row = shownRow;
    // The shown item is the source of the copy, so its unsaved edits must reach items before the
    // loop reads them.
    StoreSelected();
    for (size_t i = 0; i < items.size(); ++i)
        if (int(i) != row)
            CopySharedExportSettings(items[size_t(row)], items[i]);
}

// Counterpart of ShowControls: a setting added to one needs its line in the other. Region, station
// and sensor numbers are not touched, as no control edits them.
void TAutoExportForm::StoreControls(TExportInfo& info) const
{
    const QString path = pathEdit->text().trimmed();
    // A relative folder is made absolute against the current directory: "out" in /data becomes
    // /data/out. An empty path stays empty and is not turned into some folder.
    info.ExportPath = path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
    info.FileName = fileNameEdit->text();
    info.Overwrite = overwriteCheck->isChecked();
    info.ExportType = ExportTypeOfPosition(exportTypeCombo->currentIndex());
    info.ValueType = valueType;
    info.SourceType = sourceType;
    for (const auto& [check, field] : switches)
        info.*field = check->isChecked();
    info.Separator = Separators.value(separatorCombo->currentIndex(), QStringLiteral(";"));
    // Entries 0 and 1 are the quote characters themselves. Entry 2 is the translated word for none
    // and must be stored as an empty string, not as its caption.
    info.Delimiter = delimiterCombo->currentIndex() < 2 ? delimiterCombo->currentText() : QString();
    info.DecimalSeparatorChoice = decSepCombo->currentIndex();
    info.TimeFormatChoice = timeFormatCombo->currentIndex();
    info.RawWithIndexFile = rawWithEdCheck->isChecked();
    info.SandrePrefix = sandrePrefixCombo->currentText();
    // Stored as true only for the ZRXP type, so a tick left in the hidden panel has no effect on
    // an item of another type.
    info.ZrxpUnedited = info.ExportType == etZrxp && zrxpRawCheck->isChecked();
}

void TAutoExportForm::ShowControls(const TExportInfo& info)
{
    pathEdit->setText(info.ExportPath);
    fileNameEdit->setText(info.FileName);
    overwriteCheck->setChecked(info.Overwrite);
    const int position = PositionOfExportType(info.ExportType);
    if (position >= 0)
        exportTypeCombo->setCurrentIndex(position);
    // The value type is kept in two members, since its button can only display a text.
    // StoreControls reads the members, not the button.
    valueType = info.ValueType;
    sourceType = info.SourceType;
    ShowValueType();
    for (const auto& [check, field] : switches)
        check->setChecked(info.*field);
    {
        // An item is shown as it was stored: with the signals of both separator boxes blocked, the
        // comma rule acts only on changes by the user. An unknown separator gives index -1 and is
        // shown as the first entry.
        const QSignalBlocker block(separatorCombo);
        separatorCombo->setCurrentIndex(std::max(0, int(Separators.indexOf(info.Separator))));
    }
    delimiterCombo->setCurrentIndex(info.Delimiter == "\"" ? 0 : info.Delimiter == "'" ? 1 : 2);
    {
        const QSignalBlocker block(decSepCombo);
        decSepCombo->setCurrentIndex(std::clamp(info.DecimalSeparatorChoice, 0, 2));
    }
    timeFormatCombo->setCurrentIndex(std::clamp(info.TimeFormatChoice, 0, 3));
    rawWithEdCheck->setChecked(info.RawWithIndexFile);
    zrxpRawCheck->setChecked(info.ZrxpUnedited);
    sandrePrefixCombo->setCurrentIndex(std::max(0, int(SandrePrefixes().indexOf(info.SandrePrefix))));
    // Needed even though the type box is connected to it, because the box sends no signal when two
    // items have the same type.
    ExportTypeChanged();
}

void TAutoExportForm::ShowValueType()
{
    valueTypeLabel->setText(LangText(ValueTypeTextId(valueType, sourceType)));
}

// Each click moves on to the next value type. NextValueType updates both members, because the
// caption depends on the pair.
void TAutoExportForm::ValueTypeClick()
{
    NextValueType(valueType, sourceType);
    ShowValueType();
}

// Shows the panel that fits the chosen type, or none, as for UVF at position 1. It also runs when
// the box for raw files with index is toggled, since that decides whether name and overwrite can
// be edited.
void TAutoExportForm::ExportTypeChanged()
{
    const int position = exportTypeCombo->currentIndex();
    textPanel->setVisible(position == 0);
    rawPanel->setVisible(position == RawPosition);
    zrxpPanel->setVisible(position == ZrxpPosition);
    sandrePanel->setVisible(position == SandrePosition);
    // Raw files that go into the raw pool get the pool's own names.
    const bool poolFile = position == RawPosition && rawWithEdCheck->isChecked();
    fileNameEdit->setEnabled(!poolFile);
    overwriteCheck->setEnabled(!poolFile);
    if (poolFile)
        fileNameEdit->setText(QStringLiteral("EDxxx"));
}

// Setting the point triggers DecimalSeparatorChanged, which then finds nothing to correct. Going
// back from the comma to another separator leaves the point selected.
void TAutoExportForm::SeparatorChanged()
{
    // A comma between the fields cannot be the decimal separator as well.
    if (separatorCombo->currentIndex() == KommaIndex)
        decSepCombo->setCurrentIndex(PointIndex);
}

// Refuses everything but the point while the comma separates fields, including the country
// specific entry, which may stand for a comma too. Resetting the box calls this method again, but
// the index is then PointIndex and it stops.
void TAutoExportForm::DecimalSeparatorChanged()
{
    if (separatorCombo->currentIndex() == KommaIndex && decSepCombo->currentIndex() != PointIndex)
        decSepCombo->setCurrentIndex(PointIndex);
}

void TAutoExportForm::ChooseFolder()
{
    const QString folder = ChooseFolderPath(this, QStringLiteral("Export"), QString());
    // An empty result means no folder was chosen, so the path entered before is kept.
    if (!folder.isEmpty())
        pathEdit->setText(folder);
}

void TAutoExportForm::OkClick()
{
    // An empty list closes the editor without asking for a name and without saving.
    if (items.empty()) {
        close();
        return;
    }
    // The shown item's edits are still only in the controls, so they must be stored before the
    // checks and the save look at items.
    StoreSelected();
    const QString name = nameEdit->text().trimmed().left(80);
    if (name.isEmpty()) {
        ShowMessage(LangText(NameMissingText));
        nameEdit->setFocus();
        return;
    }
    int textId = 0;
    const int incomplete = FirstIncompleteItem(items, textId);
    if (incomplete >= 0) {
        // Selecting the row brings the incomplete item into the controls, and repaint draws it at
        // once, so it can be seen behind the message. The text id then tells which field gets the
        // focus.
        sensorList->setCurrentRow(incomplete);
        repaint();
        ShowMessage(LangText(textId));
        (textId == FileNameMissingText ? fileNameEdit : pathEdit)->setFocus();
        return;
    }
    QString error;
    // loadedName is empty for a new configuration. If saving fails, the editor stays open with all
    // entries, so the user can try again.
    if (!SaveAutoExportConfiguration(workspacePath, workspace, loadedName, name, items, error)) {
        ShowMessage(error);
        return;
    }
    close();
}

// Adds a double click on the folder field, which opens the folder choice, and the Delete key in
// the sensor list. Returning true keeps the widgets from handling these events themselves.
bool TAutoExportForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pathEdit && event->type() == QEvent::MouseButtonDblClick) {
        ChooseFolder();
        return true;
    }
    if (watched == sensorList && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        DeleteSelectedItem();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TAutoExportForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QLatin1String(TreeNodeMimeType)) && AcceptsNode(DragTreeNode))
        event->acceptProposedAction();
}

// The mime format only marks the drag as coming from the station tree; the node itself is taken
// from DragTreeNode. The drop is accepted only if AddNode took the node.
void TAutoExportForm::dropEvent(QDropEvent* event)
{
    if (event->mimeData()->hasFormat(QLatin1String(TreeNodeMimeType)) && AddNode(DragTreeNode))
        event->acceptProposedAction();
}

namespace {

class TAutoExportWindows : public IAutoExportWindows {
public:
    void OpenAutoExportConfiguration(QWidget* owner, int workspace, const QString& workspacePath,
                                     const QString& name) override
    {
        // No pointer to the form is kept, as it deletes itself on closing. Loading before show
        // means the window appears already filled.
        auto* form = new TAutoExportForm(owner, workspace, workspacePath);
        form->LoadConfiguration(name);
        form->show();
    }
};

} // namespace

void RegisterAutoExportForm()
{
    // Static because the registry is given its address, so the object has to outlive this
    // function.
    static TAutoExportWindows windows;
    TService<IAutoExportWindows>::Register(&windows);
    RegisterShellWindow(TShellWindow::AutoExportNew, [](const TShellWindowRequest& request) {
        // Workspace 0 in the request means the current one. If that workspace has no folder, no
        // window opens and the handler returns false.
        const int workspace = request.Workspace ? request.Workspace : CurrentWorkspace;
        if (WorkspaceFolder(workspace).isEmpty())
            return false;
        auto* form = new TAutoExportForm(DialogOwner(), workspace, WorkspaceFolder(workspace));
        KeepAboveStayOnTopWindows(*form);
        form->show();
        return true;
    });
}
