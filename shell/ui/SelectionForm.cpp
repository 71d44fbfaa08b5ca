/*
 * Runs the search window: it takes criteria from the input fields, searches the main station tree
 * and shows the hits as a flat list, as a small tree and on an overview page. Search, LoadList and
 * AddDroppedNode set results together with mode, and ShowResults then rebuilds both views, whose
 * items refer to a result by its index. Clicks, drags and popups go the other way, from item to
 * result to node of the main tree, and do nothing or show a message when that node is absent.
 * RegisterSelectionForm lets the shell open the window with values preset from a tree node.
 */
#include "shell/ui/SelectionForm.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/db/WorkspaceRows.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "core/ui/ScreenFit.h"
#include "platform/table/Table.h"
#include "shell/admin/MainWindowState.h"
#include "shell/ProgramSettings.h"
#include "shell/dialogs/StationSheetRules.h"
#include "shell/ui/DataOverviewPage.h"
#include "shell/ui/NamedControl.h"
#include "shell/ui/StationTreePanel.h"
#include "shell/ui/TreeIcons.h"
#include "shell/ui/MainMenu.h"
#include "shell/ui/Vantor3Form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int SearchText = 832;
constexpr int WorkspaceText = 129;
constexpr int RegionText = 130;
constexpr int StationText = 131;
constexpr int SensorText = 132;
constexpr int NoChoiceObject = -1;
// Carries the index into results; an item without it, such as a workspace in the filtered tree,
// stands for no result.
constexpr int ResultIndexRole = Qt::UserRole + 1;
constexpr int ResultColumnWidth = 150;
constexpr int FileNotWrittenText = 9402;
constexpr int WorkspaceNotLoadedText = 9523;

// Entries after "---" get no data, so a choice is told by its position and the order of textIds is
// part of the meaning. An empty list leaves only "---", to which the caller can add items with
// data of its own.
QComboBox* ChoiceList(const char* name, const QList<int>& textIds)
{
    auto* combo = Named(new QComboBox, name);
    combo->addItem(QStringLiteral("---"), NoChoiceObject);
    for (int id : textIds)
        combo->addItem(LangText(id));
    return combo;
}

// The list index - 1 of a choice list without objects: -1 for "---".
int ChosenIndex(const QComboBox* combo)
{
    return combo->currentIndex() - 1;
}

// The regions of a workspace with their sort index: from the tree while its content is loaded,
// else from its region table.
QList<QPair<QString, int>> WorkspaceRegions(int workspace)
{
    QList<QPair<QString, int>> regions;
    const TStationTree* tree = MainStationTree();
    if (WorkspaceLoaded[static_cast<size_t>(workspace)] && tree) {
        const TTreeNode* node = FindWorkspaceNode(*tree, workspace);
        for (int i = 0; node && i < node->Count(); ++i)
            if (const auto* region = dynamic_cast<const TGebiet*>(node->Item(i)->Data().get()))
                regions.append({region->Name, region->SortIndex});
        return regions;
    }
    // The table may come back empty, hence the tests of table in each part of the loop, which then
    // ends at once and leaves the list empty.
    auto table = OpenWorkspaceTable(WorkspacePaths[static_cast<size_t>(workspace)],
                                    QStringLiteral("GB_DATEI"), workspace, TOpenMode::ReadOnly);
    for (table ? table->First() : void(); table && !table->Eof(); table->Next()) {
        bool ok = false;
        // The sort index is the fifth and sixth character of the field: "ABCD07" gives 7. Text
        // that is no number there gives AnyRegion, the same value as "---".
        const int index = table->FieldByName(QStringLiteral("GB_MDATEI")).AsString().mid(4, 2).toInt(&ok);
        regions.append({table->FieldByName(QStringLiteral("GB_TEXT")).AsString(), ok ? index : AnyRegion});
    }
    return regions;
}

// The station tree's commands a result's popup runs on the result's node.
using TTreeCommand = void (TStationTreePanel::*)();

struct TResultCommand {
    const char* Name;
    int TextId;
    TTreeCommand Run;
};

