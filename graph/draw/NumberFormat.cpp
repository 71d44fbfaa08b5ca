#include "graph/draw/NumberFormat.h"

#include "core/base/DateHelpers.h"

#include <algorithm>
#include <cmath>

QString FormatFloatPattern(double value, const QString& pattern)
{
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    const int decimals = point < 0 ? 0 : int(pattern.mid(point + 1).count(QLatin1Char('0')));
    QString text = QString::number(std::abs(value), 'f', decimals);
    if (decimals > 0)
        text.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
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
    const int room = value < 0 ? width - 1 : width;
    if (text.size() < room)
        text.prepend(QString(room - text.size(), fill));
    if (value < 0)
        text.prepend(QLatin1Char('-'));
    return text;
}
