#pragma once

// Reading the date and time texts that the program writes in the system's formats, under any
// locale: numeric short dates, month names in the locale's language or in English ("13 Dec 2026",
// the short date of the "C" locale), dates with blanks followed by a time, 12-hour clocks.

#include "core/base/DateHelpers.h"

#include <QLocale>
#include <QString>

// The format settings of a machine set to the locale.
TFormatSettings FormatSettingsOf(const QLocale& locale);
// Year, month and day of a date written with a month name: the month a name in the system
// locale's language or in English, long or short, any case; one or two numbers, the day and the
// year in the order of order ("DMY", "YMD" or "MDY"); blanks, points, commas, hyphens, slashes
// and the date separator between them. Without a year the current year (yearDigits 4);
// yearDigits tells how many digits a given year has. False for any other text.
bool SplitNamedMonthDate(const QString& text, const QString& order, int& year, int& month, int& day,
                         int& yearDigits);
// A time of day "h:n", "h:n:s" or "h:n:s.z" with the system's time separator, optionally followed
// by a 12-hour clock's mark (the locale's or the English AM and PM texts, or their first letter).
bool TryStrToTimeSystem(const QString& text, TDateTime& time);
// The date at the start of a text (the longest run of its first words that reads as a date, as
// the date of "10 Dec 2026 13:04" holds blanks itself) and the trimmed rest after it.
bool TryLeadingDateSystem(const QString& text, TDateTime& date, QString& rest);
// A date, optionally followed by a time of day, or a time of day alone (day 0), as the program
// writes date-times in the system's formats.
bool TryStrToDateTimeSystem(const QString& text, TDateTime& value);
