/*
 * Implements the date and time functions that scripts call, on date-times held as day numbers
 * counted from 30 December 1899 with the time of day as the fraction. Date-time arguments pass
 * through DecodableDate before they are split, and date-time results leave through DateResult.
 * Input that cannot be used ends in Raise, which throws EVariantError. RegisterAll ties the bodies
 * to their script names and parameter names, and RegisterDateTimeFunctions makes sure this happens
 * once.
 */
#include "script/engine/library/DateTimeFunctions.h"

#include "core/base/DateTexts.h"
#include "script/engine/library/DateTimePattern.h"
#include "script/engine/library/LibraryFunctions.h"
#include "script/engine/runtime/ScriptFormats.h"

#include <cmath>
#include <mutex>

namespace {

const QString InvalidDateEncode = QStringLiteral("Invalid argument to date encode");
const QString InvalidTimeEncode = QStringLiteral("Invalid argument to time encode");

// Never returns, so callers need no result behind it. The text reaches the exception as UTF-8.
[[noreturn]] void Raise(const QString& text)
{
    throw EVariantError(text.toStdString());
}

// A date-time whose day lies in the years 1 to 9999; any other value cannot be split into a
// calendar date.
TDateTime DecodableDate(const TVariant& value)
{
    const double t = value.ToFloat();
    // Both limits are exclusive because of the fraction: 2958465.75 is still 18:00 on the last
    // day. Written as a negated range, the test also refuses NaN, for which both comparisons are
    // false.
    if (!(t > -693594.0 && t < 2958466.0)) {
        Raise(QStringLiteral("Invalid argument to date decode"));
    }
    return t;
}

// Results that are date-times are built here with FromDate, so a new function returning one should
// end here too.
TVariant DateResult(TDateTime t)
{
    return TVariant::FromDate(t);
}

// Year, month and day are taken as they are: a value outside its range is refused, never cut
// to 16 bits into a different date.
TDateTime EncodedDate(int year, int month, int day)
{
    TDateTime date = 0;
    // date is used only when the encoding succeeds; a day such as 30 February raises the error
    // instead of moving into March.
    if (!TryEncodeDate(year, month, day, date)) {
        Raise(InvalidDateEncode);
    }
    return date;
}

// ---- texts

TVariant StrToDateValue(const TVariant& value)
{
    TDateTime date = 0;
    if (!TryStrToDateSystem(value.ToString(), date)) {
        Raise(QStringLiteral("'%1' is not a valid date").arg(value.ToString()));
    }
    return DateResult(date);
}

TVariant StrToTimeValue(const TVariant& value)
{
    TDateTime time = 0;
    if (!TryStrToTimeSystem(value.ToString(), time)) {
        Raise(QStringLiteral("'%1' is not a valid time").arg(value.ToString()));
    }
    return DateResult(time);
}

// A date, optionally followed by a blank and a time; a time alone has day 0.
TVariant StrToDateTimeValue(const TVariant& value)
{
    TDateTime dateTime = 0;
    if (!TryStrToDateTimeSystem(value.ToString(), dateTime)) {
        Raise(QStringLiteral("'%1' is not a valid date and time").arg(value.ToString()));
    }
    return DateResult(dateTime);
}

// The layout comes from the formats of the running script, which is why this function and the next
// two need the run and not just the value.
TVariant DateTimeToStrValue(TProgramRun& run, const TVariant& value)
{
    return FormatScriptDateTime(ScriptFormatsOf(run), DecodableDate(value));
}

TVariant DateToStrValue(TProgramRun& run, const TVariant& value)
{
    return FormatScriptDate(ScriptFormatsOf(run), DecodableDate(value));
}

TVariant TimeToStrValue(TProgramRun& run, const TVariant& value)
{
    return FormatScriptTime(ScriptFormatsOf(run), DecodableDate(value));
}

// The script supplies the pattern itself. Separators and names are taken from FormatSettings()
// inside FormatDateTimePattern, not from ScriptFormatsOf as in DateTimeToStr. The range check
// comes first because the pattern writer splits the date without one.
void FormatDateTimeBody(TProgramInfo& info)
{
    const TDateTime t = DecodableDate(info.ReadVar("dt"));
    info.SetResult(FormatDateTimePattern(info.ReadVar("frm").ToString(), t));
}

// ---- clock

TVariant NowValue()
{
    return DateResult(NowDateTime());
}

TVariant DateValue()
{
    return DateResult(TodayDate());
}

// Dropping the whole days leaves the time on day 0, the same form that EncodeTime builds.
TVariant TimeValue()
{
    return DateResult(FractionPart(NowDateTime()));
}

// ---- calendar

TVariant DayOfWeekValue(const TVariant& value)
{
    // day 0, 30 December 1899, was a Saturday (7)
    const int day = DayNumber(DecodableDate(value));
    // Sunday is 1 and Saturday 7. The remainder of a negative day lies between -6 and 0, and
    // adding 13 keeps the sum positive: day 0 gives 13 % 7 + 1 = 7, day 1 gives 14 % 7 + 1 = 1,
    // and day -1 gives 12 % 7 + 1 = 6, a Friday.
    return (day % 7 + 13) % 7 + 1;
}

TVariant DayOfYearValue(const TVariant& value)
{
    return DayOfYearOf(DecodableDate(value));
}

TVariant EndOfDayValue(const TVariant& value)
{
    const TDateTime t = DecodableDate(value);
    // The end of a day is the midnight that follows it: 45000.25 gives 45001. A value that is
    // already midnight, such as 45000, stays as it is.
    return DateResult(FractionPart(t) == 0 ? t : WholePart(t) + 1);
}

TVariant EndOfMonthValue(const TVariant& value)
{
    return DateResult(LastDayOfMonth(DecodableDate(value)));
}

TVariant BeginOfMonthValue(const TVariant& value)
{
    return DateResult(FirstDayOfMonth(DecodableDate(value)));
}

// The result is 1 January of the following year, so each moment of 2024 gives 1 January 2025.
TVariant EndOfYearValue(const TVariant& value)
{
    return DateResult(EncodedDate(YearPartOf(DecodableDate(value)) + 1, 1, 1));
}

TVariant BeginOfYearValue(const TVariant& value)
{
    return DateResult(FirstDayOfYear(DecodableDate(value)));
}

TVariant DaysInMonthValue(const TVariant& value)
{
    return DaysInMonthOf(DecodableDate(value));
}

// The argument is a year number, not a date-time, so it does not pass through DecodableDate.
TVariant IsLeapYearValue(const TVariant& value)
{
    return IsLeapYear(value.ToInt());
}

// Moves a date by nb months, which may be negative, and keeps the time of day. A day that the
// target month lacks becomes that month's last day: 31 January 2024 plus 1 gives 29 February 2024.
void IncMonthBody(TProgramInfo& info)
{
    const TDateTime t = DecodableDate(info.ReadVar("dt"));
    const int count = info.ReadVar("nb").ToInt();
    int year = 0, month = 0, day = 0;
    DecodeDate(t, year, month, day);
    // Division and remainder both round toward zero, so the remainder has the sign of count and
    // month ends up between -10 and 23; one correction by 12 is enough. January 2024 minus 2 gives
    // month -1, which becomes November 2023.
    year += count / 12;
    month += count % 12;
    if (month < 1) {
        month += 12;
        --year;
    } else if (month > 12) {
        month -= 12;
        ++year;
    }
    // This check has to come before DaysInMonth, which is evaluated with the new year before
    // EncodedDate can refuse it.
    if (year < 1 || year > 9999) {
        Raise(InvalidDateEncode);
    }
    const TDateTime date = EncodedDate(year, month, std::min(day, DaysInMonth(year, month)));
    // The fraction counts away from zero on both sides of day 0: -1.25 is day -1 at 06:00. The
    // time is therefore taken without its sign and added or subtracted according to the new date,
    // which may lie on the other side of day 0.
    const double timeOfDay = std::fabs(FractionPart(t));
    info.SetResult(DateResult(date >= 0 ? date + timeOfDay : date - timeOfDay));
}

void DecodeDateBody(TProgramInfo& info)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(DecodableDate(info.ReadVar("dt")), year, month, day);
    info.WriteVar("y", year);
    info.WriteVar("m", month);
    info.WriteVar("d", day);
}

