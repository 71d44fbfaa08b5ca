/*
 * Takes a dragged tree node when the drag has the tree's MIME type and the owner's Accepts
 * callback agrees, then reports the drop as a signal. The label does not change its own text: what
 * a drop or a double click does is left to the owner's slots.
 */
#include "shell/ui/SensorDropLabel.h"

#include "shell/admin/MainWindowState.h"
#include "shell/ui/StationTreePanel.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

TSensorDropLabel::TSensorDropLabel(const char* name, QWidget* parent) : QLabel(parent)
{
    setObjectName(QLatin1String(name));
    setAcceptDrops(true);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setMinimumWidth(130);
}

bool TSensorDropLabel::Acceptable(const QMimeData* data) const
{
    // The node travels in the global DragTreeNode; the MIME format only tells that the drag is of
    // this kind.
    return data && data->hasFormat(QLatin1String(TreeNodeMimeType)) && DragTreeNode && Accepts &&
           Accepts(DragTreeNode);
}

void TSensorDropLabel::dragEnterEvent(QDragEnterEvent* event)
{
    if (Acceptable(event->mimeData()))
        event->acceptProposedAction();
}

void TSensorDropLabel::dragMoveEvent(QDragMoveEvent* event)
{
    if (Acceptable(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TSensorDropLabel::dropEvent(QDropEvent* event)
{
    if (!Acceptable(event->mimeData()))
        return;
    event->acceptProposedAction();
    emit Dropped(DragTreeNode);
}

void TSensorDropLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLabel::mouseDoubleClickEvent(event);
    emit DoubleClicked();
}
