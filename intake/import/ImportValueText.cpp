#include "intake/import/ImportValueText.h"

#include "core/base/DateHelpers.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"

#include <charconv>
#include <cmath>

void ReadPlainMarkers(QString& text, TValueFlags& marks)
{
    int at = text.indexOf('#');
    if (at >= 0) {
        marks.Flags |= 0x4000;
        text.remove(at, 1);
    }
    at = text.indexOf('/');
    if (at >= 0) {
        marks.Flags |= 0x2000;
        text.remove(at, 1);
    }
    const int open = text.indexOf('[');
    const int close = text.indexOf(']');
    if (open >= 0 && close > open) {
        bool ok = false;
        const int status = text.mid(open + 1, close - open - 1).trimmed().toInt(&ok);
        if (ok)
            marks.Status = status;
        text.remove(open, close - open + 1);
    }
}

void ReadSondeMarkers(QString& text, TValueFlags& marks)
{
    int at = text.indexOf(QLatin1String("N/A"));
    if (at >= 0) {
        marks.Status = 16;
        marks.Flags |= 0x3000;
        text.remove(at, 3);
    }
    static const struct {
        QChar Marker;
        int Status;
    } markers[] = {{'#', 32}, {'?', 48}, {'*', 64}, {'~', 80}, {'@', 96}};
    for (const auto& m : markers) {
        at = text.indexOf(m.Marker);
        if (at >= 0) {
            marks.Status = m.Status;
            marks.Flags |= 0x2000;
            text.remove(at, 1);
        }
    }
    QString kept;
    for (QChar c : text)
        if (c == '+' || c == ',' || c == '-' || c == '.' || c.isDigit() || c == 'E')
            kept += c;
    text = kept;
}

std::uint16_t FinishPlainFlags(const TValueFlags& marks)
{
    return marks.Status > 0 && marks.Status < 256 ? std::uint16_t(marks.Flags + marks.Status) : marks.Flags;
}

std::uint16_t FinishSondeFlags(const TValueFlags& marks)
{
    return std::uint16_t((FinishPlainFlags(marks) & 0xF0FF) | 0x100);
}

TValueTextKind ReadValueNumber(const QString& text, double& value)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("---") || t.compare(QLatin1String("NAN"), Qt::CaseInsensitive) == 0) {
        value = 0;
        return TValueTextKind::Missing;
    }
    const int dollar = t.indexOf('$');
    if (dollar >= 0) {
        bool ok = false;
        const qlonglong number = t.mid(dollar + 1).toLongLong(&ok, 16);
        if (!ok || !t.left(dollar).trimmed().isEmpty())
            return TValueTextKind::BadHex;
        value = double(number);
        return TValueTextKind::Hex;
    }
    return ReadStorableNumber(t, value) ? TValueTextKind::Number : TValueTextKind::Unreadable;
}

namespace {

// The plain numbers of import files, read without the general reader's copies: a sign, digits
// and at most one separator, "." or ",", which the general reader takes for the decimal one as
// well. Both readers round correctly, so they give the same value. False, with value untouched,
// for any other text.
bool ReadPlainDecimal(QStringView text, double& value)
{
    const QChar local = FormatSettings().DecimalSeparator;
    if (local != u'.' && local != u',')
        return false;
    char digits[64];
    qsizetype length = 0;
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text[0] == u'-';
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+'))
        ++i;
    bool separatorSeen = false;
    int digitCount = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (length >= qsizetype(sizeof digits))
            return false;
        if (c >= u'0' && c <= u'9') {
            digits[length++] = char(c);
            ++digitCount;
        } else if ((c == u'.' || c == u',') && !separatorSeen) {
            separatorSeen = true;
            digits[length++] = '.';
        } else {
            return false;
        }
    }
    if (digitCount == 0)
        return false;
    double read = 0;
    const std::from_chars_result result = std::from_chars(digits, digits + length, read);
    if (result.ec != std::errc() || result.ptr != digits + length)
        return false;
    value = negative ? -read : read;
    return true;
}

} // namespace

bool ReadPlainNumber(QStringView text, double& value)
{
    double read = 0;
    if (!ReadPlainDecimal(text, read) || !std::isfinite(static_cast<float>(read)))
        return false;
    value = read;
    return true;
}

bool ReadStorableNumber(const QString& text, double& value)
{
    // The series keep single-precision values: "1e39" reads as a number but cannot be stored.
    return (ReadPlainDecimal(text, value) || TryStrToFloatLocal(text, value)) &&
           std::isfinite(static_cast<float>(value));
}

