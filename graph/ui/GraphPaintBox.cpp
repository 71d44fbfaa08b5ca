/*
 * Forwards paint, mouse, resize and key events to callbacks set by the owner and holds no graph
 * state itself. An unset callback means the event has no effect, except for keys, which then go to
 * QWidget.
 */
#include "graph/ui/GraphPaintBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TGraphPaintBox::TGraphPaintBox(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PaintBox"));
    // Without tracking, moves arrive only while a button is held.
    setMouseTracking(false);
    // Qt no longer clears the background, so OnPaint has to cover the whole area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Low enough for a window arranged in a row of a third of a small screen's height.
    setMinimumSize(200, 60);
    setFocusPolicy(Qt::ClickFocus);
}

void TGraphPaintBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (OnPaint)
        OnPaint(painter);
}

void TGraphPaintBox::mousePressEvent(QMouseEvent* event)
{
    if (OnMouseDown)
        OnMouseDown(event);
}

void TGraphPaintBox::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove)
        OnMouseMove(event);
}

void TGraphPaintBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (OnMouseUp)
        OnMouseUp(event);
}

void TGraphPaintBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (OnDoubleClick)
        OnDoubleClick(event);
}

void TGraphPaintBox::resizeEvent(QResizeEvent*)
{
    if (OnResize)
        OnResize();
}

void TGraphPaintBox::keyPressEvent(QKeyEvent* event)
{
    // OnKeyDown returns true for a key it has used; others go on to the default handling, which
    // lets the parent see them.
    if (OnKeyDown && OnKeyDown(event))
        return;
    QWidget::keyPressEvent(event);
}