// Sensors and stations share DeleteNode, ShowProperties and Evaluate, because these act on
// whichever node is selected; only names and texts differ, and a station adds CreateNode.
QList<TResultCommand> ResultCommands(bool sensor)
{
    if (sensor)
        return {{"DeleteMenuItem", 116, &TStationTreePanel::DeleteNode},
                {"PropertiesMenuItem", 110, &TStationTreePanel::ShowProperties},
                {"EvaluateMenuItem", 117, &TStationTreePanel::Evaluate}};
    return {{"CreateSensorMenuItem", 112, &TStationTreePanel::CreateNode},
            {"DeleteStationMenuItem", 113, &TStationTreePanel::DeleteNode},
            {"StationPropertiesMenuItem", 110, &TStationTreePanel::ShowProperties},
            {"ReadStationMenuItem", 73, &TStationTreePanel::Evaluate}};
}

// Selects the node in the main window's tree and runs the tree's command on it.
void RunTreeCommand(TTreeNode* node, TTreeCommand command)
{
    if (!Vantor3Form)
        return;
    // The commands take no argument, so the node has to be selected before the command runs.
    TStationTreePanel& panel = Vantor3Form->StationTreePanel();
    panel.View()->SelectNode(node);
    (panel.*command)();
}

} // namespace