namespace {

enum class TDayHalf { None, BeforeNoon, AfterNoon };

// Takes the marker of a 12-hour clock from either end of the time text: the system's own texts or
// those the export formats write ("AM"/"PM", "A"/"P"), in any case.
TDayHalf TakeDayHalfMarker(QStringView& text)
{
    if (text.isEmpty() || (text.front().isDigit() && text.back().isDigit()))
        return TDayHalf::None; // the usual 24-hour text, read by the million
    const QLocale& locale = FormatSettings().Locale;
    const QString markers[][2] = {{locale.amText(), locale.pmText()},
                                  {QStringLiteral("AM"), QStringLiteral("PM")},
                                  {QStringLiteral("A"), QStringLiteral("P")}};
    for (const auto& pair : markers)
        for (int half = 0; half < 2; ++half) {
            const QString& marker = pair[half];
            if (marker.isEmpty() || marker.size() >= text.size())
                continue;
            const bool atEnd = text.endsWith(marker, Qt::CaseInsensitive);
            if (!atEnd && !text.startsWith(marker, Qt::CaseInsensitive))
                continue;
            text = (atEnd ? text.chopped(marker.size()) : text.mid(marker.size())).trimmed();
            return half == 0 ? TDayHalf::BeforeNoon : TDayHalf::AfterNoon;
        }
    return TDayHalf::None;
}

} // namespace

bool ReadTimeOfDay(QStringView text, double& fraction)
{
    text = text.trimmed();
    const TDayHalf half = TakeDayHalfMarker(text);
    QString withColons;
    const QChar separator = FormatSettings().TimeSeparator;
    if (!separator.isNull() && separator != u':' && text.contains(separator)) {
        withColons = text.toString().replace(separator, u':');
        text = withColons;
    }
    // Hours, minutes and seconds, split at ":" without a list of parts.
    QStringView parts[3];
    int count = 0;
    for (QStringView rest = text;;) {
        if (count == 3)
            return false; // a fourth part
        const qsizetype colon = rest.indexOf(u':');
        parts[count++] = colon < 0 ? rest : rest.left(colon);
        if (colon < 0)
            break;
        rest = rest.mid(colon + 1);
    }
    bool ok = false;
    const int hour = parts[0].toInt(&ok);
    if (!ok)
        return false;
    int minute = 0;
    if (count > 1 && !(minute = parts[1].toInt(&ok), ok))
        return false;
    double second = 0;
    if (count > 2) {
        // "nan" and "inf" are no seconds: NaN would pass every range check below.
        if (!ReadPlainNumber(parts[2], second) && !ReadStorableNumber(parts[2].toString(), second))
            return false;
    }
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second >= 60)
        return false;
    if (half != TDayHalf::None && (hour < 1 || hour > 12))
        return false;
    // 12 AM is midnight, 12 PM noon.
    const int hourOfDay = half == TDayHalf::None ? hour : hour % 12 + (half == TDayHalf::AfterNoon ? 12 : 0);
    fraction = (hourOfDay * 3600 + minute * 60 + second) / 86400.0;
    return true;
}

namespace {

// The short forms of import times written out as "h:mm[:ss]": a leading ":" gets its hours, and
// a text without separators of four to six digits or a single "0" gets its colons.
QString SeparatedImportTime(QStringView text, QChar separator)
{
    QString t = text.toString();
    if (t.startsWith(u':'))
        t.prepend(QLatin1String("00"));
    if (!t.contains(separator) && !t.contains(u':')) {
        if (t.size() == 5)
            t.prepend(u'0');
        if (t.size() == 6)
            t = t.left(2) + u':' + t.mid(2, 2) + u':' + t.mid(4);
        else if (t.size() == 4)
            t = t.left(2) + u':' + t.mid(2);
        else if (t == QLatin1String("0"))
            t = QStringLiteral("00:00:00");
    }
    return t;
}

} // namespace

bool ReadImportTime(QStringView text, double& fraction, bool& nextDay)
{
    const QChar separator = FormatSettings().TimeSeparator;
    QString separated;
    if (text.startsWith(u':') || (!text.contains(separator) && !text.contains(u':'))) {
        separated = SeparatedImportTime(text, separator);
        text = separated;
    }
    nextDay = text.startsWith(QLatin1String("24"));
    if (nextDay) {
        fraction = 0;
        return true;
    }
    return ReadTimeOfDay(text, fraction);
}
