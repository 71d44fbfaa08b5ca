#pragma once

#include "core/ui/FormTranslation.h"
#include "shell/admin/TreeCommands.h"

#include <QTreeView>
#include <QWidget>
#include <array>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class TStationTree;
class TTreeNode;

// Drags a station or sensor node (DragTreeNode) to the tree or another window that accepts it.
// The format of a dragged station or sensor node; the node itself is DragTreeNode.
constexpr char TreeNodeMimeType[] = "application/x-vantor3-tree-node";
void StartTreeNodeDrag(QWidget* source, TTreeNode* node);

// The station tree control: core's tree model shown as it is, with drag and drop of stations
// and sensors, the context-menu key and the double click.
class TStationTreeView : public QTreeView {
    Q_OBJECT
public:
    TStationTreeView(TStationTree& model, QWidget* parent = nullptr);

    TTreeNode* NodeAt(const QPoint& position) const;
    TTreeNode* CurrentNode() const;
    void SelectNode(TTreeNode* node);

signals:
    void PopupRequested(const QPoint& globalPosition);
    void EvaluateRequested();
    void DropRequested(TTreeNode* target);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TStationTree& model;
    QPoint pressPosition;
};

// The left half of the main window: the station tree with its sort and level labels, the search
// box and the tree's popup menu, and the commands that create, delete, edit and evaluate the
// tree's workspaces, regions, stations and sensors.
class TStationTreePanel : public QWidget, public TTranslatableForm {
    Q_OBJECT
public:
    TStationTreePanel(TStationTree& model, QWidget* parent = nullptr);

    void ApplyLanguage() override;
    TStationTreeView* View() const { return view; }
    // The plug-in sub-menus of the popup by tree level 0..3 (filled by the plug-in menus).
    QMenu* PluginMenu(int level) const { return pluginMenus[static_cast<size_t>(level)]; }

    // At start: selects the current workspace's node, else the first one, which loads it.
    void SelectStartNode();

    // Commands of the popup, the main menu and the keys.
    void NewWorkspace();
    void CreateNode();
    void DeleteNode();
    void ShowProperties();
    void Evaluate();
    void DeleteStationWithSensors();
    void OpenPrivilegeManager();
    void SearchStep(bool forward);
    void ShowLevel(int level);
    void ToggleSortOrder();

    // Questions of the commands; message boxes unless a test replaces them.
    TTreeCommandPrompts Prompts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SelectionChanged(TTreeNode* node);
    void PreparePopup();
    void ShowPopup(const QPoint& globalPosition);
    void Drop(TTreeNode* target);
    void SearchTyped();
    bool MayConfigure() const;
    bool CurrentWorkspaceReachable() const;

    TStationTree& model;
    TStationTreeView* view;
    QLineEdit* searchEdit;
    QMenu* popup;
    QAction* createAction;
    QAction* deleteAction;
    QAction* propertiesAction;
    QAction* evaluateAction;
    QAction* autoImportAction;
    std::array<QMenu*, 4> pluginMenus{};
};
