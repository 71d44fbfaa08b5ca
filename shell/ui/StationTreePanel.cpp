/*
 * Shows the station tree with its search field, level buttons and popup menu, and turns what the
 * user does there into commands on workspaces, regions, stations and sensors. The view only
 * handles mouse, keys and drags and emits signals; the panel acts on them. Each change of the
 * current node runs through SelectionChanged, which loads a workspace on first use and then sets
 * the shared SelectedNode, CurrentWorkspace and access rights that the commands read. Node levels
 * run from 0 (workspace) over region and station to 3 (sensor) and decide which dialog, text or
 * command applies. A drag is carried by the shared DragTreeNode, which is set at the mouse press
 * and read at the drop.
 */
#include "shell/ui/StationTreePanel.h"

#include "core/db/DatabaseUtils.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "core/ui/MultiConfigForm.h"
#include "graph/window/SensorDrop.h"
#include "shell/Heartbeat.h"
#include "shell/admin/MainWindowState.h"
#include "shell/admin/TreeSearch.h"
#include "shell/admin/WorkspaceEntry.h"
#include "shell/ui/ACLAdminForm.h"
#include "shell/ui/GebietDlg.h"
#include "shell/ui/TreeIcons.h"
#include "shell/ui/WSDialog.h"
#include "shell/ui/WorkspacePropertiesForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDragMoveEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

namespace {

constexpr int NoPrivilegeText = 629;
constexpr int FileNotFoundText = 145;
constexpr int OnlyWorkspacesText = 154;
// Indexed by the level of the selected node, 0 to 3.
constexpr int HelpContexts[] = {1100, 1200, 1300, 1400};

// Draws each node with the picture of its image index.
class TTreeNodeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base class fills in text and state first; the state is needed below to choose
        // between the selected and the normal picture.
        QStyledItemDelegate::initStyleOption(option, index);
        const bool selected = option->state & QStyle::State_Selected;
        const QVariant image = index.data(selected ? TStationTree::SelectedIndexRole : TStationTree::ImageIndexRole);
        option->icon = TreeIcon(image.toInt());
        // Without this flag the style leaves no room for the icon and does not draw it.
        option->features |= QStyleOptionViewItem::HasDecoration;
    }
};

// Shows the wait cursor for the lifetime of a scope, also when it is left by return or exception.
// Qt keeps override cursors on a stack, so these may nest; a copy would restore one cursor too
// many, hence the deleted copy operations.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// A flat button of the bar above the tree; its text and tool tip come from the language table.
QToolButton* BarButton(QWidget* parent, const QString& name, int text, int toolTip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A click must not take the keyboard focus away from the tree or the search field.
    button->setFocusPolicy(Qt::NoFocus);
    SetTag(button, text);
    SetToolTipTag(button, toolTip);
    return button;
}

// Supplies the questions that the tree commands ask, so that those commands need no widgets of
// their own. The lambdas keep the bare parent pointer, so the parent must outlive the returned
// prompts; the panel passes itself and stores them as a member.
TTreeCommandPrompts MessageBoxPrompts(QWidget* parent)
{
    TTreeCommandPrompts prompts;
    // Cancel is the default: these questions delete or overwrite, and a stray Enter must not.
    prompts.Confirm = [parent](const QString& text) {
        return QMessageBox::question(parent, QString::fromLatin1(ProgramTitle), text,
                                     QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Ok;
    };
    // Three buttons but two results: No, Cancel and closing the box all return false.
    prompts.ConfirmYes = [parent](const QString& text) {
        return QMessageBox::question(parent, QString::fromLatin1(ProgramTitle), text,
                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                     QMessageBox::Cancel) == QMessageBox::Yes;
    };
    prompts.ConfirmWarning = [parent](const QString& text) {
        return QMessageBox::warning(parent, QString::fromLatin1(ProgramTitle), text, QMessageBox::Ok | QMessageBox::Cancel,
                                    QMessageBox::Cancel) == QMessageBox::Ok;
    };
    prompts.Warn = [parent](const QString& caption, const QString& text) {
        return QMessageBox::warning(parent, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
               QMessageBox::Yes;
    };
    prompts.Ask = [parent](const QString& caption, const QString& prompt,
                           const QString& value) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, value, &ok);
        // Tells a cancelled input (nullopt) from an accepted empty text.
        return ok ? std::optional<QString>(text) : std::nullopt;
    };
    return prompts;
}

