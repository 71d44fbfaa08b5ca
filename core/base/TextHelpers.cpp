/*
 * Converts between texts and numbers, dates and times, and holds small helpers for padding,
 * replacing, paths and streams. Number texts are read with either decimal separator: the text is
 * first brought to the one in FormatSettings, then checked character by character and converted.
 * Singles are written from their shortest digits, which are laid out and rounded as text so that
 * no binary remainder shows. Time and date texts are read by fixed character positions through
 * NumberAt. The Try functions report failure by false, and the date parsers by MissingValue.
 */
#include "core/base/TextHelpers.h"

#include <QBuffer>
#include <QFile>
#include <QIODevice>
#include <QLocale>
#include <QVarLengthArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

const QString IdentifierAlphabet = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ()-_");
const QString NumberAlphabet = QStringLiteral("0123456789Ee+-.,");

// In seconds. Each entry divides a day of 86400 s evenly (86400 / 720 = 120), but not every
// divisor is listed: 90 is refused.
constexpr int StorageIntervals[] = {1,    2,    3,    4,    5,     6,     10,    12,    15,   20,
                                    30,   60,   120,  180,  240,   300,   360,   600,   720,  900,
                                    1200, 1800, 3600, 7200, 10800, 14400, 21600, 28800, 43200, 86400};

constexpr qint64 StreamPiece = 256;

