// The graph window's pictures and printing: bitmap and vector pictures, the printed page.

#include "core/base/FileWrites.h"
#include "graph/ui/GraphForm.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageIcons.h"
#include "core/base/ProgramOptions.h"
#include "core/ui/PrintDialog.h"
#include "graph/draw/GraphDrawOptions.h"
#include "graph/draw/PainterCanvas.h"
#include "graph/draw/SensorGraphRenderer.h"
#include "graph/ui/GraphPaintBox.h"
#include "graph/window/GraphPrinting.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QPainter>
#include <QPrinter>
#include <QSvgGenerator>
#include <algorithm>

// One dialog object serves all rounds, so the name typed before is still there when the question
// is repeated.
void TGraphForm::SavePictureCommand()
{
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(PictureFileFilter().split(QStringLiteral(";;")));
    for (;;) {
        const QStringList chosen = dialog.selectedFiles();
        // Filter numbers count from 1 while the list counts from 0, hence the minus one here and
        // the plus one below.
        if (!chosen.isEmpty())
            dialog.selectNameFilter(dialog.nameFilters().value(PictureFilterIndexOf(chosen.front()) - 1));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        // The third filter has list index 2 and gives 3; a filter that isn't found gives 0.
        const int filterIndex = int(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1;
        const QString fileName = PictureFileName(dialog.selectedFiles().front(), filterIndex);
        // An extension of another format asks again; a file that cannot be written ends here.
        if (SavePicture(fileName) || PictureFormatOf(fileName) != TPictureFormat::None)
            return;
    }
}

// Returns false after showing a message, both for an unknown extension and for a failed write.
// SavePictureCommand tells the two apart by asking PictureFormatOf again.
bool TGraphForm::SavePicture(const QString& fileName)
{
    if (PictureFormatOf(fileName) == TPictureFormat::None) {
        ShowError(LangText(1245));
        return false;
    }
    // grab() paints the box anew, so the graph bitmap is brought up to date first.
    if (!bitmapValid)
        PaintGraphBitmap();
    // The picture is what the window shows, rulers and notes included.
    const QImage picture = paintBox->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Write failures arrive as exceptions and end here as a message, so callers see only the
    // result.
    try {
        SaveGraphPicture(picture, fileName);
    } catch (const std::exception& e) {
        ShowError(QString::fromStdString(e.what()));
        return false;
    }
    return true;
}

void TGraphForm::SaveVectorPictureCommand()
{
    const QString fileName = QFileDialog::getSaveFileName(
        this, LangText(9620), QDir::home().filePath(QStringLiteral("Meta.svg")), QStringLiteral("SVG (*.svg)"));
    if (!fileName.isEmpty())
        SaveVectorPicture(fileName);
}

// The SVG is drawn into memory first and reaches the disk only once it is complete.
bool TGraphForm::SaveVectorPicture(const QString& fileName)
{
    const QSize size = paintBox->size();
    QBuffer buffer;
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    // The view box equals the picture size, so one drawing unit is one pixel of the paint box.
    svg.setViewBox(QRect(QPoint(), size));
    svg.setTitle(QStringLiteral("VANTOR 3 Graphic"));
    {
        // The inner block matters: the generator writes its output when the painter ends, so the
        // painter must be destroyed before the buffer is read below.
        QPainter painter(&svg);
        TPainterCanvas canvas(painter, TTargetKind::Bitmap, TGraphDrawOptions::FromProgramOptions());
        // The font height is at least 150: an option of 120 gives 150, one of 200 stays 200.
        PaintGraphPage(canvas, size, std::max(150, canvas.Options().GraphicsFontHeight), TPageContent::AxesOnly);
    }
    // Written whole or not at all: a failed save leaves an older picture as it was.
    if (const QString error = ReplaceFileSaying(fileName, buffer.data()); !error.isEmpty()) {
        ShowError(error);
        return false;
    }
    return true;
}

void TGraphForm::PrintCommand()
{
    QPrinter printer;
    if (RunPrintDialog(printer, this))
        PrintShowingFailure(printer, [&] { PrintGraph(printer); });
}

// Lets a caller with a canvas of its own paint the same page content as PrintGraph.
void TGraphForm::PaintOnPrinter(TGraphCanvas& canvas, QSize page, int fontHeight)
{
    PaintGraphPage(canvas, page, fontHeight, TPageContent::Printed);
}

// The layout is worked out from the printable area in millimetres, while the painting uses the
// same area in pixels at the printer's resolution. At 300 dpi a width of 254 mm is 3000 pixels.
void TGraphForm::PrintGraph(QPrinter& printer)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The document name has to be set before the painter begins, as that starts the print job.
    printer.setDocName(QStringLiteral("VANTOR3"));
    const QRectF pageMm = printer.pageLayout().paintRect(QPageLayout::Millimeter);
    const TPrintLayout layout = PrintLayout(TGraphDrawOptions::FromProgramOptions(), pageMm.width(),
                                            pageMm.height(), ProgramOptions.PrintFontHeight);
    // Created only for greyscale printing and kept in the function's scope, so it exists during
    // the whole painting and goes away on return.
    std::optional<TMonochromeColours> black;
    if (printer.colorMode() == QPrinter::GrayScale)
        black.emplace();
    QPainter painter;
    // If the printer cannot be started nothing is painted, but the cursor below is still restored.
    if (painter.begin(&printer)) {
        TPainterCanvas canvas(painter, TTargetKind::Printer, layout.Options);
        const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
        PaintGraphPage(canvas, page.size(), layout.FontHeight, TPageContent::Printed);
        // Ends the job while the canvas that refers to the painter still exists.
        painter.end();
    }
    QApplication::restoreOverrideCursor();
}
