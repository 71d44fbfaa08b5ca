/*
 * Checks how text lines are fitted to a printer page, split into pages and printed. The first test
 * looks at the font and the line count that FitTextLines gives for one page area, and the last one
 * feeds PaginateTextBlocks small blocks without a printer. The middle one prints a real PDF and
 * compares its page count with what those two functions predict together.
 */
#include "platform/report/TextLinesPrint.h"

#include "platform/report/ReportOutput.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The numeric table's print font: Courier New at 15 screen pixels.
QFont CourierAt15Pixels()
{
    QFont font(ReportFontFamily(QStringLiteral("Courier New")));
    // A size of 15 pixels at 96 per inch is 15 * 72 / 96 = 11.25 points, the value the first test
    // expects back from a layout that did not have to shrink.
    font.setPixelSize(15);
    return font;
}

QRect A4PrintableArea(QPrinter& printer)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    // The rectangle is in pixels at the printer's own resolution, the same unit in which
    // QFontMetricsF measures when it is given the printer, so widths and heights can be compared
    // directly.
    return printer.pageLayout().paintRectPixels(printer.resolution());
}

} // namespace

TEST(TextLinesPrint, TheWidestLineFitsThePrintableWidthAndShortLinesKeepTheirSize)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QRect area = A4PrintableArea(printer);
    const QFont font = CourierAt15Pixels();
    struct TCase {
        int Columns;
        bool Shrinks;
    };
    // The numeric pages' lines reach 85 characters with the indent; 60 fit at the given size.
    for (const TCase& c : {TCase{60, false}, TCase{85, true}, TCase{120, true}}) {
        // The long line comes second, so a fit that measured just the first line would fail here.
        const QStringList lines = {QStringLiteral("short"), QString(c.Columns, QLatin1Char('8'))};
        const TTextLinesLayout layout = FitTextLines(lines, font, printer, area.width(), area.height());
        const QFontMetricsF metrics(layout.Font, &printer);
        EXPECT_LE(metrics.horizontalAdvance(lines[1]), area.width()) << c.Columns;
        if (!c.Shrinks) {
            EXPECT_DOUBLE_EQ(layout.Font.pointSizeF(), 11.25);
        } else {
            EXPECT_LT(layout.Font.pointSizeF(), 11.25) << c.Columns;
            // Not smaller than it must be: one more character would not fit.
            EXPECT_GT(metrics.horizontalAdvance(lines[1] + QLatin1Char('8')), area.width()) << c.Columns;
        }
        // The cast cuts off the fraction: a line that would fit partly at the bottom is not
        // counted.
        EXPECT_EQ(layout.LinesPerPage, int(area.height() / metrics.lineSpacing())) << c.Columns;
    }
}

TEST(TextLinesPrint, PrintsEveryPageOfBlocks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    TTextBlocks blocks;
    // 75 blocks of two lines make 150 lines. The first line of a block has 5 + 4 + 2 + 70 = 81
    // characters and sets the width.
    for (int i = 0; i < 75; ++i)
        blocks << QStringList{QStringLiteral("     %1  %2").arg(i, 4).arg(QString(70, QLatin1Char('x'))),
                              QString(80, QLatin1Char('y'))};
    PrintTextBlocks(blocks, CourierAt15Pixels(), printer);
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    const QRect area = A4PrintableArea(printer);
    const TTextLinesLayout layout =
        FitTextLines(JoinedLines(blocks), CourierAt15Pixels(), printer, area.width(), area.height());
    const qsizetype pages = PaginateTextBlocks(blocks, layout.LinesPerPage).size();
    // With a single page the comparison below would say nothing about page breaks.
    EXPECT_GE(pages, 2);
    // The line end in the pattern keeps "/Type /Pages", the page tree's own entry, out of the
    // count.
    EXPECT_EQ(bytes.count("/Type /Page\n"), pages);
}

TEST(TextLinesPrint, PageBreaksKeepBlocksTogether)
{
    const auto block = [](const QString& name, int lines) {
        QStringList block;
        for (int i = 1; i <= lines; ++i)
            block << name + QString::number(i);
        return block;
    };
    struct TCase {
        TTextBlocks Blocks;
        int LinesPerPage;
        QList<QStringList> Pages;
    };
    // In the first case 3 + 2 lines leave one of 6 free, too few for the pair "s"; in the second 4
    // + 2 fill the page exactly. In the third, "b" starts right after "a1" instead of on a new
    // page. No blocks at all still give one empty page.
    const TCase cases[] = {
        // A pair that would straddle the break moves to the next page whole.
        {{block("h", 3), block("r", 2), block("s", 2)}, 6, {{"h1", "h2", "h3", "r1", "r2"}, {"s1", "s2"}}},
        {{block("h", 4), block("r", 2)}, 6, {{"h1", "h2", "h3", "h4", "r1", "r2"}}},
        // A block longer than a page is split where the pages fill.
        {{block("a", 1), block("b", 5)}, 3, {{"a1", "b1", "b2"}, {"b3", "b4", "b5"}}},
        {{}, 3, {{}}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PaginateTextBlocks(c.Blocks, c.LinesPerPage), c.Pages) << c.LinesPerPage;
}
