/*
 * Converts between calendar parts, date texts and TDateTime, a double whose whole part counts days
 * from 30 December 1899 and whose fraction is the time of day, measured away from zero on negative
 * days too. Decoding goes through QDate; month steps, text parsing and formatting build on the
 * encode and decode functions. Two process-wide values are shared: the format settings, read by
 * parsing and the user formats, and a replaceable clock, on which two-digit years depend. Several
 * parsers answer 0 for text they cannot read, while EncodeDate and EncodeTime throw EConvertError.
 */
#include "core/base/DateHelpers.h"

#include "core/base/DateTexts.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/base/TenthGrid.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

// Julian day of 30 December 1899, day 0 of a TDateTime.
constexpr qint64 JulianDayOfZero = 2415019;
// The range of years 1 to 9999 that dates are encoded in.
constexpr double MinDateTime = -693593.0;
// Exclusive bound: 31 December 9999 is day 2958465, so its times of day still lie below this
// value.
constexpr double MaxDateTimeEnd = 2958466.0;

const int MonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Takes the first character that is no letter, space or quote, so "dd.MM.yyyy" gives a full stop;
// a format without one gives the fallback.
QChar FirstSeparatorOf(const QString& format, QChar fallback)
{
    for (QChar c : format) {
        if (!c.isLetter() && !c.isSpace() && c != u'\'')
            return c;
    }
    return fallback;
}

TFormatSettings& CurrentSettings()
{
    // Filled from the system locale on first use and then kept until SetFormatSettings replaces
    // it.
    static TFormatSettings settings = SystemFormatSettings();
    return settings;
}

TNowSource& CurrentNowSource()
{
    // Empty until SetNowSource fills it; empty means the system clock.
    static TNowSource source;
    return source;
}

int ReadPart(const QString& text, int start, int length, int failure)
{
    int value = 0;
    // A part beyond the end of text is empty and so yields failure. The caller picks a failure
    // value that its later range check refuses.
    return TryStrToInt(text.mid(start, length), value) ? value : failure;
}

// Hours, minutes and seconds of two characters each from start; reading stops at the first part
// that is not a number, the parts before it keep their values.
void ReadTimeParts(const QString& text, int start, int& hour, int& minute, int& second)
{
    // TryStrToInt leaves its target alone on failure, so these zeros stand for the parts not read:
    // "1530" gives 15, 30 and 0.
    hour = minute = second = 0;
    int* parts[3] = {&hour, &minute, &second};
    for (int i = 0; i < 3; ++i) {
        if (!TryStrToInt(text.mid(start + 2 * i, 2), *parts[i]))
            return;
    }
}

QString TwoDigits(int value)
{
    return QString::number(value).rightJustified(2, u'0');
}

}  // namespace

EConvertError::EConvertError(const QString& message) : std::runtime_error(message.toStdString()) {}

// ---- Format settings and clock

TFormatSettings SystemFormatSettings()
{
    return FormatSettingsOf(QLocale::system());
}

TFormatSettings FormatSettingsOf(const QLocale& locale)
{
    TFormatSettings settings;
    settings.Locale = locale;
    settings.ShortDateFormat = settings.Locale.dateFormat(QLocale::ShortFormat);
    settings.DateSeparator = FirstSeparatorOf(settings.ShortDateFormat, u'/');
    settings.TimeSeparator = FirstSeparatorOf(settings.Locale.timeFormat(QLocale::ShortFormat), u':');
    QString decimal = settings.Locale.decimalPoint();
    // QLocale gives the decimal point as a string, but the settings hold one character, so only
    // the first is kept.
    settings.DecimalSeparator = decimal.isEmpty() ? QChar(u'.') : decimal.at(0);
    return settings;
}

// Drops the zone letters "t" outside quoted text, then the brackets they leave empty: "HH:mm:ss
// (t)" becomes "HH:mm:ss ()" and then "HH:mm:ss".
QString LongTimeFormatWithoutZone(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        result += c;
    }
    // Compiled once: time texts are made for every paint of a live graph.
    static const QRegularExpression emptyParentheses(QStringLiteral("\\(\\s*\\)"));
    result.remove(emptyParentheses);
    return result.simplified();
}