// A popup item that opens a window where there is one (enabled while it is registered), else a
// command of the shell itself.
void EnableLevelItem(QAction* action, std::optional<TShellWindow> window, bool enabled)
{
    // The same action serves several node levels, so a window noted for an earlier node is cleared
    // before the action is set up for this one.
    action->setProperty(ShellWindowProperty, QVariant());
    if (window)
        EnableWindowItem(action, *window);
    else
        action->setEnabled(enabled);
}

// Gives an empty string for a null node or a node without data, so callers can pass a parent
// unchecked.
QString NodeNumber(const TTreeNode* node)
{
    return node && node->Data() ? node->Data()->Number : QString();
}

}  // namespace

// ---- TStationTreeView

TStationTreeView::TStationTreeView(TStationTree& model, QWidget* parent) : QTreeView(parent), model(model)
{
    setObjectName(QStringLiteral("Tree1"));
    setModel(&model);
    setItemDelegate(new TTreeNodeDelegate(this));
    setHeaderHidden(true);
    setUniformRowHeights(true);  // lays out thousands of stations without measuring each
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAnimated(false);
    setAcceptDrops(true);
    setDragEnabled(false);  // drags start by hand, so the dragged node is always the selected one
    setDropIndicatorShown(true);
    setAllColumnsShowFocus(true);
}

TTreeNode* TStationTreeView::NodeAt(const QPoint& position) const
{
    return model.NodeOf(indexAt(position));
}

TTreeNode* TStationTreeView::CurrentNode() const
{
    // A current index can remain after the selection is gone; without a selection the answer is no
    // node.
    return selectionModel()->hasSelection() ? model.NodeOf(currentIndex()) : nullptr;
}

void TStationTreeView::SelectNode(TTreeNode* node)
{
    // Clearing also resets the current index, so the panel is told through currentChanged that
    // nothing is selected.
    if (!node) {
        selectionModel()->clear();
        return;
    }
    const QModelIndex index = model.IndexOf(node);
    // Emits currentChanged synchronously: the panel may load a whole workspace before this call
    // returns.
    setCurrentIndex(index);
    scrollTo(index);
}

void TStationTreeView::mousePressEvent(QMouseEvent* event)
{
    // Selects the node under the pointer first, because the popup and its commands work on the
    // selection. A press on empty space clears the selection, and the popup then offers a new
    // workspace. The base class is not called, so such a press starts no drag.
    if (event->button() == Qt::RightButton || event->button() == Qt::MiddleButton) {
        SelectNode(NodeAt(event->position().toPoint()));
        emit PopupRequested(event->globalPosition().toPoint());
        return;
    }
    QTreeView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        // Read after the base class has handled the press, so that it is the node just pressed and
        // not the one selected before.
        DragTreeNode = CurrentNode();
        pressPosition = event->position().toPoint();
    }
}

void TStationTreeView::mouseMoveEvent(QMouseEvent* event)
{
    // Starts a drag for stations and sensors only (level 2 and up), and not before the pointer has
    // left the click tolerance. With Qt's default distance of 10 pixels, a move of 6 across and 5
    // down gives 11 and starts it.
    if (!(event->buttons() & Qt::LeftButton) || !DragTreeNode || DragTreeNode->Level() < 2 ||
        (event->position().toPoint() - pressPosition).manhattanLength() < QApplication::startDragDistance()) {
        QTreeView::mouseMoveEvent(event);
        return;
    }
    StartTreeNodeDrag(this, DragTreeNode);
}

