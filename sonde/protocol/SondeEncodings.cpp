/*
 * Turns the sonde's 16-byte values into text and typed text back into such values, as a format
 * field directs. Both ways begin with ParseSondeFormat, whose result selects the type and how many
 * bytes are read or stored; PrintfDirective then builds a fresh directive from it, so the field
 * itself never reaches snprintf. A typed float passes through the same directive before it is
 * stored, so that it matches what would be shown. Numbers occupy the value's first bytes in the
 * host's byte order. No state is kept between calls.
 */
#include "sonde/protocol/SondeEncodings.h"

#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"

#include <QVarLengthArray>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr TDateTime UnixEpoch = 25569.0;  // 1970-01-01 in days since 1899-12-30
// Caps width and precision, so that padding alone cannot fill Printf's 160-byte buffer.
constexpr int MaxWidth = 64;

// A short value reads as if padded with zero bytes.
template <typename T>
T ValueAs(const QByteArray& value)
{
    T result{};
    std::memcpy(&result, value.constData(), size_t(qBound<qsizetype>(0, value.size(), qsizetype(sizeof result))));
    return result;
}

// Overwrites the first bytes and leaves the rest; value must already hold at least sizeof number
// bytes.
template <typename T>
void Store(QByteArray& value, T number)
{
    std::memcpy(value.data(), &number, sizeof number);
}

// A printf directive, built on the stack: values are formatted by the thousand in a download.
using TDirective = QVarLengthArray<char, 32>;

// A width or precision (never negative).
void AppendNumber(TDirective& directive, int number)
{
    // Digits are filled in from the end: 42 puts '2' at index 11 and '4' at index 10, then the
    // last two characters are appended. The do loop makes 0 give "0".
    char digits[12];
    int n = 0;
    do {
        digits[sizeof digits - 1 - n++] = char('0' + number % 10);
        number /= 10;
    } while (number > 0);
    directive.append(digits + sizeof digits - n, n);
}

// The checked printf directive of a parsed field for one conversion (zero-terminated).
TDirective PrintfDirective(const TSondeFormat& format, char conversion)
{
    // An L adds no length modifier, since callers pass an int, unsigned or double that suits the
    // bare conversion: "%-8.3lf" becomes "%-8.3f".
    TDirective directive;
    directive.append('%');
    for (const QChar c : format.Flags)
        directive.append(c.toLatin1());
    if (format.Width >= 0)
        AppendNumber(directive, format.Width);
    if (format.Precision >= 0) {
        directive.append('.');
        AppendNumber(directive, format.Precision);
    }
    directive.append(conversion);
    directive.append('\0');
    return directive;
}

// The type of number must suit the conversion in the directive; snprintf cannot check it.
template <typename T>
QString Printf(const TDirective& directive, T number)
{
    char buffer[160];
    // The process keeps the C library's numbers in the "C" locale (KeepCNumbers): always a point.
    const int n = std::snprintf(buffer, sizeof buffer, directive.constData(), number);
    // snprintf returns the length the whole text would need, or a negative number on failure. The
    // clamp keeps the read inside the buffer and turns a failure into an empty text.
    return QString::fromLatin1(buffer, qBound(0, n, int(sizeof buffer) - 1));
}

// The bit of each letter A..Z in the upper-case field.
std::uint32_t UpperLetters(const QString& field)
{
    std::uint32_t letters = 0;
    const auto add = [&letters](char16_t c) {
        if (c >= u'A' && c <= u'Z')
            letters |= 1u << (c - u'A');
    };
    bool ascii = true;
    for (const QChar c : field) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
        add(c.unicode() >= u'a' && c.unicode() <= u'z' ? char16_t(c.unicode() - 32) : c.unicode());
    }
    // Outside ASCII upper case can add letters ("\u00df" gives "SS"): the full mapping decides.
    if (!ascii) {
        // Starts again, because the loop above stopped part way through the field.
        letters = 0;
        for (const QChar c : field.toUpper())
            add(c.unicode());
    }
    return letters;
}

bool HasLetter(std::uint32_t letters, char letter) { return letters & (1u << (letter - 'A')); }

bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// A run of ASCII digits from at as a number; 0 when it does not fit an int.
int DigitRun(const QString& field, qsizetype& at)
{
    qint64 value = 0;
    bool fits = true;
    for (; at < field.size() && IsAsciiDigit(field[at]); ++at) {
        value = value * 10 + (field[at].unicode() - u'0');
        // The loop goes on after an overflow so that at still ends behind the whole run and
        // parsing can continue there. Resetting value keeps it within 64 bits.
        if (value > INT_MAX) {
            fits = false;
            value = 0;
        }
    }
    return fits ? int(value) : 0;
}

