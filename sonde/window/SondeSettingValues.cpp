/*
 * Converts between the byte values of the sonde's settings and the numbers, texts and list lines
 * that controls work with. The option functions return line indexes, and TSondeClock remembers the
 * difference between two clocks so the sonde's time can be computed without asking it again.
 */
#include "sonde/window/SondeSettingValues.h"

#include "sonde/link/SondeFrame.h"
#include "sonde/protocol/SondeEncodings.h"

QByteArray Sdi12AddressValue(bool enabled, int address)
{
    const QByteArray code = enabled ? QByteArray(1, char('0' + qBound(0, address, 9))) : QByteArray("X");
    return code.leftJustified(SondeValueSize, '\0');
}

bool Sdi12Enabled(const QByteArray& value) { return !value.startsWith('X'); }

int Sdi12Address(const QByteArray& value)
{
    // An address that is switched off or empty reads as 0, and other characters are forced into 0
    // to 9.
    return Sdi12Enabled(value) && !value.isEmpty() ? qBound(0, value[0] - '0', 9) : 0;
}

QStringList SettingOptionLines(const QString& choices, int maxChars)
{
    QStringList lines = choices.left(maxChars).split(QLatin1Char('\n'));
    for (QString& line : lines)
        line.remove(QLatin1Char('\r'));
    // Empty lines go at the end alone; those in between stay, so the indexes of later lines do not
    // shift.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

int OptionLineOfCode(const QStringList& lines, char code)
{
    for (int i = 0; i < lines.size(); ++i)
        if (!lines[i].isEmpty() && lines[i][0] == QLatin1Char(code))
            return i;
    return -1;
}

int OptionLineStartingWith(const QStringList& lines, const QString& valueText)
{
    // Each line starts with an empty text, so without this test the first line would be chosen.
    if (valueText.isEmpty())
        return -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(valueText))
            return i;
    return -1;
}

QByteArray InstrumentIdValue(const QString& id)
{
    return PadField(id.trimmed().left(InstrumentIdMaxLength), SondeValueSize);
}

QByteArray SondeClockValue(TDateTime t)
{
    const std::int32_t time = DateTimeToSondeTime(t);
    QByteArray value(SondeValueSize, '\0');
    // Stores the lowest byte first: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        value[i] = char(std::uint32_t(time) >> (8 * i) & 0xFF);
    return value;
}

TDateTime SondeClockTime(const QByteArray& value) { return SondeTimeToDateTime(std::int32_t(ReplyUInt32(value, 0))); }

// Times count in days, so 1.0 / 1440 is one minute.
bool TSondeClock::Fresh(TDateTime now) const { return offset != 0 && now - readAt <= 1.0 / 1440; }

void TSondeClock::Take(TDateTime sondeTime, TDateTime now)
{
    offset = sondeTime - now;
    readAt = now;
}
