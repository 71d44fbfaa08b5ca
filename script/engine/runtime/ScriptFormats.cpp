/*
 * Turns script floats and dates into text. Callers first get the settings from ScriptFormatsOf and
 * then pass them to a Format function, so the formatting itself never looks at the run. A picture
 * in the settings decides the layout, and where it is empty the general conversion or the system's
 * locale takes over.
 */
#include "script/engine/runtime/ScriptFormats.h"

#include "export/engine/ExportTextFormats.h"
#include "script/engine/runtime/FloatPicture.h"

#include <QDate>
#include <QTime>

namespace {

// The date-time's calendar day and time of day, after rounding to whole milliseconds.
std::pair<QDate, QTime> DateAndTimeOf(TDateTime value)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(value, year, month, day, hour, minute, second, msec);
    return {QDate(year, month, day), QTime(hour, minute, second, msec)};
}

// The first "." or "," becomes the decimal separator given, when that is the other one.
QString WithDecimalSeparator(QString text, const QString& separator)
{
    const bool comma = separator == QLatin1String(",");
    if (comma || separator == QLatin1String(".")) {
        // For a comma the first point is sought, for a point the first comma: 3.75 becomes 3,75.
        // With another separator, or without a match, the text goes back unchanged.
        const qsizetype at = text.indexOf(comma ? u'.' : u',');
        if (at >= 0) {
            text[at] = separator.front();
        }
    }
    return text;
}

} // namespace

TScriptFormats TScriptFormats::Initial()
{
    return {QString(FormatSettings().DecimalSeparator), QStringLiteral("0.00"), QString(), QString()};
}

TScriptFormats ScriptFormatsOf(const TProgramRun& run)
{
    IScriptFormatsService* service = TScriptFormatsService::Get();
    return service != nullptr ? service->FormatsOf(run) : TScriptFormats::Initial();
}

QString FormatScriptFloat(const QString& format, const TScriptFormats& formats, double value)
{
    const TFormatSettings& system = FormatSettings();
    const QString picture = format.isEmpty() ? formats.ValueFormat : format;
    // Some locales may give an empty group separator; a comma then stands in, since front() needs
    // a non-empty text.
    const QString group = system.Locale.groupSeparator();
    const QString text = picture.isEmpty()
                             ? FormatFloatGeneral(value, system.DecimalSeparator)
                             : FormatFloatPicture(picture, value, system.DecimalSeparator,
                                                  group.isEmpty() ? QChar(u',') : group.front());
    return WithDecimalSeparator(text, formats.DecimalSeparator);
}

QString FormatScriptDate(const TScriptFormats& formats, TDateTime value)
{
    if (!formats.DateFormat.isEmpty()) {
        return TExportDateTimeFormat(formats.DateFormat).Format(value);
    }
    const TFormatSettings& system = FormatSettings();
    return system.Locale.toString(DateAndTimeOf(value).first, system.ShortDateFormat);
}

QString FormatScriptTime(const TScriptFormats& formats, TDateTime value)
{
    if (!formats.TimeFormat.isEmpty()) {
        return TExportDateTimeFormat(formats.TimeFormat).Format(value);
    }
    const QLocale& locale = FormatSettings().Locale;
    return locale.toString(DateAndTimeOf(value).second, LongTimeFormatWithoutZone(locale));
}

QString FormatScriptDateTime(const TScriptFormats& formats, TDateTime value)
{
    // This test comes first, so 0, with neither day nor time, is written as a date. 2.0 gives the
    // date, 0.5 the time, and 2.25 both with a space between.
    if (FractionPart(value) == 0) {
        return FormatScriptDate(formats, value);
    }
    if (WholePart(value) == 0) {
        return FormatScriptTime(formats, value);
    }
    return FormatScriptDate(formats, value) + QLatin1Char(' ') + FormatScriptTime(formats, value);
}