const TFormatSettings& FormatSettings()
{
    return CurrentSettings();
}

// The previous settings are returned so that a caller can put them back afterwards.
TFormatSettings SetFormatSettings(const TFormatSettings& settings)
{
    TFormatSettings previous = CurrentSettings();
    CurrentSettings() = settings;
    return previous;
}

TDateTime NowDateTime()
{
    // A source that was set replaces the system clock here, and so also for TodayDate and the
    // century choice in ExpandTwoDigitYear.
    if (CurrentNowSource())
        return CurrentNowSource()();
    QDateTime now = QDateTime::currentDateTime();
    return double(now.date().toJulianDay() - JulianDayOfZero) +
           double(now.time().msecsSinceStartOfDay()) / double(MSecsPerDay);
}

TDateTime TodayDate()
{
    return WholePart(NowDateTime());
}

// Passing an empty source brings the system clock back; the returned one lets the caller restore
// what was set before.
TNowSource SetNowSource(TNowSource source)
{
    TNowSource previous = CurrentNowSource();
    CurrentNowSource() = std::move(source);
    return previous;
}

// ---- Encoding and decoding

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month)
{
    // A month outside 1 to 12 has 0 days, which also keeps the index into MonthDays within its
    // bounds.
    if (month < 1 || month > 12)
        return 0;
    return MonthDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

// Leaves date untouched when it returns false. 1 January 1900 encodes as 2, two days after day 0.
bool TryEncodeDate(int year, int month, int day, TDateTime& date)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    date = double(QDate(year, month, day).toJulianDay() - JulianDayOfZero);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime date = 0;
    if (!TryEncodeDate(year, month, day, date))
        throw EConvertError(QStringLiteral("Invalid date: %1-%2-%3").arg(year).arg(month).arg(day));
    return date;
}

// Each part must be in its own range, so 24:00 and second 60 throw and the result stays below 1.
// 06:00 is 21600000 milliseconds, which gives 0.25.
TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
        msec > 999)
        throw EConvertError(QStringLiteral("Invalid time: %1:%2:%3.%4").arg(hour).arg(minute).arg(second).arg(msec));
    qint64 total = qint64(hour) * 3600000 + qint64(minute) * 60000 + qint64(second) * 1000 + msec;
    return double(total) / double(MSecsPerDay);
}

namespace {

// nearbyintl (ties to even) for the products of times: every stored and imported value passes
// here. A non-negative value below 2^63 is rounded by adding and taking away 2^63 (the unit in
// the last place of that sum is 1), the same result at a fraction of nearbyintl's cost.
long double RoundTiesToEven(long double x)
{
#if LDBL_MANT_DIG == 64
    // The shortcut holds only for a long double with a 64-bit mantissa. The addition itself does
    // the rounding, so 2.5 gives 2 and 3.5 gives 4; negative values take the nearbyintl path.
    constexpr long double shift = 9223372036854775808.0L;
    if (x >= 0 && x < shift)
        return (x + shift) - shift;
#endif
    return std::nearbyintl(x);
}

} // namespace

// Cuts the time of day off without rounding, so a moment just before midnight keeps its day,
// whereas DecodeDateTime may carry it into the next one.
void DecodeDate(TDateTime date, int& year, int& month, int& day)
{
    QDate d = QDate::fromJulianDay(qint64(DayNumber(date)) + JulianDayOfZero);
    year = d.year();
    month = d.month();
    day = d.day();
}

