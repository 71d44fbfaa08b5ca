/*
 * Checks the date and time functions of the script library by running small scripts and comparing
 * what they print. Most tests hand tables to RunScriptTable, whose rows pair a script with its
 * output, or to RunCaughtTable, whose rows pair a failing call with its error text. A date is a
 * number of days with the time as its fraction, which is why scripts add EncodeTime to EncodeDate.
 * Two tests replace shared state, the registered formats and the format settings, and must put it
 * back before they end.
 */
#include "core/base/DateTexts.h"
#include "script/engine/runtime/ScriptFormats.h"
#include "tests/script_engine_library/LibraryScripts.h"

// The clock stands at 5 May 2021 13:45:30; dates show as dd.MM.yyyy and times as HH:mm:ss.

TEST_F(LibraryScriptTest, ClockAndTexts)
{
    // DateTimeToStr leaves out the part that is not there: Date has no time and Time has no date,
    // so each prints one half. In the patterns mm is the month and nn the minutes. Reading is more
    // generous than writing: ' 1.2.2020' with a blank and single digits is accepted, and
    // StrToDateTime takes a time alone.
    RunScriptTable({
        {"Print(DateTimeToStr(Now) + '|' + DateTimeToStr(Date) + '|' + DateTimeToStr(Time))",
         "05.05.2021 13:45:30|05.05.2021|13:45:30"},
        {"Print(DateToStr(Now) + ' ' + TimeToStr(Now))", "05.05.2021 13:45:30"},
        {"Print(FormatDateTime('yyyy-mm-dd hh:nn', Now) + '|' + FormatDateTime('dddd d. mmmm yy', Now))",
         "2021-05-05 13:45|Wednesday 5. May 21"},
        {"Print(DateTimeToStr(StrToDateTime('05.05.2021 13:45:30')) + '|' + DateToStr(StrToDate(' "
         "1.2.2020')) + "
         "'|' + TimeToStr(StrToTime('7:05')) + '|' + TimeToStr(StrToDateTime('7:05:09')))",
         "05.05.2021 13:45:30|01.02.2020|07:05:00|07:05:09"},
    });
}

TEST_F(LibraryScriptTest, CalendarBoundaries)
{
    // The three End functions follow different rules. EndOfDay rounds up to the next midnight but
    // leaves a midnight as it is; one second later it gives 6 May. EndOfMonth gives the last day
    // itself, 29.02.2020. EndOfYear gives 1 January of the following year, even when the date is 1
    // January. DayOfWeek counts from Sunday as 1, so Wednesday 5 May 2021 is 4, and it has to hold
    // for dates before 1900 too.
    RunScriptTable({
        {"var d: DateTime; d := EncodeDate(2021, 5, 5); Print(DateTimeToStr(EndOfDay(d)) + '|' + "
         "DateTimeToStr(EndOfDay(d + EncodeTime(0, 0, 1, 0))))",
         "05.05.2021|06.05.2021"},
        {"Print(DateTimeToStr(EndOfMonth(EncodeDate(2020, 2, 15) + EncodeTime(13, 0, 0, 0))) + '|' + "
         "DateTimeToStr(EndOfMonth(EncodeDate(2021, 2, 15))) + '|' + "
         "DateTimeToStr(BeginOfMonth(EncodeDate(2020, 2, 15) + EncodeTime(13, 0, 0, 0))))",
         "29.02.2020|28.02.2021|01.02.2020"},
        {"Print(DateTimeToStr(EndOfYear(EncodeDate(2020, 6, 15))) + '|' + "
         "DateTimeToStr(EndOfYear(EncodeDate(2020, 1, "
         "1))) + '|' + DateTimeToStr(BeginOfYear(EncodeDate(2020, 12, 31) + EncodeTime(23, 0, 0, 0))))",
         "01.01.2021|01.01.2021|01.01.2020"},
        {"Print(DayOfYear(EncodeDate(2020, 12, 31) + EncodeTime(23, 59, 0, 0))); Print(' '); "
         "Print(DayOfYear(EncodeDate(2021, 1, 1) + 0.5)); Print(' '); Print(DaysInMonth(EncodeDate(2100, 2, "
         "1))); "
         "Print(' '); Print(DaysInMonth(EncodeDate(2000, 2, 1)))",
         "366 1 28 29"},
        {"Print(DayOfWeek(EncodeDate(2021, 5, 5))); Print(DayOfWeek(EncodeDate(2021, 5, 9))); "
         "Print(DayOfWeek(EncodeDate(1899, 12, 30))); Print(DayOfWeek(EncodeDate(1899, 12, 29)))",
         "4176"},
        {"Print(IsLeapYear(2000)); Print(IsLeapYear(1900)); Print(IsLeapYear(2024))", "TrueFalseTrue"},
    });
}

