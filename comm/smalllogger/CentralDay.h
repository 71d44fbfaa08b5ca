#pragma once

// A central station's packed answer of one past day of a remote station, without a link: the
// answer's station number and, per sensor group, the item text of one raw file.

#include "core/base/DateHelpers.h"

#include <QList>
#include <QString>

// The first 9 characters as a decimal station number, left-padded with "0" to 10 characters,
// through the station-number check; empty when they are no usable number.
QString DecimalStationNumber(const QString& digits);
// The day of the year in today's year, or in the year before when it lies after today.
TDateTime DayOfYearToDate(int dayOfYear, TDateTime today);
// A packed time (hours * 64 + minutes) as "hhmm".
QString PackedTimeText(int packed);
// A 12-bit value as text: up to 4080 a number (with signed values above 2047: 2048 - number),
// above "Err." and the error number in 2 digits.
QString CentralValueText(int number, bool signedValues);
// A value text as it goes into an item, right-aligned in 6 characters; an "Err." text becomes
// its error number + 65520 (unsigned) or - 32768 (signed) first.
QString ValueFromErrText(const QString& text, bool signedValues);

struct TCentralGroup {
    QString Sensor;  // 4 digits
    TDateTime Day = 0;
    QString Items;   // the raw file's text
};
struct TCentralDay {
    QString Station;  // empty when the answer names no usable station
    QList<TCentralGroup> Groups;
};
// The answer text before its CR, with ":" to "?" standing for the hexadecimal digits A to F.
TCentralDay ConvertCentralDay(const QString& answer, TDateTime today);
