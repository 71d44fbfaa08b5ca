#pragma once

// Small conversions of the KVR7000 driver: logger time stamps and the logger's padded texts.

#include "core/base/DateHelpers.h"

#include <QByteArray>
#include <QString>

constexpr int KvrStampBytes = 4;

// A logger's or receiving station's address: country code, commune, receiver.
struct TKvrAddress {
    int Country = 0;
    int Commune = 0;
    int Receiver = 0;
    bool operator==(const TKvrAddress&) const = default;
};

// The text up to its first zero character (a text that begins with one comes back whole),
// without trailing blanks.
QString CutAtNul(const QString& text);

// A logger stamp: day number (high, low byte), hour, minute. Fewer than 4 bytes give 0.
TDateTime StampToDateTime(const QByteArray& stamp);
// The stamp of a date-time, to the minute.
QByteArray DateTimeToStamp(TDateTime time);

// Big-endian unsigned number of count bytes from offset; the caller checks the bounds.
quint32 KvrNumber(const QByteArray& bytes, int offset, int count);
