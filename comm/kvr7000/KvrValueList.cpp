/*
 * Gathers the value records of one port and writes them as import lines. The first record fixes
 * kind, value length and address; AddValue keeps the raw value bytes, and ToLines decodes them by
 * kind at the end.
 */
#include "KvrValueList.h"

#include <cstring>

int ValueLength(quint8 kind)
{
    switch (kind) {
    case 0x80: case 0x40: return 1;
    case 0xC0: case 0x20: return 2;
    case 0xA0: case 0x60: case 0xE0: return 4;
    case 0x10: case 0x90: return 0;
    default: return -1;
    }
}

int EventLength(const QByteArray& record)
{
    const quint8 type = quint8(record[0]);
    if (type == 4 || type == 12)
        return 1;
    // Added to the 6-byte record header, -4 leaves the 2 bytes such an event takes.
    if (type != 2)
        return -4;
    switch (quint8(record[1])) {
    case 0x00: case 0x20: case 0x40: case 0x60: case 0x89: return 4;
    case 0x81: return 2;
    case 0x85: case 0x86: case 0x8C: return 1;
    case 0x87: return 9;
    case 0x88: case 0x8A: return 10;
    case 0x8B: return 25;
    default: return 0;
    }
}

// For example, 0x1a gives "001A".
QString PortAddressText(quint8 address) { return QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper(); }

// Kind 0 marks an empty list. The address of later records is not compared, so the caller must
// pass records of one port.
bool TMSMValList::AddValue(const QByteArray& record)
{
    const quint8 kind = quint8(record[0]);
    if (RecordKind == 0) {
        RecordKind = kind;
        Length = ValueLength(kind);
        Address = quint8(record[1]);
    } else if (kind != RecordKind) {
        return false;
    }
    Times.append(StampToDateTime(record.mid(2, KvrStampBytes)));
    Values.append(record.mid(KvrValueRecordHeader, Length));
    return true;
}

QString TMSMValList::ValueText(const QByteArray& value, bool& dropped) const
{
    // Kinds 0x40, 0x20 and 0x60 are signed: the byte 0xff of kind 0x40 gives -1, where the default
    // branch would print 255.
    const quint32 number = KvrNumber(value, 0, Length);
    dropped = false;
    switch (RecordKind) {
    case 0x40: return QString::number(qint8(number));
    case 0x20:
        // A value of 9999 in this kind gets no line.
        dropped = qint16(number) == 9999;
        return QString::number(qint16(number));
    case 0x60: return QString::number(qint32(number));
    case 0xE0: {
        float real;
        // The four bytes are the bit pattern of a float, so they are copied and not converted as a
        // number.
        std::memcpy(&real, &number, sizeof real);
        return QString::number(real, 'f', 3);
    }
    default: return QString::number(number);
    }
}

QStringList TMSMValList::ToLines(const QString& station) const
{
    QStringList lines{QStringLiteral("<STATION>%1</STATION><SENSOR>%2</SENSOR>").arg(station, PortAddressText(Address))};
    for (int i = 0; i < Times.size(); ++i) {
        bool dropped = false;
        const QString value = ValueText(Values[i], dropped);
        if (!dropped)
            lines.append(KvrDateText(Times[i]) + u';' + KvrClockText(Times[i], false) + u';' + value);
    }
    return lines;
}