// Builds the controls first, then connects and translates them and fills the workspace and region
// lists last. The station and sensor numbers are only preset in their fields; no search starts by
// itself.
TSelectionForm::TSelectionForm(QWidget* parent, int workspace, int regionSortIndex, const QString& station,
                               const QString& sensor)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("SelectionForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    SetTag(this, SearchText);

    workspaceCombo = Named(new QComboBox, "WorkspaceComboBox");
    regionCombo = Named(new QComboBox, "RegionComboBox");
    stationNumberEdit = Named(new QLineEdit(station), "StationNumberEdit");
    stationNameEdit = Named(new QLineEdit, "StationNameEdit");
    // The position becomes the criterion, so the two lists differ: text 320 is item 2 here and
    // gives 1, but it is item 3 in the sensor list and gives 2, as only that list has 319.
    stationAppTypeCombo = ChoiceList("StationAppTypeComboBox", {318, 320, 321, 322, 323});
    stationDeviceCombo = ChoiceList("StationDeviceComboBox", {});
    for (const TDeviceEntry& device : OfferedDevices())
        stationDeviceCombo->addItem(device.Text, device.Code);
    stationDeviceCombo->addItem(QStringLiteral("Kopra / PC"), 1000);
    stationDialNoEdit = Named(new QLineEdit, "StationDialNoEdit");
    stationNoteEdit = Named(new QLineEdit, "StationNoteEdit");
    sensorNumberEdit = Named(new QLineEdit(sensor), "SensorNumberEdit");
    sensorNameEdit = Named(new QLineEdit, "SensorNameEdit");
    sensorAppTypeCombo = ChoiceList("SensorAppTypeComboBox", {318, 319, 320, 321, 322, 323});
    virtualSensorCombo = ChoiceList("VirtualSensorComboBox", {309, 310, 311, 312});
    sensorNoteEdit = Named(new QLineEdit, "SensorNoteEdit");
    caseSensitiveCheck = Named(new QCheckBox, "CaseSensitiveCheckBox");
    SetTag(caseSensitiveCheck, 1165);
    searchStationButton = Named(new QPushButton, "SearchStationButton");
    SetTag(searchStationButton, SearchText);
    searchSensorButton = Named(new QPushButton, "SearchSensorButton");
    SetTag(searchSensorButton, SearchText);

    auto* panel = Named(new QWidget, "UIPanel");
    auto* grid = new QGridLayout(panel);
    auto label = [panel](const char* name, int textId) {
        auto* l = Named(new QLabel(panel), name);
        SetTag(l, textId);
        return l;
    };
    grid->addWidget(label("WorkspaceLabel", WorkspaceText), 0, 0);
    grid->addWidget(workspaceCombo, 0, 1);
    grid->addWidget(label("RegionLabel", RegionText), 0, 2);
    grid->addWidget(regionCombo, 0, 3);
    grid->addWidget(label("StationLabel", StationText), 1, 0);
    grid->addWidget(label("SensorLabel", SensorText), 1, 2);
    // Each line is one grid row, with the station control in column 1 and the sensor control in
    // column 3; nullptr leaves the cell empty. The seven lines fill rows 2 to 8, so the search
    // buttons land in row 9 and the case check box in row 10.
    const QList<std::tuple<const char*, int, QWidget*, QWidget*>> rows = {
        {"NumberLabel", 141, stationNumberEdit, sensorNumberEdit},
        {"NameLabel", 177, stationNameEdit, sensorNameEdit},
        {"AppTypeLabel", 307, stationAppTypeCombo, sensorAppTypeCombo},
        {"DeviceLabel", 438, stationDeviceCombo, nullptr},
        {"DialNoLabel", 435, stationDialNoEdit, nullptr},
        {"VirtualLabel", 308, nullptr, virtualSensorCombo},
        {"NoteLabel", 329, stationNoteEdit, sensorNoteEdit},
    };
    int row = 2;
    for (const auto& [name, textId, stationControl, sensorControl] : rows) {
        grid->addWidget(label(name, textId), row, 0);
        if (stationControl)
            grid->addWidget(stationControl, row, 1);
        if (sensorControl)
            grid->addWidget(sensorControl, row, 3);
        ++row;
    }
    grid->addWidget(searchStationButton, row, 1);
    grid->addWidget(searchSensorButton, row, 3);
    grid->addWidget(caseSensitiveCheck, row + 1, 1, 1, 3);

    resultList = Named(new QTreeWidget, "ResultListView");
    resultList->setRootIsDecorated(false);
    resultList->setColumnCount(3);
    SetColumnTags(resultList, {WorkspaceText, StationText, SensorText});
    for (int column = 0; column < 3; ++column)
        resultList->setColumnWidth(column, ResultColumnWidth);
    filteredTree = Named(new QTreeWidget, "FilteredTreeView");
    filteredTree->setHeaderHidden(true);
    auto* pages = Named(new QTabWidget, "PageControl");
    auto* listPage = Named(new QWidget, "ListTabSheet");
    (new QVBoxLayout(listPage))->addWidget(resultList);
    auto* treePage = Named(new QWidget, "TreeTabSheet");
    (new QVBoxLayout(treePage))->addWidget(filteredTree);
    SetTag(listPage, 1166);
    SetTag(treePage, 1167);
    overviewPage = new TDataOverviewPage;
    pages->addTab(listPage, QString());
    pages->addTab(treePage, QString());
    pages->addTab(overviewPage, QString());
    connect(pages, &QTabWidget::currentChanged, this, [this, pages] {
        if (pages->currentWidget() == overviewPage)
            overviewPage->PageShown();
    });

    auto* save = Named(new QAction(this), "SaveMenuItem");
    SetTag(save, 178);
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    auto* load = Named(new QAction(this), "LoadMenuItem");
    SetTag(load, 390);
    load->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    for (QAction* action : {save, load}) {
        // WidgetShortcut limits Ctrl+S and Ctrl+L to a focused result list, so they do not act
        // while the user types in a field. The same actions form the list's context menu.
        action->setShortcutContext(Qt::WidgetShortcut);
        resultList->addAction(action);
    }
    resultList->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(pages, 1);

    for (QTreeWidget* view : {resultList, filteredTree}) {
        // Mouse and drag events arrive at a view's viewport, key events at the view itself. So the
        // filter sits on both viewports, and also on the result list for the Delete key.
        view->viewport()->installEventFilter(this);
        view->setAcceptDrops(true);
        view->viewport()->setAcceptDrops(true);
    }
    resultList->installEventFilter(this);
    // A change of workspace by the user resets the region to "---", since the old regions belong
    // to another workspace.
    connect(workspaceCombo, &QComboBox::currentIndexChanged, this, [this] { FillRegionList(AnyRegion); });
    connect(searchStationButton, &QPushButton::clicked, this, [this] { Search(TResultMode::Station); });
    connect(searchSensorButton, &QPushButton::clicked, this, [this] { Search(TResultMode::Sensor); });
    connect(save, &QAction::triggered, this, &TSelectionForm::SaveList);
    connect(load, &QAction::triggered, this, &TSelectionForm::LoadList);
    // Labels and tabs were made without text and carry only tags, so they are translated after the
    // whole window is put together.
    ApplyLanguage();
    // The order matters, as the region list depends on the chosen workspace. FillWorkspaceList
    // blocks the change signal, so the regions are loaded once, by the next call, with the wanted
    // region.
    FillWorkspaceList(workspace);
    FillRegionList(regionSortIndex);
    setGeometry(ProgramOptions.Selection_Left, ProgramOptions.Selection_Top, ProgramOptions.Selection_Width,
                ProgramOptions.Selection_Height);
}

