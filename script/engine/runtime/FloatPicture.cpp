/*
 * Formats a double as text, either by a picture or in the general form. FormatFloatPicture splits
 * the picture into sections, picks one by the sign of the value and has ReadPicture turn it into a
 * TPicture. FormatFixed or FormatExponent then renders the absolute value from that record, and
 * the sign and the literal text are put round the result at the end. The helpers work on digit
 * text that QString::number has already rounded, so no rounding is done by hand. No state is kept
 * between calls.
 */
#include "script/engine/runtime/FloatPicture.h"

#include <QStringList>
#include <cmath>
#include <cstdlib>

namespace {

// One section of a picture, read once.
struct TPicture {
    QString Prefix;
    QString Suffix;
    int IntZeros = 0;
    int DecZeros = 0;
    int DecDigits = 0;
    bool Thousands = false;
    bool HasExponent = false;
    QChar ExponentLetter;
    bool ExponentAlwaysSigned = false;
    int ExponentZeros = 0;
};

// The sections at ";" outside quotes.
QStringList SplitSections(const QString& picture)
{
    // Starts with one empty section, so even an empty picture gives the caller a front section.
    QStringList sections(1);
    QChar quote;
    for (QChar c : picture) {
        if (!quote.isNull()) {
            quote = c == quote ? QChar() : quote;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            sections.append(QString());
            continue;
        }
        // Quotes stay in the section text, because ReadPicture needs them to tell literal text
        // from placeholders.
        sections.last() += c;
    }
    return sections;
}

// Walks the section once. Literal text gathers in pending: what stands before the first digit
// placeholder becomes Prefix, what is left after the last one becomes Suffix, and text between
// placeholders is dropped.
TPicture ReadPicture(const QString& section)
{
    TPicture picture;
    bool seenDigit = false;
    bool afterPoint = false;
    QString pending; // literal text since the last digit placeholder
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == u'\'' || c == u'"') {
            const qsizetype close = section.indexOf(c, i + 1);
            // A quote without a partner runs to the end of the section.
            const int end = close < 0 ? int(section.size()) : int(close);
            pending += section.mid(i + 1, end - i - 1);
            i = end;
        } else if (c == u'0' || c == u'#') {
            if (!seenDigit) {
                picture.Prefix = pending;
            }
            seenDigit = true;
            pending.clear();
            if (afterPoint) {
                ++picture.DecDigits;
                // DecZeros is the position of the last "0" after the point, not a count of zeros:
                // "0.0##" gives DecDigits 3 and DecZeros 1, "0.##0" gives 3 and 3.
                picture.DecZeros = c == u'0' ? picture.DecDigits : picture.DecZeros;
            } else {
                picture.IntZeros += c == u'0' ? 1 : 0;
            }
        } else if (c == u'.' && !afterPoint) {
            afterPoint = true;
        } else if (c == u',') {
            picture.Thousands = true;
        } else if ((c == u'E' || c == u'e') && i + 1 < section.size() &&
                   (section.at(i + 1) == u'+' || section.at(i + 1) == u'-')) {
            picture.HasExponent = true;
            picture.ExponentLetter = c;
            picture.ExponentAlwaysSigned = section.at(i + 1) == u'+';
            i += 2;
            while (i < section.size() && section.at(i) == u'0') {
                ++picture.ExponentZeros;
                ++i;
            }
            // Steps back onto the last character consumed, since the loop's own ++i follows.
            --i;
            if (!seenDigit) {
                picture.Prefix = pending;
            }
            seenDigit = true;
            pending.clear();
        } else {
            pending += c;
        }
    }
    if (seenDigit) {
        picture.Suffix = pending;
    } else {
        picture.Prefix = pending;
    }
    return picture;
}

// The decimals beyond keep that are zeros are dropped.
QString TrimmedDecimals(QString decimals, int keep)
{
    while (decimals.size() > keep && decimals.endsWith(u'0')) {
        decimals.chop(1);
    }
    return decimals;
}

// Counts from the right: in "1234567" a separator goes in where 6 and 3 digits remain, giving
// 1,234,567.
QString Grouped(const QString& digits, QChar separator)
{
    QString out;
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += separator;
        }
        out += digits.at(i);
    }
    return out;
}

QString JoinDecimals(const QString& whole, const QString& decimals, QChar decimalSeparator)
{
    return decimals.isEmpty() ? whole : whole + decimalSeparator + decimals;
}

