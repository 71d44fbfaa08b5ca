/*
 * Formats dates and date-times for display with the locale and short formats of FormatSettings(),
 * widening the year to at least four digits. Both text functions decode the TDateTime into
 * calendar parts and let the locale format them, so month and day names follow its language.
 */
#include "core/base/DisplayDates.h"

#include <QDate>
#include <QDateTime>

// Copies quoted literals unchanged and widens each shorter run of y outside them: "dd.MM.yy"
// becomes "dd.MM.yyyy". A doubled quote flips the state twice and so leaves it as it was.
QString WithFourDigitYear(const QString& format)
{
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            result += c;
            ++i;
            continue;
        }
        if (quoted || c != u'y') {
            result += c;
            ++i;
            continue;
        }
        qsizetype run = 0;
        while (i + run < format.size() && format.at(i + run) == u'y')
            ++run;
        result += run >= 4 ? format.mid(i, run) : QStringLiteral("yyyy");
        i += run;
    }
    return result;
}

QString DisplayDateFormat()
{
    return WithFourDigitYear(FormatSettings().ShortDateFormat);
}

QString DisplayDateTimeFormat()
{
    return DisplayDateFormat() + QLatin1Char(' ') + FormatSettings().Locale.timeFormat(QLocale::ShortFormat);
}

QString DisplayDateText(TDateTime t)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(t, year, month, day);
    return FormatSettings().Locale.toString(QDate(year, month, day), DisplayDateFormat());
}

QString DisplayDateTimeText(TDateTime t)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    // Decoding rounds to whole milliseconds first, so 23:59:59.9996 shows as midnight of the next
    // day.
    DecodeDateTime(t, year, month, day, hour, minute, second, millisecond);
    return FormatSettings().Locale.toString(QDateTime(QDate(year, month, day), QTime(hour, minute, second)),
                                            DisplayDateTimeFormat());
}