void DecodeDateTime(TDateTime t, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& msec)
{
    qint64 dayNumber = DayNumber(t);
    // The absolute value is needed because the fraction of a negative time is negative yet still
    // counts forward from midnight: -1.25 is day -1 at 06:00.
    qint64 ms = qint64(RoundTiesToEven(std::fabs(static_cast<long double>(FractionPart(t))) * MSecsPerDay));
    // A time less than half a millisecond before midnight rounds up to a full day; without this
    // carry the hour would come out as 24.
    if (ms >= MSecsPerDay) {
        ms -= MSecsPerDay;
        ++dayNumber;
    }
    QDate d = QDate::fromJulianDay(dayNumber + JulianDayOfZero);
    year = d.year();
    month = d.month();
    day = d.day();
    hour = int(ms / 3600000);
    minute = int(ms / 60000 % 60);
    second = int(ms / 1000 % 60);
    msec = int(ms % 1000);
}

QString NotAnIntegerText(const QString& text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

// Accepts leading spaces and one sign, then digits up to the end; trailing spaces, a lone sign and
// an empty text are refused. value is written only on success.
bool TryStrToInt(const QString& text, int& value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i >= n)
        return false;
    qint64 result = 0;
    for (; i < n; ++i) {
        QChar c = text[i];
        if (c < u'0' || c > u'9')
            return false;
        result = result * 10 + (c.unicode() - u'0');
        // Stopping here keeps the 64-bit sum from overflowing on long texts. One more than the int
        // maximum is let through because "-2147483648" needs it; the check after the sign refuses
        // the positive case.
        if (result > qint64(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    if (negative)
        result = -result;
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min())
        return false;
    value = int(result);
    return true;
}

// ---- Rounding primitives

double WholePart(double t)
{
    return std::trunc(t);
}

// Keeps the sign of t, so -1.25 gives -0.25; callers that need a time of day take the absolute
// value or allow for the sign.
double FractionPart(double t)
{
    return t - std::trunc(t);
}

int DayNumber(double t)
{
    return int(std::trunc(t));
}

qint64 TenthIndex(double t)
{
    return TenthIndexInline(t);
}

qint64 TenthIndexNearTie(double fraction)
{
    // The product is formed in long double before rounding, so that a value close to a tie is not
    // already shifted by rounding to double.
    return qint64(RoundTiesToEven(static_cast<long double>(fraction) * TenthsPerDay));
}

// ---- Calendar parts and lengths

TDateTime CombineDateAndTime(TDateTime date, TDateTime time)
{
    double whole = WholePart(date);
    // On negative days the time is taken away, since the fraction counts away from zero: day -2 at
    // 06:00 is -2.25.
    return whole >= 0 ? whole + FractionPart(time) : whole - FractionPart(time);
}

int DaysInMonthOf(TDateTime date)
{
    int year, month, day;
    DecodeDate(date, year, month, day);
    return DaysInMonth(year, month);
}

int DaysInYearOf(TDateTime date)
{
    return IsLeapYear(YearPartOf(date)) ? 366 : 365;
}

int DayOfYearOf(TDateTime date)
{
    // Counted from 1, so 1 February gives 32.
    return DayNumber(date) - DayNumber(FirstDayOfYear(date)) + 1;
}

TDateTime FirstDayOfMonth(TDateTime date)
{
    int year, month, day;
    DecodeDate(date, year, month, day);
    return EncodeDate(year, month, 1);
}

// Like FirstDayOfMonth, returns a whole day: the time of day in date is dropped.
TDateTime LastDayOfMonth(TDateTime date)
{
    int year, month, day;
    DecodeDate(date, year, month, day);
    return EncodeDate(year, month, DaysInMonth(year, month));
}

TDateTime FirstDayOfYear(TDateTime date)
{
    return EncodeDate(YearPartOf(date), 1, 1);
}

int DayPartOf(TDateTime date)
{
    int year, month, day;
    DecodeDate(date, year, month, day);
    return day;
}

int MonthPartOf(TDateTime date)
{
    int year, month, day;
    DecodeDate(date, year, month, day);
    return month;
}

int YearPartOf(TDateTime date)
{
    int year, month, day;
    DecodeDate(date, year, month, day);
    return year;
}

// ---- Calendar steps

namespace {

// Moves date by a number of months (within one year step), clamping the day to the target month.
TDateTime StepMonths(TDateTime date, int months)
{
    int year, month, day;
    DecodeDate(date, year, month, day);
    // Months are counted from zero across years so that division and remainder carry over year
    // ends. 31 January 2024 plus 1 gives 24289, which is year 2024 and month 2, and the day is
    // clamped to 29.
    int index = year * 12 + (month - 1) + months;
    int targetYear = index / 12;
    int targetMonth = index % 12 + 1;
    // The time of day is lost here, and a step that leaves the years 1 to 9999 throws
    // EConvertError.
    return EncodeDate(targetYear, targetMonth, std::min(day, DaysInMonth(targetYear, targetMonth)));
}

}  // namespace

TDateTime PrevMonthSameDay(TDateTime date)
{
    return StepMonths(date, -1);
}

TDateTime NextMonthSameDay(TDateTime date)
{
    return StepMonths(date, 1);
}

TDateTime PrevYearSameDay(TDateTime date)
{
    return StepMonths(date, -12);
}

TDateTime NextYearSameDay(TDateTime date)
{
    return StepMonths(date, 12);
}

TDateTime PrevHalfYearSameDay(TDateTime date)
{
    return StepMonths(date, -6);
}

TDateTime NextHalfYearSameDay(TDateTime date)
{
    return StepMonths(date, 6);
}

// Goes one month at a time, so a clamped day stays clamped: 31 January 2024 plus 2 passes 29
// February and ends on 29 March. A negative count runs the second loop; a count of 0 returns date
// with its time of day.
TDateTime AddMonths(int count, TDateTime date)
{
    for (int i = 0; i < count; ++i)
        date = NextMonthSameDay(date);
    for (int i = 0; i < -count; ++i)
        date = PrevMonthSameDay(date);
    return date;
}

// ---- Comparisons on the time grid

bool SameTime(TDateTime a, TDateTime b)
{
    // The tolerance is a hundredth of a second (86400 / 8640000), exclusive. Whole values are
    // compared, so two moments on either side of midnight can still be the same time.
    return std::fabs(static_cast<long double>(a) - static_cast<long double>(b)) < 1.0L / 8640000.0L;
}

bool DifferentTime(TDateTime a, TDateTime b)
{
    return !SameTime(a, b);
}

// Compares the day first and then the tenth index. Two times with the same index are neither
// before nor after each other, so TimeNotAfter and TimeNotBefore both hold for them even if
// SameTime does not.
bool TimeBefore(TDateTime a, TDateTime b)
{
    int da = DayNumber(a), db = DayNumber(b);
    return da < db || (da == db && TenthIndex(a) < TenthIndex(b));
}

bool TimeAfter(TDateTime a, TDateTime b)
{
    int da = DayNumber(a), db = DayNumber(b);
    return da > db || (da == db && TenthIndex(a) > TenthIndex(b));
}

bool TimeNotAfter(TDateTime a, TDateTime b)
{
    return !TimeAfter(a, b);
}

bool TimeNotBefore(TDateTime a, TDateTime b)
{
    return !TimeBefore(a, b);
}

// ---- Grid, rounding and storage day

TDateTime RoundToMilliseconds(TDateTime t)
{
    // Written as a negated range test so that NaN, for which every comparison is false, also gives
    // 0.
    if (!(t >= MinDateTime && t < MaxDateTimeEnd))
        return 0;
    long double ms = RoundTiesToEven(static_cast<long double>(t) * MSecsPerDay);
    return double(ms / MSecsPerDay);
}

// Looks only at the time of day of time; start is the first grid point as a fraction of a day.
// With a step of 0 or less, start is the only point on the grid.
bool IsOnTimeGrid(TDateTime time, double step, TDateTime start)
{
    double x = FractionPart(time);
    double t = start;
    if (step > 0) {
        // Every imported value is checked: start two steps short of the time instead of walking
        // the whole day's grid from its start (a one-minute grid has 1440 points).
        const double steps = std::floor((x - start) / step) - 2;
        if (steps > 0)
            t = start + steps * step;
        while (TimeBefore(t, x))
            t = t + step;
    }
    return SameTime(x, t);
}

// Rounds up to the next multiple of interval, counted from midnight in units of 1 / TenthsPerDay.
// With interval 600, index 1250 falls to 1200 and then rises to 1800.
TDateTime CeilToInterval(int interval, TDateTime t)
{
    if (interval == 0)
        return 0;
    qint64 k = qint64(std::truncl(static_cast<long double>(FractionPart(t)) * TenthsPerDay));
    k = k - k % interval;
    double r = WholePart(t) + double(k) / TenthsPerDay;
    // A time already on a grid point, within SameTime's tolerance, stays there instead of moving
    // one interval on. The last step of a day may end on the next midnight.
    if (DifferentTime(t, r))
        r = r + double(interval) / TenthsPerDay;
    return r;
}

TDateTime DayOfTimeStamp(TDateTime t)
{
    // Exact midnight counts as the end of the day before: 45000.0 gives 44999, while 45000.5 gives
    // 45000.
    return t == WholePart(t) ? t - 1 : WholePart(t);
}

// ---- Years and date texts

TDateTime ExpandTwoDigitYear(int year, int month, int day, int policy)
{
    int yy = year;
    // Reduces a full year to its place in the century, so 1985 becomes 85 and 2024 becomes 24; a
    // year below 100 passes unchanged.
    for (int century : {2000, 1900, 1800, 1700}) {
        if (yy >= century)
            yy -= century;
    }
    // The century of the current year is the starting choice, and it stands for policies other
    // than 1 to 4.
    int today = YearPartOf(NowDateTime());
    int century = 1700;
    for (int candidate : {1800, 1900, 2000}) {
        if (candidate <= today)
            century = candidate;
    }
    switch (policy) {
    case 1: {
        // The window spans 100 years around today, so one century fits. In 2024 it runs from 1974
        // to 2073: 30 stays 2030, while 80 would be 2080 and falls back to 1980.
        auto inWindow = [today](int y) { return today - 50 <= y && y <= today + 49; };
        if (!inWindow(century + yy))
            century = inWindow(century - 100 + yy) ? century - 100 : century + 100;
        break;
    }
    case 2:
        century = 1800;
        break;
    case 3:
        century = 1900;
        break;
    case 4:
        century = 2000;
        break;
    default:
        break;
    }
    // Throws EConvertError when the day does not exist in the chosen year, such as 29 February
    // moved to 1900.
    return EncodeDate(century + yy, month, day);
}

// The century that date already has is discarded and chosen anew by policy: a date in 1924 under
// policy 4 moves to 2024.
TDateTime ExpandYearOfDate(int policy, TDateTime date)
{
    int year, month, day;
    DecodeDate(date, year, month, day);
    return ExpandTwoDigitYear(year, month, day, policy);
}

bool LacksFourDigitYear(const QString& text)
{
    // Counts digits in a row anywhere in the text, so "20240131" does not lack a four-digit year
    // but "31.01.24" does.
    int run = 0;
    for (QChar c : text) {
        run = (c >= u'0' && c <= u'9') ? run + 1 : 0;
        if (run >= 4)
            return false;
    }
    return true;
}

bool SplitDateText(const QString& text, QChar separator, int order, int& year, int& month, int& day)
{
    int fields[3] = {0, 0, 0};
    int count = 0;
    QString accumulator;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        bool last = i == n - 1;
        if (text[i] != separator && !last) {
            accumulator += text[i];
            continue;
        }
        // The last character joins the field even if it is a separator, so "1.2.2024." ends in the
        // field "2024." and is refused. Doubled separators give an empty field, which is refused
        // too.
        if (last)
            accumulator += text[i];
        int value = 0;
        if (!TryStrToInt(accumulator, value) || count >= 3)
            return false;
        fields[count++] = value;
        accumulator.clear();
    }
    if (count != 3)
        return false;
    // Order 1 is year, month, day; 2 is day, month, year; 3 is month, day, year. DateOrderOfFormat
    // returns the same numbers.
    switch (order) {
    case 1:
        year = fields[0];
        month = fields[1];
        day = fields[2];
        break;
    case 2:
        day = fields[0];
        month = fields[1];
        year = fields[2];
        break;
    case 3:
        month = fields[0];
        day = fields[1];
        year = fields[2];
        break;
    default:
        break;
    }
    return true;
}

TDateTime ParseDateText(const QString& text, int order)
{
    const int policy = CurrentProgramOptions().YY_To_YYYY;
    if (order == 0) {
        try {
            TDateTime date = 0;
            if (!TryStrToDateSystem(text, date))
                return 0;
            // The system parser has already picked a century for a short year; the user's option
            // overrides it here.
            if (LacksFourDigitYear(text))
                date = ExpandYearOfDate(policy, date);
            return WholePart(date);
        } catch (const EConvertError&) {
            return 0;
        }
    }
    if (order < 1 || order > 3)
        return 0;

    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); })) {
        // A month name, as a format of "MMM" writes it.
        static const QString orders[] = {QStringLiteral("YMD"), QStringLiteral("DMY"), QStringLiteral("MDY")};
        int year = 0, month = 0, day = 0, yearDigits = 0;
        if (!SplitNamedMonthDate(text, orders[order - 1], year, month, day, yearDigits))
            return 0;
        return yearDigits <= 2 ? ExpandTwoDigitYear(year, month, day, policy) : EncodeDate(year, month, day);
    }
    bool hasNonDigit = std::any_of(text.begin(), text.end(), [](QChar c) { return c < u'0' || c > u'9'; });
    if (hasNonDigit) {
        // The separator must not be a digit, or SplitDateText would cut numbers apart, so a null
        // or digit setting falls back to a slash.
        QChar separator = FormatSettings().DateSeparator;
        if (separator.isNull() || (separator >= u'0' && separator <= u'9'))
            separator = u'/';
        QString copy = text;
        // Turning every non-digit into the one separator lets "1-2/2024" be read whatever the
        // setting is.
        for (QChar& c : copy) {
            if (c < u'0' || c > u'9')
                c = separator;
        }
        int year = 0, month = 0, day = 0;
        if (!SplitDateText(copy, separator, order, year, month, day))
            return 0;
        if (year < 100)
            return ExpandTwoDigitYear(year, month, day, policy);
        return EncodeDate(year, month, day);
    }

    try {
        // Five digits are taken as six with the leading zero lost: "10224" becomes "010224", which
        // order 2 reads as 1 February of year 24.
        QString digits = text.size() == 5 ? QStringLiteral("0") + text : text;
        auto number = [&digits](int start, int length) {
            int value = 0;
            // A part beyond the end of the digits is empty and throws, so an empty or too short
            // text ends as 0 in the catch below.
            if (!TryStrToInt(digits.mid(start, length), value))
                throw EConvertError(QStringLiteral("Invalid date: ") + digits);
            return value;
        };
        if (digits.size() == 6) {
            int a = number(0, 2), b = number(2, 2), c = number(4, 2);
            switch (order) {
            case 1:
                return ExpandTwoDigitYear(a, b, c, policy);
            case 2:
                return ExpandTwoDigitYear(c, b, a, policy);
            default:
                return ExpandTwoDigitYear(c, a, b, policy);
            }
        }
        if (order == 1)
            return EncodeDate(number(0, 4), number(4, 2), number(6, 2));
        // Eight digits with the year last: order 2 has the day first, order 3 the month.
        int a = number(0, 2), b = number(2, 2), year = number(4, 4);
        return order == 2 ? EncodeDate(year, b, a) : EncodeDate(year, a, b);
    } catch (const EConvertError&) {
        return 0;
    }
}