QString TimeText(const TSondeFormat& format, const QByteArray& value)
{
    const TDateTime t = SondeTimeToDateTime(ValueAs<std::int32_t>(value));
    // With both L and H in the field the date wins, as Long is tested first.
    if (format.Long)
        return FormatDateUser(t);
    if (format.High)
        return FormatTimeUser(t);
    return FormatDateUser(t) + QLatin1Char(' ') + FormatTimeUser(t);
}

}  // namespace

TDateTime SondeTimeToDateTime(std::int32_t sondeTime) { return UnixEpoch + sondeTime / 86400.0; }

std::int32_t DateTimeToSondeTime(TDateTime t)
{
    // Rounds to milliseconds before dropping the fraction: a day count is a binary fraction, so a
    // whole second can come out a hair low and would otherwise lose a full second. 1500 ms gives
    // 1, -1500 ms gives -1.
    const qint64 ms = std::llround((t - UnixEpoch) * double(MSecsPerDay));
    return std::int32_t(qBound<qint64>(qint64(INT32_MIN), ms / 1000, qint64(INT32_MAX)));
}

TSondeFormat ParseSondeFormat(const QString& field)
{
    TSondeFormat format;
    // Letters anywhere in the field count, not just those after the "%": "%lf" yields L and F,
    // hence a 64-bit float.
    const std::uint32_t letters = UpperLetters(field);
    // The first letter found in this order decides, also when a later one is in the field.
    static const std::pair<char, TSondeType> order[] = {
        {'C', TSondeType::Char}, {'F', TSondeType::Float}, {'E', TSondeType::Float}, {'I', TSondeType::Int},
        {'U', TSondeType::UInt}, {'X', TSondeType::Hex},   {'S', TSondeType::Text},  {'T', TSondeType::Time}};
    for (const auto& [letter, type] : order)
        if (HasLetter(letters, letter)) {
            format.Type = type;
            format.Letter = type == TSondeType::Float ? (letter == 'F' ? 'f' : (field.contains('E') ? 'E' : 'e'))
                            : type == TSondeType::Int  ? 'd'
                            : type == TSondeType::UInt ? 'u'
                                                       : 'X';
            break;
        }
    format.Long = HasLetter(letters, 'L');
    format.High = HasLetter(letters, 'H');
    // The first "%", then flags of "-+ 0", the width digits and a "." with the precision digits.
    qsizetype at = field.indexOf(QLatin1Char('%'));
    // Without a "%" the type and the L and H flags still stand, so a field "F" formats as "%f".
    if (at < 0)
        return format;
    const qsizetype flags = ++at;
    // A leading "0" is taken as a flag, so "%08.3f" gives the flags "0", width 8 and precision 3.
    while (at < field.size() && QStringView(u"-+ 0").contains(field[at]))
        ++at;
    format.Flags = field.mid(flags, at - flags);
    if (at < field.size() && IsAsciiDigit(field[at]))
        format.Width = qMin(DigitRun(field, at), MaxWidth);
    // A "." without digits gives precision 0, as in printf.
    if (at < field.size() && field[at] == QLatin1Char('.'))
        format.Precision = qMin(DigitRun(field, ++at), MaxWidth);
    return format;
}

QString FormatSondeValue(const QString& field, const QByteArray& value)
{
    // Only the number types use the directive; characters, texts and times ignore flags, width and
    // precision.
    const TSondeFormat format = ParseSondeFormat(field);
    switch (format.Type) {
    case TSondeType::Char: return QString(QChar(uchar(value.isEmpty() ? 0 : value[0])));
    case TSondeType::Float:
        return format.Long ? Printf(PrintfDirective(format, format.Letter), ValueAs<double>(value))
                           : Printf(PrintfDirective(format, format.Letter), double(ValueAs<float>(value)));
    // Without L just the first byte counts: FF reads as -1 here, but as 255 for UInt.
    case TSondeType::Int:
        return format.Long ? Printf(PrintfDirective(format, 'd'), ValueAs<std::int32_t>(value))
                           : Printf(PrintfDirective(format, 'd'), int(ValueAs<std::int8_t>(value)));
    case TSondeType::UInt:
        return format.Long ? Printf(PrintfDirective(format, 'u'), ValueAs<std::uint32_t>(value))
                           : Printf(PrintfDirective(format, 'u'), unsigned(ValueAs<std::uint8_t>(value)));
    case TSondeType::Hex:
        return format.Long ? Printf(PrintfDirective(format, 'X'), ValueAs<std::uint32_t>(value))
                           : Printf(PrintfDirective(format, 'X'), unsigned(ValueAs<std::uint8_t>(value)));
    case TSondeType::Text: {
        // A text that fills all 16 bytes has no terminating zero, so the size limits it first.
        QByteArray text = value.left(SondeValueSize);
        if (const qsizetype zero = text.indexOf('\0'); zero >= 0)
            text.truncate(zero);
        return QString::fromLatin1(text);
    }
    case TSondeType::Time: return TimeText(format, value);
    case TSondeType::None: break;
    }
    return {};
}