void EncodeDateBody(TProgramInfo& info)
{
    info.SetResult(DateResult(
        EncodedDate(info.ReadVar("y").ToInt(), info.ReadVar("m").ToInt(), info.ReadVar("d").ToInt())));
}

// The calendar parts are filled by the same call and dropped. "m" is the minute here, but the
// month in DecodeDate.
void DecodeTimeBody(TProgramInfo& info)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(DecodableDate(info.ReadVar("dt")), year, month, day, hour, minute, second, msec);
    info.WriteVar("h", hour);
    info.WriteVar("m", minute);
    info.WriteVar("s", second);
    info.WriteVar("ms", msec);
}

void EncodeTimeBody(TProgramInfo& info)
{
    const std::int64_t hour = info.ReadVar("h").ToInt();
    const std::int64_t minute = info.ReadVar("m").ToInt();
    const std::int64_t second = info.ReadVar("s").ToInt();
    const std::int64_t msec = info.ReadVar("ms").ToInt();
    // Each part is checked by itself and nothing carries over: 60 seconds are refused, not turned
    // into a minute, and hour 24 is refused as well.
    if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60 || msec < 0 ||
        msec >= 1000) {
        Raise(InvalidTimeEncode);
    }
    // Summing whole milliseconds leaves the division as the only rounding step. 06:00 gives
    // 21600000, a quarter of a day, or 0.25.
    const std::int64_t total = hour * 3600000 + minute * 60000 + second * 1000 + msec;
    info.SetResult(DateResult(double(total) / double(MSecsPerDay)));
}