// Packs a node for dragging. The tree's own drop handlers check that the node format is present
// but take the node itself from DragTreeNode, so the text in the data does not identify it.
void StartTreeNodeDrag(QWidget* source, TTreeNode* node)
{
    auto* drag = new QDrag(source);
    auto* data = new QMimeData;
    data->setData(QLatin1String(TreeNodeMimeType), node->Text().toUtf8());
    // A sensor also travels by its numbers, so that a graph window can add it as a curve.
    if (node->Level() == 3)
        data->setData(QLatin1String(SensorDragMimeType),
                      EncodeDraggedSensor({GetNodeWorkspaceNumber(node), NodeNumber(node->Parent()), NodeNumber(node)}));
    drag->setMimeData(data);
    drag->setPixmap(TreeIcon(node->ImageIndex()).pixmap(16, 16));
    // Blocks in its own event loop until the drop or the cancel, so the drop handlers run inside
    // this call. Qt disposes of the drag object afterwards, and the drag owns the data.
    drag->exec(Qt::CopyAction);
}

// Evaluates the node. The base class is not called, so a double click does not expand or collapse
// the branch. The node is selected first because Evaluate reads SelectedNode.
void TStationTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    TTreeNode* node = NodeAt(event->position().toPoint());
    if (!node)
        return;
    SelectNode(node);
    emit EvaluateRequested();
}

void TStationTreeView::keyPressEvent(QKeyEvent* event)
{
    // Qt reports the modifiers as they are just after the event, so pressing Shift alone already
    // sets this. Evaluate passes it on when it opens a sensor.
    ShiftHeld = event->modifiers() & Qt::ShiftModifier;
    QTreeView::keyPressEvent(event);
}

void TStationTreeView::keyReleaseEvent(QKeyEvent* event)
{
    // The context menu key opens the popup at the lower right corner of the current row. The
    // rectangle is in viewport coordinates, so the viewport has to map it to the screen.
    if (event->key() == Qt::Key_Menu && CurrentNode())
        emit PopupRequested(viewport()->mapToGlobal(visualRect(currentIndex()).bottomRight()));
    ShiftHeld = false;
    QTreeView::keyReleaseEvent(event);
}

void TStationTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    // The format alone is not enough: a drag from another process can carry it while DragTreeNode
    // is null here. Whether the row under the pointer fits is decided on each move.
    if (event->mimeData()->hasFormat(QLatin1String(TreeNodeMimeType)) && DragTreeNode)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TStationTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    // The base class does the automatic scrolling and the drop indicator, but it also sets its own
    // acceptance, so the verdict below must come after it.
    QTreeView::dragMoveEvent(event);
    const bool accepted = event->mimeData()->hasFormat(QLatin1String(TreeNodeMimeType)) &&
                          TreeDropKind(DragTreeNode, NodeAt(event->position().toPoint())) != TTreeDrop::None;
    event->setAccepted(accepted);
    if (accepted)
        event->acceptProposedAction();
}

void TStationTreeView::dropEvent(QDropEvent* event)
{
    TTreeNode* target = NodeAt(event->position().toPoint());
    // Checks again with the final position, since this decides whether the source sees the drop as
    // accepted.
    if (TreeDropKind(DragTreeNode, target) == TTreeDrop::None) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The base class is not called, so the model does not move any rows itself; the panel carries
    // out the drop.
    emit DropRequested(target);
}

// ---- TStationTreePanel

