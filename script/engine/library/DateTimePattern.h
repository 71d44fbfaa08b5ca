#pragma once

#include "core/base/DateHelpers.h"

#include <QString>

// A date-time written with a format of the script language's FormatDateTime: d, dd, ddd and dddd
// (day, two-digit day, short and long day name), ddddd and dddddd (the system's short and long
// date), m to mmmm (month, or minutes right after an hour), yy and yyyy, h and hh, n and nn, s
// and ss, z and zzz, t and tt (the system's short and long time), c (short date and long time,
// the time left out at midnight), am/pm and a/p (in the format's letter case) and ampm (the
// locale's texts), which make hours count 1 to 12; / and : the system's separators; text in
// quotes as it stands. Names come from the system's locale.
QString FormatDateTimePattern(const QString& format, TDateTime t);
