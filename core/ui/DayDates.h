#pragma once

// Day numbers of the system's date type (whole days since 30 Dec 1899) and the dates that date
// pickers show.

#include <QDate>
#include <QTime>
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

// The time a time picker shows for the fraction of a day (whole seconds), and back.
inline QTime TimeOfDayFraction(double day)
{
    const double fraction = day - std::floor(day);
    return QTime::fromMSecsSinceStartOfDay(int(std::lround(fraction * 86400.0)) % 86400 * 1000);
}

inline double DayFractionOfTime(const QTime& time)
{
    return time.msecsSinceStartOfDay() / 1000 / 86400.0;
}