TStationTreePanel::TStationTreePanel(TStationTree& model, QWidget* parent)
    : QWidget(parent), Prompts(MessageBoxPrompts(this)), model(model)
{
    setObjectName(QStringLiteral("StationTreePanel"));
    view = new TStationTreeView(model, this);

    auto* sortButton = BarButton(this, QStringLiteral("SortLabel"), 7410, 7411);
    connect(sortButton, &QToolButton::clicked, this, &TStationTreePanel::ToggleSortOrder);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 4, 4, 2);
    bar->setSpacing(2);
    bar->addWidget(sortButton);
    bar->addStretch(1);
    for (int level = 0; level <= 3; ++level) {
        // The caption is a plain digit and needs no language text, hence 0; the tool tips follow
        // the level, so level 2 gets 7414.
        QToolButton* button = BarButton(this, QStringLiteral("Level%1Label").arg(level), 0, 7412 + level);
        button->setText(QString::number(level));
        button->setMinimumWidth(24);
        connect(button, &QToolButton::clicked, this, [this, level] { ShowLevel(level); });
        bar->addWidget(button);
    }

    searchEdit = new QLineEdit(this);
    searchEdit->setObjectName(QStringLiteral("SearchEdit"));
    searchEdit->setClearButtonEnabled(true);
    // The panel watches the keys of the field in its eventFilter to search while the user types.
    searchEdit->installEventFilter(this);
    auto* previous = new QToolButton(this);
    previous->setObjectName(QStringLiteral("SearchUpDownPrevious"));
    previous->setArrowType(Qt::LeftArrow);
    previous->setAutoRaise(true);
    SetToolTipTag(previous, 7416);
    auto* next = new QToolButton(this);
    next->setObjectName(QStringLiteral("SearchUpDownNext"));
    next->setArrowType(Qt::RightArrow);
    next->setAutoRaise(true);
    SetToolTipTag(next, 7417);
    connect(previous, &QToolButton::clicked, this, [this] { SearchStep(false); });
    connect(next, &QToolButton::clicked, this, [this] { SearchStep(true); });
    auto* search = new QHBoxLayout;
    search->setContentsMargins(4, 0, 4, 4);
    search->setSpacing(2);
    search->addWidget(searchEdit, 1);
    search->addWidget(previous);
    search->addWidget(next);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addLayout(search);
    layout->addWidget(view, 1);

    popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("TreePopup"));
    // Makes an action without a caption, because captions such as create and delete depend on the
    // node level and are set in PreparePopup. The slot must be a member without parameters.
    auto addAction = [this](const QString& name, void (TStationTreePanel::*slot)()) {
        QAction* action = popup->addAction(QString());
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    createAction = addAction(QStringLiteral("Tree_Anlegen"), &TStationTreePanel::CreateNode);
    deleteAction = addAction(QStringLiteral("Tree_Loeschen"), &TStationTreePanel::DeleteNode);
    popup->addSeparator();
    propertiesAction = addAction(QStringLiteral("Tree_Eigenschaften"), &TStationTreePanel::ShowProperties);
    SetTag(propertiesAction, 110);
    evaluateAction = addAction(QStringLiteral("Tree_Auswerten"), &TStationTreePanel::Evaluate);
    autoImportAction = popup->addAction(QString());
    autoImportAction->setObjectName(QStringLiteral("AutoImportMenuItem"));
    SetTag(autoImportAction, 923);
    // The workspace and node are read when the item is chosen, not when the menu is built.
    connect(autoImportAction, &QAction::triggered, this, [] {
        OpenShellWindow(TShellWindow::AutoImport, {CurrentWorkspace, SelectedNode, {}, {}, {}, {}, 0, false});
    });
    const char* pluginNames[] = {"WorkspacePluginMenuItem", "RegionPluginMenuItem", "StationPluginMenuItem",
                                 "SensorPluginMenuItem"};
    // One submenu for each node level, with the level as index. PreparePopup shows the one for the
    // selected level, and only when it has entries.
    for (size_t level = 0; level < pluginMenus.size(); ++level) {
        pluginMenus[level] = popup->addMenu(QStringLiteral("Plugins"));
        pluginMenus[level]->setObjectName(QLatin1String(pluginNames[level]));
    }
    connect(popup, &QMenu::aboutToShow, this, &TStationTreePanel::PreparePopup);

    // Listens to the current index rather than to clicks, so that mouse, arrow keys, search and
    // SelectNode all take the same path. The lambda captures only this, hence this->model instead
    // of the constructor's parameter.
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { SelectionChanged(this->model.NodeOf(current)); });
    connect(view, &TStationTreeView::PopupRequested, this, &TStationTreePanel::ShowPopup);
    connect(view, &TStationTreeView::EvaluateRequested, this, &TStationTreePanel::Evaluate);
    connect(view, &TStationTreeView::DropRequested, this, &TStationTreePanel::Drop);
    // Must come last, as it uses the search field, the popup and its actions.
    ApplyLanguage();
}

void TStationTreePanel::ApplyLanguage()
{
    TranslateComponents(this);
    RetranslateAllStationsRegions(model);
    searchEdit->setPlaceholderText(LangText(832));
    // Follows the general translation because the captions of the popup depend on the selected
    // node as well as on the language.
    PreparePopup();
}

// Tells the user about a missing right itself, so callers simply return on false.
bool TStationTreePanel::MayConfigure() const
{
    if (CurrentRights.Configuration)
        return true;
    ShowMessage(LangText(NoPrivilegeText));
    return false;
}

