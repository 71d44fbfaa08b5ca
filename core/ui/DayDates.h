#pragma once

// Day numbers of the system's date type (whole days since 30 Dec 1899) and the dates that date
// pickers show.

#include <QDate>
#include <cmath>

// The date pickers' lowest date: day number 0, which the sheets take for "none".
inline const QDate DayNumberZero(1899, 12, 30);

inline QDate DateOfDayNumber(double day)
{
    return DayNumberZero.addDays(qint64(std::floor(day)));
}

inline double DayNumberOfDate(const QDate& date)
{
    return double(DayNumberZero.daysTo(date));
}
