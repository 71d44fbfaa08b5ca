#pragma once

// The sonde's frames: address, function code, data length, data and the ModBus CRC-16 (low byte
// first). Replies are kept whole, address byte and CRC included.

#include <QByteArray>
#include <QString>
#include <cstdint>

constexpr int SondeMaxFrame = 260;

// CRC-16 of the ModBus standard (reflected 0xA001, start 0xFFFF), table driven.
std::uint16_t ModbusCrc16(const char* bytes, int count);
inline std::uint16_t ModbusCrc16(const QByteArray& bytes) { return ModbusCrc16(bytes.constData(), int(bytes.size())); }

// A request frame; data beyond 255 bytes cannot be expressed and is cut.
QByteArray BuildSondeFrame(std::uint8_t address, std::uint8_t function, const QByteArray& data);

// A received frame of at least 5 bytes whose last two bytes are the CRC of the others.
bool SondeFrameValid(const QByteArray& frame);

// A frame whose length byte (or, for an exception reply with bit 7 of its function byte, the
// fixed five bytes) says it is all there, with a valid CRC: no need to wait for the line to fall
// silent.
bool SondeFrameComplete(const QByteArray& frame);

// "129: Invalid Password" for the exception code of a reply.
QString SondeExceptionText(int code);

// Byte helpers for the fixed-offset fields of a reply.
inline std::uint8_t ReplyByte(const QByteArray& reply, int offset)
{
    return offset >= 0 && offset < reply.size() ? std::uint8_t(reply[offset]) : 0;
}
std::uint32_t ReplyUInt32(const QByteArray& reply, int offset);
float ReplyFloat(const QByteArray& reply, int offset);
// A text field: at most width bytes from offset, cut at the first zero byte (Latin-1).
QString ReplyText(const QByteArray& reply, int offset, int width);
// Text in the character set of the sonde's terminal (OEM code page 850), as units come.
QString SondeOemText(QByteArrayView bytes);
// A text field as ReplyText, in that character set.
QString OemReplyText(const QByteArray& reply, int offset, int width);
// A text cut to width characters and padded with zero bytes to width.
QByteArray PadField(const QString& text, int width);