using TNowFunc = TNullaryFunc<&NowValue>;
using TDateFunc = TNullaryFunc<&DateValue>;
using TTimeFunc = TNullaryFunc<&TimeValue>;
using TDateTimeToStrFunc = TRunFunc<&DateTimeToStrValue>;
using TStrToDateTimeFunc = TPureFunc<&StrToDateTimeValue>;
using TDateToStrFunc = TRunFunc<&DateToStrValue>;
using TStrToDateFunc = TPureFunc<&StrToDateValue>;
using TTimeToStrFunc = TRunFunc<&TimeToStrValue>;
using TStrToTimeFunc = TPureFunc<&StrToTimeValue>;
using TDayOfWeekFunc = TPureFunc<&DayOfWeekValue>;
using TDayOfYearFunc = TValueFunc<&DayOfYearValue>;
using TEndOfDayFunc = TValueFunc<&EndOfDayValue>;
using TEndOfMonthFunc = TValueFunc<&EndOfMonthValue>;
using TBeginOfMonthFunc = TValueFunc<&BeginOfMonthValue>;
using TEndOfYearFunc = TValueFunc<&EndOfYearValue>;
using TBeginOfYearFunc = TValueFunc<&BeginOfYearValue>;
using TFormatDateTimeFunc = TBodyFunc<&FormatDateTimeBody>;
using TIsLeapYearFunc = TPureFunc<&IsLeapYearValue>;
using TIncMonthFunc = TBodyFunc<&IncMonthBody>;
using TDecodeDateFunc = TBodyFunc<&DecodeDateBody>;
using TEncodeDateFunc = TBodyFunc<&EncodeDateBody>;
using TDecodeTimeFunc = TBodyFunc<&DecodeTimeBody>;
using TEncodeTimeFunc = TBodyFunc<&EncodeTimeBody>;
using TDaysInMonthFunc = TValueFunc<&DaysInMonthValue>;