bool TStationTreePanel::CurrentWorkspaceReachable() const
{
    return CheckWorkspaceAvailable(CurrentWorkspace, true);
}

// Makes a node the selected one and, when it lies in another workspace, switches to that workspace
// first. It runs from the view's signal and directly after deletions. The order matters:
// SelectedNode is set last, once the workspace is reachable, loaded and current.
void TStationTreePanel::SelectionChanged(TTreeNode* node)
{
    if (!node) {
        SelectedNode = nullptr;
        if (IMainMapView* map = TService<IMainMapView>::Get())
            map->ShowNode(nullptr);  // its mark goes with the selection
        return;
    }
    TTreeNode* workspaceNode = node;
    // The node without a parent is the workspace; a sensor takes three steps to get there.
    while (workspaceNode->Parent())
        workspaceNode = workspaceNode->Parent();
    const int workspace = GetNodeWorkspaceNumber(workspaceNode);
    if (workspace != CurrentWorkspace) {
        if (!CheckWorkspaceAvailable(workspace, true)) {
            SelectedNode = nullptr;
            // Without the block, clearing would call this method again with no node.
            // CurrentWorkspace keeps its former value, as the switch did not take place.
            QSignalBlocker block(view->selectionModel());
            view->selectionModel()->clear();
            return;
        }
        // The content is loaded on the first visit only; returning to a loaded workspace skips
        // this block. The range check comes first because the number is used as an index.
        if (ValidWorkspace(workspace) && !WorkspaceLoaded[static_cast<size_t>(workspace)]) {
            TWaitCursor wait;
            LoadWorkspaceContent(&model, workspace, workspaceNode);
            view->expand(model.IndexOf(workspaceNode));
            const QString folder = WorkspaceFolder(workspace);
            // Creates an empty user list before the presence entry is made. The temporary QFile
            // closes the file again at the end of the statement.
            if (!StoredFileExists(folder, QStringLiteral("Userlist.Log")))
                QFile(StoredFilePath(folder, QStringLiteral("Userlist.Log"))).open(QIODevice::WriteOnly);
            try {
                LogUserActive(workspace);
            } catch (const std::exception&) {
                // The presence log is a courtesy to other users; its failure changes nothing here.
            }
        }
        if (IMainMapView* map = TService<IMainMapView>::Get())
            map->LoadWorkspaceMap(workspace);
        CurrentWorkspace = workspace;
        CurrentWorkspaceNode = workspaceNode;
        // Rights belong to the workspace, so they are read again on each switch; MayConfigure and
        // OpenPrivilegeManager rely on them.
        LoadAccessRights(workspace);
        LiveValuesInMap = WorkspaceShowsLiveValues(workspace);
    }
    SelectedNode = node;
    if (QWidget* main = window())
        main->setProperty("helpContext", HelpContexts[std::clamp(node->Level(), 0, 3)]);
    if (IMainMapView* map = TService<IMainMapView>::Get())
        map->ShowNode(node);
}

// Starts at the node of the current workspace, or at the first node when that workspace is not in
// the tree. Selecting it also loads its content through SelectionChanged.
void TStationTreePanel::SelectStartNode()
{
    TTreeNode* node = FindWorkspaceNode(model, CurrentWorkspace);
    view->SelectNode(node ? node : model.GetFirstNode());
    view->setFocus();  // the keyboard works the tree from the start
}

