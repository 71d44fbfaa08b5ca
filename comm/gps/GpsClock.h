#pragma once

// Keeps the computer's clock on the time of a GPS receiver: listens a few seconds to the NMEA
// sentences on a serial port, takes date and UTC time from a ZDA sentence whose checksum is
// right, and sets the clock when it is more than 3 seconds off within the same UTC day.

#include "core/base/DateHelpers.h"

#include <QByteArray>
#include <functional>

// Whether "$...*hh" carries the XOR of the characters between "$" and "*" as hh.
bool NmeaChecksumValid(const QByteArray& sentence);

struct TGpsTime {
    TDateTime Date = 0;  // the UTC day
    int Seconds = -1;    // of the UTC day
};

// The first complete ZDA sentence in the text; false while none is complete or its checksum,
// date or time is wrong.
bool ParseZdaSentence(const QByteArray& text, TGpsTime& time);

// Whether the clock (system time in UTC) is to be set to the GPS time: only on the same UTC day
// and only when more than 3 seconds off.
bool GpsClockNeedsSetting(TDateTime systemUtc, const TGpsTime& gps);

// The computer's clock; replaceable by tests.
struct TSystemClock {
    std::function<TDateTime()> NowUtc;
    // False when the program may not set the clock (or the call failed).
    std::function<bool(TDateTime utc)> SetUtc;
};
TSystemClock HostSystemClock();

// Listens on COMport (4800 Bd 8N1) for up to 3 s and sets the clock when needed; true when it was
// set. A clock the program may not set is reported once in the program log with its difference.
// Blocks its thread for the listening, so it is meant for a worker.
bool SyncClockFromGps(int port, const TSystemClock& clock = HostSystemClock());
