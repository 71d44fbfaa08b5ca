#pragma once

// Plain text lines on paper, one printed line per text line and never wrapped: the font shrinks
// until the widest line fits the printable width, and each page takes the lines that fit. Lines
// come in blocks that a page break does not split (unless a block is longer than a page).

#include <QFont>
#include <QList>
#include <QStringList>

class QPaintDevice;
class QPrinter;

using TTextBlocks = QList<QStringList>;

struct TTextLinesLayout {
    QFont Font;            // sized in points for the device
    double LineHeight = 0; // device pixels
    int LinesPerPage = 1;
};

// The font (its size taken as on a 96 dpi screen when given in pixels, never larger) and line
// pitch that fit every line into width x height device pixels of the device.
TTextLinesLayout FitTextLines(const QStringList& lines, const QFont& font, const QPaintDevice& device,
                              double width, double height);

// The blocks' lines page by page: a block that does not fit the rest of a page starts the next.
QList<QStringList> PaginateTextBlocks(const TTextBlocks& blocks, int linesPerPage);

// The blocks' lines one after the other.
QStringList JoinedLines(const TTextBlocks& blocks);

// Prints the blocks from the top left of each page's printable area, with 15 mm margins.
void PrintTextBlocks(const TTextBlocks& blocks, const QFont& font, QPrinter& printer);
