/*
 * Turns date and time texts in the system's formats into TDateTime values, taking separators,
 * field order and month names from FormatSettings(). A date-time is read from the front: the
 * longest leading run of words that reads as a date is taken, and what remains must be a time. A
 * date text containing a letter goes through the month-name path, one without through the numeric
 * path, and both end in TryEncodeDate. Texts that cannot be read are reported by a false result.
 */
#include "core/base/DateTexts.h"

#include <QList>
#include <QPair>
#include <algorithm>

namespace {

// Narrower than QChar::isDigit, which also accepts the decimal digits of other scripts.
bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The locale's month names and the English ones, long and short, with and without the point
// some short names end with, in lower case; the list of the last locale asked for is kept, as
// an import asks for the same names on every line.
const QList<QPair<QString, int>>& MonthNames(const QLocale& locale)
{
    // The cache is per thread, so no lock is needed. The returned reference stays valid, but its
    // contents change when the same thread asks for another locale.
    thread_local QLocale cachedLocale = QLocale::c();
    thread_local QList<QPair<QString, int>> names;
    // The empty test matters on a thread's first call: cachedLocale starts as the C locale, so
    // asking for that locale would otherwise match and return an empty list.
    if (names.isEmpty() || !(cachedLocale == locale)) {
        names.clear();
        // The locale's names come before the English ones, and MonthOfName takes the first match,
        // so the locale's meaning wins where a word occurs in both.
        for (const QLocale& source : {locale, QLocale::c()})
            for (int month = 1; month <= 12; ++month)
                for (QLocale::FormatType type : {QLocale::LongFormat, QLocale::ShortFormat})
                    for (const QString& name :
                         {source.monthName(month, type), source.standaloneMonthName(month, type)}) {
                        QString lower = name.toLower();
                        // SplitNamedMonthDate hands over letters only and skips points as
                        // separators, so a stored "dez." could never match; it is kept as "dez".
                        while (lower.endsWith(u'.'))
                            lower.chop(1);
                        if (!lower.isEmpty())
                            names.append({lower, month});
                    }
        cachedLocale = locale;
    }
    return names;
}

// 1 to 12 for a month name, 0 for any other word.
int MonthOfName(const QString& word)
{
    const QString lower = word.toLower();
    for (const auto& [name, month] : MonthNames(FormatSettings().Locale))
        if (name == lower)
            return month;
    return 0;
}

// "DMY", "YMD" or "MDY": the order of day, month and year in a date format.
QString FieldOrderOf(const QString& format)
{
    QString order;
    for (QChar c : format) {
        const QChar upper = c.toUpper();
        // Only the first occurrence of a letter counts, so "dd.MM.yyyy" gives "DMY" and "M/d/yy"
        // gives "MDY".
        if ((upper == u'D' || upper == u'M' || upper == u'Y') && !order.contains(upper))
            order += upper;
    }
    if (order.size() == 3)
        return order;
    // With a field missing, the first character decides. The result thus holds D, M and Y in every
    // case, which the position comparison in SplitNamedMonthDate relies on.
    const QChar first = format.isEmpty() ? QChar(u'M') : format.at(0).toUpper();
    return first == u'D'   ? QStringLiteral("DMY")
           : first == u'Y' ? QStringLiteral("YMD")
                           : QStringLiteral("MDY");
}

// The date of numeric fields in the system's short date format, read the tolerant way the
// platform's date parser reads it: numbers separated by the date separator, in the format's field
// order; without a year the current year; a year of up to two digits lands in the current century.
bool TryNumericDate(const QString& text, TDateTime& date)
{
    const TFormatSettings& settings = FormatSettings();
    QStringList parts = text.trimmed().split(settings.DateSeparator);
    // Also keeps the index into numbers below 3. Empty text splits into a single part and fails
    // here.
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    int numbers[3] = {0, 0, 0};
    int yearDigits = 0;
    for (int i = 0; i < parts.size(); ++i) {
        QString part = parts[i].trimmed();
        if (part.isEmpty() || !std::all_of(part.begin(), part.end(), IsAsciiDigit))
            return false;
        if (!TryStrToInt(part, numbers[i]))
            return false;
        // The width is taken from the text because the number alone cannot tell "26" from "0026".
        // This assumes the year is last; the year-first branch below replaces it.
        if (i == 2)
            yearDigits = int(part.size());
    }
    QChar first = settings.ShortDateFormat.isEmpty() ? QChar(u'M') : settings.ShortDateFormat.at(0).toUpper();
    int year = 0, month = 0, day = 0;
    int currentYear = YearPartOf(NowDateTime());
    if (parts.size() == 2) {
        year = currentYear;
        if (first == u'D') {
            day = numbers[0];
            month = numbers[1];
        } else {
            month = numbers[0];
            day = numbers[1];
        }
    } else {
        if (first == u'Y') {
            year = numbers[0];
            month = numbers[1];
            day = numbers[2];
            yearDigits = int(parts[0].trimmed().size());
        } else if (first == u'D') {
            day = numbers[0];
            month = numbers[1];
            year = numbers[2];
        } else {
            month = numbers[0];
            day = numbers[1];
            year = numbers[2];
        }
        // In 2026, "10.12.26" gives 26 + 2026 / 100 * 100 = 2026, while "10.12.0026" stays in year
        // 26.
        if (yearDigits <= 2)
            year += currentYear / 100 * 100;
    }
    return TryEncodeDate(year, month, day, date);
}

// A date the program writes holds three blank-separated words at most ("10 Dec 2026").
constexpr int MostDateWords = 3;

} // namespace