// Adapts the popup to the selected node each time it is about to open, and after a language
// change. Without a node the level is -1, which leaves creating a workspace as the only enabled
// command among create, delete and properties.
void TStationTreePanel::PreparePopup()
{
    TTreeNode* node = SelectedNode;
    const int level = node ? node->Level() : -1;
    static const int createTexts[] = {104, 108, 112};
    static const int deleteTexts[] = {105, 109, 113, 116};
    static const int evaluateTexts[] = {86, 0, 73, 117};
    static const TShellWindow evaluateWindows[] = {TShellWindow::EvaluateSensor, TShellWindow::EvaluateSensor,
                                                   TShellWindow::CommunicationWindow, TShellWindow::EvaluateSensor};

    // Stations and sensors are created and edited in their dialogs, which their own library
    // registers; workspaces and regions in the shell's own.
    const auto dialogOf = [](bool station) { return station ? TShellWindow::StationDialog : TShellWindow::SensorDialog; };
    // Nothing can be created below a sensor.
    createAction->setVisible(level < 3);
    // Creating concerns the level below the node: a region (1) opens the station dialog, a station
    // (2) the sensor dialog. Properties further down concern the node itself, so there the station
    // dialog belongs to level 2.
    EnableLevelItem(createAction, level == 1 || level == 2 ? std::optional(dialogOf(level == 1)) : std::nullopt,
                    level < 3);
    // The text is looked up even while the item is hidden: for a sensor, min(3, 2) gives 112
    // instead of reading past the three entries.
    createAction->setText(LangMenuText(level < 0 ? 103 : createTexts[std::min(level, 2)]));
    deleteAction->setText(LangMenuText(level < 0 ? 105 : deleteTexts[level]));
    deleteAction->setEnabled(level >= 0);
    propertiesAction->setText(LangMenuText(110));
    EnableLevelItem(propertiesAction, level >= 2 ? std::optional(dialogOf(level == 2)) : std::nullopt, level >= 0);
    evaluateAction->setVisible(level >= 0 && level != 1);
    // Regions have no evaluation; the 0 in evaluateTexts only fills their place and is not read.
    if (level >= 0 && level != 1) {
        evaluateAction->setText(LangMenuText(evaluateTexts[level]));
        EnableLevelItem(evaluateAction, level == 0 ? std::nullopt : std::optional(evaluateWindows[level]),
                        MultiConfigForm != nullptr);
    }
    autoImportAction->setVisible(level == 0);
    EnableWindowItem(autoImportAction, TShellWindow::AutoImport);
    for (int i = 0; i < static_cast<int>(pluginMenus.size()); ++i)
        pluginMenus[static_cast<size_t>(i)]->menuAction()->setVisible(i == level &&
                                                                       !pluginMenus[static_cast<size_t>(i)]->isEmpty());
}

void TStationTreePanel::ShowPopup(const QPoint& globalPosition)
{
    popup->popup(globalPosition);
}

// Asks for number, name and folder of a new workspace and creates it. When no number is free, it
// reports the maximum and opens no dialog.
void TStationTreePanel::NewWorkspace()
{
    const QList<int> free = FreeWorkspaceNumbers();
    if (free.isEmpty()) {
        ShowMessage(LangText1(OnlyWorkspacesText, QString::number(MaxWorkspaces)));
        return;
    }
    TWSDialog dialog(window());
    // The number is stored as item data as well, so it is read back below without parsing the
    // caption.
    for (int number : free)
        dialog.NumberCombo()->addItem(QString::number(number), number);
    dialog.NumberCombo()->setCurrentIndex(0);
    dialog.PathEdit()->setText(DefaultNewWorkspaceFolder());
    if (dialog.exec() != QDialog::Accepted)
        return;
    TWaitCursor wait;
    const TNewWorkspace entry{dialog.NumberCombo()->currentData().toInt(), dialog.NameEdit()->text().trimmed(),
                              dialog.PathEdit()->text().trimmed()};
    if (TTreeNode* node = CreateWorkspace(model, entry, Prompts))
        CurrentWorkspaceNode = node;
}

// Creates what belongs one level below the selected node: a region in a workspace, a station in a
// region, a sensor in a station. With no node selected it creates a workspace.
void TStationTreePanel::CreateNode()
{
    if (!CurrentWorkspaceReachable())
        return;
    TTreeNode* node = SelectedNode;
    if (!node) {
        NewWorkspace();
        return;
    }
    if (!MayConfigure())
        return;
    switch (node->Level()) {
    case 0: {
        TGebietDlg dialog(window());
        dialog.setWindowTitle(LangText(104));
        // An empty number stands for a new region; ShowProperties passes the existing number to
        // the same dialog.
        dialog.ShowDlg(node, QString());
        break;
    }
    case 1:
        // The map is redrawn only when the window call reports success and a map view is
        // registered.
        if (OpenShellWindow(TShellWindow::StationDialog,
                            {CurrentWorkspace, node, {}, {}, LangText(108), {}, 0, false}) &&
            TService<IMainMapView>::Get())
            TService<IMainMapView>::Get()->RefreshMap();
        break;
    case 2:
        OpenShellWindow(TShellWindow::SensorDialog,
                        {CurrentWorkspace, node, NodeNumber(node), {}, LangText(112), {}, 0, false});
        break;
    default:
        break;
    }
}