QByteArray EncodeSondeValue(const QString& text, const QString& field)
{
    QByteArray value(SondeValueSize, '\0');
    const TSondeFormat format = ParseSondeFormat(field);
    const auto fail = [&text] { throw EConvertError(QStringLiteral("'%1' is not a valid value").arg(text)); };
    switch (format.Type) {
    case TSondeType::Char: value[0] = text.isEmpty() ? '\0' : char(text.at(0).toLatin1()); break;
    case TSondeType::Float: {
        double typed = 0;
        if (!TryStrToFloatLocal(text, typed) || (!format.Long && !InSingleRange(typed)))
            fail();
        // 3.14159 under "%6.2f" prints as "  3.14" and is stored as 3.14. If the printed text does
        // not read back, the typed number is stored unrounded.
        bool ok = false;
        // Rounded to the field's precision, as the sonde would show it.
        const double rounded = Printf(PrintfDirective(format, format.Letter), typed).trimmed().toDouble(&ok);
        if (format.Long)
            Store(value, ok ? rounded : typed);
        else
            Store(value, float(ok ? rounded : typed));
        break;
    }
    case TSondeType::Int:
    case TSondeType::UInt:
    case TSondeType::Hex: {
        bool ok = false;
        QString digits = text.trimmed();
        qint64 number = 0;
        if (format.Type == TSondeType::Hex) {
            if (digits.startsWith(QLatin1Char('$')))
                digits.remove(0, 1);
            number = digits.toLongLong(&ok, 16);
        } else {
            number = digits.toLongLong(&ok, 10);
        }
        // One range serves signed and unsigned: with L, -1 and 4294967295 both store four FF
        // bytes, and the field's type decides how they read.
        if (!ok || number < INT32_MIN || number > qint64(UINT32_MAX))
            fail();
        if (format.Long)
            Store(value, std::uint32_t(number));
        else
            value[0] = char(number & 0xFF);
        break;
    }
    case TSondeType::Text: {
        const QByteArray bytes = text.toLatin1().left(SondeValueSize);
        std::memcpy(value.data(), bytes.constData(), size_t(bytes.size()));
        break;
    }
    case TSondeType::Time:
    case TSondeType::None: break;
    }
    return value;
}

QByteArray SondeFloatValue(float value)
{
    QByteArray bytes(SondeValueSize, '\0');
    Store(bytes, value);
    return bytes;
}

int SondeFormatDecimals(const QString& field)
{
    // Measuring real output also covers printf's default: "%f" gives "0.000000" and so 6. For
    // "0.00" it is size 4 - point 1 - 1 = 2. An unknown type gives an empty text and 0.
    const QString text = FormatSondeValue(field, QByteArray(SondeValueSize, '\0')).trimmed();
    qsizetype point = text.indexOf(QLatin1Char(','));
    if (point < 0)
        point = text.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : int(text.size() - point - 1);
}

bool IsParameterOfUnitSystem(int handle, int depthUnit)
{
    // Handles outside these two ranges give false, even when depthUnit is 0.
    const bool variant = (handle >= 18 && handle <= 20) || (handle >= 25 && handle <= 33);
    if (!variant)
        return false;
    if (depthUnit == 0)
        return true;
    // 18..20 run through the variants 1, 2, 3; 25..33 repeat them in threes.
    const int which = handle <= 20 ? handle - 17 : (handle - 25) % 3 + 1;
    // Handle 19 gives 2, and handle 29 gives (29 - 25) % 3 + 1 = 2 as well.
    return which == depthUnit;
}

QString TrimmedDecimals(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    // Without this test 100 with no decimals would lose its zeros. "3.000" becomes "3." and then
    // "3".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // -0.0004 with 3 decimals prints as "-0.000" and is trimmed to "-0", which is shown without
    // its sign.
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}