// Without leading and trailing blanks and control characters.
QString TrimControl(const QString& text)
{
    // The tests start < end and end > start keep an all-blank text in bounds; it gives an empty
    // result. A no-break space (code 160) is kept.
    qsizetype start = 0, end = text.size();
    while (start < end && text[start].unicode() <= 32)
        ++start;
    while (end > start && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(start, end - start);
}

// The number at 1-based position start of length characters; failure when it is not a number.
int NumberAt(const QString& text, int start, int length, int failure)
{
    // Callers pick failure to suit their check: -1 falls outside every range and makes the whole
    // text invalid, 0 lets a missing part count as nothing.
    int value = 0;
    return TryStrToInt(text.mid(start - 1, length), value) ? value : failure;
}

bool IsAsciiDigit(QChar c)
{
    // QChar::isDigit would also accept digits of other scripts, for which subtracting '0' gives no
    // digit value.
    return c >= u'0' && c <= u'9';
}

// The platform's float conversion in the system's convention: optional blanks, sign, digits with
// at most one decimal separator, an optional exponent.
bool TextToFloat(const QString& text, QChar decimalSeparator, double& value)
{
    QString s = TrimControl(text);
    // Built on the stack: imports convert a value per line.
    QVarLengthArray<QChar, 64> normal;
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        normal.append(s[i++]);
    // Counted on both sides of the separator, so "5," and ",5" are numbers but a lone separator is
    // not.
    int mantissaDigits = 0;
    while (i < s.size() && IsAsciiDigit(s[i])) {
        normal.append(s[i++]);
        ++mantissaDigits;
    }
    if (i < s.size() && s[i] == decimalSeparator) {
        // The copy always gets a point, as it is read in the C locale whatever separator the
        // system uses.
        normal.append(u'.');
        ++i;
        while (i < s.size() && IsAsciiDigit(s[i])) {
            normal.append(s[i++]);
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return false;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        normal.append(u'e');
        ++i;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
            normal.append(s[i++]);
        int exponentDigits = 0;
        while (i < s.size() && IsAsciiDigit(s[i])) {
            normal.append(s[i++]);
            ++exponentDigits;
        }
        // An "e" without digits, as in "12e", makes the whole text invalid instead of being
        // ignored.
        if (exponentDigits == 0)
            return false;
    }
    // Anything left over refuses the text: a unit, an inner blank or a second separator.
    if (i != s.size())
        return false;
    bool ok = false;
    static const QLocale c = QLocale::c();
    const double read = c.toDouble(QStringView(normal.constData(), normal.size()), &ok);
    // A failed read leaves value as it was, so callers can keep a default in it.
    if (!ok || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

}  // namespace

// ---- Texts

QString Blanks(int count)
{
    return count > 0 ? QString(count, u' ') : QString();
}

QString PadLeft(const QString& text, int width, QChar fill)
{
    if (width <= 0)
        return QString();
    // A longer text is cut at its right end: "12345" to width 3 gives "123". IntToZeroPadded and
    // MakeIdentifierText inherit this.
    if (text.size() >= width)
        return text.left(width);
    return QString(width - text.size(), fill) + text;
}

QString PadRight(const QString& text, int width, QChar fill)
{
    if (width <= 0)
        return QString();
    if (text.size() >= width)
        return text.left(width);
    return text + QString(width - text.size(), fill);
}

QString TrimPadRight(const QString& text, int width, QChar fill)
{
    // Unlike PadRight this never cuts: a trimmed text longer than width is returned whole.
    QString trimmed = TrimControl(text);
    if (trimmed.size() < width)
        trimmed += QString(width - trimmed.size(), fill);
    return trimmed;
}

QString LeftChars(const QString& text, int count)
{
    // QString::left returns the whole text for a negative count; the clamp makes it empty instead.
    // RightChars does the same.
    return text.left(std::max(0, count));
}

QString RightChars(const QString& text, int count)
{
    return text.right(std::max(0, count));
}

void ReplaceFirst(QString& text, const QString& oldText, const QString& newText)
{
    // An empty oldText would be found at position 0 and newText put in front.
    if (oldText.isEmpty())
        return;
    qsizetype at = text.indexOf(oldText);
    if (at >= 0)
        text.replace(at, oldText.size(), newText);
}

void ReplaceAllText(QString& text, const QString& oldText, const QString& newText)
{
    // An empty oldText is found at every position, so the loop below would never end.
    if (oldText.isEmpty())
        return;
    qsizetype from = 0;
    for (;;) {
        qsizetype at = text.indexOf(oldText, from);
        if (at < 0)
            return;
        text.replace(at, oldText.size(), newText);
        // The search goes on behind the inserted text, so replacing "a" by "aa" ends and new text
        // is not replaced again.
        from = at + newText.size();
    }
}

QString IntToZeroPadded(qint64 number, int width)
{
    return PadLeft(QString::number(number), width, u'0');
}

QString BitsToText(quint32 value, int count)
{
    QString result;
    // Shifting a 32-bit value by 32 or more is undefined, so places beyond bit 31 are written as
    // "0" without a shift. BitsToText(5, 4) gives "0101".
    for (int bit = count - 1; bit >= 0; --bit)
        result += (bit < 32 && (value >> bit) & 1u) ? u'1' : u'0';
    return result;
}

QChar BoolToTF(bool flag)
{
    return flag ? u'T' : u'F';
}

QString MakeIdentifierText(const QString& text, int width)
{
    // Characters outside the alphabet are dropped, not replaced: "ab 1/c" with width 6 becomes
    // "AB1C" and then "00AB1C". A text with nothing left becomes "1", so the result is never just
    // padding.
    QString result;
    for (QChar c : text.toUpper()) {
        if (IdentifierAlphabet.contains(c))
            result += c;
    }
    if (result.isEmpty())
        result = QStringLiteral("1");
    return PadLeft(result, width, u'0');
}

void AppendBackslash(QString& path)
{
    // An empty path becomes "/" here, while WithTrailingSlash leaves an empty folder empty.
    if (!path.endsWith(u'/'))
        path += u'/';
}

QString WithTrailingSlash(const QString& folder)
{
    return folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}

QString WithoutTrailingSlash(const QString& folder)
{
    // A lone "/" is kept, since without it the root would turn into an empty path.
    return folder.endsWith(u'/') && folder.size() > 1 ? folder.chopped(1) : folder;
}

// ---- Numbers

QString LocalizeDecimalSeparator(const QString& text)
{
    return LocalizeDecimalSeparator(text, FormatSettings().DecimalSeparator);
}

QString LocalizeDecimalSeparator(const QString& text, QChar separator)
{
    QString result = text;
    if (separator == u'.' || separator == u',') {
        QChar other = separator == u'.' ? u',' : u'.';
        // Only the first foreign separator is changed. With "," as separator "1.234,5" becomes
        // "1,234,5", which TextToFloat refuses for its second separator, so grouped thousands are
        // not misread.
        qsizetype at = result.indexOf(other);
        if (at >= 0)
            result[at] = separator;
    }
    return result;
}

double StrToFloatLocal(const QString& text)
{
    double value = 0;
    if (!TryStrToFloatLocal(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

bool TryStrToFloatLocal(const QString& text, double& value)
{
    return TextToFloat(LocalizeDecimalSeparator(text), FormatSettings().DecimalSeparator, value);
}

bool InSingleRange(double value)
{
    // False for infinity and also for NaN, as a comparison with NaN is false.
    return std::abs(value) <= double(std::numeric_limits<float>::max());
}

bool TryStrToSingleLocal(const QString& text, float& value)
{
    // Read as a double first, because converting a double beyond the largest single to float is
    // undefined. value changes only on success.
    double read = 0;
    if (!TryStrToFloatLocal(text, read) || !InSingleRange(read))
        return false;
    value = float(read);
    return true;
}

double StrToFloatTolerant(const QString& text, double defaultValue)
{
    // Drops what cannot belong to a number, so "12.5 mm" is read as 12.5. If what is kept still
    // does not form a number, defaultValue is returned.
    QString kept;
    for (QChar c : text) {
        if (NumberAlphabet.contains(c))
            kept += c;
    }
    double value = 0;
    return !kept.isEmpty() && TryStrToFloatLocal(kept, value) ? value : defaultValue;
}

namespace {

// A single's shortest round-trip digits with "." ("-0.1", "518910.3"); in fixed notation when
// fixed is set or the number is not unwieldy in it, else in exponent form ("1e-05").
// 64 characters hold every single in either notation, with room for one more digit.
struct TShortestDigits {
    char Text[64];
    int Length;
};

TShortestDigits ShortestDigits(float value, bool fixed)
{
    TShortestDigits d;
    const float magnitude = std::abs(value);
    // Zero has its own test, as it lies below 1e-4 and would otherwise take the exponent form.
    fixed = fixed || magnitude == 0 || (magnitude >= 1e-4f && magnitude < 1e15f);
    if (!fixed || !std::isfinite(value)) {
        // Infinity and NaN have no digits to lay out and come here even with fixed set. One
        // character of Text stays free for a carry in RoundDigits.
        d.Length = int(std::to_chars(d.Text, d.Text + sizeof d.Text - 1, value).ptr - d.Text);
        return d;
    }
    // The shortest digits come from the exponent form and are laid out here: the fixed form of
    // to_chars gives a large single's binary digits (3e20 as 300000006012263202816).
    char scientific[32];
    char* end = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific).ptr;
    const char* e = std::find(scientific, end, 'e');
    int exponent = 0;
    // from_chars accepts no leading "+", so it is skipped; a "-" is left for it to read.
    std::from_chars(e + 1 + (e[1] == '+'), end, exponent);
    char digits[16];
    int count = 0;
    for (const char* c = scientific; c < e; ++c)
        if (*c >= '0' && *c <= '9')
            digits[count++] = *c;
    d.Length = 0;
    // Minus zero is not below zero, so it is written without a sign.
    if (value < 0)
        d.Text[d.Length++] = '-';
    if (exponent < 0) {
        d.Text[d.Length++] = '0';
        d.Text[d.Length++] = '.';
        // The exponent less one gives the zeros after the point: 1.5e-3 has digits "15" and
        // exponent -3, so two zeros are written and the text is "0.0015".
        for (int i = -1; i > exponent; --i)
            d.Text[d.Length++] = '0';
        for (int i = 0; i < count; ++i)
            d.Text[d.Length++] = digits[i];
        return d;
    }
    // Digits "5189103" with exponent 5 give "518910" here and ".3" below. Where the digits run out
    // first, zeros fill the whole part: 3e20 is a 3 and twenty zeros.
    for (int i = 0; i <= exponent; ++i)
        d.Text[d.Length++] = i < count ? digits[i] : '0';
    if (count > exponent + 1) {
        d.Text[d.Length++] = '.';
        for (int i = exponent + 1; i < count; ++i)
            d.Text[d.Length++] = digits[i];
    }
    return d;
}

QString WithSystemSeparator(const char* text, int length)
{
    QString result = QString::fromLatin1(text, length);
    // A null separator leaves the point in place.
    const QChar separator = FormatSettings().DecimalSeparator;
    if (!separator.isNull() && separator != u'.')
        result.replace(u'.', separator);
    return result;
}

// Rounds the fixed digits half away from zero to decimals places; the carry runs left over the
// digits and past the point ("9.995" to two places gives "10.00").
void RoundDigits(TShortestDigits& d, int decimals)
{
    char* text = d.Text;
    const int point = int(std::find(text, text + d.Length, '.') - text);
    // Length after rounding. With no decimals the point goes too. When there is no point, or no
    // digit beyond this length, there is nothing to round.
    const int kept = point + (decimals > 0 ? 1 + decimals : 0);
    if (point == d.Length || kept >= d.Length)
        return;
    // The first dropped digit alone decides, which rounds halves away from zero for both signs.
    const bool roundUp = text[point + 1 + decimals] >= '5';
    d.Length = kept;
    int at = kept - 1;
    for (; roundUp && at >= 0; --at) {
        if (text[at] == '.' || text[at] == '-')
            continue;
        if (text[at] != '9') {
            ++text[at];
            break;
        }
        text[at] = '0';
    }
    // The loop runs off the front only when every kept digit was a 9 and is now 0. The digits then
    // move one place right, behind a sign, to make room for the 1: "-9.5" to no places goes from
    // "-0" to "-10".
    if (roundUp && at < 0) {
        const int first = text[0] == '-' ? 1 : 0;
        std::copy_backward(text + first, text + d.Length, text + d.Length + 1);
        text[first] = '1';
        ++d.Length;
    }
}

// The single's shortest decimal rounded to decimals places: trailing zeros dropped, or with fixed
// filled up to decimals places; a rounded zero has no sign.
QString RoundedSingleText(float value, int decimals, bool fixed)
{
    if (!std::isfinite(value))
        return SingleToText(value);
    // With at most 20 places the longest text, 39 whole digits with sign and point, takes 61
    // characters and fits Text.
    decimals = std::clamp(decimals, 0, 20);
    // Rounding the shortest decimal and not the binary value gives what a reader of the number
    // expects: 1.005f is really 1.00499999523, yet two places give "1.01".
    TShortestDigits d = ShortestDigits(value, true);
    RoundDigits(d, decimals);
    char* text = d.Text;
    int point = int(std::find(text, text + d.Length, '.') - text);
    if (fixed && decimals > 0) {
        if (point == d.Length)
            text[d.Length++] = '.';
        while (d.Length - point - 1 < decimals)
            text[d.Length++] = '0';
    } else if (point < d.Length) {
        // Runs only when there is a point, which stops the loop, so the zeros of "100" are kept.
        // "3.00" shrinks to "3." and then loses the point.
        while (text[d.Length - 1] == '0')
            --d.Length;
        if (text[d.Length - 1] == '.')
            --d.Length;
    }
    // -0.04 to one place is "-0.0" after rounding and must not show as a negative zero.
    if (text[0] == '-' && std::all_of(text + 1, text + d.Length, [](char c) { return c == '0' || c == '.'; }))
        return WithSystemSeparator(text + 1, d.Length - 1);
    return WithSystemSeparator(text, d.Length);
}

}  // namespace

QString SingleToText(float value)
{
    const TShortestDigits d = ShortestDigits(value, false);
    return WithSystemSeparator(d.Text, d.Length);
}

QString SingleToText(float value, int maxDecimals)
{
    return RoundedSingleText(value, maxDecimals, false);
}

QString SingleToFixedText(float value, int decimals)
{
    return RoundedSingleText(value, decimals, true);
}

qint32 HexToIntSigned(const QString& text, bool isSigned)
{
    // The sign comes from the first digit given, not from a fixed width: signed "FF" is -1, "7F"
    // is 127 and "0FF" is 255. Empty or invalid text also answers -1, so the result alone does not
    // tell that apart from a real -1.
    QString s = TrimControl(text).toUpper();
    if (s.isEmpty())
        return -1;
    quint32 value = 0;
    for (QChar c : s) {
        int digit;
        if (IsAsciiDigit(c))
            digit = c.unicode() - u'0';
        else if (c >= u'A' && c <= u'F')
            digit = c.unicode() - u'A' + 10;
        else
            return -1;
        value = value * 16u + quint32(digit);
    }
    if (isSigned && (s[0] >= u'8')) {
        // 16 to the number of digits: "FF" is 255 - 256. For eight digits the power wraps to 0,
        // and value already holds the two's complement bits.
        quint32 power = 1;
        for (qsizetype i = 0; i < s.size(); ++i)
            power *= 16u;
        value -= power;
    }
    return qint32(value);
}

// ---- Positional time and date texts

namespace {

// Hours, minutes and seconds at characters 1-2, 4-5 and 7-8, each read only when the text
// reaches that far; a missing part counts 0, a part that is not a number counts unreadable.
void ReadTimeText(const QString& text, int unreadable, int& hours, int& minutes, int& seconds)
{
    hours = text.size() >= 2 ? NumberAt(text, 1, 2, unreadable) : 0;
    minutes = text.size() >= 5 ? NumberAt(text, 4, 2, unreadable) : 0;
    seconds = text.size() >= 8 ? NumberAt(text, 7, 2, unreadable) : 0;
}

}  // namespace

bool IsValidTimeText(const QString& text)
{
    int h, m, s;
    // Unreadable parts become -1 and fail the range test, while missing parts count 0, so "12" and
    // even an empty text are valid. 24:00:00 is accepted as the end of a day.
    ReadTimeText(text, -1, h, m, s);
    bool inDay = h >= 0 && h <= 23 && m >= 0 && m <= 59 && s >= 0 && s <= 59;
    return inDay || (h == 24 && m == 0 && s == 0);
}

int TimeTextToSeconds(const QString& text)
{
    int h, m, s;
    // Nothing is checked here: an unreadable part counts 0, and "24:00:00" gives 86400. Use
    // IsValidTimeText first where that matters.
    ReadTimeText(text, 0, h, m, s);
    return h * 3600 + m * 60 + s;
}

QString SecondsToTimeText(int seconds)
{
    // Whole days are dropped, so 86400 gives "00:00:00".
    return IntToZeroPadded(seconds / 3600 % 24, 2) + u':' + IntToZeroPadded(seconds / 60 % 60, 2) + u':' +
           IntToZeroPadded(seconds % 60, 2);
}

TDateTime ParseDotDate(const QString& text)
{
    int year = -1;
    if (text.size() >= 10) {
        year = NumberAt(text, 7, 4, -1);
    } else {
        // In the short form the sixth character may be a century digit in place of the second dot.
        // "24.12998" has digit 9 and year 98, giving 98 + 900 + 1000 = 1998; "24.12005" first
        // gives 1005, which is below 1500 and becomes 2005.
        int century = text.size() >= 6 && IsAsciiDigit(text[5]) ? text[5].unicode() - u'0' : -1;
        int yy = NumberAt(text, 7, 2, -1);
        if (yy >= 0) {
            if (century < 0) {
                // With no century digit, 50 to 99 mean 1950 to 1999 and 00 to 49 mean 2000 to
                // 2049.
                year = yy >= 50 ? 1900 + yy : 2000 + yy;
            } else {
                year = yy + century * 100 + 1000;
                if (year < 1500)
                    year += 1000;
            }
        } else {
            year = yy;
        }
    }
    // The length test also refuses a seven-character text, whose single year digit would have been
    // read as a year.
    if (text.size() < 8 || year < 0)
        return MissingValue;
    TDateTime date = 0;
    if (!TryEncodeDate(year, NumberAt(text, 4, 2, -1), NumberAt(text, 1, 2, -1), date))
        return MissingValue;
    return date;
}

QString DateToDDMMYY(TDateTime date)
{
    int year, month, day;
    DecodeDate(date, year, month, day);
    return IntToZeroPadded(day, 2) + IntToZeroPadded(month, 2) + IntToZeroPadded(year % 100, 2);
}

QString DateToDottedDDMMYY(TDateTime date)
{
    QString text = DateToDDMMYY(date);
    return text.left(2) + u'.' + text.mid(2, 2) + u'.' + text.mid(4);
}

TDateTime ParseCompactDateTime(const QString& text)
{
    TDateTime date = 0;
    // Year, month and day must be readable, but the time may be cut short: "20240131" is midnight
    // and "202401311200" adds 43200 / 86400 = 0.5.
    if (!TryEncodeDate(NumberAt(text, 1, 4, -1), NumberAt(text, 5, 2, -1), NumberAt(text, 7, 2, -1), date))
        return MissingValue;
    int hours = NumberAt(text, 9, 2, 0);
    int minutes = NumberAt(text, 11, 2, 0);
    int seconds = NumberAt(text, 13, 2, 0);
    return date + double(hours * 3600 + minutes * 60 + seconds) / 86400.0;
}

bool IsLeapYearOfDate(TDateTime date)
{
    return IsLeapYear(YearPartOf(date));
}

int DayOfYearRounded(TDateTime t)
{
    // The time of day takes part in the rounding: 18:00 on 1 January is 1.75 and counts as day 2.
    return int(std::nearbyint(t - FirstDayOfYear(t) + 1));
}

TDateTime YearStartOf(TDateTime date)
{
    return FirstDayOfYear(date);
}

TDateTime DayOfTimeStampTenths(TDateTime t)
{
    double day = WholePart(t);
    // A stamp that falls on midnight closes the day before: 45000.0 belongs to day 44999, 45000.5
    // to day 45000. Comparing on the tenth grid lets a stamp a tiny fraction after midnight count
    // as midnight too.
    return TenthIndex(t) == 0 ? day - 1 : day;
}

bool IsValidStorageInterval(int seconds)
{
    return std::find(std::begin(StorageIntervals), std::end(StorageIntervals), seconds) !=
           std::end(StorageIntervals);
}

// ---- Streams and files

int ReadStreamToString(QIODevice& stream, QByteArray& text, qint64 size)
{
    // Zero reads nothing; any other size reads on until the stream gives a short piece.
    if (size == 0)
        return 0;
    int total = 0;
    char piece[StreamPiece];
    for (;;) {
        // A read error answers -1; taken as 0 it adds nothing and ends the loop as a short piece.
        // 600 bytes come as 256, 256 and 88.
        qint64 read = std::max<qint64>(0, stream.read(piece, StreamPiece));
        text.append(piece, read);
        total += int(read);
        if (read < StreamPiece)
            return total;
    }
}

void WriteStringToStream(const QByteArray& text, QIODevice& stream, qint64 length)
{
    // length is capped at the text's size, so data never runs past its end; a negative length
    // writes nothing.
    qint64 remaining = std::min<qint64>(length, text.size());
    const char* data = text.constData();
    while (remaining >= StreamPiece) {
        stream.write(data, StreamPiece);
        data += StreamPiece;
        remaining -= StreamPiece;
    }
    if (remaining > 0)
        stream.write(data, remaining);
}

int WriteStringToMemoryStream(const QByteArray& text, QBuffer& stream)
{
    if (text.isEmpty())
        return 0;
    // A failed write answers -1 and is reported as 0 bytes.
    return int(std::max<qint64>(0, stream.write(text)));
}

void FreeFileStreamAndClose(std::unique_ptr<QFile>& stream)
{
    // The caller's pointer is empty afterwards, so a second call does nothing.
    if (!stream)
        return;
    stream->close();
    stream.reset();
}

bool DeleteFileForced(const QString& fileName)
{
    QFile file(fileName);
    // Windows refuses to delete a read-only file, so write permission is added first. For a
    // missing file remove answers false.
    if (file.exists())
        file.setPermissions(file.permissions() | QFile::WriteOwner);
    return file.remove();
}

bool IsEnglishUSLocale()
{
    const QLocale& locale = FormatSettings().Locale;
    return locale.language() == QLocale::English && locale.territory() == QLocale::UnitedStates;
}
