#pragma once

// Date and time texts of the graphs, in the system's formats (FormatSettings, core/DateHelpers).

#include "core/base/DisplayDates.h"

#include <QString>

// The date (DisplayDateText, core/base/DisplayDates) and long time; the time is left out at midnight
// exactly.
QString DateTimeText(TDateTime t);
QString LongTimeText(TDateTime t);
// The time of day in a Qt time pattern ("hh:mm", "hh:mm:ss").
QString TimeOfDayText(TDateTime t, const QString& pattern);
// The month's short name ("Jan").
QString MonthNameText(TDateTime t);
QString YearText(TDateTime t);
// The date of a value of the given type (0 single, 1 daily, 2 monthly, 3 yearly values): the date,
// the month and year, or the year alone.
QString ValueTypeDateText(int valueType, TDateTime t);
