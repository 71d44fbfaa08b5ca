#pragma once

// The fields of a sonde log file's records, as the text styles and the workbook read them: an
// annotation record (96 bytes, byte 8 with bit 0x40) holds a text of up to 80 bytes at 13; a data
// record the sonde time at 10 and per parameter a quality byte and a 4-byte float from 14 on.

#include "sonde/link/SondeFrame.h"
#include "sonde/protocol/SondeEncodings.h"

#include <QByteArray>
#include <QString>

constexpr int AnnotationRecordLength = 96;

inline bool IsAnnotationRecord(const QByteArray& record)
{
    return record.size() == AnnotationRecordLength && (ReplyByte(record, 8) & 0x40);
}

inline QString AnnotationText(const QByteArray& record)
{
    return ReplyText(record, 13, 80);
}

inline TDateTime LogRecordTime(const QByteArray& record)
{
    return SondeTimeToDateTime(std::int32_t(ReplyUInt32(record, 10)));
}

// The value of parameter k (from 0), as the first bytes of a sonde value for FormatSondeValue.
inline QByteArray LogRecordValue(const QByteArray& record, int k)
{
    return SondeFloatValue(ReplyFloat(record, 15 + 5 * k));
}

// The smallest data record that holds parameters values.
inline int LogRecordMinimum(int parameters)
{
    return 14 + 5 * parameters;
}