// Scans the text once, gathering at most two numbers and exactly one month name, and assigns day
// and year afterwards from their order. The year is returned as written, so "10 Dec 26" gives year
// 26 with yearDigits 2 and the caller adds the century. The day is not checked against the month
// here, and the output arguments may already be changed when the result is false.
bool SplitNamedMonthDate(const QString& text, const QString& order, int& year, int& month, int& day,
                         int& yearDigits)
{
    const QChar separator = FormatSettings().DateSeparator;
    QStringList numbers;
    month = 0;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        qsizetype end = i + 1;
        if (IsAsciiDigit(c)) {
            while (end < text.size() && IsAsciiDigit(text.at(end)))
                ++end;
            if (end - i > 4 || numbers.size() == 2)
                return false;
            numbers << text.mid(i, end - i);
        } else if (c.isLetter()) {
            while (end < text.size() && text.at(end).isLetter())
                ++end;
            const int named = MonthOfName(text.mid(i, end - i));
            // An unknown word, such as a weekday name, rejects the whole text, and so does a
            // second month name.
            if (named == 0 || month != 0)
                return false;
            month = named;
        } else if (!c.isSpace() && c != u'.' && c != u',' && c != u'-' && c != u'/' && c != separator) {
            return false;
        }
        i = end;
    }
    if (month == 0 || numbers.isEmpty())
        return false;
    year = YearPartOf(NowDateTime());
    yearDigits = 4;
    const bool yearFirst = order.indexOf(u'Y') < order.indexOf(u'D');
    // A lone number is the day whatever the order. With two, "YMD" reads "2026 Dec 10" with the
    // day at index 1, while "DMY" and "MDY" both have it at index 0, since the month's place no
    // longer matters.
    const int dayAt = numbers.size() == 2 && yearFirst ? 1 : 0;
    if (!TryStrToInt(numbers[dayAt], day))
        return false;
    if (numbers.size() == 2) {
        const QString& yearText = numbers[1 - dayAt];
        yearDigits = int(yearText.size());
        return TryStrToInt(yearText, year);
    }
    return true;
}

bool TryStrToDateSystem(const QString& text, TDateTime& date)
{
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); }))
        return TryNumericDate(text, date);
    int year = 0, month = 0, day = 0, yearDigits = 0;
    if (!SplitNamedMonthDate(text, FieldOrderOf(FormatSettings().ShortDateFormat), year, month, day,
                             yearDigits))
        return false;
    // A text without a year arrives with yearDigits 4 and the full current year, so no century is
    // added twice.
    if (yearDigits <= 2)
        year += YearPartOf(NowDateTime()) / 100 * 100;
    return TryEncodeDate(year, month, day, date);
}

