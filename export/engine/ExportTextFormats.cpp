/*
 * Turns times, numbers and texts into bytes of the Windows-1252 code page, mostly by appending to
 * a string the caller owns. A TExportDateTimeFormat parses its format once into tokens, and
 * AppendTo, Format and MidnightAs24 replay them through Append. The date and time separators are
 * therefore fixed at construction, while month and day names are taken from the locale at each
 * output. Numbers go through AppendFixed, which rounds on the decimal text itself;
 * AppendFixedDigits adds leading zeros to its result.
 */
#include "export/engine/ExportTextFormats.h"

#include "core/base/DateHelpers.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// The width is a minimum: 7 at width 2 gives "07", while 2024 at width 2 stays whole, so the
// caller shortens years itself.
void AppendNumber(std::string& out, int value, int width)
{
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    const int length = int(result.ptr - digits);
    if (length < width)
        out.append(size_t(width - length), '0');
    out.append(digits, result.ptr);
}

// Length of the run of the letter c (any case) at position i.
int RunLength(const QString& format, int i, QChar c)
{
    // Pass c in upper case, since only the format's character is converted.
    int n = 0;
    while (i + n < format.size() && format.at(i + n).toUpper() == c)
        ++n;
    return n;
}

// Near the end of the format mid returns a shorter text, which simply does not match.
bool StartsWithNoCase(const QString& format, int i, const char* text)
{
    return format.mid(i, int(std::strlen(text))).compare(QLatin1String(text), Qt::CaseInsensitive) == 0;
}

} // namespace

std::string ToExportCodePage(const QString& text)
{
    // ASCII characters have the same bytes in UTF-8 and Windows-1252, so such texts need no
    // encoder.
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        return text.toStdString();
    QStringEncoder encoder("windows-1252", QStringConverter::Flag::Default);
    return QByteArray(encoder(text)).toStdString();
}

QString FromExportCodePage(const std::string& bytes)
{
    QStringDecoder decoder("windows-1252");
    return decoder(QByteArray::fromStdString(bytes));
}

TExportDateTimeFormat::TExportDateTimeFormat(const QString& format, TStart start)
{
    const TFormatSettings& settings = FormatSettings();
    // Neighbouring literals are joined into one token, which leaves Append fewer steps.
    auto literal = [this](const std::string& text) {
        if (!tokens.empty() && tokens.back().Kind == TKind::Literal)
            tokens.back().Text += text;
        else
            tokens.push_back({TKind::Literal, 0, text});
    };
    // Decides whether "m" means minutes or a month; a format that continues after an hour starts
    // with it set.
    bool afterHour = start == TStart::AfterHour;
    for (int i = 0; i < format.size();) {
        const QChar c = format.at(i);
        const QChar u = c.toUpper();
        if (c == u'"' || c == u'\'') {
            const int close = format.indexOf(c, i + 1);
            // An unclosed quote takes the rest of the format, and the index then lies past the end
            // and stops the loop.
            const int end = close < 0 ? int(format.size()) : close;
            literal(ToExportCodePage(format.mid(i + 1, end - i - 1)));
            i = end + 1;
            continue;
        }
        // "am/pm" and "a/p"; "ap" as the system's own time formats write it.
        const int marker = StartsWithNoCase(format, i, "am/pm") ? 5
                           : StartsWithNoCase(format, i, "a/p") ? 3
                           : StartsWithNoCase(format, i, "ap")  ? 2
                                                                : 0;
        if (marker > 0) {
            // The width tells the forms apart: 1 writes "A" or "P", 2 writes "AM" or "PM".
            tokens.push_back({TKind::AmPm, marker == 3 ? 1 : 2, {}});
            // Applies to the whole format, so an hour written before the marker also counts to 12.
            twelveHour = true;
            i += marker;
            continue;
        }
        // A run of one letter forms one token; other characters are taken singly.
        const int run = u.isLetter() ? RunLength(format, i, u) : 1;
        switch (u.unicode()) {
        case u'Y':
            tokens.push_back({TKind::Year, run <= 2 ? 2 : 4, {}});
            break;
        case u'M':
            // In "hh:mm" the second run means minutes, in "dd/mm" the month. Three or more letters
            // always give the month's name.
            if (afterHour && run <= 2)
                tokens.push_back({TKind::Minute, run, {}});
            else
                tokens.push_back({run <= 2 ? TKind::Month : TKind::MonthName, std::min(run, 4), {}});
            break;
        case u'D':
            tokens.push_back({run <= 2 ? TKind::Day : TKind::DayName, std::min(run, 4), {}});
            break;
        case u'H':
            tokens.push_back({TKind::Hour, std::min(run, 2), {}});
            break;
        case u'N':
            tokens.push_back({TKind::Minute, std::min(run, 2), {}});
            break;
        case u'S':
            tokens.push_back({TKind::Second, std::min(run, 2), {}});
            break;
        case u'Z':
            // One or two letters write the milliseconds without padding, three or more write three
            // digits.
            tokens.push_back({TKind::Milli, run >= 3 ? 3 : 1, {}});
            break;
        case u'/':
            literal(ToExportCodePage(QString(settings.DateSeparator)));
            break;
        case u':':
            literal(ToExportCodePage(QString(settings.TimeSeparator)));
            break;
        default:
            literal(ToExportCodePage(format.mid(i, run)));
            break;
        }
        // Only letters change the flag, so the separator between "hh" and "mm" does not break the
        // link.
        if (u.isLetter())
            afterHour = u == u'H';
        i += run;
    }
}