void TSelectionForm::closeEvent(QCloseEvent* event)
{
    // The overview's choices and the window's place are kept for the next search window.
    overviewPage->StoreChoices();
    // Position and size are those of the window without its frame, which is what setGeometry in
    // the constructor takes; frame coordinates would shift the window at each opening.
    ChangeProgramOptions([this](TProgramOptions& options) {
        options.Selection_Left = geometry().left();
        options.Selection_Top = geometry().top();
        options.Selection_Width = width();
        options.Selection_Height = height();
    });
    SaveSearchWindowSettings();
    QWidget::closeEvent(event);
}

void TSelectionForm::ApplyLanguage()
{
    TranslateComponents(this);
    setWindowTitle(LangText(SearchText));
}

void TSelectionForm::FillWorkspaceList(int workspace)
{
    const QSignalBlocker blocker(workspaceCombo);
    workspaceCombo->clear();
    workspaceCombo->addItem(QStringLiteral("---"), 0);
    for (int ws = 1; ws <= MaxWorkspaces; ++ws)
        if (WorkspaceInTree[static_cast<size_t>(ws)])
            workspaceCombo->addItem(WorkspaceNames[static_cast<size_t>(ws)], ws);
    // findData returns -1 for a workspace that is not in the list, and max turns that into item 0,
    // "---".
    workspaceCombo->setCurrentIndex(std::max(0, workspaceCombo->findData(workspace)));
}

void TSelectionForm::FillRegionList(int sortIndex)
{
    regionCombo->clear();
    regionCombo->addItem(QStringLiteral("---"), AnyRegion);
    const int workspace = workspaceCombo->currentData().toInt();
    if (ValidWorkspace(workspace))
        for (const auto& [name, index] : WorkspaceRegions(workspace))
            regionCombo->addItem(name, index);
    // With AnyRegion the first match is "---", even if regions without a number carry the same
    // value.
    regionCombo->setCurrentIndex(std::max(0, regionCombo->findData(sortIndex)));
}

TSearchCriteria TSelectionForm::ReadCriteria() const
{
    TSearchCriteria c;
    c.CaseSensitive = caseSensitiveCheck->isChecked();
    // The name goes along with the index, as it still tells apart regions that share the value
    // AnyRegion; with no region chosen it is the text "---".
    c.RegionSortIndex = regionCombo->currentIndex() < 0 ? AnyRegion : regionCombo->currentData().toInt();
    c.RegionName = regionCombo->currentText();
    c.StationNumber = stationNumberEdit->text().trimmed();
    c.StationName = stationNameEdit->text().trimmed();
    c.StationAppType = ChosenIndex(stationAppTypeCombo);
    // Here the item's data counts, not its position; "---" and an empty selection give -1.
    c.Device = stationDeviceCombo->currentIndex() <= 0 ? -1 : stationDeviceCombo->currentData().toInt();
    c.DialNumber = stationDialNoEdit->text().trimmed();
    c.StationNote = stationNoteEdit->text().trimmed();
    c.SensorNumber = sensorNumberEdit->text().trimmed();
    c.SensorName = sensorNameEdit->text().trimmed();
    c.SensorAppType = ChosenIndex(sensorAppTypeCombo);
    c.VirtualKind = ChosenIndex(virtualSensorCombo);
    c.SensorNote = sensorNoteEdit->text().trimmed();
    return c;
}

void TSelectionForm::Search(TResultMode searchMode)
{
    const TSearchCriteria criteria = ReadCriteria();
    const QString problem = CriteriaProblem(criteria);
    if (!problem.isEmpty()) {
        ShowMessage(problem);
        return;
    }
    const TStationTree* tree = MainStationTree();
    if (!tree)
        return;
    searchStationButton->setEnabled(false);
    searchSensorButton->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The mode belongs to the results: SaveList writes both, and AcceptsDrop uses it to keep the
    // list to one kind.
    mode = searchMode;
    results = RunSearch(*tree, workspaceCombo->currentData().toInt(), mode, criteria);
    QApplication::restoreOverrideCursor();
    searchStationButton->setEnabled(true);
    searchSensorButton->setEnabled(true);
    ShowResults();
    overviewPage->SetResults(results);
}

