/*
 * Moves one shared tree widget between its splitter and graph windows by changing its parent,
 * remembering its original place on first use.
 */
#include "graph/ui/StationTreeDock.h"

#include <QApplication>
#include <QBoxLayout>
#include <QPointer>
#include <QSplitter>

namespace {

// The tree and its place in the main window, found once it is asked for.
struct THome {
    QPointer<QWidget> Tree;
    QPointer<QSplitter> Splitter;
    int Index = 0;
};

THome& Home()
{
    static THome home;
    return home;
}

// The first search succeeds only while the tree sits in a splitter, whose index is then kept.
// Later calls return the remembered tree wherever it is; if it was destroyed, the search runs
// again.
QWidget* Tree()
{
    THome& home = Home();
    if (home.Tree)
        return home.Tree;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* tree = top->findChild<QWidget*>(QStringLiteral("StationTreePanel"));
        auto* splitter = tree ? qobject_cast<QSplitter*>(tree->parentWidget()) : nullptr;
        if (splitter) {
            home = {tree, splitter, splitter->indexOf(tree)};
            return tree;
        }
    }
    return nullptr;
}

} // namespace

namespace StationTreeDock {

bool HeldBy(const QWidget& host)
{
    // Reads the remembered tree without searching, so the answer is false before the first Toggle.
    const QWidget* tree = Home().Tree;
    return tree && tree->window() == &host;
}

void Release(QWidget& host)
{
    THome& home = Home();
    if (!HeldBy(host) || !home.Splitter)
        return;
    home.Splitter->insertWidget(home.Index, home.Tree);
    // Qt hides a widget that changes its parent, so it must be shown again.
    home.Tree->show();
}

void Toggle(QWidget& host, QBoxLayout& layout)
{
    QWidget* tree = Tree();
    if (!tree)
        return;
    if (HeldBy(host)) {
        Release(host);
        return;
    }
    layout.insertWidget(0, tree); // also from another graph window that held it
    tree->show();
}

} // namespace StationTreeDock
