#pragma once

// Small conversions of the KVR7000 driver: logger time stamps and the logger's padded texts.

#include "core/base/DateHelpers.h"

#include <QByteArray>
#include <QString>
#include <optional>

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

// The text without its leading "0" characters (zeros only give the empty text).
QString StripLeadingZeros(const QString& text);

// A hexadecimal number with an optional leading "-"; ErrorPosition is the 1-based place of the
// leftmost character that is no hexadecimal digit (0 when there is none). The empty text is 0.
struct THexNumber {
    qint64 Value = 0;
    int ErrorPosition = 0;
};
THexNumber HexToInt(const QString& text);

// "CC_MMM_RRR": country code (low 8 bits), commune and receiver in upper-case hexadecimal, the
// last two of at least 3 digits.
QString AddressText(const TKvrAddress& address);
// Country code, commune and receiver as typed: "$" + hexadecimal or a decimal number. Nothing
// when any of them is not a number.
std::optional<TKvrAddress> ParseKvrAddress(const QString& country, const QString& commune, const QString& receiver);

// Big-endian unsigned number of count bytes from offset; the caller checks the bounds.
quint32 KvrNumber(const QByteArray& bytes, int offset, int count);

// "dd.mm.yyyy" of a date-time.
QString KvrDateText(TDateTime time);
// "hh:nn" or "hh:nn:ss" of a date-time, with the system's time separator.
QString KvrClockText(TDateTime time, bool withSeconds);
