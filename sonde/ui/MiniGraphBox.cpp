/*
 * Curves are drawn only when Redraw is called; a repaint just copies the stored image, so after a
 * resize the old picture stays until the next Redraw.
 */
#include "sonde/ui/MiniGraphBox.h"

#include "graph/draw/PainterCanvas.h"

#include <QPainter>

TMiniGraphBox::TMiniGraphBox(QWidget* parent) : QWidget(parent)
{
    setObjectName("MiniGraphPaintBox");
}

void TMiniGraphBox::Redraw(const QList<TMiniGraphCurve>& curves, TDateTime stamp)
{
    // QPainter cannot draw on a null image, so an empty size is raised: 0 x 40 becomes 1 x 40.
    picture = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        TPainterCanvas canvas(painter, TTargetKind::Bitmap, TGraphDrawOptions::FromProgramOptions());
        canvas.SetMapping(MiniGraphMapping(picture.size()));
        DrawMiniGraphs(canvas, curves, stamp);
    }
    update();
}

void TMiniGraphBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.drawImage(0, 0, picture);
}