int DateOrderOfFormat(const QString& format)
{
    QString upper = format.toUpper();
    qsizetype d = upper.indexOf(QStringLiteral("DD"));
    qsizetype m = upper.indexOf(QStringLiteral("MM"));
    qsizetype y = upper.indexOf(QStringLiteral("YY"));
    // Each part needs two letters in a row, so "d/M/yyyy" gives 0, as does an order such as year,
    // day, month.
    if (d < 0 || m < 0 || y < 0)
        return 0;
    if (y < m && m < d)
        return 1;
    if (d < m && m < y)
        return 2;
    if (m < d && d < y)
        return 3;
    return 0;
}

// An unreadable part becomes -1, which TryEncodeDate refuses, so the result is 0. Characters after
// the eighth are ignored.
TDateTime ParseYYYYMMDD(const QString& text)
{
    int year = ReadPart(text, 0, 4, -1);
    int month = ReadPart(text, 4, 2, -1);
    int day = ReadPart(text, 6, 2, -1);
    TDateTime date = 0;
    return TryEncodeDate(year, month, day, date) ? date : 0;
}

TDateTime ParseYYYYMMDDHHNNSS(const QString& text)
{
    if (text.isEmpty())
        return 0;
    TDateTime date = ParseYYYYMMDD(text.left(8));
    int hour = 0, minute = 0, second = 0;
    // Eight characters or fewer mean midnight. Missing time parts count as 0, but parts out of
    // range, such as hour 25, make EncodeTime throw.
    if (text.size() > 8)
        ReadTimeParts(text, 8, hour, minute, second);
    return date + EncodeTime(hour, minute, second);
}

