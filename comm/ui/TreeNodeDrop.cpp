/*
 * Turns drag, drop and Delete key events of a control into calls of the functions given to the
 * constructor. One filter watches the drop area and, where that is a different widget, the control
 * too; it tells them apart by the watched object. The mime format only marks the kind of drag,
 * while the node itself comes from DragTreeNode, so both must be present.
 */
#include "comm/ui/TreeNodeDrop.h"

#include "shell/admin/MainWindowState.h"

#include <QAbstractScrollArea>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>

namespace {
// The format under which the station tree and the map drag their nodes.
constexpr char TreeNodeMimeType[] = "application/x-vantor3-tree-node";
}  // namespace

TTreeNodeDrop::TTreeNodeDrop(QWidget* target, TAccepts accepts, TDrop drop, std::function<void()> remove)
    : QObject(target), target(target), accepts(std::move(accepts)), drop(std::move(drop)), remove(std::move(remove))
{
    auto* scrolled = qobject_cast<QAbstractScrollArea*>(target);
    dropArea = scrolled ? scrolled->viewport() : target;
    target->setAcceptDrops(true);
    dropArea->installEventFilter(this);
    // A scrolled view gets its drags at the viewport but its keys at the view itself.
    if (dropArea != target)
        target->installEventFilter(this);
}

bool TTreeNodeDrop::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dropArea) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDropEvent*>(event);
            const bool fits =
                drag->mimeData()->hasFormat(QLatin1String(TreeNodeMimeType)) && DragTreeNode && accepts(DragTreeNode);
            fits ? drag->acceptProposedAction() : drag->ignore();
            // Consumed even when refused, so that the control's own drag handling cannot change
            // the answer.
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* dropped = static_cast<QDropEvent*>(event);
            if (dropped->mimeData()->hasFormat(QLatin1String(TreeNodeMimeType)) && DragTreeNode && drop(DragTreeNode))
                dropped->acceptProposedAction();
            return true;
        }
    }
    if (watched == target && remove && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        remove();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
