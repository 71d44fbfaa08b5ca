/*
 * Writes a date-time as text by walking through a format pattern from left to right. The
 * constructor splits the date-time once and looks ahead for a 12-hour mark; Write then calls
 * WriteAt, which turns the piece at one index into text and returns the index behind it. Runs of
 * the same letter, in either case, choose the form of a field. The only state carried between
 * pieces is afterHour, which decides whether "m" means minutes or the month.
 */
#include "script/engine/library/DateTimePattern.h"

#include <QDate>
#include <QTime>
#include <algorithm>

namespace {

bool StartsWithNoCase(const QString& text, qsizetype i, QLatin1String word)
{
    // Near the end of the text mid yields a shorter piece, which simply does not match.
    return QStringView(text).mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// The length of the 12-hour mark at i ("am/pm", "a/p" or "ampm"), 0 when there is none.
qsizetype MarkLength(const QString& format, qsizetype i)
{
    if (StartsWithNoCase(format, i, QLatin1String("am/pm")))
        return 5;
    if (StartsWithNoCase(format, i, QLatin1String("ampm")))
        return 4;
    if (StartsWithNoCase(format, i, QLatin1String("a/p")))
        return 3;
    // The three lengths differ, and Mark relies on that to tell which form was found.
    return 0;
}

qsizetype RunLength(const QString& format, qsizetype i)
{
    const QChar c = format.at(i).toUpper();
    qsizetype n = 1;
    while (i + n < format.size() && format.at(i + n).toUpper() == c)
        ++n;
    return n;
}

// Whether a 12-hour mark stands anywhere outside quotes: then hours count 1 to 12.
bool HasMark(const QString& format)
{
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'"' || c == u'\'') {
            const qsizetype close = format.indexOf(c, i + 1);
            // An opening quote without a partner hides the rest of the format, just as WriteAt
            // treats it.
            i = close < 0 ? format.size() : close;
        } else if (MarkLength(format, i) > 0) {
            return true;
        }
    }
    return false;
}

// Keeps references to the format and the settings, so it must not outlive them. The date-time has
// to lie in the years that DecodeDateTime can split; nothing is checked here.
class TPatternWriter {
public:
    TPatternWriter(const QString& format, TDateTime t)
        : format(format), settings(FormatSettings()), twelveHour(HasMark(format))
    {
        DecodeDateTime(t, year, month, day, hour, minute, second, msec);
        date = QDate(year, month, day);
        time = QTime(hour, minute, second, msec);
        midnight = hour == 0 && minute == 0 && second == 0 && msec == 0;
    }

    QString Write()
    {
        for (qsizetype i = 0; i < format.size();)
            i = WriteAt(i);
        return out;
    }

private:
    // Pads with zeros on the left and never cuts: 7 in width 3 gives "007".
    QString Number(int value, int width) const { return QString::number(value).rightJustified(width, u'0'); }
    QString ShortDate() const { return settings.Locale.toString(date, settings.ShortDateFormat); }
    QString LongDate() const
    {
        return settings.Locale.toString(date, settings.Locale.dateFormat(QLocale::LongFormat));
    }
    QString ShortTime() const
    {
        return settings.Locale.toString(time, settings.Locale.timeFormat(QLocale::ShortFormat));
    }
    QString LongTime() const
    {
        return settings.Locale.toString(time, LongTimeFormatWithoutZone(settings.Locale));
    }

    // The mark in the letter case of the format's own, for "am/pm" and "a/p"; the locale's texts
    // for "ampm".
    QString Mark(qsizetype i, qsizetype length) const
    {
        // Noon counts as pm, midnight as am.
        const bool pm = hour >= 12;
        if (length == 4)
            return pm ? settings.Locale.pmText() : settings.Locale.amText();
        const QString written = format.mid(i, length);
        const QString half =
            length == 5 ? (pm ? written.mid(3, 2) : written.left(2)) : written.mid(pm ? 2 : 0, 1);
        return half;
    }

