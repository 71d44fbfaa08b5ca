#include "evaluation/ui/EvaluationWindowParts.h"

#include "core/ui/ScreenFit.h"
#include "core/ui/TextInputBox.h"
#include "core/ui/PrintDialog.h"

#include <QInputDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>

TPagePaintBox::TPagePaintBox(const QString& objectName, std::function<void(QPainter&, QSize)> paint,
                             std::function<void(QPoint)> press)
    : paint(std::move(paint))
    , press(std::move(press))
{
    setObjectName(objectName);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPagePaintBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, size());
}

void TPagePaintBox::mousePressEvent(QMouseEvent* event)
{
    press(event->position().toPoint());
}

TAskTextDialog InputBoxOver(QWidget* owner)
{
    return [owner](const QString& caption, const QString& prompt, QString& text) {
        // A window that is not shown yet (a page still asking its year) gives the box no place:
        // it opens over the window the user works in.
        QWidget* parent = owner && owner->isVisible() ? owner : MessageBoxOwner();
        QInputDialog box(parent);
        box.setObjectName(QStringLiteral("InputBox"));
        PrepareInputBox(box, caption, prompt, text);
        if (box.exec() != QDialog::Accepted)
            return false;
        text = box.textValue();
        return true;
    };
}

TPrinterDialog PrinterDialogOver(QWidget* owner)
{
    return [owner](QPrinter& printer) { return RunPrintDialog(printer, owner); };
}
