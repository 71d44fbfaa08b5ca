/*
 * Builds and checks the sonde's frames and reads fields out of replies. A frame is address,
 * function, data length, data and a CRC with its low byte first, so one without data has 5 bytes.
 * The link builds requests here and tests what it receives; the readers then pick numbers and
 * texts from a reply by byte offset.
 */
#include "sonde/link/SondeFrame.h"

#include <QStringDecoder>
#include <array>
#include <cstring>

namespace {

// The standard's two tables, as its reference implementation computes them from 0xA001.
struct TCrcTables {
    std::array<std::uint8_t, 256> High{};
    std::array<std::uint8_t, 256> Low{};
    TCrcTables()
    {
        for (int i = 0; i < 256; ++i) {
            // Entry i is the CRC step for the single byte i; for i = 1 the eight shifts end at
            // 0xC0C1, stored as Low 0xC1 and High 0xC0.
            std::uint16_t crc = std::uint16_t(i);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? std::uint16_t((crc >> 1) ^ 0xA001) : std::uint16_t(crc >> 1);
            Low[size_t(i)] = std::uint8_t(crc & 0xFF);
            High[size_t(i)] = std::uint8_t(crc >> 8);
        }
    }
};

const TCrcTables& CrcTables()
{
    // A local static is built on first use, and by one thread only even if several ask at once.
    static const TCrcTables tables;
    return tables;
}

}  // namespace

std::uint16_t ModbusCrc16(const char* bytes, int count)
{
    const TCrcTables& tables = CrcTables();
    std::uint8_t low = 0xFF, high = 0xFF;
    for (int i = 0; i < count; ++i) {
        // The 16-bit register is kept as two bytes: the low one picks the entry, and the high one
        // moves down into its place.
        const std::uint8_t index = low ^ std::uint8_t(bytes[i]);
        low = high ^ tables.Low[index];
        high = tables.High[index];
    }
    return std::uint16_t(high << 8 | low);
}

QByteArray BuildSondeFrame(std::uint8_t address, std::uint8_t function, const QByteArray& data)
{
    // The length must fit into one byte, so data beyond 255 bytes is cut off.
    const QByteArray body = data.left(255);
    QByteArray frame;
    frame.reserve(body.size() + 5);
    frame.append(char(address)).append(char(function)).append(char(body.size())).append(body);
    const std::uint16_t crc = ModbusCrc16(frame);
    frame.append(char(crc & 0xFF)).append(char(crc >> 8));
    return frame;
}

bool SondeFrameValid(const QByteArray& frame)
{
    if (frame.size() < 5)
        return false;
    const std::uint16_t crc = ModbusCrc16(frame.constData(), int(frame.size()) - 2);
    return ReplyByte(frame, int(frame.size()) - 2) == (crc & 0xFF) && ReplyByte(frame, int(frame.size()) - 1) == crc >> 8;
}

bool SondeFrameComplete(const QByteArray& frame)
{
    if (frame.size() < 5)
        return false;
    // In an exception reply the third byte is a code, not a length, so its size is fixed at 5.
    // Otherwise a length of 55 means 60 bytes.
    const int expected = (ReplyByte(frame, 1) & 0x80) ? 5 : 5 + ReplyByte(frame, 2);
    return frame.size() == expected && SondeFrameValid(frame);
}

QString SondeExceptionText(int code)
{
    const char* meaning = "?";
    switch (code) {
    case 1: meaning = "Illegal Function"; break;
    case 2: meaning = "Illegal Data Address"; break;
    case 3: meaning = "Illegal Data Value"; break;
    case 128: meaning = "Security Violation"; break;
    case 129: meaning = "Invalid Password"; break;
    case 130: meaning = "Query Format Error"; break;
    case 131: meaning = "Calibration Error"; break;
    default: break;
    }
    return QStringLiteral("%1: %2").arg(code).arg(QLatin1String(meaning));
}

std::uint32_t ReplyUInt32(const QByteArray& reply, int offset)
{
    std::uint32_t value = 0;
    // The lowest byte comes first: 78 56 34 12 (hex) gives 0x12345678.
    for (int i = 3; i >= 0; --i)
        value = value << 8 | ReplyByte(reply, offset + i);
    return value;
}

float ReplyFloat(const QByteArray& reply, int offset)
{
    const std::uint32_t bits = ReplyUInt32(reply, offset);
    float value;
    // Copying the bits keeps the float's pattern as sent; a cast would convert the integer's value
    // instead.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

namespace {

// At most width bytes from offset, up to the first zero byte.
QByteArrayView ReplyField(const QByteArray& reply, int offset, int width)
{
    if (offset < 0 || offset >= reply.size())
        return {};
    // As QByteArray::mid: a negative width takes the rest.
    const qsizetype rest = reply.size() - offset;
    // The width is limited to what is left, as sliced must stay within the bytes: offset 46 and
    // width 5 in a 48-byte reply give 2 bytes. The view points into reply and must not outlive it.
    const QByteArrayView field = QByteArrayView(reply).sliced(offset, width < 0 ? rest : qMin<qsizetype>(width, rest));
    const qsizetype zero = field.indexOf('\0');
    return zero >= 0 ? field.first(zero) : field;
}

} // namespace

QString ReplyText(const QByteArray& reply, int offset, int width)
{
    return QString::fromLatin1(ReplyField(reply, offset, width));
}

QString SondeOemText(QByteArrayView bytes)
{
    // Not every Qt build knows this code page; Latin-1 then stands in, which keeps at least the
    // ASCII characters right.
    QStringDecoder oem("IBM 850");
    return oem.isValid() ? oem.decode(bytes) : QString::fromLatin1(bytes);
}

QString OemReplyText(const QByteArray& reply, int offset, int width)
{
    return SondeOemText(ReplyField(reply, offset, width));
}

QByteArray PadField(const QString& text, int width)
{
    // "AB" at width 4 gets two zeros; a text that fills the width has no closing zero.
    QByteArray field = text.toLatin1().left(width);
    field.append(QByteArray(width - field.size(), '\0'));
    return field;
}
