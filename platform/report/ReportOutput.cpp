/*
 * Sends one band layout to a printer, a PDF file, a preview window or a recording. The first three
 * set a printer up from the report and paint through a target that turns millimetres into printer
 * dots, while the recording needs no printer. Page breaks are decided by LayoutReport and reach
 * the output as a callback, which starts a printer page or raises the recorder's page number.
 */
#include "platform/report/ReportOutput.h"

#include "platform/report/PdfFileJob.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

class TPainterReportTarget : public TReportTarget {
public:
    explicit TPainterReportTarget(QPainter& painter, double dotsPerMm) : painter(painter), dotsPerMm(dotsPerMm) {}

    void Text(double left, double top, double width, double height, const QString& text, const TReportFont& font,
              TReportAlign align) override
    {
        if (text.isEmpty())
            return;
        QFont f(ReportFontFamily(font.Family));
        f.setPointSizeF(font.PointSize);
        f.setBold(font.Bold);
        f.setItalic(font.Italic);
        painter.setFont(f);
        // Without a width, a cell at left 20 in a 190 mm band becomes 170 mm wide.
        if (width <= 0)
            width = BandWidth() - left;
        // The metrics are taken on the painter's device and come in its dots, so they go back to
        // millimetres here; the cell below scales them again.
        if (height <= 0)
            height = QFontMetricsF(f, painter.device()).height() / dotsPerMm;
        const QRectF cell(Mm(OriginLeft() + left), Mm(OriginTop() + top), Mm(width), Mm(height));
        const Qt::Alignment horizontal = align == TReportAlign::Right    ? Qt::AlignRight
                                         : align == TReportAlign::Center ? Qt::AlignHCenter
                                                                         : Qt::AlignLeft;
        // The clip cuts text that is larger than its cell; save and restore keep it from cutting
        // later texts and lines.
        painter.save();
        painter.setClipRect(cell);
        painter.drawText(cell, int(horizontal | Qt::AlignTop) | Qt::TextSingleLine, text);
        painter.restore();
    }

    void Line(double x1, double y1, double x2, double y2) override
    {
        painter.drawLine(QPointF(Mm(OriginLeft() + x1), Mm(OriginTop() + y1)),
                         QPointF(Mm(OriginLeft() + x2), Mm(OriginTop() + y2)));
    }

private:
    double Mm(double mm) const { return mm * dotsPerMm; }

    QPainter& painter;
    double dotsPerMm;
};

void SetUpPrinter(const TReportDefinition& report, QPrinter& printer)
{
    const TReportPageSetup setup = report.PageSetup();
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(setup.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(setup.Margin, setup.Margin, setup.Margin, setup.Margin), QPageLayout::Millimeter);
    printer.setDocName(report.DocumentName());
}

// The painter ends when this function returns, which completes the document, so the output can be
// read only afterwards.
void PaintReport(TReportDefinition& report, QPrinter& printer)
{
    QPainter painter(&printer);
    // Dots per inch over 25.4 gives dots per millimetre: at 1200 dpi about 47.24, so 10 mm is
    // about 472 dots.
    TPainterReportTarget target(painter, printer.resolution() / 25.4);
    LayoutReport(report, target, [&] { printer.newPage(); });
}

} // namespace

QString ReportFontFamily(const QString& family)
{
    if (family.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    if (family.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Mono");
    return family;
}

void PrintReport(TReportDefinition& report, QPrinter& printer)
{
    SetUpPrinter(report, printer);
    PaintReport(report, printer);
}

bool WriteReportPdf(TReportDefinition& report, const QString& path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // Must exist before painting starts, as it redirects the pages into memory. Being declared
    // after the printer, it is destroyed first and can still give the file name back.
    TPdfFileJob job(printer);
    PrintReport(report, printer);
    return job.Finish() == 0;
}

void PreviewReport(TReportDefinition& report, QWidget* parent, const TPrintRoad& print)
{
    QPrinter printer(QPrinter::HighResolution);
    SetUpPrinter(report, printer);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("ReportPreview"));
    preview.setWindowTitle(report.DocumentName());
    // Each request lays the report out anew, so BeforePrint has to bring the detail rows back to
    // their start. The captured references hold because requests come while exec runs below.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&report, &print](QPrinter* target) {
        // The preview's own pages are drawn on the same printer, its file name included, while Qt
        // has swapped in a recording engine (a picture engine); only the print writes a file.
        const QPaintEngine* engine = target->paintEngine();
        if (engine && engine->type() == QPaintEngine::Picture)
            PaintReport(report, *target);
        else
            print(*target, [&] { PaintReport(report, *target); });
    });
    preview.exec();
}

TRecordingReportTarget RecordReport(TReportDefinition& report)
{
    TRecordingReportTarget target;
    LayoutReport(report, target, [&] { target.StartPage(); });
    return target;
}
