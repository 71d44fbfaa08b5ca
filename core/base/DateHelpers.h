#pragma once

// Calendar arithmetic and the 0.1 s time grid of the series store.
//
// A TDateTime counts days since 30 December 1899 with the time of day as fraction. Stored times
// are compared on a grid of tenths of a second (864000 steps per day): the exact rounding rules
// below are what the series store, its cursors and every importer rely on, so they are computed
// the same way everywhere (extended precision, ties to even).

#include <QChar>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <functional>
#include <stdexcept>

using TDateTime = double;

constexpr int TenthsPerDay = 864000;
// One tenth of a second as a TDateTime: the grid's step.
constexpr double TenthOfSecond = 1.0 / TenthsPerDay;
constexpr qint64 MSecsPerDay = 86400000;

// A text or number that cannot be turned into a date, time or number.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString& message);
};

// ---- Format settings of the system (short date format, separators), replaceable by tests

struct TFormatSettings {
    QString ShortDateFormat;  // Qt notation, e.g. "dd.MM.yyyy"
    QChar DateSeparator;
    QChar TimeSeparator;
    QChar DecimalSeparator;
    QLocale Locale;
};

// The settings read from QLocale::system().
TFormatSettings SystemFormatSettings();
// The locale's long time format without its time zone ("t", with blanks or brackets around it):
// the times of this system are wall-clock times that carry no zone.
QString LongTimeFormatWithoutZone(const QLocale& locale);
// The settings in use: the system's unless replaced.
const TFormatSettings& FormatSettings();
// Replaces the settings in use and returns the previous ones. Only the user-interface thread
// changes them (locale change, tests).
TFormatSettings SetFormatSettings(const TFormatSettings& settings);

// ---- Clock, replaceable by tests

using TNowSource = std::function<TDateTime()>;
TDateTime NowDateTime();
// Today at midnight.
TDateTime TodayDate();
// Replaces the clock (an empty function restores the system clock); returns the previous one.
TNowSource SetNowSource(TNowSource source);

// ---- Encoding and decoding

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
// Raises EConvertError for an impossible date (year 1-9999).
TDateTime EncodeDate(int year, int month, int day);
// Raises EConvertError unless hour < 24, minute < 60, second < 60, msec < 1000.
TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
// Year, month and day of the date's day number (the whole part).
void DecodeDate(TDateTime date, int& year, int& month, int& day);
// Parts of a date-time rounded to whole milliseconds (23:59:59.9996 is midnight of the next day).
void DecodeDateTime(TDateTime t, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& msec);

// The date of a text in the system's short date format, read the tolerant way the platform's
// date parser reads it: numbers separated by the date separator, in the format's field order, or
// numbers and a month name (DateTexts.h); without a year the current year; a year of up to two
// digits lands in the current century.
bool TryStrToDateSystem(const QString& text, TDateTime& date);

// Reads an optional sign and decimal digits, after optional leading blanks; nothing may follow.
bool TryStrToInt(const QString& text, int& value);
// The conversion error's message for a text that is no whole number: "'1x' is not a valid integer
// value".
QString NotAnIntegerText(const QString& text);

// ---- Rounding primitives

double WholePart(double t);           // truncated toward zero
double FractionPart(double t);        // t minus its whole part
int DayNumber(double t);              // the whole part as an integer
qint64 TenthIndex(double t);          // fraction * 864000, rounded ties to even in extended precision

// ---- Calendar parts and lengths

TDateTime CombineDateAndTime(TDateTime date, TDateTime time);
int DaysInMonthOf(TDateTime date);
int DaysInYearOf(TDateTime date);
int DayOfYearOf(TDateTime date);
TDateTime FirstDayOfMonth(TDateTime date);
TDateTime LastDayOfMonth(TDateTime date);
TDateTime FirstDayOfYear(TDateTime date);
int DayPartOf(TDateTime date);
int MonthPartOf(TDateTime date);
int YearPartOf(TDateTime date);

// ---- Calendar steps (the result is midnight of the new day; the day is clamped to the month)

