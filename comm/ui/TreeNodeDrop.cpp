#include "comm/ui/TreeNodeDrop.h"

#include "shell/admin/MainWindowState.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>

namespace {
// The format under which the station tree and the map drag their nodes.
constexpr char TreeNodeMimeType[] = "application/x-vantor3-tree-node";
}  // namespace

TTreeNodeDrop::TTreeNodeDrop(QListWidget* list, TAccepts accepts, TDrop drop, std::function<void()> remove)
    : QObject(list), list(list), accepts(std::move(accepts)), drop(std::move(drop)), remove(std::move(remove))
{
    list->setAcceptDrops(true);
    list->viewport()->installEventFilter(this);
    list->installEventFilter(this);
}

bool TTreeNodeDrop::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDropEvent*>(event);
            const bool fits =
                drag->mimeData()->hasFormat(QLatin1String(TreeNodeMimeType)) && DragTreeNode && accepts(DragTreeNode);
            fits ? drag->acceptProposedAction() : drag->ignore();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* dropped = static_cast<QDropEvent*>(event);
            if (dropped->mimeData()->hasFormat(QLatin1String(TreeNodeMimeType)) && DragTreeNode && drop(DragTreeNode))
                dropped->acceptProposedAction();
            return true;
        }
    }
    if (watched == list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        remove();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