TDateTime ParseHHNNSS(const QString& text)
{
    int hour, minute, second;
    ReadTimeParts(text, 0, hour, minute, second);
    return EncodeTime(hour, minute, second);
}

QString FormatYYYYMMDDHHNNSS(TDateTime t)
{
    int year, month, day, hour, minute, second, msec;
    DecodeDateTime(t, year, month, day, hour, minute, second, msec);
    // Milliseconds are cut, not rounded into the seconds. The fixed widths let FormatYYYYMMDD take
    // the first eight characters as the date.
    return QString::asprintf("%04d%02d%02d%02d%02d%02d", year, month, day, hour, minute, second);
}

QString FormatYYYYMMDD(TDateTime t)
{
    return FormatYYYYMMDDHHNNSS(t).left(8);
}

TDateTime TimeOfDayWholeSeconds(TDateTime t)
{
    qint64 ms = qint64(RoundTiesToEven(std::fabs(static_cast<long double>(FractionPart(t))) * MSecsPerDay));
    // A time that rounds up to a full day wraps to 0, keeping the result below 1.
    ms %= MSecsPerDay;
    // The integer division drops the milliseconds: 1999 becomes 1000.
    return double(ms / 1000 * 1000) / double(MSecsPerDay);
}

// ---- User formats

namespace {

// Setting 0 follows the format settings; values without a case give an empty separator, so the
// parts are written together.
QString UserDateSeparator(const TProgramOptions& options)
{
    switch (options.DateSeparator) {
    case 0:
        return QString(FormatSettings().DateSeparator);
    case 2:
        return QStringLiteral("/");
    case 3:
        return QStringLiteral(".");
    default:
        return QString();
    }
}

QString UserTimeSeparator()
{
    switch (CurrentProgramOptions().TimeSeparator) {
    case 0:
        return QString(FormatSettings().TimeSeparator);
    case 2:
        return QStringLiteral(":");
    default:
        return QString();
    }
}

// Every character that is not a digit replaced by separator (removed when it is empty).
QString ReplaceNonDigits(const QString& text, const QString& separator)
{
    QString result;
    for (QChar c : text)
        result += (c >= u'0' && c <= u'9') ? QString(c) : separator;
    return result;
}

// Of one state of the options, so a date is never formatted with the order of one and the
// separator of another.
QString UserDateFormat(const TProgramOptions& options)
{
    // QString::left returns the whole string for a negative length, hence the lower bound of 0. A
    // YearDigits of 2 gives "YY".
    QString year = QStringLiteral("YYYY").left(std::max(0, options.YearDigits));
    QString s = UserDateSeparator(options);
    QString raw;
    switch (options.DateOrder) {
    case 0:
        // Month and day names (the "C" locale's "d MMM yyyy") would lose their letters to the
        // separator: they are written as numbers.
        raw = FormatSettings().ShortDateFormat.toUpper();
        static const QRegularExpression monthNames(QStringLiteral("M{3,}"));
        static const QRegularExpression dayNames(QStringLiteral("D{3,}"));
        raw.replace(monthNames, QStringLiteral("MM"));
        raw.replace(dayNames, QStringLiteral("DD"));
        break;
    case 1:
        raw = year + s + "MM" + s + "DD";
        break;
    case 2:
        raw = "DD" + s + "MM" + s + year;
        break;
    case 3:
        raw = "MM" + s + "DD" + s + year;
        break;
    default:
        break;
    }
    QString result;
    // Only the three part letters survive; the locale's own separators become the user's, so
    // "DD/MM/YYYY" turns into "DD.MM.YYYY" with setting 3.
    for (QChar c : raw)
        result += (c == u'D' || c == u'M' || c == u'Y') ? QString(c) : s;
    return result;
}

}  // namespace

