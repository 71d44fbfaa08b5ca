#pragma once

// The item grammar of logger raw files, shared by the raw-file reader and the transfer into the
// series store: 12-character K items ("K", a two-digit code, a 9-character payload) and value
// items (status, value, time) whose widths the K10 item sets. Payload positions are 1-based, as
// the format is written down; nothing here allocates per item.

#include <QByteArray>
#include <QString>
#include <string_view>

constexpr int KItemLength = 12;
constexpr int PayloadLength = 9;

// A K item's payload: the 9 characters after "Knn".
using TPayload = std::string_view;

// The K codes this system reads; the reader and the transfer give them the same meaning.
enum TKItemCode : int {
    kiStationNumber = 1,     // one part of the station number
    kiSensorNumber = 6,      // the sensor of the block that follows
    kiMultiplier = 9,        // interval multiplier
    kiFormat = 10,           // the value format
    kiLoggerSettings = 13,   // logger settings, by kind in payload characters 7-9
    kiMomentaryMin = 14,     // momentary minimum
    kiMomentaryMinTime = 15, // and its time
    kiMomentaryMax = 16,     // momentary maximum
    kiMomentaryMaxTime = 17, // and its time
    kiStorageInterval = 18,
    kiDecimals = 20,
    kiBlockMarker = 23, // separates blocks, or ends the last one
    kiSampleInterval = 27,
    kiTimeOfDay = 29,
    kiDate = 30, // begins a day
    kiReferenceOffset = 33,
    kiStorageDelta = 53,
    kiStationType = 80,
    kiBlockKind = 85,
};

// K code of an item (characters 2-3); -1 when they are not two digits.
int KItemCode(const char* item);

// Payload characters from..from+count-1 as a whole number (blanks around it allowed, an optional
// sign); false when they hold none.
bool PayloadNumber(TPayload payload, int from, int count, int& value);
// The same for any run of characters.
bool CharsNumber(const char* chars, int count, int& value);

// The value format that the K10 item switches.
struct TRawFormat {
    bool Decimal = false;   // character 3 "0"; otherwise hexadecimal
    bool Seconds = false;   // character 4 or 1 "1": times carry seconds
    bool Status = false;    // character 5 "1"
    bool Time = false;      // character 6 "1"
    bool Unsigned = false;  // character 8 "1": hexadecimal values read unsigned
    bool Aperiodic = false; // character 9 "1"
};
void ApplyFormatItem(TRawFormat& format, TPayload payload);

// "hh", "mm", "ss" at payload characters 2-3, 5-6, 8-9 (K18, K27, K29): true with the seconds of
// day when they form a valid time.
bool PayloadTimeSeconds(TPayload payload, int& seconds);

// Decimals from the payload's last character: 0..5, or -1 when it is none of these.
int PayloadDecimals(TPayload payload);

// Builds the 10-character station number from the two K01 items, in either order: part "2"
// carries the first two characters, any other part the last eight.
void AddStationNumberPart(QString& number, TPayload payload);

// The sensor number of a K06 item (payload characters 6-9), upper case, left-padded with "0".
QString PayloadSensorNumber(TPayload payload);

// Whether a K23 item ends the block (last payload character "1").
inline bool IsFinalBlockMarker(TPayload payload)
{
    return payload.back() == '1';
}

// How a decimal time without seconds is written: the usual six characters (hours at 2-3,
// minutes at 4-5) or the four characters (hours, minutes) of station type "022".
enum class TDecimalTimeForm { Six, Four };

// The length of a value item under a format.
int ValueItemLength(const TRawFormat& format, TDecimalTimeForm form = TDecimalTimeForm::Six);

// The fields of one value item.
struct TValueFields {
    int Status = 0;
    int Raw = 0;
    bool HasTime = false; // the format includes a time
    bool TimeValid = false;
    int Hours = 0, Minutes = 0, TimeSeconds = 0; // as read (hexadecimal pairs or decimal digits)
    int Seconds() const { return Hours * 3600 + Minutes * 60 + TimeSeconds; }
};
// Whether every field of an item of ValueItemLength characters holds what its form asks:
// hexadecimal digits, or decimal digits with blanks and a sign.
bool ValueItemReadable(const char* item, const TRawFormat& format, TDecimalTimeForm form);
// Decodes an item of ValueItemLength characters.
void DecodeValueFields(const char* item, const TRawFormat& format, TDecimalTimeForm form,
                       TValueFields& fields);

// Raw values from -32752 to 65520 are values; outside that range the logger reports an error.
inline bool IsLoggerError(int raw)
{
    return raw < -32752 || raw > 65520;
}
// The logger's error number of an error value (1..15 above the range, 0..15 below it).
int LoggerErrorNumber(int raw);

// "hh:mm:ss" of hours, minutes and seconds as read (two digits each, never cut).
QString TimeTextOf(int hours, int minutes, int seconds);