// Rounds to DecDigits first, then trims: 0.5 by "#.##" becomes "0.50", loses its whole "0" and its
// last zero, and ends as ".5".
QString FormatFixed(const TPicture& picture, double value, QChar decimalSeparator, QChar thousandSeparator)
{
    const QString text = QString::number(value, 'f', picture.DecDigits);
    const qsizetype point = text.indexOf(u'.');
    QString whole = point < 0 ? text : text.left(point);
    const QString decimals = point < 0 ? QString() : TrimmedDecimals(text.mid(point + 1), picture.DecZeros);
    if (whole == QLatin1String("0") && picture.IntZeros == 0) {
        whole.clear();
    }
    // Padding comes before grouping so that the added zeros are grouped too: 12 by "0,000" gives
    // "0012", then "0,012".
    whole = whole.rightJustified(picture.IntZeros, u'0');
    if (picture.Thousands) {
        whole = Grouped(whole, thousandSeparator);
    }
    return JoinDecimals(whole, decimals, decimalSeparator);
}

// The mantissa has one digit before the point whatever IntZeros says: 1234.5 by "0.00E+00" gives
// "1.23E+03".
QString FormatExponent(const TPicture& picture, double value, QChar decimalSeparator)
{
    const QString text = QString::number(value, 'e', picture.DecDigits);
    const qsizetype e = text.indexOf(u'e');
    const QString mantissa = text.left(e);
    const int exponent = text.mid(e + 1).toInt();
    const qsizetype point = mantissa.indexOf(u'.');
    const QString whole = point < 0 ? mantissa : mantissa.left(point);
    const QString decimals =
        point < 0 ? QString() : TrimmedDecimals(mantissa.mid(point + 1), picture.DecZeros);
    const QString sign = exponent < 0                   ? QStringLiteral("-")
                         : picture.ExponentAlwaysSigned ? QStringLiteral("+")
                                                        : QString();
    return JoinDecimals(whole, decimals, decimalSeparator) + picture.ExponentLetter + sign +
           QString::number(std::abs(exponent)).rightJustified(picture.ExponentZeros, u'0');
}

// Stops at the exponent letter, so only mantissa digits count.
bool HasNonZeroDigit(const QString& text)
{
    for (QChar c : text) {
        if (c >= u'1' && c <= u'9') {
            return true;
        }
        if (c == u'E' || c == u'e') {
            break;
        }
    }
    return false;
}

} // namespace

QString FormatFloatPicture(const QString& picture, double value, QChar decimalSeparator,
                           QChar thousandSeparator)
{
    const QStringList sections = SplitSections(picture);
    QString section = sections.front();
    // The section is chosen by the value before rounding. An empty second or third section falls
    // back to the first, and a negative value then still needs its minus.
    bool signShown = value < 0;
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty()) {
        section = sections[1];
        signShown = false;
    } else if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty()) {
        section = sections[2];
    }
    const TPicture read = ReadPicture(section);
    const double magnitude = std::abs(value);
    const QString number = read.HasExponent
                               ? FormatExponent(read, magnitude, decimalSeparator)
                               : FormatFixed(read, magnitude, decimalSeparator, thousandSeparator);
    // The sign follows the prefix: -5 by "$0.00" gives "$-5.00", while -0.001 gives "$0.00"
    // without a minus.
    const QString sign = signShown && HasNonZeroDigit(number) ? QStringLiteral("-") : QString();
    return read.Prefix + sign + number + read.Suffix;
}

QString FormatFloatGeneral(double value, QChar decimalSeparator)
{
    if (value == 0) {
        return QStringLiteral("0");
    }
    // One digit plus 14 decimals makes 15 significant digits. The exponent is read after this
    // rounding, so 999999999999999.9 already counts as 1E15.
    const QString scientific = QString::number(value, 'e', 14);
    const qsizetype e = scientific.indexOf(u'e');
    const int exponent = scientific.mid(e + 1).toInt();
    auto withoutTrailingZeros = [](QString text) {
        // Without a point the zeros at the end belong to the whole number and must stay.
        if (text.contains(u'.')) {
            while (text.endsWith(u'0')) {
                text.chop(1);
            }
            if (text.endsWith(u'.')) {
                text.chop(1);
            }
        }
        return text;
    };
    QString text;
    if (exponent >= 15 || exponent < -4) {
        text = withoutTrailingZeros(scientific.left(e)) + QLatin1Char('E') + QString::number(exponent);
    } else {
        // The exponent is -4 to 14 here, so the decimals range from 18 to 0; 1234.5 has exponent 3
        // and is written with 11 before trimming.
        text = withoutTrailingZeros(QString::number(value, 'f', 14 - exponent));
    }
    // Comes last because the trimming looks for ".".
    text.replace(u'.', decimalSeparator);
    return text;
}