bool TryStrToTimeSystem(const QString& text, TDateTime& time)
{
    QString rest = text.trimmed();
    // A 12-hour clock's mark after the time: the locale's texts, the English ones, or their first
    // letter.
    int half = 0;
    // Walks back over the trailing letters, so the mark is found with or without a blank before
    // it: "1:04 PM" and "1:04PM" both leave "1:04".
    qsizetype markAt = rest.size();
    while (markAt > 0 && rest.at(markAt - 1).isLetter())
        --markAt;
    if (markAt < rest.size()) {
        const QString mark = rest.mid(markAt);
        const QLocale& locale = FormatSettings().Locale;
        for (const QLocale& source : {locale, QLocale::c()}) {
            for (int h : {1, 2}) {
                const QString name = h == 1 ? source.amText() : source.pmText();
                if (!name.isEmpty() && (mark.compare(name, Qt::CaseInsensitive) == 0 ||
                                        mark.compare(name.left(1), Qt::CaseInsensitive) == 0))
                    half = h;
            }
        }
        if (half == 0)
            return false;
        rest = rest.left(markAt).trimmed();
    }
    QStringList parts = rest.split(FormatSettings().TimeSeparator);
    int msec = 0;
    const auto digits = [](const QString& part) {
        // Nine digits at most keep toInt within the range of int; the limits of a clock are
        // checked further down.
        return !part.isEmpty() && part.size() <= 9 && std::all_of(part.begin(), part.end(), IsAsciiDigit);
    };
    if (parts.size() == 3 && parts[2].contains(u'.')) {
        const QString fraction = parts[2].section(u'.', 1);
        parts[2] = parts[2].section(u'.', 0, 0);
        if (!digits(fraction) || fraction.size() > 3)
            return false;
        // The fraction is padded on the right, as its digits are decimal places: ".5" becomes
        // "500", 500 ms, and ".05" becomes "050", 50 ms.
        msec = fraction.leftJustified(3, u'0').toInt();
    }
    if (parts.size() < 2 || parts.size() > 3 || !std::all_of(parts.begin(), parts.end(), digits))
        return false;
    int hour = parts[0].toInt();
    const int minute = parts[1].toInt();
    const int second = parts.size() == 3 ? parts[2].toInt() : 0;
    if (half != 0) {
        if (hour < 1 || hour > 12)
            return false;
        // The remainder turns 12 into 0 before the half day is added: 12 AM is 0, 12 PM is 12 and
        // 1 PM is 13.
        hour = hour % 12 + (half == 2 ? 12 : 0);
    }
    // EncodeTime raises EConvertError for parts out of range, so they are turned away here to keep
    // the failure a false result.
    if (hour > 23 || minute > 59 || second > 59)
        return false;
    time = EncodeTime(hour, minute, second, msec);
    return true;
}

bool TryLeadingDateSystem(const QString& text, TDateTime& date, QString& rest)
{
    const QString trimmed = text.trimmed();
    QList<qsizetype> ends;
    // Collects the end position of each of the first words: "10 Dec 2026 13:04" gives 2, 6 and 11.
    // A run of blanks yields no extra end.
    for (qsizetype i = 1; i <= trimmed.size() && ends.size() < MostDateWords; ++i)
        if ((i == trimmed.size() || trimmed.at(i).isSpace()) && !trimmed.at(i - 1).isSpace())
            ends << i;
    // The longest run first: "10 Dec" alone would read as a date of this year.
    for (auto end = ends.crbegin(); end != ends.crend(); ++end) {
        if (TryStrToDateSystem(trimmed.left(*end), date)) {
            rest = trimmed.mid(*end).trimmed();
            return true;
        }
    }
    return false;
}

bool TryStrToDateTimeSystem(const QString& text, TDateTime& value)
{
    TDateTime date = 0, time = 0;
    QString rest;
    if (TryLeadingDateSystem(text, date, rest)) {
        // Once a date has been read, the rest must be a time; there is no second attempt with a
        // shorter date, and value stays untouched on failure.
        if (!rest.isEmpty() && !TryStrToTimeSystem(rest, time))
            return false;
        value = date + time;
        return true;
    }
    if (!TryStrToTimeSystem(text, time))
        return false;
    value = time;
    return true;
}