void TStationTreePanel::DeleteNode()
{
    TTreeNode* node = SelectedNode;
    if (!CurrentWorkspaceReachable() || !node || !MayConfigure())
        return;
    // The node remembered for dragging may be the one deleted now, or lie below it, and must not
    // be used afterwards.
    DragTreeNode = nullptr;
    switch (node->Level()) {
    case 0:
        // With the last workspace gone there is nothing left to be current, so the shared state
        // and the map layers are reset.
        if (DeleteWorkspace(node, Prompts) && model.TopCount() == 0) {
            CurrentWorkspace = 0;
            CurrentWorkspaceNode = nullptr;
            SelectedNode = nullptr;
            if (IMainMapView* map = TService<IMainMapView>::Get())
                map->RemoveAllLayers();
        }
        break;
    case 1:
        DeleteRegion(node, true, Prompts);
        break;
    case 2:
        DeleteStation(node, true, Prompts);
        break;
    default:
        DeleteSensor(node, true, Prompts);
        break;
    }
    // The deleted node may still be in SelectedNode, so the state is taken again from what the
    // view has selected now. After a cancelled deletion this sets the same node once more.
    SelectionChanged(view->CurrentNode());
}

void TStationTreePanel::DeleteStationWithSensors()
{
    TTreeNode* node = SelectedNode;
    if (!node || node->Level() != 2 || !MayConfigure())
        return;
    // Forgets the drag node for the same reason as DeleteNode. The leading :: below picks the free
    // function, as the plain name would find this method.
    DragTreeNode = nullptr;
    ::DeleteStationWithSensors(node, true, Prompts);
    SelectionChanged(view->CurrentNode());
}

void TStationTreePanel::ShowProperties()
{
    TTreeNode* node = SelectedNode;
    if (!CurrentWorkspaceReachable() || !node)
        return;
    switch (node->Level()) {
    case 0:
        if (const TWS* workspace = node->DataAs<TWS>()) {
            TWorkspacePropertiesForm form(*workspace, window());
            form.exec();
        }
        break;
    case 1: {
        TGebietDlg dialog(window());
        dialog.setWindowTitle(LangText(130) + QStringLiteral(": ") + LangText(110));
        dialog.ShowDlg(node, NodeNumber(node));
        break;
    }
    case 2:
        if (OpenShellWindow(TShellWindow::StationDialog,
                            {CurrentWorkspace, node, NodeNumber(node), {}, LangText(128), {}, 0, false}) &&
            TService<IMainMapView>::Get())
            TService<IMainMapView>::Get()->ShowNode(node);  // its symbol may have moved
        break;
    default: {
        // Takes the workspace from the node itself, as the sensor dialog needs the folder of the
        // station that owns it.
        const int workspace = GetNodeWorkspaceNumber(node);
        const QString station = NodeNumber(node->Parent());
        QString folder;
        try {
            // A failure leaves the folder empty, which is treated below like a missing file; the
            // message then names just SS_DATEI.DB.
            folder = GetStationDir(workspace, station);
        } catch (const std::exception&) {
        }
        if (folder.isEmpty() || !StoredFileExists(folder, QStringLiteral("SS_DATEI.DB"))) {
            ShowMessage(LangText1(FileNotFoundText, folder + QStringLiteral("SS_DATEI.DB")));
            return;
        }
        OpenShellWindow(TShellWindow::SensorDialog,
                        {workspace, node, station, NodeNumber(node), LangText(132) + QStringLiteral(": ") + LangText(110),
                         {}, 0, false});
        break;
    }
    }
}

