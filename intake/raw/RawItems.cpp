/*
 * Turns the fixed-width text of logger items into numbers, flags and times; what it knows about
 * the format comes in through the parameters, as it holds no state of its own. A K10 item fills a
 * TRawFormat, ValueItemLength derives an item's width from it, ValueItemReadable tests that many
 * characters, and DecodeValueFields splits them at the same offsets, so a change to one of the
 * three needs the others changed too. The functions taking a bare pointer do not know where the
 * text ends; the caller makes sure that the characters exist.
 */
#include "intake/raw/RawItems.h"

#include "core/base/TextHelpers.h"

#include <cstdlib>

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Hexadecimal digits as an unsigned number; -1 when one is not a digit.
int HexNumber(const char* chars, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const int d = HexDigit(chars[i]);
        if (d < 0)
            return -1;
        value = value * 16 + d;
    }
    return value;
}

// Blank and malformed fields both give the fallback. The time readers pass -1, which ValidTime
// then refuses.
int DecimalOr(const char* chars, int count, int fallback)
{
    int value = 0;
    return CharsNumber(chars, count, value) ? value : fallback;
}

// 24:00:00 is accepted as the end of a day, 86400 seconds; 24:00:01 is not.
bool ValidTime(int h, int m, int s)
{
    return (h >= 0 && h <= 23 && m >= 0 && m <= 59 && s >= 0 && s <= 59) || (h == 24 && m == 0 && s == 0);
}

} // namespace

int KItemCode(const char* item)
{
    if (item[1] < '0' || item[1] > '9' || item[2] < '0' || item[2] > '9')
        return -1;
    return (item[1] - '0') * 10 + (item[2] - '0');
}

// A sign must stand directly before the digits: " -12 " gives -12, while "- 12", "1 2" and a run
// of blanks give false and leave value untouched.
bool CharsNumber(const char* chars, int count, int& value)
{
    int i = 0;
    while (i < count && chars[i] == ' ')
        ++i;
    int end = count;
    while (end > i && chars[end - 1] == ' ')
        --end;
    bool negative = false;
    if (i < end && (chars[i] == '+' || chars[i] == '-')) {
        negative = chars[i] == '-';
        ++i;
    }
    if (i >= end)
        return false;
    long result = 0;
    for (; i < end; ++i) {
        if (chars[i] < '0' || chars[i] > '9')
            return false;
        result = result * 10 + (chars[i] - '0');
    }
    value = int(negative ? -result : result);
    return true;
}

bool PayloadNumber(TPayload payload, int from, int count, int& value)
{
    // From 5 with count 5 reads the last five of nine characters; from 6 with count 5 would pass
    // the end and is refused.
    if (from < 1 || from - 1 + count > int(payload.size()))
        return false;
    return CharsNumber(payload.data() + from - 1, count, value);
}

void ApplyFormatItem(TRawFormat& format, TPayload p)
{
    format.Decimal = p[2] == '0';
    format.Seconds = p[3] == '1' || p[0] == '1';
    format.Status = p[4] == '1';
    format.Time = p[5] == '1';
    format.Unsigned = p[7] == '1';
    format.Aperiodic = p[8] == '1';
}

// The characters between the pairs are skipped unchecked: " 06:30:00" gives 6 * 3600 + 30 * 60 =
// 23400. On false, seconds keeps its value.
bool PayloadTimeSeconds(TPayload p, int& seconds)
{
    const int h = DecimalOr(p.data() + 1, 2, -1);
    const int m = DecimalOr(p.data() + 4, 2, -1);
    const int s = DecimalOr(p.data() + 7, 2, -1);
    if (!ValidTime(h, m, s))
        return false;
    seconds = h * 3600 + m * 60 + s;
    return true;
}

int PayloadDecimals(TPayload p)
{
    const char c = p.back();
    return (c >= '0' && c <= '5') ? c - '0' : -1;
}

