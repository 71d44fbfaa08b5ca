#pragma once

// Date-time and number formats of the export texts, prepared once and applied to many values.
// Output goes straight into a byte line in the export files' code page (Windows-1252), so a
// writer of a million lines builds no text objects per value.

#include <QString>
#include <string>
#include <vector>

// A date-time format text of the export settings and templates. Tokens, in any case: yyyy, yy
// (year), m, mm (month; minutes after an hour token), mmm, mmmm (month names), d, dd, ddd, dddd
// (day names), h, hh, n, nn, s, ss, z, zzz, am/pm, a/p, ap; "/" and ":" are the system's date and
// time separators; text in quotes and every other character is copied.
class TExportDateTimeFormat {
public:
    // AfterHour: the format is the part of a time format after its hour, so a leading "mm"
    // counts minutes.
    enum class TStart { Plain, AfterHour };
    explicit TExportDateTimeFormat(const QString& format, TStart start = TStart::Plain);
    void AppendTo(std::string& out, double t) const;
    QString Format(double t) const;
    // Midnight in this format with every hour written "24": "hh:nn:ss" gives "24:00:00", "hh.nn"
    // "24.00", "hhnn" "2400", whatever the separators.
    std::string MidnightAs24() const;

private:
    void Append(std::string& out, double t, bool hourAs24) const;
    enum class TKind { Literal, Year, Month, MonthName, Day, DayName, Hour, Minute, Second, Milli, AmPm };
    struct TToken {
        TKind Kind;
        int Width; // digits, or 3 short and 4 long names; AmPm: 1 "a/p", 2 "am/pm"
        std::string Text;
    };
    std::vector<TToken> tokens;
    bool twelveHour = false;
};

// The number with decimals fixed decimals ("0.00" style; 0 decimals: no separator), the decimal
// separator given. "-0.00" is written "0.00".
void AppendFixed(std::string& out, double value, int decimals, char decimalSeparator);

// As AppendFixed, the integer part filled with "0" to integerDigits digits ("00.00" style).
void AppendFixedDigits(std::string& out, double value, int integerDigits, int decimals,
                       char decimalSeparator);

// The text right-aligned in width characters, filled on the left with fill; a longer text as it is.
void AppendPadded(std::string& out, const std::string& text, size_t width, char fill = ' ');

// The decimal separator of an export setting: 1 ".", 2 ",", else the system's.
char ExportDecimalSeparator(int choice);

// The 24:00 text of a time format: "24", the time separator and what follows the format's first
// time separator at time 0 ("hh:nn:ss" and "HH:mm:ss" give "24:00:00"); "24:00:00" for a format
// without a time separator.
std::string MidnightAs24Text(const QString& timeFormat);

// Text in the export files' code page; characters it lacks become "?".
std::string ToExportCodePage(const QString& text);
QString FromExportCodePage(const std::string& bytes);