    // The returned index is always greater than i, which is what ends the loop in Write.
    qsizetype WriteAt(qsizetype i)
    {
        const QChar c = format.at(i);
        if (c == u'"' || c == u'\'') {
            const qsizetype close = format.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? format.size() : close;
            // Quoted text is copied without its quotes, and its letters have no meaning as fields.
            out += format.mid(i + 1, end - i - 1);
            return end + 1;
        }
        // Marks are tested before single letters; otherwise the "m" of "am/pm" would be written as
        // a month or minute. Returning here also leaves afterHour alone.
        if (const qsizetype mark = MarkLength(format, i); mark > 0) {
            out += Mark(i, mark);
            return i + mark;
        }
        const qsizetype run = c.isLetter() ? RunLength(format, i) : 1;
        // The old value is saved because each letter run clears the flag and only "h" sets it
        // again. Separators keep it, so in "hh:mm dd/mm" the first "mm" is the minute and the
        // second, after "dd", the month.
        const bool hourBefore = afterHour;
        if (c.isLetter())
            afterHour = false;
        switch (c.toUpper().unicode()) {
        case u'C':
            // At exact midnight the time is left out and only the short date appears.
            out += midnight ? ShortDate() : ShortDate() + u' ' + LongTime();
            return i + 1;
        case u'D':
            out += run == 1   ? QString::number(day)
                   : run == 2 ? Number(day, 2)
                   : run == 3 ? settings.Locale.dayName(date.dayOfWeek(), QLocale::ShortFormat)
                   : run == 4 ? settings.Locale.dayName(date.dayOfWeek(), QLocale::LongFormat)
                   : run == 5 ? ShortDate()
                              : LongDate();
            // At most six letters are used up; a seventh "d" starts a new field.
            return i + std::min<qsizetype>(run, 6);
        case u'M':
            // Only one or two letters can mean minutes; "mmm" and "mmmm" are month names even
            // right after an hour.
            if (hourBefore && run <= 2)
                out += run == 1 ? QString::number(minute) : Number(minute, 2);
            else
                out += run == 1   ? QString::number(month)
                       : run == 2 ? Number(month, 2)
                                  : settings.Locale.monthName(month, run == 3 ? QLocale::ShortFormat
                                                                              : QLocale::LongFormat);
            return i + std::min<qsizetype>(run, 4);
        case u'Y':
            // One or two letters give the last two digits, 2024 as "24"; longer runs give four
            // digits, and the whole run is used up.
            out += run <= 2 ? Number(year % 100, 2) : Number(year, 4);
            return i + run;
        case u'H': {
            // Maps 0 to 12, 12 to 12 and 13 to 1, since a 12-hour clock has no hour 0.
            const int shown = twelveHour ? (hour + 11) % 12 + 1 : hour;
            out += run == 1 ? QString::number(shown) : Number(shown, 2);
            afterHour = true;
            return i + std::min<qsizetype>(run, 2);
        }
        case u'N':
            out += run == 1 ? QString::number(minute) : Number(minute, 2);
            return i + std::min<qsizetype>(run, 2);
        case u'S':
            out += run == 1 ? QString::number(second) : Number(second, 2);
            return i + std::min<qsizetype>(run, 2);
        case u'Z':
            // Three letters pad to three digits, so 7 milliseconds appear as "007"; a single "z"
            // gives "7".
            out += run >= 3 ? Number(msec, 3) : QString::number(msec);
            return i + (run >= 3 ? 3 : 1);
        case u'T':
            out += run == 1 ? ShortTime() : LongTime();
            return i + std::min<qsizetype>(run, 2);
        case u'/':
            out += settings.DateSeparator;
            return i + 1;
        case u':':
            out += settings.TimeSeparator;
            return i + 1;
        default:
            // Letters without a meaning and other characters are copied as written, such as the
            // "-" in "yyyy-mm-dd".
            out += format.mid(i, run);
            return i + run;
        }
    }

    const QString& format;
    const TFormatSettings& settings;
    // Has to be known before writing starts, because the mark usually stands behind the hour it
    // affects.
    const bool twelveHour;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    QDate date;
    QTime time;
    bool midnight = false;
    bool afterHour = false;
    QString out;
};

} // namespace

// For 5 March 2024, "yyyy-mm-dd" gives "2024-03-05". An empty format gives an empty text.
QString FormatDateTimePattern(const QString& format, TDateTime t)
{
    return TPatternWriter(format, t).Write();
}