// Must follow every change of results; otherwise the indexes stored in the items would point at
// other results or past the end. Both views lose their current item.
void TSelectionForm::ShowResults()
{
    resultList->clear();
    filteredTree->clear();
    QHash<int, QTreeWidgetItem*> workspaceNodes;
    QHash<QString, QTreeWidgetItem*> stationNodes;
    for (int i = 0; i < results.size(); ++i) {
        const TSearchResult& r = results[i];
        auto* item = new QTreeWidgetItem(resultList, {r.WorkspaceName, r.StationName, r.SensorName});
        item->setData(0, ResultIndexRole, i);
        // The references lead into the hashes: a missing key is inserted as null and the new node
        // is stored through the reference. Each workspace and station thus gets one node, in the
        // order of its first result.
        QTreeWidgetItem*& root = workspaceNodes[r.Workspace];
        if (!root) {
            root = new QTreeWidgetItem(filteredTree, {r.WorkspaceName});
            root->setIcon(0, TreeIcon(WorkspaceImage));
        }
        QTreeWidgetItem*& station = stationNodes[ResultKey(r.Workspace, r.Station)];
        if (!station) {
            station = new QTreeWidgetItem(root, {r.StationName});
            // The station node takes the index of its first result: with sensors 4 and 5 of one
            // station, the node holds 4 and its children hold 4 and 5.
            station->setData(0, ResultIndexRole, i);
            station->setIcon(0, TreeIcon(StationImage));
        }
        if (!r.Sensor.isEmpty()) {
            auto* sensor = new QTreeWidgetItem(station, {r.SensorName});
            sensor->setData(0, ResultIndexRole, i);
            sensor->setIcon(0, TreeIcon(SensorImage));
        }
    }
    filteredTree->expandAll();
}

void TSelectionForm::SaveList()
{
    QStringList keys;
    for (const TSearchResult& r : results)
        keys << r.Key();
    if (!SaveSearchList(SearchListPath(), mode, keys))
        ShowMessage(LangText1(FileNotWrittenText, SearchListPath()));
}

void TSelectionForm::LoadList()
{
    const TStationTree* tree = MainStationTree();
    if (!tree || !QFile::exists(SearchListPath()))
        return;
    const TSearchList list = ReadSearchList(SearchListPath());
    mode = list.Mode;
    results.clear();
    // The results are built anew from nodes of the present tree, so the list shows what the tree
    // holds now and not what it held at the time of saving.
    for (const TTreeNode* node : FindSearchListNodes(*tree, list))
        results.append(ResultOfNode(node));
    SortResults(results);
    ShowResults();
    overviewPage->SetResults(results);
}

void TSelectionForm::RemoveSelected()
{
    const QTreeWidgetItem* item = resultList->currentItem();
    if (!item || !item->data(0, ResultIndexRole).isValid())
        return;
    // The overview keeps listing a removed result until the next search.
    results.removeAt(item->data(0, ResultIndexRole).toInt());
    // Removing result 2 turns result 3 into 2, so the items are built again with new indexes.
    ShowResults();
}

std::optional<TSearchResult> TSelectionForm::ResultOfItem(const QTreeWidgetItem* item) const
{
    if (!item || !item->data(0, ResultIndexRole).isValid())
        return std::nullopt;
    TSearchResult result = results[item->data(0, ResultIndexRole).toInt()];
    // A station node with children holds the index of a sensor result, so the sensor is cleared
    // from the copy to make it mean the station. A station node without children came from a
    // result that has no sensor anyway.
    if (item->treeWidget() == filteredTree && item->childCount() > 0) {
        result.Sensor.clear();
        result.SensorName.clear();
    }
    return result;
}

