#pragma once

// The small water-level loggers (station types 80, 81, 82) without a link: their ring memory,
// the day records in it and the item text a raw file is made of.

#include "core/base/DateHelpers.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <span>

constexpr int SmallLoggerBrontal = 80;
constexpr int SmallLoggerQuintarra = 81;
constexpr int SmallLoggerCirrel = 82;

// The memory of a model: addresses 0 .. Size - 1, the day records in the ring RingStart .. Size - 1.
struct TSmallLoggerRing {
    int Size = 0;
    int RingStart = 0;
};
TSmallLoggerRing SmallLoggerRingOf(int stationType);

// The number in characters 2-4 of a firmware version text; 0 when it is not a number.
int FirmwareNumber(const QString& version);
// Old Brontal layout: the version begins with "X" or its number is 100 or less.
bool BrontalVersionFlags(const QString& version);
// Old Cirrel firmware: its number is below 207.
bool CirrelVersionFlag(const QString& version);

// count bytes from start as Latin-1 text, clamped to the bytes.
QString BytesToText(std::span<const std::uint8_t> bytes, int start, int count);
// The 16-bit sum of count bytes from start, clamped to the bytes.
std::uint16_t Sum16Bytes(std::span<const std::uint8_t> bytes, int start, int count);

// "hh mm ss" of a model's interval index; empty for an index without an entry.
QString SmallLoggerIntervalText(int stationType, int index);

// The addresses a memory image begins with and keeps before its ring.
struct TMemoryAddresses {
    int Write = 0;
    int Newest = 0;
    int Oldest = 0;
};
// The addresses of an image (2 bytes write address, then the memory); false when the image is
// shorter than the memory or an address lies outside the ring (the memory size itself stands for
// the ring start).
bool ReadMemoryAddresses(const QByteArray& image, int stationType, TMemoryAddresses& addresses);

// What the decoder needs to know besides the bytes.
struct TSmallLoggerSource {
    int StationType = SmallLoggerBrontal;
    QString FirmwareVersion;
    QString Station;  // 10 characters
    QString Sensor;   // 4 characters
    // The sensor the read is stored into keeps values at their own times: its open timed day is
    // not filled, as every filled place would stay a missing value between the logger's own
    // values once its clock is set.
    bool AperiodicSensor = false;
};

// The station and sensor numbers an image keeps at addresses 0-9 and 10-13, as identifiers.
TSmallLoggerSource MemorySource(const QByteArray& image, int stationType, const QString& firmwareVersion);

struct TDecodedMemory {
    QString Items;  // empty when the bytes did not decode completely
    TDateTime DateFrom = 0;
    TDateTime DateTo = 0;
    // Days without values are left out of Items, as the store takes no empty day and the pool would
    // keep their raw file for good; a read left without any day has no raw file to store.
    bool HoldsDays = false;
};

// A memory image read from the day after the oldest-day address up to the write address.
TDecodedMemory DecodeMemoryImage(const QByteArray& image, const TSmallLoggerSource& source);
// The joined data of numbered blocks that ended with the logger's EOT: one leading byte, then day
// records. The stream ends where the logger's data end: inside its newest day, which it sends
// while still recording it, or at the end byte of a closed day; the last day is filled up to
// midnight. Whether the read was whole is the link's to say, not the day headers'.
TDecodedMemory DecodeBlockStream(const QByteArray& stream, const TSmallLoggerSource& source);
