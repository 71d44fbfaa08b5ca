/*
 * Writes and reads values at fixed columns of a text cell. The number packers turn their value
 * into text and leave the placing to PutTextColumn, which pads, cuts and overwrites exactly its
 * own columns. The readers cut the same columns out again and fall back to a default where a
 * number does not parse. FloatToGeneralText does not depend on the locale, so a cell written on
 * one machine reads the same on another.
 */
#include "core/stations/CellColumns.h"

#include "core/base/MessageService.h"
#include "core/base/TextHelpers.h"

#include <QLocale>
#include <charconv>
#include <cmath>

// ---- Column packers

void PutTextColumn(QString& cell, int column, int width, const QString& text)
{
    if (column < 1 || width < 1)
        return;
    // A cell too short for the column grows with blanks; otherwise width characters replace width
    // characters and its length stays.
    if (cell.size() < column - 1 + width)
        cell = cell.leftJustified(column - 1 + width, QLatin1Char(' '));
    cell.replace(column - 1, width, text.left(width).leftJustified(width, QLatin1Char(' ')));
}

void PutIntColumn(QString& cell, int column, int width, int value)
{
    QString text = QString::number(value);
    // A number too long for its columns becomes nines instead of losing digits: 12345 in width 4
    // is written as "9999".
    if (text.size() > width)
        text = QString(width, QLatin1Char('9'));
    PutTextColumn(cell, column, width, text.rightJustified(width, QLatin1Char(' ')));
}

QString FloatToGeneralText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0");
    // 15 significant digits, rounded, with the exponent of the rounded value.
    // to_chars ignores the C locale, which the application sets from the user's environment.
    char buffer[40];
    // One digit before the point and 14 after it make the 15; the sign is dropped here and put
    // back at the end.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 14);
    const QString text = QString::fromLatin1(buffer, end.ptr - buffer);
    const int e = text.indexOf(QLatin1Char('e'));
    QString digits = text.left(e).remove(QLatin1Char('.'));
    const int exponent = text.mid(e + 1).toInt();
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);

    QString result;
    // With digits "12345", exponent 3 gives "1234.5" and exponent -2 gives "0.012345"; exponent -7
    // is below the limit and gives "1.2345E-7".
    if (exponent >= 15 || exponent < -5) {
        result = digits.left(1);
        if (digits.size() > 1)
            result += QLatin1Char('.') + digits.mid(1);
        result += QLatin1Char('E') + QString::number(exponent);
    } else if (exponent >= 0) {
        if (digits.size() <= exponent + 1)
            result = digits.leftJustified(exponent + 1, QLatin1Char('0'));
        else
            result = digits.left(exponent + 1) + QLatin1Char('.') + digits.mid(exponent + 1);
    } else {
        result = QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + digits;
    }
    return value < 0 ? QLatin1Char('-') + result : result;
}

void PutFloatColumn(QString& cell, int column, int width, double value)
{
    // The longest text, such as "-1.23456789012345E-308", has 22 characters, so at
    // PackedFloatWidth nothing is cut.
    PutTextColumn(cell, column, width, FloatToGeneralText(value).rightJustified(width, QLatin1Char(' '), true));
}

// ---- Column readers

QString GetTextColumn(const QString& cell, int column, int width)
{
    if (column < 1 || width < 1)
        return QString();
    return cell.mid(column - 1, width).leftJustified(width, QLatin1Char(' '));
}

int GetIntColumn(const QString& cell, int column, int width, int defaultValue)
{
    bool ok = false;
    // Columns past the end of a short cell give an empty text, which reads as the default.
    const int value = cell.mid(column - 1, width).trimmed().toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool GetFlagColumn(const QString& cell, int column)
{
    return cell.mid(column - 1, 1) == QLatin1String("T");
}

bool TryParseCellFloat(const QString& text, double& value)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Cells written where "," was the decimal separator read the same.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // Infinity and NaN are refused too, and value then keeps what the caller put there.
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

double GetFloatColumnTolerant(const QString& cell, int column, int width, double defaultValue)
{
    return StrToFloatTolerant(cell.mid(column - 1, width), defaultValue);
}

double GetFloatColumn(const QString& cell, int column, int width, double defaultValue, const QString& context,
                      const QString& field)
{
    double value = defaultValue;
    if (TryParseCellFloat(cell.mid(column - 1, width), value))
        return value;
    LogProgramLine(QStringLiteral("%1: %2 holds \"%3\", which is not a number; %4 is used instead.")
                       .arg(context, field, cell.mid(column - 1, width).trimmed(), FloatToGeneralText(defaultValue)));
    return defaultValue;
}
