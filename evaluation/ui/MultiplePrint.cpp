/*
 * Collects the visible graph and correlation windows, lets a sheet layout assign each one a place,
 * and draws them one after another with a single painter. The registered shell handler first asks
 * for the printer, then runs the drawing inside PrintShowingFailure. The layout and the page
 * orientation must be settled before painting begins, because the page size and text height are
 * read from the printer afterwards.
 */
#include "evaluation/ui/MultiplePrint.h"

#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "core/ui/PrintDialog.h"
#include "core/ui/ScreenFit.h"
#include "evaluation/correlation/CorrelationDiagram.h"
#include "evaluation/correlation/SheetLayout.h"
#include "evaluation/ui/CorrelGraphForm.h"
#include "evaluation/ui/EvaluationWindowParts.h"
#include "graph/draw/PainterCanvas.h"
#include "graph/ui/GraphForm.h"

#include <QApplication>
#include <QPainter>
#include <QPrinter>

QList<QWidget*> PrintableWindows()
{
    QList<QWidget*> windows;
    // Hidden windows stay in the application's list, so visibility is tested as well as the type.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (dynamic_cast<TGraphForm*>(w) || dynamic_cast<TCorrelGraphForm*>(w)))
            windows << w;
    return windows;
}

bool PrintWindowsOnSheet(const QList<QWidget*>& windows, QPrinter& printer)
{
    const TSheetLayout layout = MultiPrintLayout(int(windows.size()), TGraphDrawOptions::FromProgramOptions());
    // An empty layout is how an unsuitable number of windows shows up; returning here leaves the
    // printer and cursor untouched.
    if (layout.Windows.empty())
        return false;
    const QPageLayout::Orientation orientation = printer.pageLayout().orientation();
    printer.setPageOrientation(layout.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QPainter painter;
    const bool printing = painter.begin(&printer);
    if (printing) {
        const QSizeF pageMm = printer.pageLayout().paintRect(QPageLayout::Millimeter).size();
        const QSize page = printer.pageLayout().paintRectPixels(printer.resolution()).size();
        const int fontHeight = CorrelationTextHeight(ProgramOptions.PrintFontHeight, pageMm.width(), pageMm.height());
        // Window k is drawn into layout place k, so the order of the list decides the position on
        // the sheet.
        for (int k = 0; k < windows.size(); ++k) {
            TPainterCanvas canvas(painter, TTargetKind::Printer, layout.Windows[size_t(k)]);
            if (auto* graph = dynamic_cast<TGraphForm*>(windows[k])) {
                graph->PaintOnPrinter(canvas, page, fontHeight);
            } else if (auto* correlation = dynamic_cast<TCorrelGraphForm*>(windows[k])) {
                SetCorrelationMapping(0, 0, canvas, true);
                correlation->DrawDiagram(canvas, fontHeight, printer.resolution());
            }
            canvas.Flush();
            // The painter is shared, so a clip left on by one window would cut off the next one.
            painter.setClipping(false);
        }
        painter.end();
    }
    QApplication::restoreOverrideCursor();
    printer.setPageOrientation(orientation);
    return printing;
}

void RegisterMultiplePrint(bool registering)
{
    if (!registering) {
        RegisterShellWindow(TShellWindow::MultiplePrint, {});
        return;
    }
    RegisterShellWindow(TShellWindow::MultiplePrint, [](const TShellWindowRequest&) {
        QPrinter printer(QPrinter::HighResolution);
        if (!PrinterDialogOver(DialogOwner())(printer))
            return false;
        bool printed = false;
        const bool written =
            PrintShowingFailure(printer, [&] { printed = PrintWindowsOnSheet(PrintableWindows(), printer); });
        // Both results count: the drawing reports whether the painter could start, the wrapper
        // whether the output succeeded.
        return printed && written;
    });
}