// Opens the view that suits the level: configurations for a workspace, communication for a
// station, evaluation for a sensor. A region falls to the default, so a double click on one merely
// selects it.
void TStationTreePanel::Evaluate()
{
    TTreeNode* node = SelectedNode;
    if (!CurrentWorkspaceReachable() || !node)
        return;
    switch (node->Level()) {
    case 0:
        if (MultiConfigForm)
            MultiConfigForm->ShowConfigs(CurrentWorkspace, 0);
        break;
    case 2:
        OpenShellWindow(TShellWindow::CommunicationWindow,
                        {CurrentWorkspace, node, NodeNumber(node), {}, {}, {}, 0, false});
        break;
    case 3:
        // ShiftHeld holds the state from the last key event in the tree, not a fresh query of the
        // keyboard.
        OpenShellWindow(TShellWindow::EvaluateSensor,
                        {GetNodeWorkspaceNumber(node), node, NodeNumber(node->Parent()), NodeNumber(node), {}, {}, 0,
                         ShiftHeld});
        break;
    default:
        break;
    }
}

// Works out the kind of drop again from both nodes and runs the matching command. The two copying
// commands receive the prompts so that they can ask the user; adding a station to a region does
// not.
void TStationTreePanel::Drop(TTreeNode* target)
{
    TTreeNode* dragged = DragTreeNode;
    if (!MayConfigure())
        return;
    switch (TreeDropKind(dragged, target)) {
    case TTreeDrop::StationIntoRegion:
        AddStationToRegion(dragged, target);
        break;
    case TTreeDrop::StationIntoWorkspace: {
        TWaitCursor wait;
        CopyStationToWorkspace(dragged, target, Prompts);
        break;
    }
    case TTreeDrop::SensorOntoStation:
        CopySensorToStation(dragged, target, Prompts);
        break;
    case TTreeDrop::None:
        break;
    }
}

void TStationTreePanel::OpenPrivilegeManager()
{
    if (!SelectedNode)
        return;
    // Managing rights needs a right of its own; the one for configuration is not sufficient.
    if (!CurrentRights.Rights) {
        ShowMessage(LangText(NoPrivilegeText));
        return;
    }
    TACLAdminForm form(WorkspaceFolder(CurrentWorkspace), window());
    // Reloads the user's own rights when the form reports a change, so that later checks use the
    // new ones without a workspace switch.
    form.RightsChanged = [] { LoadAccessRights(CurrentWorkspace); };
    form.exec();
}

bool TStationTreePanel::eventFilter(QObject* watched, QEvent* event)
{
    // Waits for the key release, when the field already contains the typed character. Enter moves
    // on to the tree; Tab is left out because its release can arrive just after it has brought the
    // focus here. The event is passed on in each case.
    if (watched == searchEdit && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            view->setFocus();
        else if (key != Qt::Key_Tab && key != Qt::Key_Backtab)
            SearchTyped();
    }
    return QWidget::eventFilter(watched, event);
}

// Searches while typing. No match leaves the selection alone without a sound, whereas SearchStep
// beeps.
void TStationTreePanel::SearchTyped()
{
    if (searchEdit->text().isEmpty() || !SelectedNode)
        return;
    if (TTreeNode* found = SearchFromWorkspace(model, SelectedNode, searchEdit->text(), TreeSortedByName()))
        view->SelectNode(found);
}

void TStationTreePanel::SearchStep(bool forward)
{
    if (searchEdit->text().isEmpty() || !SelectedNode)
        return;
    // The :: calls the free search function and not this method. Selecting the match makes it the
    // starting point of the next step.
    if (TTreeNode* found = ::SearchStep(model, SelectedNode, searchEdit->text(), TreeSortedByName(), forward))
        view->SelectNode(found);
    else
        QApplication::beep();
}

void TStationTreePanel::ShowLevel(int level)
{
    // An optional, so that the wait cursor appears just for the deeper levels and still lasts
    // until the method ends.
    std::optional<TWaitCursor> wait;
    if (level >= 2)
        wait.emplace();
    // Collapsing first makes the result independent of which branches were open. Level 0 stops
    // here; level 1 expands to depth 0, which shows the regions, and level 2 to depth 1, which
    // shows the stations.
    view->collapseAll();
    if (level == 3)
        view->expandAll();
    else if (level > 0)
        view->expandToDepth(level - 1);
}

void TStationTreePanel::ToggleSortOrder()
{
    TWaitCursor wait;
    SetTreeSortOrder(model, true);
}