void AddStationNumberPart(QString& number, TPayload p)
{
    const bool firstPart = p[0] == '2';
    const QString part =
        firstPart ? PadLeft(QString::fromLatin1(p.data() + 7, 2).trimmed(), 2, u'0')
                  : PadLeft(QString::fromLatin1(p.data() + 1, 8).trimmed(), 8, u'0');
    // The length of what is there tells which part it is. A repeated part, or one that comes when
    // all 10 characters are present, changes nothing.
    if (number.isEmpty())
        number = part;
    else if (firstPart && number.size() == 8)
        number = part + number;
    else if (!firstPart && number.size() == 2)
        number += part;
    number = number.toUpper();
}

int ValueItemLength(const TRawFormat& format, TDecimalTimeForm form)
{
    // Decimal with status and a six-character time takes 6 + 3 + 6 = 15 characters; hexadecimal
    // with status and a time without seconds takes 4 + 2 + 4 = 10.
    int length = format.Decimal ? 6 : 4;
    if (format.Status)
        length += format.Decimal ? 3 : 2;
    if (format.Time) {
        if (format.Seconds)
            length += 6;
        else if (format.Decimal)
            length += form == TDecimalTimeForm::Four ? 4 : 6;
        else
            length += 4;
    }
    return length;
}

bool ValueItemReadable(const char* item, const TRawFormat& format, TDecimalTimeForm form)
{
    const int length = ValueItemLength(format, form);
    for (int i = 0; i < length; ++i) {
        const char c = item[i];
        // DecodeValueFields relies on this for hexadecimal items: HexNumber's -1 would otherwise
        // pass for a value.
        const bool ok = format.Decimal ? (c == ' ' || c == '-' || c == '+' || (c >= '0' && c <= '9'))
                                       : HexDigit(c) >= 0;
        if (!ok)
            return false;
    }
    return true;
}

void DecodeValueFields(const char* item, const TRawFormat& format, TDecimalTimeForm form, TValueFields& f)
{
    const char* v = item;
    if (format.Status) {
        f.Status = format.Decimal ? DecimalOr(v, 3, 0) : HexNumber(v, 2);
        v += format.Decimal ? 3 : 2;
    } else {
        f.Status = 0;
    }
    if (format.Decimal) {
        f.Raw = DecimalOr(v, 6, 0);
    } else {
        f.Raw = HexNumber(v, 4);
        // Sixteen-bit two's complement: FFFF is 65535 - 65536 = -1, and 7FFF stays 32767.
        if (!format.Unsigned && f.Raw >= 0x8000)
            f.Raw -= 0x10000;
    }
    f.HasTime = format.Time;
    f.TimeValid = false;
    if (!format.Time)
        return;
    const char* t = v + (format.Decimal ? 6 : 4);
    if (!format.Decimal) {
        f.Hours = HexNumber(t, 2);
        f.Minutes = HexNumber(t + 2, 2);
        f.TimeSeconds = format.Seconds ? HexNumber(t + 4, 2) : 0;
    } else if (format.Seconds) {
        f.Hours = DecimalOr(t, 2, -1);
        f.Minutes = DecimalOr(t + 2, 2, -1);
        f.TimeSeconds = DecimalOr(t + 4, 2, -1);
    } else {
        // The six-character form has one character before the hours: " 1230 " and the
        // four-character "1230" both give 12:30.
        const int hoursAt = form == TDecimalTimeForm::Four ? 0 : 1;
        f.Hours = DecimalOr(t + hoursAt, 2, -1);
        f.Minutes = DecimalOr(t + hoursAt + 2, 2, -1);
        f.TimeSeconds = 0;
    }
    f.TimeValid = ValidTime(f.Hours, f.Minutes, f.TimeSeconds);
}

int LoggerErrorNumber(int raw)
{
    // 65535 gives 15; below the range, -32753 gives 32768 - 32753 = 15 and -32768 gives 0.
    return raw > 65520 ? raw - 65520 : 32768 - std::abs(raw);
}

QString TimeTextOf(int hours, int minutes, int seconds)
{
    const QChar zero = u'0';
    return QStringLiteral("%1:%2:%3").arg(hours, 2, 10, zero).arg(minutes, 2, 10, zero).arg(seconds, 2, 10, zero);
}
