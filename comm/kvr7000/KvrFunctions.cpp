/*
 * Turns raw logger bytes and typed text into values and back: stamps, big-endian and hexadecimal
 * numbers, addresses and date texts. The functions keep no state, so they can be called in any
 * order. Stamp decoding takes its day from KvrNumber, and address parsing goes through
 * AddressNumber, which hands "$" texts to HexToInt. A parse that fails shows it in the result, as
 * an error position or an empty optional, while KvrNumber relies on its caller.
 */
#include "KvrFunctions.h"

#include <cmath>

QString CutAtNul(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    QString cut = nul > 0 ? text.left(nul) : text;
    // Blanks go after the cut, so those just before the zero character go too.
    while (cut.endsWith(QLatin1Char(' ')))
        cut.chop(1);
    return cut;
}

TDateTime StampToDateTime(const QByteArray& stamp)
{
    if (stamp.size() < KvrStampBytes)
        return 0;
    const int day = int(KvrNumber(stamp, 0, 2));
    // The casts keep bytes above 127 from counting as negative. Bytes 9C 40 06 1E give day 40000
    // and 6 * 60 + 30 = 390 minutes, so about 40000.2708.
    const int minutes = quint8(stamp[2]) * 60 + quint8(stamp[3]);
    return day + minutes / 1440.0;
}

QByteArray DateTimeToStamp(TDateTime time)
{
    const double days = std::floor(time);
    // Rounding to whole seconds before the split absorbs the error of the fraction: 12:30 may
    // arrive as 44999.9999, which cut off would give minute 29, while 45000 gives hour 12, minute
    // 30.
    const qint64 seconds = qRound64((time - days) * 86400);
    const int day = int(days);
    QByteArray stamp(KvrStampBytes, '\0');
    stamp[0] = char((day >> 8) & 0xFF);
    stamp[1] = char(day & 0xFF);
    stamp[2] = char(seconds / 3600);
    stamp[3] = char((seconds % 3600) / 60);
    return stamp;
}

quint32 KvrNumber(const QByteArray& bytes, int offset, int count)
{
    quint32 value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | quint8(bytes[offset + i]);
    return value;
}

QString StripLeadingZeros(const QString& text)
{
    qsizetype zeros = 0;
    while (zeros < text.size() && text[zeros] == QLatin1Char('0'))
        ++zeros;
    return text.mid(zeros);
}

namespace {

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

}  // namespace

THexNumber HexToInt(const QString& text)
{
    THexNumber number;
    const bool negative = text.startsWith(QLatin1Char('-'));
    quint64 value = 0;
    for (qsizetype i = negative ? 1 : 0; i < text.size(); ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0) {
            // Value stays 0 on an error, so ErrorPosition has to be tested first. "1G2" stops with
            // position 2; a leading minus counts as a place.
            number.ErrorPosition = int(i + 1);
            return number;
        }
        value = value * 16 + quint64(digit);
    }
    number.Value = negative ? -qint64(value) : qint64(value);
    return number;
}

QString AddressText(const TKvrAddress& address)
{
    const auto hex = [](int value, int width) {
        return QString::number(value, 16).toUpper().rightJustified(width, QLatin1Char('0'));
    };
    return hex(address.Country & 0xFF, 2) + QLatin1Char('_') + hex(address.Commune, 3) + QLatin1Char('_')
        + hex(address.Receiver, 3);
}

namespace {

std::optional<int> AddressNumber(const QString& text)
{
    if (text.startsWith(QLatin1Char('$'))) {
        const THexNumber number = HexToInt(text.mid(1));
        return number.ErrorPosition == 0 ? std::optional<int>(int(number.Value)) : std::nullopt;
    }
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && !text.contains(QLatin1Char('$')) ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

std::optional<TKvrAddress> ParseKvrAddress(const QString& country, const QString& commune, const QString& receiver)
{
    const std::optional<int> c = AddressNumber(country);
    // Each field is parsed only when the one before it succeeded, so testing the last covers all
    // three.
    const std::optional<int> m = c ? AddressNumber(commune) : std::nullopt;
    const std::optional<int> r = m ? AddressNumber(receiver) : std::nullopt;
    if (!r)
        return std::nullopt;
    return TKvrAddress{*c, *m, *r};
}

QString KvrDateText(TDateTime time)
{
    int year, month, day, hour, minute, second, msec;
    DecodeDateTime(time, year, month, day, hour, minute, second, msec);
    return QStringLiteral("%1.%2.%3").arg(day, 2, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0')).arg(year, 4, 10, QLatin1Char('0'));
}

QString KvrClockText(TDateTime time, bool withSeconds)
{
    int year, month, day, hour, minute, second, msec;
    DecodeDateTime(time, year, month, day, hour, minute, second, msec);
    const QChar separator = FormatSettings().TimeSeparator;
    QString text = QStringLiteral("%1%2%3").arg(hour, 2, 10, QLatin1Char('0')).arg(separator).arg(minute, 2, 10, QLatin1Char('0'));
    if (withSeconds)
        text += separator + QStringLiteral("%1").arg(second, 2, 10, QLatin1Char('0'));
    return text;
}
