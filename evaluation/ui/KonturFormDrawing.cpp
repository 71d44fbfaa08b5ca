// The contour window's painting and printing: grid cells, contour runs, printed page, saved bitmap.

#include "core/base/FileWrites.h"
#include "evaluation/ui/KonturForm.h"
#include "evaluation/ui/KonturFormParts.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/ui/PrintDialog.h"
#include "evaluation/contour/ContourWindowRules.h"
#include "graph/draw/DateTexts.h"
#include "graph/draw/GraphMapping.h"
#include "graph/draw/GraphText.h"
#include "graph/draw/PainterCanvas.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>

using namespace kontur;

// Draws grid cells and contours into the picture bitmap, which PaintPanel copies to the screen,
// and on request onto a printed page. DrawContours opens the export file if wanted, makes the
// bitmap the first target and hands both to RunOnTargets. From there the run goes straight to
// RunContours, or through PrintContours, which adds the page as a further target, so that one run
// serves picture, page and file. A ready grid is needed before contours are drawn or the image is
// saved.
void TKonturForm::PaintRowCells(int r)
{
    QPainter painter(&picture);
    TPainterCanvas canvas(painter, TTargetKind::Bitmap, TGraphDrawOptions::FromProgramOptions());
    PaintGridRow(canvas, TGridPlacement::Picture(grid->Size(), pictureSize), *grid, r, sampleRange);
}

void TKonturForm::RedrawGrid()
{
    if (!grid)
        return;
    QPainter painter(&picture);
    TPainterCanvas canvas(painter, TTargetKind::Bitmap, TGraphDrawOptions::FromProgramOptions());
    const TGridPlacement placement = TGridPlacement::Picture(grid->Size(), pictureSize);
    // Columns and rows count from 1 up to and including Size(): a grid of 50 paints 2500 cells.
    for (int r = 1; r <= grid->Size(); ++r)
        for (int c = 1; c <= grid->Size(); ++c)
            PaintGridCell(canvas, placement, c, r, 128);
    // This only queues a paint event; PaintPanel then copies the picture into the box.
    pictureBox->update();
}

bool TKonturForm::SaveImage()
{
    // Saving writes a file in any case, so the target is checked with true, while DrawContours
    // passes the state of its export box.
    if (!gridReady || !CheckExportTarget(true))
        return false;
    const QString path = ExportBase() + QStringLiteral(".bmp");
    const QString error = SaveImageFileSaying(picture, path, "BMP");
    if (!error.isEmpty())
        ShowMessage(error);
    return error.isEmpty();
}

void TKonturForm::DrawContours()
{
    if (!gridReady || computing || !CheckExportTarget(exportContourBox->isChecked()))
        return;
    // The Visor sheet is a page only while ShowFormatSheets has added it, so its edits are checked
    // only then.
    if (pages->indexOf(visorSheet) >= 0 && !CheckEditsOnSheet({visorFixedEdit, visorScaledEdit}, visorSheet))
        return;
    std::unique_ptr<TContourExport> exporter;
    if (exportContourBox->isChecked()) {
        exporter = std::make_unique<TContourExport>(ExportOptions(), levels);
        if (!exporter->Open()) {
            ShowMessage(exporter->Error());
            // A file that cannot be opened does not stop the run: without an exporter the contours
            // still go to the picture.
            exporter.reset();
        }
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SetProgress(0);
    SetStatus(1, LangText(CalcContourText));
    bool ran = false;
    {
        // Painter and canvas live only in this block, so painting on the picture has ended before
        // the box is repainted from it.
        QPainter painter(&picture);
        TPainterCanvas canvas(painter, TTargetKind::Bitmap, TGraphDrawOptions::FromProgramOptions());
        TContourTarget target;
        target.Canvas = &canvas;
        target.Placement = TGridPlacement::Picture(grid->Size(), pictureSize);
        ran = RunOnTargets({target}, exporter.get());
    }
    // The file is closed here only after a run that threw nothing; a failed run has already shown
    // its own message.
    if (ran && exporter && !exporter->Close())
        ShowMessage(LangText1(WriteErrorText, exporter->Error()));
    SetProgress(0);
    SetStatus(1, {});
    pictureBox->update();
    QApplication::restoreOverrideCursor();
}

// Turns an exception of the run into a message and false, so that DrawContours still gets to reset
// the progress and restore the cursor.
bool TKonturForm::RunOnTargets(const std::vector<TContourTarget>& targets, TContourExport* exporter)
{
    TContourRunOptions options;
    options.Label = labelBox->isChecked();
    options.Multicolour = colourBox->isChecked();
    options.Progress = [this](int percent) { SetProgress(percent); };
    try {
        if (printBox->isChecked())
            PrintContours(options, targets, exporter);
        else
            RunContours(*grid, levels, options, targets, exporter);
    } catch (const std::exception& e) {
        ShowMessage(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// The targets come by value, so the page can be added without changing the caller's list.
void TKonturForm::PrintContours(const TContourRunOptions& options, std::vector<TContourTarget> targets,
                                TContourExport* exporter)
{
    QPrinter printer;
    if (!RunPrintDialog(printer, this)) {
        // Without a printer chosen only the page is dropped; picture and export file still get
        // their contours.
        RunContours(*grid, levels, options, targets, exporter);
        return;
    }
    PrintShowingFailure(printer, [&] {
        // Created inside the callback because the painter's end is what finishes the print job.
        QPainter painter(&printer);
        TPainterCanvas canvas(painter, TTargetKind::Printer, TGraphDrawOptions::FromProgramOptions());
        // Sets up the 7000 by 8000 units before anything is drawn. The three heading lines then
        // stand at 8000, 7600 and 7200, 400 units apart.
        SetLogicalMapping(7000, 8000, canvas, true, 7000, 8000, 0, 0);
        const QPageLayout layout = printer.pageLayout();
        const int hp =
            PrintedTextHeight(layout.pageSize().size(QPageSize::Millimeter), ProgramOptions.PrintFontHeight,
                              ProgramOptions.Full_Size && layout.orientation() == QPageLayout::Portrait);
        canvas.SetFontColor(Qt::black);
        const QString instant = DateTimeText(PickedDateTime());
        DrawTextForDevice(canvas, 0, 8000, 0, hp, hp, QStringLiteral("VANTOR 3 ") + LangText(CaptionText),
                          taStart);
        DrawTextForDevice(canvas, 0, 7600, 0, hp, hp,
                          valueTypeLabel->text() + QStringLiteral(" [") + instant + QLatin1Char(']'), taStart);
        // The text also serves as a page caption, where an ampersand marks the shortcut key; on
        // paper that sign has to go.
        DrawTextForDevice(canvas, 0, 7200, 0, hp, hp,
                          QString::number(pointCount) + QLatin1Char(' ') +
                              LangText(SensorsText).remove(QLatin1Char('&')),
                          taStart);
        targets.push_back(PrintedPageTarget(canvas, grid->Size(), hp));
        RunContours(*grid, levels, options, targets, exporter);
    });
}

// True tells eventFilter that the paint event is used up, so the widget's own painting does not
// follow.
bool TKonturForm::PaintPanel(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint)
        return false;
    if (watched == pictureBox) {
        QPainter painter(pictureBox);
        painter.drawImage(0, 0, picture);
        return true;
    }
    if (watched == progressPanel) {
        QPainter painter(progressPanel);
        // Multiplied before dividing to keep the integer result: 200 pixels at 25 percent give 50,
        // whereas 25 / 100 alone would be 0.
        painter.fillRect(0, 0, progressPanel->width() * progress / 100, progressPanel->height(), Qt::blue);
        return true;
    }
    return false;
}