void TExportDateTimeFormat::AppendTo(std::string& out, double t) const
{
    Append(out, t, false);
}

// Time 0 supplies zero minutes and seconds while each hour token writes "24"; date tokens would
// show day 0.
std::string TExportDateTimeFormat::MidnightAs24() const
{
    std::string out;
    Append(out, 0, true);
    return out;
}

void TExportDateTimeFormat::Append(std::string& out, double t, bool hourAs24) const
{
    int year, month, day, hour, minute, second, msec;
    DecodeDateTime(t, year, month, day, hour, minute, second, msec);
    for (const TToken& token : tokens) {
        switch (token.Kind) {
        case TKind::Literal:
            out += token.Text;
            break;
        case TKind::Year:
            AppendNumber(out, token.Width == 2 ? year % 100 : year, token.Width);
            break;
        case TKind::Month:
            AppendNumber(out, month, token.Width);
            break;
        case TKind::MonthName:
            // Width 3 stands for the short name, width 4 for the full one.
            out += ToExportCodePage(FormatSettings().Locale.monthName(
                month, token.Width == 3 ? QLocale::ShortFormat : QLocale::LongFormat));
            break;
        case TKind::Day:
            AppendNumber(out, day, token.Width);
            break;
        case TKind::DayName: {
            // Day 0 gives 5 + 1 = 6, Saturday; day 2 gives 7 % 7 + 1 = 1, Monday.
            const int weekday = (DayNumber(t) + 5) % 7 + 1; // 1 Monday; day 0 was a Saturday
            out += ToExportCodePage(FormatSettings().Locale.dayName(
                weekday, token.Width == 3 ? QLocale::ShortFormat : QLocale::LongFormat));
            break;
        }
        case TKind::Hour:
            // On the 12-hour clock 0 becomes 12, 12 stays 12 and 13 becomes 1.
            if (hourAs24)
                out += "24";
            else
                AppendNumber(out, twelveHour ? (hour + 11) % 12 + 1 : hour, token.Width);
            break;
        case TKind::Minute:
            AppendNumber(out, minute, token.Width);
            break;
        case TKind::Second:
            AppendNumber(out, second, token.Width);
            break;
        case TKind::Milli:
            AppendNumber(out, msec, token.Width);
            break;
        case TKind::AmPm:
            out += token.Width == 2 ? (hour < 12 ? "AM" : "PM") : (hour < 12 ? "A" : "P");
            break;
        }
    }
}

// Goes through the code page and back, so the text shows what an export would contain.
QString TExportDateTimeFormat::Format(double t) const
{
    std::string out;
    AppendTo(out, t);
    return FromExportCodePage(out);
}

// Fills on the left and never shortens a longer text. The width counts bytes, which equal
// characters in this code page.
void AppendPadded(std::string& out, const std::string& text, size_t width, char fill)
{
    if (text.size() < width)
        out.append(width - text.size(), fill);
    out += text;
}

