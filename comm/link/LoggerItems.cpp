/*
 * Locates fixed-width items in raw logger answers and derives checks, texts and values from them.
 * No state is kept between calls. Both block checks just work out where the checksum item stands
 * and where the sum ends, then leave the comparison to CheckText. Binary payloads may hold any
 * byte, so the scans step over them by their stated length. ExpandBinaryAnswer checks first and
 * converts afterwards, which gives text that FindItem can search.
 */
#include "comm/link/LoggerItems.h"

#include "comm/records/CommRecords.h"
#include "core/base/DateHelpers.h"
#include "core/base/TextHelpers.h"

#include <cmath>

namespace {

const QByteArray BinaryItem = "6010";

// Position of the binary payload item at i ("K6010...") and its payload length, clamped to the data.
bool BinaryItemAt(const QByteArray& data, qsizetype i, int* length)
{
    // The size test comes before the length digits are read, so an item cut off by the end of the
    // data does not count as a payload item yet.
    if (data[i] != 'K' || i + ItemLength > data.size() || data.mid(i + 1, 4) != BinaryItem)
        return false;
    bool ok = false;
    *length = qMax(0, data.mid(i + 9, 3).trimmed().toInt(&ok));
    if (!ok)
        *length = 0;
    return true;
}

// Takes the text by value because the checksum digits are blanked before the sum is formed. A k23
// of -1 means no item and fails, but only after blockNumber has been reset.
bool CheckText(QByteArray text, qsizetype k23, qsizetype sumEnd, bool crcMode, int* blockNumber)
{
    if (blockNumber)
        *blockNumber = -1;
    if (k23 < 0 || k23 + ItemLength > text.size())
        return false;
    bool ok = false;
    int expected = text.mid(k23 + 4, 6).trimmed().toInt(&ok);
    // No 16-bit sum equals -1, so an unreadable checksum can never match.
    if (!ok)
        expected = -1;
    // Six blanks replace six characters, so sumEnd and the item's end stay valid.
    text.replace(k23 + 4, 6, "      ");
    if (!crcMode) {
        quint16 sum = 0;
        for (qsizetype i = 0; i < sumEnd; ++i)
            sum = quint16(sum + quint8(text[i]));
        return sum == expected;
    }
    const char digit = text[k23 + 3];
    if (digit < '1' || digit > '9')
        return false;
    // Set before the CRC is compared: a caller gets the number of a damaged block too.
    if (blockNumber)
        *blockNumber = digit - '0';
    const quint16 crc = CalcCrc16Text(text, int(k23 + ItemLength));
    // The bytes are swapped before comparing: a CRC of 0x1234 must appear in the item as 13330
    // (0x3412).
    return quint16((crc >> 8) | (crc << 8)) == expected;
}

}  // namespace

bool CheckBlock(const QByteArray& block, bool crcMode, int* blockNumber)
{
    const qsizetype cr = block.indexOf('\r');
    return CheckText(block, block.lastIndexOf("K23"), cr < 0 ? block.size() : cr, crcMode, blockNumber);
}

bool CheckBinaryBlock(const QByteArray& bytes, bool crcMode, int* blockNumber)
{
    // The last CR is taken, as payload bytes can themselves be 13.
    const qsizetype cr = bytes.lastIndexOf('\r');
    if (cr < ItemLength)
        return CheckText(bytes, -1, 0, crcMode, blockNumber);
    return CheckText(bytes, cr - ItemLength, cr, crcMode, blockNumber);
}

bool AnswerComplete(const QByteArray& data, const QByteArray& command)
{
    if (command.startsWith("F0007") && data.endsWith('*'))
        return true;
    for (qsizetype i = 0; i < data.size(); ++i) {
        int length = 0;
        if (BinaryItemAt(data, i, &length)) {
            if (i + ItemLength + length > data.size())
                return false;  // the payload is still coming
            // The loop's own increment then lands on the first byte after the payload: an item at
            // 0 with length 5 sets i to 16, and the scan goes on at 17.
            i += ItemLength + length - 1;
        } else if (data[i] == '\r') {
            return true;
        }
    }
    return false;
}

bool IsBinaryAnswer(const QByteArray& data)
{
    int length;
    for (qsizetype i = 0; i < data.size(); ++i)
        if (BinaryItemAt(data, i, &length))
            return true;
    return false;
}

