#pragma once

// Logger data built by hand for the parameter-set and output tests.

#include <QByteArray>

inline QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

// A record as the logger writes it: tag, 4 unused bytes, data.
inline QByteArray Record(quint16 tag, const QByteArray& data)
{
    return QByteArray(1, char(tag >> 8)) + char(tag & 0xFF) + QByteArray(4, '\x55') + data;
}

inline QByteArray Padded(const QByteArray& text, int size) { return text + QByteArray(size - text.size(), '\0'); }

// A small logger: station records of every kind, an analog and a counter port.
inline QByteArray StationFile()
{
    return Record(0x8012, Padded("Pont Neuf", 40)) + Record(0x8022, "H123456789")
        + Record(0x8032, Hex("0501230456")) + Record(0x8042, Hex("8eae0a0f")) + Record(0x8052, Hex("0e10"))
        + Record(0x8072, Hex("000f")) + Record(0x8082, Hex("0005")) + Record(0x8092, Hex("003c"))
        + Record(0x80A3, Hex("3412")) + Record(0x80B2, Hex("01") + "1234")
        + Record(0x80C2, "ab12" + Hex("07")) + Record(0x80C5, Hex("0209") + "wxyzWXYZ")
        + Record(0x80D2, Hex("02") + Hex("0500110022") + Hex("0a00330044")) + Record(0x8011, Hex("00"))
        + Record(0x9021, Padded("Niveau  ", 40)) + Record(0x9121, Hex("0600"))
        + Record(0x9763, Hex("8000")) + Record(0x9161, Hex("0700")) + Record(0x9361, Hex("28"));
}
