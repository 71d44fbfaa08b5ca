#pragma once

#include <QString>

// A date-time in the user's date and time formats, separated by a blank; the time is left out
// at midnight.
QString DateTimeToStr(double time);
