/*
 * Turns numbers into text with a set count of decimals. FormatFixedWidth gets its pattern from
 * DecimalsPattern, formats the absolute value through FormatFloatPattern and adds fill and sign
 * itself.
 */
#include "graph/draw/NumberFormat.h"

#include "core/base/DateHelpers.h"

#include <algorithm>
#include <cmath>

QString FormatFloatPattern(double value, const QString& pattern)
{
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    const QString after = point < 0 ? QString() : pattern.mid(point + 1);
    const int required = int(after.count(QLatin1Char('0')));
    const int decimals = required + int(after.count(QLatin1Char('#')));
    // Under 0.00## the value 1.5 starts as 1.5000 and loses two zeros below to become 1.50.
    QString text = QString::number(std::abs(value), 'f', decimals);
    // Decimals of "#" are shown only where they are not trailing zeros.
    for (int shown = decimals; shown > required && text.endsWith(QLatin1Char('0')); --shown)
        text.chop(1);
    // Under 0.## the value 2 has shrunk from 2.00 to a 2 with a bare point by now.
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    else if (decimals > 0)
        text.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
    // Tested on the rounded text, so -0.004 under 0.00 shows as 0.00 without a minus sign.
    const bool zero = std::all_of(text.cbegin(), text.cend(),
                                  [](QChar c) { return !c.isDigit() || c == QLatin1Char('0'); });
    if (value < 0 && !zero)
        text.prepend(QLatin1Char('-'));
    return text;
}

QString DecimalsPattern(int decimals, int maxDecimals)
{
    return QStringLiteral("0.") + QString(std::clamp(decimals, 0, maxDecimals), QLatin1Char('0'));
}

QString FormatFixedWidth(int width, int decimals, bool padWithZeros, double value)
{
    const QString pattern = DecimalsPattern(decimals);
    const QChar fill = padWithZeros ? QLatin1Char('0') : QLatin1Char(' ');
    QString text = FormatFloatPattern(std::abs(value), pattern);
    // The sign takes one of the characters: width 6, one decimal and zero fill turn -2.5 into
    // -002.5. Longer text is not cut.
    const int room = value < 0 ? width - 1 : width;
    if (text.size() < room)
        text.prepend(QString(room - text.size(), fill));
    if (value < 0)
        text.prepend(QLatin1Char('-'));
    return text;
}
