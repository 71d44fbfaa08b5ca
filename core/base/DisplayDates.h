#pragma once

// How dates are shown to the user: the short date format in use (FormatSettings, DateHelpers)
// with a four-digit year, so that no year is ambiguous ("12/30/99" would be 1999 or 2099).

#include "core/base/DateHelpers.h"

#include <QString>

// A Qt date format with its year widened to four digits ("M/d/yy" becomes "M/d/yyyy"); quoted
// text is kept.
QString WithFourDigitYear(const QString& format);
// The short date format in use with a four-digit year.
QString DisplayDateFormat();
// DisplayDateFormat followed by the locale's short time format.
QString DisplayDateTimeFormat();
// The date of t (its day only) in DisplayDateFormat.
QString DisplayDateText(TDateTime t);
// The date and time of t in DisplayDateTimeFormat.
QString DisplayDateTimeText(TDateTime t);
