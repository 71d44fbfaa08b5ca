#pragma once

// Texts of the yearbook pages: sizes in font units (size 1.0 = 400 logical units high), the
// alignment to x, the bold switch, and the editable text slots that record where they were
// drawn. Numbers and dates are written as the pages print them.

#include "evaluation/reports/PageTarget.h"

// "" for the missing value, else the value with the page's decimals and decimal separator.
QString FormatYearbookValue(double value, int decimals, QChar separator);
// "" for the missing value, else the date in the short date format.
QString FormatYearbookDate(double date);
// A value as it is printed, read back (marks compare printed values).
double PrintedYearbookValue(double value, int decimals);

class TPageWriter {
public:
    static constexpr int FontUnit = 400;
    static constexpr int EmptySlotWidth = 500;
    static constexpr QRgb SlotBoxColor = 0xFFE0E0E0;

    explicit TPageWriter(TPageTarget& target) : target(target) {}

    TPageTarget& Target() { return target; }
    bool Bold = false;

    // Writes text with its top at y; returns its width (0 for an empty text, which draws nothing).
    int Text(int x, int y, double angle, double size, const QString& text, TPageAlign align);
    // Text at fullSize, made smaller (and lowered onto the line) where it would be wider than
    // maxWidth; returns its width.
    int FittedText(int x, int y, double fullSize, const QString& text, TPageAlign align, int maxWidth);
    // An editable text in normal weight; an empty one still takes a 500-unit box one font height
    // high. On the screen a grey box lies behind it. Returns the box (after alignment).
    QRect Slot(int x, int y, double angle, double size, const QString& text, TPageAlign align);

    static int FontHeight(double size);

private:
    int AlignedLeft(int x, int width, TPageAlign align) const;
    TPageTarget& target;
};
