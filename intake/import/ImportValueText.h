#pragma once

// The value and flag texts of free-text import lines: the plain markers ("#" edited, "/" not for
// statistics, "[n]" a status number), the water-quality sonde's quality letters, missing-value
// words and "$" hexadecimal integers; and the time-of-day texts of import lines.

#include <QString>
#include <QStringView>
#include <cstdint>

struct TValueFlags {
    std::uint16_t Flags = 0;
    int Status = 0;
};

// Reads and removes the plain markers of text into marks.
void ReadPlainMarkers(QString& text, TValueFlags& marks);
// Reads and removes the sonde markers and drops everything that cannot belong to a number.
void ReadSondeMarkers(QString& text, TValueFlags& marks);
// Adds a status 1..255 to the flags (the last step of reading the markers).
std::uint16_t FinishPlainFlags(const TValueFlags& marks);
std::uint16_t FinishSondeFlags(const TValueFlags& marks);

enum class TValueTextKind { Number, Missing, Hex, Unreadable, BadHex };

// Reads a value text whose markers were removed: "---", "NAN" or empty are missing (0), a text
// holding "$" a hexadecimal integer, anything else a decimal number in the system's convention.
// A number beyond the stored values' single-precision range is unreadable.
TValueTextKind ReadValueNumber(const QString& text, double& value);
// A plain decimal (a sign, digits and at most one "." or ",") that a series can store, read
// straight from the text; false, with value untouched, for any other text. What it reads is what
// ReadValueNumber reads, with no markers, so callers may skip the full reading.
bool ReadPlainNumber(QStringView text, double& value);
// A decimal number in the system's convention that a series can store; false otherwise.
bool ReadStorableNumber(const QString& text, double& value);

// Normalises a time text of an import line (":30", "1430", "143000", "0") and reads it as a
// fraction of a day; "24..." sets nextDay. False when it cannot be read.
bool ReadImportTime(QStringView text, double& fraction, bool& nextDay);
// "h:mm[:ss[.zzz]]" with the system's time separator or ":", on a 12-hour clock with its marker
// ("AM"/"PM", "A"/"P" or the system's texts) before or after it; false when unreadable.
bool ReadTimeOfDay(QStringView text, double& fraction);