TDateTime PrevMonthSameDay(TDateTime date);
TDateTime NextMonthSameDay(TDateTime date);
TDateTime PrevYearSameDay(TDateTime date);
TDateTime NextYearSameDay(TDateTime date);
TDateTime PrevHalfYearSameDay(TDateTime date);
TDateTime NextHalfYearSameDay(TDateTime date);
// Single-month steps repeated count times (clamping accumulates); count 0 keeps date unchanged.
TDateTime AddMonths(int count, TDateTime date);

// ---- Comparisons on the time grid

// |a - b| < 0.01 s: a plain tolerance, not a grid test.
bool SameTime(TDateTime a, TDateTime b);
bool DifferentTime(TDateTime a, TDateTime b);
// Day numbers first, then the tenth indexes within the day.
bool TimeBefore(TDateTime a, TDateTime b);
bool TimeAfter(TDateTime a, TDateTime b);
bool TimeNotAfter(TDateTime a, TDateTime b);
bool TimeNotBefore(TDateTime a, TDateTime b);

// ---- Grid, rounding and storage day

// t rounded to whole milliseconds (ties to even), keeping its sign; 0 outside years 1-9999.
TDateTime RoundToMilliseconds(TDateTime t);
// Whether stepping from start by step (days, positive) reaches the time of day of time.
bool IsOnTimeGrid(TDateTime time, double step, TDateTime start);
// The first point of the grid of interval tenths (from midnight of t's day) at or after t; a time
// within 0.01 s above a grid point snaps to it. 0 for interval 0.
TDateTime CeilToInterval(int interval, TDateTime t);
// The storage day of a stamp: a stamp exactly at midnight is 24:00 of the day before.
TDateTime DayOfTimeStamp(TDateTime t);

// ---- Years and date texts

// Re-expands a two-digit (or four-digit) year by policy: 0 today's century, 1 a window of 50
// years before and 49 after today's year, 2 the 1800s, 3 the 1900s, 4 the 2000s. Raises
// EConvertError for an impossible date.
TDateTime ExpandTwoDigitYear(int year, int month, int day, int policy);
TDateTime ExpandYearOfDate(int policy, TDateTime date);
// True when the text holds no run of four or more digits.
bool LacksFourDigitYear(const QString& text);
// Reads a date typed in field order (0 the system's short date format, 1 Y-M-D, 2 D-M-Y,
// 3 M-D-Y); 0 when it cannot be read. With separators, an impossible date raises EConvertError.
TDateTime ParseDateText(const QString& text, int order);
// Splits a text of exactly three numeric fields; false when a field is empty or not a number,
// or when there are not three fields.
bool SplitDateText(const QString& text, QChar separator, int order, int& year, int& month, int& day);
// 1 Y-M-D, 2 D-M-Y, 3 M-D-Y by the positions of "DD", "MM" and "YY"; 0 otherwise.
int DateOrderOfFormat(const QString& format);
// "yyyymmdd"; 0 when unreadable or impossible.
TDateTime ParseYYYYMMDD(const QString& text);
// "yyyymmddhhnnss"; the time parts up to the first unreadable one. An out-of-range time part
// raises EConvertError.
TDateTime ParseYYYYMMDDHHNNSS(const QString& text);
// "hhnnss" as a time of day; unreadable parts count 0. Out-of-range parts raise EConvertError.
TDateTime ParseHHNNSS(const QString& text);
QString FormatYYYYMMDDHHNNSS(TDateTime t);
QString FormatYYYYMMDD(TDateTime t);
// The time of day cut to whole seconds (after rounding to milliseconds), date part 0.
TDateTime TimeOfDayWholeSeconds(TDateTime t);

// ---- User formats (ProgramOptions.DateOrder, YearDigits, DateSeparator, TimeSeparator)

QString GetUserDateFormat();
QString FormatDateUser(TDateTime date);
QString GetUserTimeFormat();
QString FormatTimeUser(TDateTime t);

// Formats a date with a format of "D", "M" and "Y" runs (any case): D/DD day, DDD/DDDD day name,
// M/MM month, MMM/MMMM month name, Y/YY two-digit year, YYY/YYYY four digits; other characters
// are copied.
QString FormatDatePattern(TDateTime date, const QString& format);