TEST_F(LibraryScriptTest, IncMonthKeepsTheTimeAndClampsTheDay)
{
    // The day is cut to the length of the target month, so 31 January plus one month is 28
    // February, with 08:00 kept. Months carry across years in both directions: January 2021 minus
    // 13 is December 2019.
    RunScriptTable({
        {"Print(DateTimeToStr(IncMonth(EncodeDate(2021, 1, 31) + EncodeTime(8, 0, 0, 0), 1)))",
         "28.02.2021 08:00:00"},
        {"Print(DateTimeToStr(IncMonth(EncodeDate(2020, 3, 31), -1)))", "29.02.2020"},
        {"Print(DateTimeToStr(IncMonth(EncodeDate(2020, 2, 29), 12)))", "28.02.2021"},
        {"Print(DateTimeToStr(IncMonth(EncodeDate(2021, 1, 15), -13)))", "15.12.2019"},
        {"Print(DateTimeToStr(IncMonth(EncodeDate(2021, 11, 15), 2)))", "15.01.2022"},
    });
}

TEST_F(LibraryScriptTest, DecodeAndEncode)
{
    // The var arguments receive the parts. In the third row 0.0006 / 86400 turns seconds into a
    // fraction of a day. In the last row half a day times 2 prints as 1.00, because multiplying a
    // time gives a plain number and no longer a date.
    RunScriptTable({
        {"var y, m, d: Integer; DecodeDate(Now, y, m, d); Print(y); Print('-'); Print(m); Print('-'); "
         "Print(d)",
         "2021-5-5"},
        {"var h, m, s, ms: Integer; DecodeTime(Now, h, m, s, ms); Print(h); Print(':'); Print(m); "
         "Print(':'); "
         "Print(s); Print('.'); Print(ms)",
         "13:45:30.0"},
        // 23:59:59.9996 rounds into the next day
        {"var h, m, s, ms: Integer; DecodeTime(EncodeTime(23, 59, 59, 999) + 0.0006 / 86400, h, m, s, ms); "
         "Print(h); Print(m); Print(s); Print(ms)",
         "0000"},
        {"Print(EncodeTime(12, 0, 0, 0) * 2); Print(' '); Print(EncodeDate(1900, 1, 1))", "1.00 01.01.1900"},
    });
}

TEST_F(LibraryScriptTest, DateErrorsRefuseArgumentsOutsideTheirRange)
{
    // Values must be checked before they are narrowed: month 65537 would become 1 and hour 65536
    // would become 0 in 16 bits. Years end at 9999, so IncMonth from December 9999 fails, and so
    // does EndOfYear for that year, because its result would be 1 January 10000.
    RunCaughtTable({
        {"EncodeDate(2021, 2, 29)", "Invalid argument to date encode"},
        {"EncodeDate(2021, 13, 1)", "Invalid argument to date encode"},
        {"EncodeDate(0, 1, 1)", "Invalid argument to date encode"},
        // 67557 cut to 16 bits would be 2021
        {"EncodeDate(67557, 1, 1)", "Invalid argument to date encode"},
        {"EncodeDate(2021, 65537, 1)", "Invalid argument to date encode"},
        {"EncodeTime(24, 0, 0, 0)", "Invalid argument to time encode"},
        {"EncodeTime(65536, 0, 0, 0)", "Invalid argument to time encode"},
        {"EncodeTime(0, -1, 0, 0)", "Invalid argument to time encode"},
        {"EncodeTime(0, 0, 0, 1000)", "Invalid argument to time encode"},
        {"IncMonth(EncodeDate(9999, 12, 1), 1)", "Invalid argument to date encode"},
        {"IncMonth(EncodeDate(2021, 1, 1), -2147483647)", "Invalid argument to date encode"},
        {"EndOfYear(EncodeDate(9999, 3, 1))", "Invalid argument to date encode"},
        {"StrToDate('31.02.2021')", "'31.02.2021' is not a valid date"},
        {"StrToTime('25:00')", "'25:00' is not a valid time"},
        {"StrToDateTime('05.05.2021 x')", "'05.05.2021 x' is not a valid date and time"},
        {"DateTimeToStr(1e12)", "Invalid argument to date decode"},
    });
}

TEST_F(LibraryScriptTest, PrintWritesFloatsAndDatesAsANewContextDoes)
{
    // The type decides the text: the integer 2 prints as 2 and the float 2.0 as 2.00. PrintLn ends
    // its line with \r\n on each system.
    RunScriptTable({
        {"Print(3.14159); Print('|'); Print(2); Print('|'); Print(2.0)", "3.14|2|2.00"},
        {"PrintLn(EncodeDate(2024, 1, 31)); PrintLn(EncodeTime(13, 5, 0, 0)); "
         "Print(EncodeDate(2024, 1, 31) + EncodeTime(13, 5, 0, 0))",
         "31.01.2024\r\n13:05:00\r\n31.01.2024 13:05:00"},
    });
}

namespace {

// Gives whichever run asks the same formats, which the test sets beforehand.
class TFixedFormats : public IScriptFormatsService {
public:
    TScriptFormats FormatsOf(const TProgramRun&) override { return Formats; }
    TScriptFormats Formats;
};

} // namespace

