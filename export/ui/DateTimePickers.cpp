/*
 * Joins the day and the time of two pickers into one day number and splits it again, so 2.5
 * appears as 1 January 1900, 12:00:00.
 */
#include "export/ui/DateTimePickers.h"

#include "core/base/DateHelpers.h"

#include <QDateEdit>
#include <QTimeEdit>

double PickedDateTime(const QDateEdit* date, const QTimeEdit* time)
{
    const QDate d = date->date();
    const QTime t = time->time();
    return EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(t.hour(), t.minute(), t.second());
}

void ShowPickedDateTime(double value, QDateEdit* date, QTimeEdit* time)
{
    // msec is decoded but not shown, so a value read back has lost its milliseconds.
    int year, month, day, hour, minute, second, msec;
    DecodeDateTime(value, year, month, day, hour, minute, second, msec);
    date->setDate(QDate(year, month, day));
    time->setTime(QTime(hour, minute, second));
}