// Parameter lists are flat, a name followed by its type. The names must match the strings that the
// bodies pass to ReadVar and WriteVar, such as "dt" and "nb" in IncMonthBody.
void RegisterAll()
{
    const QStringList dt = {"dt", "DateTime"};
    const QStringList str = {"str", "String"};
    const QString dateTime = QStringLiteral("DateTime");
    const QString text = QStringLiteral("String");
    const QString integer = QStringLiteral("Integer");
    RegisterLibraryFunction<TNowFunc>("Now", {}, dateTime);
    RegisterLibraryFunction<TDateFunc>("Date", {}, dateTime);
    RegisterLibraryFunction<TTimeFunc>("Time", {}, dateTime);
    RegisterLibraryFunction<TDateTimeToStrFunc>("DateTimeToStr", dt, text);
    RegisterLibraryFunction<TStrToDateTimeFunc>("StrToDateTime", str, dateTime);
    RegisterLibraryFunction<TDateToStrFunc>("DateToStr", dt, text);
    RegisterLibraryFunction<TStrToDateFunc>("StrToDate", str, dateTime);
    RegisterLibraryFunction<TTimeToStrFunc>("TimeToStr", dt, text);
    RegisterLibraryFunction<TStrToTimeFunc>("StrToTime", str, dateTime);
    RegisterLibraryFunction<TDayOfWeekFunc>("DayOfWeek", dt, integer);
    RegisterLibraryFunction<TDayOfYearFunc>("DayOfYear", dt, integer);
    RegisterLibraryFunction<TEndOfDayFunc>("EndOfDay", dt, dateTime);
    RegisterLibraryFunction<TEndOfMonthFunc>("EndOfMonth", dt, dateTime);
    RegisterLibraryFunction<TBeginOfMonthFunc>("BeginOfMonth", dt, dateTime);
    RegisterLibraryFunction<TEndOfYearFunc>("EndOfYear", dt, dateTime);
    RegisterLibraryFunction<TBeginOfYearFunc>("BeginOfYear", dt, dateTime);
    RegisterLibraryFunction<TFormatDateTimeFunc>("FormatDateTime", {"frm", "String", "dt", "DateTime"}, text);
    RegisterLibraryFunction<TIsLeapYearFunc>("IsLeapYear", {"year", "Integer"}, "Boolean");
    RegisterLibraryFunction<TIncMonthFunc>("IncMonth", {"dt", "Float", "nb", "Integer"}, "Float");
    // "@" marks the parameters that the body writes back to the caller; WriteVar uses the name
    // without it. The empty last argument stands for no result, as in DecodeTime.
    RegisterLibraryFunction<TDecodeDateFunc>(
        "DecodeDate", {"dt", "DateTime", "@y", "Integer", "@m", "Integer", "@d", "Integer"}, {});
    RegisterLibraryFunction<TEncodeDateFunc>("EncodeDate", {"y", "Integer", "m", "Integer", "d", "Integer"},
                                             dateTime);
    RegisterLibraryFunction<TDecodeTimeFunc>(
        "DecodeTime", {"dt", "DateTime", "@h", "Integer", "@m", "Integer", "@s", "Integer", "@ms", "Integer"},
        {});
    RegisterLibraryFunction<TEncodeTimeFunc>(
        "EncodeTime", {"h", "Integer", "m", "Integer", "s", "Integer", "ms", "Integer"}, dateTime);
    RegisterLibraryFunction<TDaysInMonthFunc>("DaysInMonth", dt, integer);
}

} // namespace

void RegisterDateTimeFunctions()
{
    // Threads arriving during the first registration wait until it is complete. If RegisterAll
    // throws, the flag stays unset and the next call tries again.
    static std::once_flag registered;
    std::call_once(registered, RegisterAll);
}