char ExportDecimalSeparator(int choice)
{
    switch (choice) {
    case 1:
        return '.';
    case 2:
        return ',';
    default:
        // A system separator other than the comma falls back to the point.
        return FormatSettings().DecimalSeparator == u',' ? ',' : '.';
    }
}

// Puts "24" in place of everything before the first separator and formats the rest at midnight:
// "hh:mm:ss" leaves "mm:ss" and gives "24:00:00" with ":" as separator.
std::string MidnightAs24Text(const QString& timeFormat)
{
    const QChar separator = FormatSettings().TimeSeparator;
    int first = -1;
    for (int i = 0; i < timeFormat.size() && first < 0; ++i) {
        const QChar c = timeFormat.at(i);
        if (c == u'"' || c == u'\'') {
            const int close = timeFormat.indexOf(c, i + 1);
            // Quoted text is skipped so that a colon inside it is not taken for the separator; the
            // loop's increment then steps past the closing quote.
            i = close < 0 ? int(timeFormat.size()) : close;
        } else if (c == u':' || c == separator) {
            first = i;
        }
    }
    if (first < 0)
        return "24:00:00";
    // What follows the first separator follows the hour, so "mm" there counts minutes.
    const TExportDateTimeFormat rest(timeFormat.mid(first + 1), TExportDateTimeFormat::TStart::AfterHour);
    return "24" + ToExportCodePage(QString(separator)) + ToExportCodePage(rest.Format(0));
}

void AppendFixed(std::string& out, double value, int decimals, char decimalSeparator)
{
    // A damaged day block can hold a float that is no number: it gets a word, as number formats
    // write it.
    if (!std::isfinite(value)) {
        out += std::isnan(value) ? "NAN" : value < 0 ? "-INF" : "INF";
        return;
    }
    // The exact decimal expansion with guard digits, rounded here half away from zero, as number
    // formats round: 12.5 with no decimals is 13.
    char text[512];
    // The largest double has 309 integer digits, so even with 10 decimals, 20 guard digits, sign
    // and point it needs 341 characters.
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals + 20);
    if (result.ec != std::errc()) {
        out += "0";
        return;
    }
    const bool negative = text[0] == '-';
    char* digits = text + (negative ? 1 : 0);
    char* point = std::find(digits, result.ptr, '.');
    // Without decimals the point itself is dropped as well.
    char* end = decimals > 0 ? point + 1 + decimals : point;
    // The first digit cut off decides. 2.675 is stored slightly below that value, so with two
    // decimals it gives 2.67.
    const bool up = point + 1 + decimals < result.ptr && point[1 + decimals] >= '5';
    bool carry = up;
    // Adds one to the last kept digit and carries leftwards across the point: 9.996 with two
    // decimals turns "9.99" into "0.00" with a carry left over, written below as a leading 1.
    for (char* p = end - 1; carry && p >= digits; --p) {
        if (*p == '.')
            continue;
        carry = *p == '9';
        *p = carry ? '0' : char(*p + 1);
    }
    // Keeps -0.004 with two decimals from reading "-0.00". A pending carry is not zero: -9.96 with
    // one decimal holds "0.0" here but becomes "-10.0".
    const bool zero = std::all_of(digits, end, [](char c) { return c == '0' || c == '.'; }) && !carry;
    if (negative && !zero)
        out += '-';
    if (carry)
        out += '1';
    for (const char* p = digits; p != end; ++p)
        out += *p == '.' ? decimalSeparator : *p;
}

// Zeros go between the sign and the digits: -5.25 with three integer digits and one decimal gives
// "-005.3". A number with more integer digits stays whole.
void AppendFixedDigits(std::string& out, double value, int integerDigits, int decimals, char decimalSeparator)
{
    std::string number;
    AppendFixed(number, value, decimals, decimalSeparator);
    const size_t sign = number[0] == '-' ? 1 : 0;
    // With decimals, the word for a value that is no number has no separator; the failed search
    // then makes the width huge and no zeros are added.
    const size_t integerEnd = decimals > 0 ? number.find(decimalSeparator) : number.size();
    const size_t width = integerEnd - sign;
    if (width < size_t(integerDigits))
        number.insert(sign, size_t(integerDigits) - width, '0');
    out += number;
}
