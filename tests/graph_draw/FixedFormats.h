/*
 * Swaps the program's format settings for fixed ones while an object lives and puts the previous
 * ones back at its end.
 */
#pragma once

// Fixed date and number formats for the tests, whatever the machine's locale.

#include "core/base/DateHelpers.h"

#include <QLocale>

class TFixedFormats {
public:
    TFixedFormats()
    {
        TFormatSettings s;
        s.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        s.DateSeparator = QLatin1Char('.');
        s.TimeSeparator = QLatin1Char(':');
        s.DecimalSeparator = QLatin1Char('.');
        s.Locale = QLocale::c();
        previous = SetFormatSettings(s);
    }
    ~TFixedFormats() { SetFormatSettings(previous); }
    // A copy's end would restore the previous settings too early.
    TFixedFormats(const TFixedFormats&) = delete;
    TFixedFormats& operator=(const TFixedFormats&) = delete;

private:
    TFormatSettings previous;
};
