/*
 * Fills a tree once, in the constructor, from the workspace and its user log; nothing refreshes it
 * later, so the window shows the state at its opening.
 */
#include "shell/ui/WorkspacePropertiesForm.h"

#include "core/base/LangTexts.h"
#include "core/stations/StationTree.h"
#include "shell/admin/UserPresence.h"
#include "shell/ui/TreeIcons.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int ActiveUserImage = 3;
constexpr int InactiveUserImage = 2;

}  // namespace

TWorkspacePropertiesForm::TWorkspacePropertiesForm(const TWS& workspace, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WorkspacePropertiesForm"));
    setWindowTitle(LangText(129) + QStringLiteral(": ") + LangText(110));
    auto* tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("PropertiesTree"));
    tree->header()->hide();
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // An item made with the tree as its parent appends itself and belongs to the tree, so none is
    // deleted here.
    auto addLine = [tree](const QString& text) { return new QTreeWidgetItem(tree, {text}); };
    addLine(LangText(138) + QStringLiteral(": ") + workspace.Number);
    addLine(LangText(177) + QStringLiteral(": ") + workspace.Name);
    addLine(LangText(139) + QStringLiteral(": ") + workspace.Path);
    QTreeWidgetItem* users = addLine(LangText(929));
    for (const TWorkspaceUser& user : ReadWorkspaceUsers(workspace.Path)) {
        auto* item = new QTreeWidgetItem(users, {user.Name});
        item->setIcon(0, TreeIcon(user.Active ? ActiveUserImage : InactiveUserImage));
        for (const QString& detail : user.Details)
            new QTreeWidgetItem(item, {detail});
    }
    // Shows the users at once; their details stay folded.
    users->setExpanded(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree);
    resize(360, 300);
    // Must follow the resize, because rect() gives the half size to subtract: on a free area of
    // 1920 by 1080 at the origin, (959, 539) less (179, 149) puts the corner at (780, 390).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
