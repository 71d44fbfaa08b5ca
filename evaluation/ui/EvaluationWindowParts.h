#pragma once

// Pieces the evaluation windows share: the paint box that draws a page through its window and
// passes presses on, the look-up of a graph window's open evaluation window, and the standard
// input box and printer dialog that tests replace.

#include <QWidget>
#include <functional>

class QPrinter;

class TPagePaintBox : public QWidget {
public:
    TPagePaintBox(const QString& objectName, std::function<void(QPainter&, QSize)> paint,
                  std::function<void(QPoint)> press);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void(QPainter&, QSize)> paint;
    std::function<void(QPoint)> press;
};

// The window of type W the graph window already has open, brought to the front; null when none.
template <class W>
W* RaiseOpenWindow(QWidget* graphWindow)
{
    W* open = graphWindow ? graphWindow->findChild<W*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (open) {
        open->raise();
        open->activateWindow();
    }
    return open;
}

// An input box over owner (over the active window while owner is hidden); false when cancelled. text holds the preset and receives the answer.
using TAskTextDialog = std::function<bool(const QString& caption, const QString& prompt, QString& text)>;
TAskTextDialog InputBoxOver(QWidget* owner);
// The printer dialog over owner; false when cancelled.
using TPrinterDialog = std::function<bool(QPrinter& printer)>;
TPrinterDialog PrinterDialogOver(QWidget* owner);