TEST_F(LibraryScriptTest, TextsFollowTheFormatsOfTheRunsContext)
{
    TFixedFormats context;
    // In order: the decimal separator, the pattern for floats, the one for dates and the one for
    // times. With them 2.5 prints as 2,500, -1234.5678 is rounded to -1234,568, and times lose
    // their seconds.
    context.Formats = {",", "0.000", "yyyy-mm-dd", "hh:nn"};
    TScriptFormatsService::Register(&context);
    RunScriptTable({
        {"var d: DateTime; d := EncodeDate(2021, 5, 5) + EncodeTime(13, 45, 30, 0); "
         "Print(DateTimeToStr(d) + '|' + DateToStr(d) + '|' + TimeToStr(d))",
         "2021-05-05 13:45|2021-05-05|13:45"},
        {"Print(FloatToStr(2.5) + '|' + FloatToStr(-1234.5678))", "2,500|-1234,568"},
        {"Print(3.14159); Print('|'); Print(EncodeDate(2021, 5, 5) + EncodeTime(13, 45, 0, 0))",
         "3,142|2021-05-05 13:45"},
    });
    // The context is a local object, so its registration ends before it goes out of scope.
    TScriptFormatsService::Register(nullptr);
}

// The composite specifiers of the format language on 5 May 2021 13:04:03 (British English, dates
// dd.MM.yyyy): the system's short and long dates and times, and the 12-hour marks.
TEST_F(LibraryScriptTest, FormatDateTimeKnowsTheCompositeSpecifiers)
{
    // Long dates, short times and the pm mark differ between systems, so the expected texts are
    // built from the same locale the library uses.
    const QLocale& locale = FormatSettings().Locale;
    const QDate date(2021, 5, 5);
    const QTime time(13, 4, 3);
    const std::string longDate = locale.toString(date, locale.dateFormat(QLocale::LongFormat)).toStdString();
    const std::string shortTime =
        locale.toString(time, locale.timeFormat(QLocale::ShortFormat)).toStdString();
    const std::string pm = locale.pmText().toStdString();
    // The meaning of mm depends on its place: after an hour it is the minutes, as in "h:mm",
    // otherwise the month. AM/PM, am/pm and a/p print in the letters of the pattern, while ampm
    // takes the locale's own mark. The slash stands for the date separator, here a point, and
    // quoted parts are copied unchanged.
    const struct {
        const char* Format;
        std::string Expected;
    } cases[] = {
        {"ddddd tt", "05.05.2021 13:04:03"},
        {"c", "05.05.2021 13:04:03"},
        {"t", shortTime},
        {"dddddd", longDate},
        {"h:nn ampm", "1:04 " + pm},
        {"hh:nn AM/PM", "01:04 PM"},
        {"h:mm am/pm", "1:04 pm"},
        {"h a/p", "1 p"},
        {"ddd d mmm yy, hh:nn:ss.zzz", "Wed 5 May 21, 13:04:03.000"},
        {"'c t' \"dd\" yyyy/mm", "c t dd 2021.05"},
    };
    for (const auto& c : cases) {
        // Quotes in the pattern are doubled because it is placed inside a script string: 'c t'
        // must arrive there as ''c t''.
        const QString script =
            QStringLiteral("Print(FormatDateTime('%1', EncodeDate(2021, 5, 5) + EncodeTime(13, 4, 3, 0)))")
                .arg(QString::fromUtf8(c.Format).replace('\'', QStringLiteral("''")));
        EXPECT_EQ(RunScript(script), c.Expected) << c.Format;
    }
    // At midnight "c" writes the date alone.
    EXPECT_EQ(RunScript("Print(FormatDateTime('c', EncodeDate(2021, 5, 5)))"), "05.05.2021");
}

// What DateToStr and DateTimeToStr write, StrToDate, StrToDateTime and StrToTime read back, under
// the "C" locale (dates "5 May 2021") as under the others.
TEST_F(LibraryScriptTest, DateTextsReadBackUnderEveryLocale)
{
    const QLocale locales[] = {QLocale::c(), QLocale(QLocale::German, QLocale::Germany),
                               QLocale(QLocale::French, QLocale::France),
                               QLocale(QLocale::English, QLocale::UnitedStates)};
    for (const QLocale& locale : locales) {
        const TFormatSettings previous = SetFormatSettings(FormatSettingsOf(locale));
        // The values are compared with =, so the texts must carry the seconds, and a locale with a
        // 12-hour clock must not bring 13:04:03 back as 1:04:03. StrToDate is compared with the
        // bare date, since DateToStr drops the time.
        EXPECT_EQ(RunScript("var d: DateTime; d := EncodeDate(2021, 5, 5) + EncodeTime(13, 4, 3, 0); "
                            "Print(StrToDate(DateToStr(d)) = EncodeDate(2021, 5, 5)); "
                            "Print(StrToDateTime(DateTimeToStr(d)) = d); "
                            "Print(StrToTime(TimeToStr(d)) = EncodeTime(13, 4, 3, 0))"),
                  "TrueTrueTrue")
            << locale.name().toStdString();
        // Puts the earlier settings back before the next locale and for the tests that follow. The
        // check above is an EXPECT, so a mismatch does not skip this.
        SetFormatSettings(previous);
    }
}
