#pragma once

// Logger data built by hand for the parameter-set and output tests.

#include "comm/kvr7000/KvrCodeword.h"

#include <QByteArray>
#include <QList>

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

inline QByteArray Codeword(const QByteArray& info)
{
    TBlockDATA block;
    for (int i = 0; i < 6; ++i)
        block.SetByte(i, i < info.size() ? quint8(info[i]) : 0);
    return block.AsString();
}

// How a simulated logger sends a payload: in messages of at most three data codewords, each
// behind the reply prefix and the two headers; the last codeword says how many of its bits count.
inline QByteArray Answer(const QByteArray& prefix, const QByteArray& payload)
{
    QList<QByteArray> codewords;
    for (int pos = 0; pos < payload.size(); pos += 6)
        codewords.append(payload.mid(pos, 6));
    const int validBits = int(codewords.last().size()) * 8;
    const int total = int((codewords.size() + 2) / 3);
    QByteArray text;
    for (int number = 1; number <= total; ++number) {
        const QList<QByteArray> data = codewords.mid((number - 1) * 3, 3);
        QByteArray header1(6, '\0');
        header1[2] = char((data.size() << 2) | (validBits >> 4));
        header1[3] = char((validBits & 0x0F) << 4);
        const QByteArray header2 = QByteArray(1, '\0') + '\x07' + char(total >> 8) + char(total) + char(number >> 8) + char(number);
        text += prefix + Codeword(header1) + Codeword(header2);
        for (const QByteArray& info : data)
            text += Codeword(info);
    }
    return text;
}
