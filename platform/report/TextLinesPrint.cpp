/*
 * Prints blocks of text lines without wrapping, at one font size for the whole job. The lines of
 * all blocks are first joined to find a size at which the widest one fits; the line height of that
 * size gives the lines per page, which drive the pagination, and only then are pages drawn. Text
 * is measured on the printer itself, so widths and heights are in its dots.
 */
#include "platform/report/TextLinesPrint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <cmath>

namespace {

constexpr double ScreenDpi = 96;
constexpr double PageMarginMm = 15;

double PointSizeOf(const QFont& font)
{
    // Qt returns -1 here for a font sized in pixels; 16 pixels at 96 dpi then become 12 points.
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    return font.pixelSize() > 0 ? font.pixelSize() * 72.0 / ScreenDpi : 10;
}

double WidestLine(const QStringList& lines, const QFont& font, const QPaintDevice& device)
{
    const QFontMetricsF metrics(font, &device);
    double widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

} // namespace

TTextLinesLayout FitTextLines(const QStringList& lines, const QFont& font, const QPaintDevice& device,
                              double width, double height)
{
    TTextLinesLayout layout;
    layout.Font = font;
    double size = PointSizeOf(font);
    layout.Font.setPointSizeF(size);
    // Advances do not scale exactly with the size (hinting); shrink until the widest line fits.
    for (int step = 0; step < 20; ++step) {
        const double widest = WidestLine(lines, layout.Font, device);
        if (widest <= width || size <= 1)
            break;
        size = std::max(1.0, size * width / widest * 0.995);
        layout.Font.setPointSizeF(size);
    }
    layout.LineHeight = QFontMetricsF(layout.Font, &device).lineSpacing();
    // At least one line, even when a single line is higher than the page.
    layout.LinesPerPage = std::max(1, int(std::floor(height / layout.LineHeight)));
    return layout;
}

QList<QStringList> PaginateTextBlocks(const TTextBlocks& blocks, int linesPerPage)
{
    linesPerPage = std::max(1, linesPerPage);
    // Starting with one empty page means that no blocks still give one blank page.
    QList<QStringList> pages = {QStringList()};
    for (const QStringList& block : blocks) {
        const qsizetype room = linesPerPage - pages.last().size();
        // With 10 lines per page and 7 used, a block of 4 moves to a new page, while a block of 12
        // fits no page whole, so it fills the 3 left and puts 9 on the next.
        if (block.size() > room && !pages.last().isEmpty() && block.size() <= linesPerPage)
            pages << QStringList();
        for (const QString& line : block) {
            // Checked before adding a line, so a page filled exactly leaves no blank page behind
            // it.
            if (pages.last().size() == linesPerPage)
                pages << QStringList();
            pages.last() << line;
        }
    }
    return pages;
}

QStringList JoinedLines(const TTextBlocks& blocks)
{
    QStringList lines;
    for (const QStringList& block : blocks)
        lines << block;
    return lines;
}

void PrintTextBlocks(const TTextBlocks& blocks, const QFont& font, QPrinter& printer)
{
    printer.setPageMargins(QMarginsF(PageMarginMm, PageMarginMm, PageMarginMm, PageMarginMm),
                           QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
    const TTextLinesLayout layout =
        FitTextLines(JoinedLines(blocks), font, printer, area.width(), area.height());
    painter.setFont(layout.Font);
    // drawText at a point places the baseline there, so the ascent is added to keep the first row
    // below the top edge.
    const double ascent = QFontMetricsF(layout.Font, &printer).ascent();
    const QList<QStringList> pages = PaginateTextBlocks(blocks, layout.LinesPerPage);
    for (int p = 0; p < pages.size(); ++p) {
        if (p > 0)
            printer.newPage();
        for (int row = 0; row < pages[p].size(); ++row)
            painter.drawText(QPointF(0, row * layout.LineHeight + ascent), pages[p][row]);
    }
}