QString GetUserDateFormat()
{
    return UserDateFormat(CurrentProgramOptions());
}

QString FormatDateUser(TDateTime date)
{
    // One reference serves both calls below, so the pattern and the separator come from the same
    // options.
    const TProgramOptions& options = CurrentProgramOptions();
    return ReplaceNonDigits(FormatDatePattern(date, UserDateFormat(options)), UserDateSeparator(options));
}

// "MM" means minutes in this text, whereas FormatDatePattern reads M as the month.
QString GetUserTimeFormat()
{
    QString s = UserTimeSeparator();
    return "HH" + s + "MM" + s + "SS";
}

QString FormatTimeUser(TDateTime t)
{
    int year, month, day, hour, minute, second, msec;
    // Decoding rounds to milliseconds before they are dropped, so 23:59:59.9996 shows as 00:00:00.
    DecodeDateTime(t, year, month, day, hour, minute, second, msec);
    QString s = UserTimeSeparator();
    return TwoDigits(hour) + s + TwoDigits(minute) + s + TwoDigits(second);
}

// Replaces runs of D, M and Y in either case by their length and copies other characters as they
// are, quotes included. Names come from the locale in the format settings.
QString FormatDatePattern(TDateTime date, const QString& format)
{
    int year, month, day;
    DecodeDate(date, year, month, day);
    const QLocale& locale = FormatSettings().Locale;
    QString result;
    qsizetype i = 0;
    while (i < format.size()) {
        QChar c = format[i].toUpper();
        if (c != u'D' && c != u'M' && c != u'Y') {
            result += format[i++];
            continue;
        }
        // A run ends at the first different letter, so its length alone selects the form: for
        // March, "M" gives 3, "MM" gives 03, three letters the short name and more the long one.
        qsizetype count = 1;
        while (i + count < format.size() && format[i + count].toUpper() == c)
            ++count;
        i += count;
        if (c == u'Y') {
            // One or two letters give the year within its century, 2024 as 24; longer runs give at
            // least four digits, padded with zeros.
            result += count <= 2 ? TwoDigits(year % 100) : QString::number(year).rightJustified(4, u'0');
        } else if (c == u'M') {
            if (count <= 2)
                result += count == 1 ? QString::number(month) : TwoDigits(month);
            else
                result += locale.monthName(month, count == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
        } else {
            if (count <= 2) {
                result += count == 1 ? QString::number(day) : TwoDigits(day);
            } else {
                // QDate and QLocale both number the days from Monday as 1 to Sunday as 7, so the
                // value needs no shift.
                int weekDay = QDate(year, month, day).dayOfWeek();
                result += locale.dayName(weekDay, count == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            }
        }
    }
    return result;
}
