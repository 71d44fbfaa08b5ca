/*
 * Formats time stamps for graph labels. Each function decodes the stamp into a QDate or QTime
 * through the two local helpers, or leaves the date to DisplayDateText, and takes locale and
 * separators from FormatSettings.
 */
#include "graph/draw/DateTexts.h"

#include <QDate>
#include <QTime>

namespace {

QDate DateOf(TDateTime t)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(t, year, month, day, hour, minute, second, msec);
    return QDate(year, month, day);
}

QTime TimeOf(TDateTime t)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(t, year, month, day, hour, minute, second, msec);
    return QTime(hour, minute, second, msec);
}

} // namespace

QString LongTimeText(TDateTime t)
{
    const TFormatSettings& s = FormatSettings();
    return s.Locale.toString(TimeOf(t), LongTimeFormatWithoutZone(s.Locale));
}

QString DateTimeText(TDateTime t)
{
    const QTime time = TimeOf(t);
    // Compares down to the millisecond, so one millisecond past midnight already shows a time.
    if (time == QTime(0, 0))
        return DisplayDateText(t);
    return DisplayDateText(t) + QLatin1Char(' ') + LongTimeText(t);
}

QString TimeOfDayText(TDateTime t, const QString& pattern)
{
    const TFormatSettings& s = FormatSettings();
    QString localPattern = pattern;
    // Patterns are written with colons; with '.' as separator "hh:mm" becomes "hh.mm". A null
    // separator leaves the pattern alone.
    if (!s.TimeSeparator.isNull())
        localPattern.replace(QLatin1Char(':'), QString(s.TimeSeparator));
    return s.Locale.toString(TimeOf(t), localPattern);
}

QString MonthNameText(TDateTime t)
{
    return FormatSettings().Locale.toString(DateOf(t), QStringLiteral("MMM"));
}

QString YearText(TDateTime t)
{
    return QString::number(DateOf(t).year());
}

QString ValueTypeDateText(int valueType, TDateTime t)
{
    if (valueType == 2)
        return MonthNameText(t) + QLatin1Char(' ') + YearText(t);
    // Any type other than 2 and 3 gets the full date.
    return valueType == 3 ? YearText(t) : DisplayDateText(t);
}