bool TSelectionForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == resultList && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        RemoveSelected();
        return true;
    }
    QTreeWidget* view = watched == resultList->viewport()     ? resultList
                        : watched == filteredTree->viewport() ? filteredTree
                                                              : nullptr;
    if (!view)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        // Enter and move events derive from QDropEvent, so one cast serves both. The mime type is
        // only tested here; the node itself is taken from DragTreeNode.
        auto* drag = static_cast<QDropEvent*>(event);
        drag->setAccepted(drag->mimeData()->hasFormat(QLatin1String(TreeNodeMimeType)) && AcceptsDrop(DragTreeNode));
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->mimeData()->hasFormat(QLatin1String(TreeNodeMimeType)) && AcceptsDrop(DragTreeNode)) {
            drop->acceptProposedAction();
            AddDroppedNode(DragTreeNode);
        }
        return true;
    }
    if (event->type() == QEvent::ContextMenu) {
        // The right press on a result has shown its popup already; the list's own menu (save,
        // load) belongs to the space beside the results and to the keyboard.
        auto* menu = static_cast<QContextMenuEvent*>(event);
        return menu->reason() == QContextMenuEvent::Mouse && ResultOfItem(view->itemAt(menu->pos()));
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton) {
        ShowResultPopup(view, mouse->position().toPoint(), mouse->globalPosition().toPoint());
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        const std::optional<TSearchResult> result = ResultOfItem(view->itemAt(mouse->position().toPoint()));
        const TStationTree* tree = MainStationTree();
        // A press beside the results clears DragTreeNode, so a later move starts no drag with the
        // node of an earlier press. The event still goes on to the view, which can select the row.
        DragTreeNode = result && tree ? FindResultNode(*tree, *result) : nullptr;
        pressPosition = mouse->position().toPoint();
    } else if (event->type() == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton) && DragTreeNode &&
               (mouse->position().toPoint() - pressPosition).manhattanLength() >=
                   QApplication::startDragDistance()) {
        // The drag starts once the pointer has gone the platform's distance from the press: with a
        // distance of 10, a move of 6 right and 4 down is enough.
        StartTreeNodeDrag(view, DragTreeNode);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Level 2 is a station and level 3 a sensor. An empty list takes either; otherwise the kind must
// match: with station results a sensor compares true with false and is refused.
bool TSelectionForm::AcceptsDrop(const TTreeNode* node) const
{
    if (!node || (node->Level() != 2 && node->Level() != 3))
        return false;
    if (results.isEmpty())
        return true;
    return (node->Level() == 3) == (mode == TResultMode::Sensor);
}

void TSelectionForm::AddDroppedNode(const TTreeNode* node)
{
    // This changes the mode only when the list is empty, since AcceptsDrop lets no other kind in.
    mode = node->Level() == 3 ? TResultMode::Sensor : TResultMode::Station;
    results.append(ResultOfNode(node));
    // The new result is the last one only until sorting, so the overview gets it first.
    overviewPage->AddResult(results.last());
    SortResults(results);
    ShowResults();
}

void TSelectionForm::ShowResultPopup(QTreeWidget* view, const QPoint& position, const QPoint& globalPosition)
{
    QTreeWidgetItem* item = view->itemAt(position);
    const std::optional<TSearchResult> result = ResultOfItem(item);
    if (!result)
        return;
    const TStationTree* tree = MainStationTree();
    TTreeNode* node = tree ? FindResultNode(*tree, *result) : nullptr;
    if (!node) {
        // The tree tells why nothing can be done; the list stays silent.
        if (view == filteredTree)
            ShowMessage(LangText(WorkspaceNotLoadedText));
        return;
    }
    view->setCurrentItem(item);
    QMenu popup(this);
    popup.setObjectName(result->Sensor.isEmpty() ? QStringLiteral("StationPopupMenu") : QStringLiteral("SensorPopupMenu"));
    for (const TResultCommand& command : ResultCommands(!result->Sensor.isEmpty())) {
        QAction* action = Named(popup.addAction(LangMenuText(command.TextId)), command.Name);
        connect(action, &QAction::triggered, this, [node, command] { RunTreeCommand(node, command.Run); });
    }
    // PopupShown, when set, receives the popup in place of exec, which would wait for the user.
    // The popup lives on the stack, so it may be used only until this method returns.
    if (PopupShown)
        PopupShown(&popup);
    else
        popup.exec(globalPosition);
}

void TSelectionForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F6) {
        if (event->modifiers() & Qt::ShiftModifier) {
            if (Vantor3Form) {
                Vantor3Form->raise();
                Vantor3Form->activateWindow();
            }
        } else {
            TMainMenu::SwitchToNextWindow(this);
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void RegisterSelectionForm()
{
    RegisterShellWindow(TShellWindow::SearchWindow, [](const TShellWindowRequest& request) {
        const TTreeNode* node = request.Node;
        // The presets follow the node's level: from level 1 on the region is set, from level 2 on
        // the station number too. A sensor at level 3 takes the station number from its parent and
        // adds its own.
        const int region = node && node->Level() >= 1 ? GetNodeRegionSortIndex(node) : AnyRegion;
        QString station, sensor;
        if (node && node->Level() >= 2) {
            station = (node->Level() == 3 ? node->Parent() : node)->Data()->Number;
            sensor = node->Level() == 3 ? node->Data()->Number : QString();
        }
        auto* form = new TSelectionForm(DialogOwner(), CurrentWorkspace, region, station, sensor);
        KeepAboveStayOnTopWindows(*form);
        form->show();
        return true;
    });
}
