#pragma once

// How the sonde's setting values read and write as the controls of the sonde window's System and
// Settings pages show them.

#include "core/base/DateHelpers.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// "SDI-12"/"Address": "X" when SDI-12 is off, else the character "0" + address (0..9).
QByteArray Sdi12AddressValue(bool enabled, int address);
bool Sdi12Enabled(const QByteArray& value);
int Sdi12Address(const QByteArray& value);

// The option lines of a choices text, one a line; at most maxChars characters are used.
QStringList SettingOptionLines(const QString& choices, int maxChars);
// The line whose first character is the value's first byte; -1 when none.
int OptionLineOfCode(const QStringList& lines, char code);
// The line that begins with the value's text; -1 when none.
int OptionLineStartingWith(const QStringList& lines, const QString& valueText);

// "SiteID": the trimmed ID, at most 15 characters, ended by a zero byte in the 16-byte value.
QByteArray InstrumentIdValue(const QString& id);
constexpr int InstrumentIdMaxLength = 15;

// "Date-Time": the time as sonde time in the first 4 bytes, the other 12 zero.
QByteArray SondeClockValue(TDateTime t);
TDateTime SondeClockTime(const QByteArray& value);

// The sonde's clock as an offset to the PC's, read again at most once a minute.
class TSondeClock {
public:
    // Whether the stored offset may be used at now, or the sonde must be asked again.
    bool Fresh(TDateTime now) const;
    void Take(TDateTime sondeTime, TDateTime now);
    TDateTime SondeTime(TDateTime now) const { return now + offset; }
    void Forget() { offset = 0; }

private:
    double offset = 0;  // days; 0 not read
    TDateTime readAt = 0;
};
