/*
 * Formats values and dates as the pages print them and places texts on a page target. Text
 * measures through the target, shifts x by the alignment and then draws; FittedText uses its
 * Measure mode to find a size before the real call. Slot measures and draws by itself, always in
 * normal weight, while the other two follow the Bold switch.
 */
#include "evaluation/reports/PageWriter.h"

#include "core/base/DisplayDates.h"
#include "evaluation/reports/ReportTexts.h"

#include <cmath>

QString FormatYearbookValue(double value, int decimals, QChar separator)
{
    if (IsReportMissing(value))
        return {};
    QString text = QString::number(value, 'f', std::max(decimals, 0)).trimmed();
    text.replace(QLatin1Char('.'), separator);
    return text;
}

QString FormatYearbookDate(double date)
{
    if (IsReportMissing(date))
        return {};
    return DisplayDateText(date);
}

double PrintedYearbookValue(double value, int decimals)
{
    return FormatYearbookValue(value, decimals, QLatin1Char('.')).toDouble();
}

int TPageWriter::FontHeight(double size)
{
    // Fractions are cut off, not rounded: size 0.333 gives 133.
    return int(std::trunc(size * FontUnit));
}

int TPageWriter::AlignedLeft(int x, int width, TPageAlign align) const
{
    switch (align) {
    case TPageAlign::Centre:
        return x - width / 2;
    case TPageAlign::Right:
        return x - width;
    default:
        return x;
    }
}

int TPageWriter::Text(int x, int y, double angle, double size, const QString& text, TPageAlign align)
{
    if (text.isEmpty())
        return 0;
    const int height = FontHeight(size);
    const int width = target.TextWidth(text, height, Bold);
    if (align != TPageAlign::Measure)
        target.Text(AlignedLeft(x, width, align), y, angle, height, Bold, text);
    return width;
}

int TPageWriter::FittedText(int x, int y, double fullSize, const QString& text, TPageAlign align,
                            int maxWidth)
{
    double size = fullSize;
    const int width = Text(0, 0, 0, size, text, TPageAlign::Measure);
    // A maxWidth of 0 or less means no limit.
    if (width > maxWidth && maxWidth > 0)
        size *= double(maxWidth) / width;
    // Glyph advances do not shrink exactly in step with the height; a second step takes the rest.
    const int fitted = Text(0, 0, 0, size, text, TPageAlign::Measure);
    if (fitted > maxWidth && maxWidth > 0)
        size *= double(maxWidth) / fitted;
    // Lowered by the ascent it lost, so it stands on the line's baseline.
    const int lowered = (FontHeight(fullSize) - FontHeight(size)) * 4 / 5;
    return Text(x, y + lowered, 0, size, text, align);
}

QRect TPageWriter::Slot(int x, int y, double angle, double size, const QString& text, TPageAlign align)
{
    const int height = FontHeight(size);
    const int width = text.isEmpty() ? EmptySlotWidth : target.TextWidth(text, height, false);
    const int left = AlignedLeft(x, width, align);
    // QRect counts both corner points as inside, so the box's width() and height() are one more
    // than the measured values.
    const QRect box(QPoint(left, y), QPoint(left + width, y + height));
    if (target.Screen())
        target.FillBox(box, QColor::fromRgb(SlotBoxColor));
    if (!text.isEmpty() && align != TPageAlign::Measure)
        target.Text(left, y, angle, height, false, text);
    return box;
}
