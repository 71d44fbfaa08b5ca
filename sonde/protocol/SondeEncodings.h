#pragma once

// The sonde's encodings: sonde time (signed seconds since 1970-01-01, no time zone) and the
// 16-byte values described by format fields of letters ("%6.2f", "%lf", "%X", "%S", "%T").
// The format field comes from the sonde: it is parsed (flags, width, precision, type) and only
// a checked directive of our own formats the value.

#include "core/base/DateHelpers.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

constexpr int SondeValueSize = 16;

TDateTime SondeTimeToDateTime(std::int32_t sondeTime);
// The fraction of a second is dropped (towards zero).
std::int32_t DateTimeToSondeTime(TDateTime t);

// What a format field describes.
enum class TSondeType { None, Char, Float, Int, UInt, Hex, Text, Time };
struct TSondeFormat {
    TSondeType Type = TSondeType::None;
    bool Long = false;  // L: 64-bit float, 32-bit integer, or the date only of a time
    bool High = false;  // H: the time only of a time
    QString Flags;      // of "-+ 0"
    int Width = -1;     // -1: none given
    int Precision = -1;
    char Letter = 0;    // the conversion used for numbers: f, e, E, d, u, X
};
TSondeFormat ParseSondeFormat(const QString& field);

// A value as text; an empty text for a field without a known type.
QString FormatSondeValue(const QString& field, const QByteArray& value);
// A typed text as a value (16 bytes). Raises EConvertError when the text cannot be read.
QByteArray EncodeSondeValue(const QString& text, const QString& field);
// A 32-bit float placed in the first four bytes of a zeroed value, as readings are formatted.
QByteArray SondeFloatValue(float value);
// A number with at most the decimals given, without trailing zeros ("0.###" for 3).
QString TrimmedDecimals(double value, int decimals);
// The decimals a format field implies (a zero formatted with it): "%6.2f" gives 2.
int SondeFormatDecimals(const QString& field);
// Whether a parameter handle belongs to the depth unit system in use (0: all variants).
bool IsParameterOfUnitSystem(int handle, int depthUnit);