QByteArray ExpandBinaryAnswer(QByteArray data, bool crcMode, int* blockNumber)
{
    const qsizetype cr = data.lastIndexOf('\r');
    // Blanks before the closing CR would shift the checksum item, which CheckBinaryBlock expects
    // in the 12 bytes directly before it.
    if (cr > 0) {
        qsizetype end = cr;
        while (end > 0 && data[end - 1] == ' ')
            --end;
        data.remove(end, cr - end);
    }
    // Ten characters are shorter than an item, so FindItem finds nothing in a failed answer.
    if (!CheckBinaryBlock(data, crcMode, blockNumber))
        return data.left(10);
    QByteArray text;
    for (qsizetype i = 0; i < data.size(); ++i) {
        int length = 0;
        if (BinaryItemAt(data, i, &length)) {
            const qsizetype start = i + ItemLength;
            const qsizetype taken = qMin<qsizetype>(length, data.size() - start);
            // The 12 characters of the payload item itself are dropped; payload bytes 0A FF appear
            // as "0AFF".
            text += data.mid(start, taken).toHex().toUpper();
            i = start + taken - 1;
        } else {
            text += data[i];
        }
    }
    return text;
}

QByteArray FindItem(const QByteArray& data, const char* code, qsizetype from)
{
    const qsizetype at = data.indexOf(code, from);
    return at < 0 || at + ItemLength > data.size() ? QByteArray() : data.mid(at, ItemLength);
}

TValueAnswer ParseValueAnswer(const QByteArray& answer, bool instantaneous, double now)
{
    TValueAnswer result;
    const QByteArray k06 = FindItem(answer, "K06");
    result.Sensor = QString::fromLatin1(k06.mid(8, 4));
    const qsizetype k20 = answer.indexOf("K20");
    // The K20 item is followed by 12 more characters, six for the raw value and six for hhmmss, so
    // 24 must be there.
    if (k20 < 0 || k20 + ItemLength + 12 > answer.size()) {
        result.Error = true;
        return result;
    }
    const int decimals = qMax(0, answer.mid(k20 + 11, 1).toInt());
    const int raw = answer.mid(k20 + 12, 6).trimmed().toInt();
    // Tested before the error ranges, so that a bit pattern is not mistaken for an error code. A
    // raw 5 shows as 0000000000000101.
    if (k06.mid(4, 4) == "9700") {
        result.Value = raw;
        result.ValueText = QString::number(quint16(raw), 2).rightJustified(16, '0');
    } else if (raw <= -32753 || raw >= 65521) {
        // Both ranges lead to the same codes: 65521 and -32767 give Err.01, 65535 and -32753 give
        // Err.15.
        const int code = raw > 0 ? raw - 65520 : 32768 - std::abs(raw);
        result.Error = true;
        result.Value = raw;
        result.ValueText = QStringLiteral("Err.") + QString::number(code).rightJustified(2, '0');
    } else {
        result.Value = raw / std::pow(10.0, decimals);
        result.ValueText = QString::number(result.Value, 'f', decimals);
    }
    if (instantaneous) {
        result.Time = now;
        return result;
    }
    const double day = ParseDotDate(QString::fromLatin1(FindItem(answer, "K28").mid(4, 8)));
    const int stationSeconds = TimeTextToSeconds(QString::fromLatin1(FindItem(answer, "K24").mid(4, 8)));
    const QString hhmmss = QString::fromLatin1(answer.mid(k20 + 18, 6));
    const int valueSeconds = TimeTextToSeconds(hhmmss.left(2) + ':' + hhmmss.mid(2, 2) + ':' + hhmmss.mid(4, 2));
    // A value of 23:30:00 read at station time 00:10:00 belongs to the day before. Without a
    // readable date Time stays 0, which ValueTimeText shows as empty.
    if (day != MissingValue)
        result.Time = day - (valueSeconds > stationSeconds ? 1 : 0) + valueSeconds / 86400.0;
    return result;
}

QString ValueTimeText(double time, double now)
{
    if (time <= 0)
        return {};
    return (std::floor(time) != std::floor(now) ? FormatDateUser(time) + QLatin1Char(' ') : QString()) +
           FormatTimeUser(time);
}

QString StationNumberFromIdent(const QByteArray& ident)
{
    const QByteArray k011 = FindItem(ident, "K011");
    const QByteArray k012 = FindItem(ident, "K012");
    // The prefix is the last two characters of K012: "07" before "12345678" gives "0712345678".
    const QByteArray prefix = k012.isEmpty() ? QByteArray("00") : k012.mid(10, 2);
    return QString::fromLatin1(prefix + k011.mid(4, 8)).toUpper();
}

QString SensorsFromIdent(const QByteArray& ident)
{
    QString sensors;
    // Each sensor adds four characters, so the joined text can be cut at fixed steps.
    for (qsizetype at = ident.indexOf("K06"); at >= 0; at = ident.indexOf("K06", at + 3))
        if (at + ItemLength <= ident.size() && ident[at + 3] != '1')
            sensors += QString::fromLatin1(ident.mid(at + 8, 4));
    return sensors;
}
