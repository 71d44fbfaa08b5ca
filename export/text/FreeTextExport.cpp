/*
 * Writes one sensor's series to a text file with configurable fields, either value by value with
 * optional day lines or one line per period. ExportFreeAscii opens the file, sets up the cursor
 * and lets a TFreeTextWriter compose the lines; the two export loops feed it and stop at the first
 * error text. The file is committed only at the very end, so an error on the way returns before
 * that.
 */
#include "export/text/FreeTextExport.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationParams.h"
#include "core/series/ValueReaders.h"
#include "evaluation/statistics/PeriodStatistics.h"
#include "export/engine/ExportCursorSwitches.h"
#include "export/engine/ExportInfo.h"
#include "export/engine/ExportRange.h"
#include "export/engine/ExportTemplates.h"
#include "export/engine/ExportTextFile.h"
#include "export/engine/ExportTextFormats.h"
#include "export/text/ExportPeriods.h"
#include "platform/table/Table.h"

#include <QDate>
#include <QTime>
#include <algorithm>

namespace {

// The program-wide time format with minutes written "n".
QString ExportTimeFormat()
{
    // Both cases of the letter are replaced, as a time format has no month: "hh:mm" becomes
    // "hh:nn".
    QString format = CurrentProgramOptions().Time_String;
    format.replace(u'm', u'n').replace(u'M', u'n');
    return format;
}

// A line built field by field: the separator goes before a field only when the line holds text.
class TFieldLine {
public:
    explicit TFieldLine(const std::string& separator) : separator(separator) {}
    std::string& Text() { return text; }
    void Clear() { text.clear(); }
    // Starts a field and returns the line to append it to.
    std::string& Field()
    {
        if (!text.empty())
            text += separator;
        return text;
    }
    void Field(const std::string& a, const std::string& b, const std::string& c) { Field().append(a).append(b).append(c); }

private:
    const std::string& separator;
    std::string text;
};

// Composes header, value and day lines in one reused TFieldLine and sends each through Write,
// which hands back the error text. Settings and fixed texts are converted once in the constructor,
// because the same ones recur on line after line.
class TFreeTextWriter {
public:
    // Members initialise in the order they are declared, and some are built from earlier ones:
    // text24 from timeFormat, the date and number delimiters from delimiter, line from separator,
    // which it keeps by reference. Keep that order when adding one. The date and number delimiters
    // are empty when not wanted, so the line methods can append them without asking.
    TFreeTextWriter(const TExportInfo& info, const TSsParameter& p, TTextLineWriter& out)
        : info(info), out(out), decimals(ExportDecimals(p)),
          decimalSeparator(ExportDecimalSeparator(info.DecimalSeparatorChoice)),
          dateFormat(CurrentProgramOptions().Date_String), timeFormat(ExportTimeFormat()),
          text24(timeFormat.MidnightAs24()), separator(ToExportCodePage(info.Separator)),
          delimiter(ToExportCodePage(info.Delimiter)),
          dateTimeDelimiter(info.DateTimeDelimited ? delimiter : std::string()),
          numberDelimiter(info.NumbersDelimited ? delimiter : std::string()),
          station(ToExportCodePage(info.StationNumber)), sensor(ToExportCodePage(info.SensorNumber)),
          unit(ToExportCodePage(p.Unit.trimmed())), line(separator)
    {
    }

    // Has to name the same switches as WriteValue: the loops write no value lines when this is
    // false, so a field missing here would be lost when it is the only one chosen.
    bool AnyValueField() const
    {
        return info.WithStationNr || info.WithSensorNr || info.WithDate || info.WithTime || info.WithDays ||
               info.WithValue || info.WithInfo || info.WithUnit;
    }
    bool AnyDayField() const
    {
        // The switches for the times of extremes are left out, since they take effect only
        // together with their extremes.
        return info.DayWithStationNr || info.DayWithSensorNr || info.DayWithDate || info.DayWithMean ||
               info.DayWithSum || info.DayWithExtremes || info.DayWithMomExtremes || info.DayWithUnit;
    }

    QString WriteHeader(const QString& userHeader, double end, int interval)
    {
        if (!userHeader.isEmpty()) {
            QStringList lookup;
            const QString text = ExpandExportTemplate(userHeader, info.StationNumber, info.SensorNumber,
                                                      QStringLiteral("EXPORT_TEXT_LOOKUP.TXT"), &lookup, end, interval);
            return Write(ToExportCodePage(text));
        }
        const TFormatSettings& settings = FormatSettings();
        const double now = NowDateTime();
        const QString longTime = LongTimeFormatWithoutZone(settings.Locale);
        line.Clear();
        // 1899-12-30 is day 0 of the time values, so day 45000 comes out as 15 March 2023.
        line.Field(dateTimeDelimiter, ToExportCodePage(QDate(1899, 12, 30).addDays(DayNumber(now)).toString(
                                          settings.ShortDateFormat)),
                   dateTimeDelimiter);
        TimeField(now);
        line.Field(delimiter, ToExportCodePage(info.RegionName), delimiter);
        line.Field(numberDelimiter, ToExportCodePage(info.RegionNumber), numberDelimiter);
        line.Field(delimiter, ToExportCodePage(info.StationName), delimiter);
        line.Field(numberDelimiter, station, numberDelimiter);
        line.Field(delimiter, ToExportCodePage(info.SensorName), delimiter);
        line.Field(numberDelimiter, sensor, numberDelimiter);
        line.Field(delimiter, unit, delimiter);
        // Interval 0 stands for an aperiodic series, as ExportFreeAscii passes it.
        line.Field(delimiter, interval != 0 ? "P" : "A", delimiter);
        // The interval counts tenths of a second: 6000 * 100 ms is ten minutes.
        line.Field(dateTimeDelimiter, ToExportCodePage(QTime(0, 0).addMSecs(interval * 100).toString(longTime)),
                   dateTimeDelimiter);
        line.Field(dateTimeDelimiter, "00:00", dateTimeDelimiter);
        return Write(line.Text());
    }

    // A value line; single values carry their time, aggregates only their period's date.
    QString WriteValue(double t, double value, std::uint16_t flags, bool single)
    {
        line.Clear();
        if (info.WithStationNr)
            line.Field(numberDelimiter, station, numberDelimiter);
        if (info.WithSensorNr)
            line.Field(numberDelimiter, sensor, numberDelimiter);
        if (info.WithDate) {
            // With MidnightAs24 a single value at midnight counts as the end of the day before: t
            // = 45000.0 gets the date of day 44999, and TimeField writes the matching 24 o'clock
            // text. Aggregates are excepted, because a period's start is a midnight too and must
            // keep its own date.
            const double date = single && info.MidnightAs24 && AtMidnight(t) ? t - 1 : t;
            std::string& field = line.Field();
            field += dateTimeDelimiter;
            dateFormat.AppendTo(field, date);
            field += dateTimeDelimiter;
        }
        if (info.WithTime && single)
            TimeField(t);
        // The plain day number, not moved back at midnight; five decimals resolve 0.00001 day,
        // about 0.86 s.
        if (info.WithDays)
            AppendFixed(line.Field(), t, 5, decimalSeparator);
        if (info.WithValue) {
            // The flag decides before the value is looked at, and a field is written either way,
            // so later columns do not shift.
            if (flags & vfNoValue)
                line.Field() += "---";
            else
                AppendFixed(line.Field(), value, decimals, decimalSeparator);
        }
        if (info.WithInfo)
            line.Field() += ToExportCodePage(ValueFlagsShortText(flags));
        if (info.WithUnit)
            line.Field(delimiter, unit, delimiter);
        return Write(line.Text());
    }

    // The figures of the day block the cursor stands in.
    QString WriteDay(const TSensorData& data)
    {
        // The block figures go with the cursor's current position, so this has to run before the
        // loop moves the cursor on.
        line.Clear();
        if (info.DayWithStationNr)
            line.Field(numberDelimiter, station, numberDelimiter);
        if (info.DayWithSensorNr)
            line.Field(numberDelimiter, sensor, numberDelimiter);
        if (info.DayWithDate) {
            std::string& field = line.Field();
            field += dateTimeDelimiter;
            dateFormat.AppendTo(field, data.CurTime);
            field += dateTimeDelimiter;
        }
        if (info.DayWithMean)
            AppendFixed(line.Field(), data.BlockMean, decimals, decimalSeparator);
        if (info.DayWithSum)
            AppendFixed(line.Field(), data.BlockSum, decimals, decimalSeparator);
        if (info.DayWithExtremes) {
            ExtremeFields(true, data.BlockMax, data.BlockMaxTime, info.DayWithExtremeTimes);
            ExtremeFields(true, data.BlockMin, data.BlockMinTime, info.DayWithExtremeTimes);
        }
        if (info.DayWithMomExtremes) {
            // One flag covers both momentary extremes; when it is set, ExtremeFields still adds
            // their fields, empty, so the line keeps its column count.
            const bool valid = (data.BlockFlags & bfMomentaryInvalid) == 0;
            ExtremeFields(valid, data.BlockMomMax, data.BlockMomMaxTime, info.DayWithMomExtremeTimes);
            ExtremeFields(valid, data.BlockMomMin, data.BlockMomMinTime, info.DayWithMomExtremeTimes);
        }
        if (info.DayWithUnit)
            line.Field(delimiter, unit, delimiter);
        return Write(line.Text());
    }

private:
    void TimeField(double t)
    {
        std::string& field = line.Field();
        field += dateTimeDelimiter;
        // Must agree with the date shift in WriteValue, or 24 o'clock would stand beside the wrong
        // day.
        if (info.MidnightAs24 && AtMidnight(t))
            field += text24;
        else
            timeFormat.AppendTo(field, t);
        field += dateTimeDelimiter;
    }

    // A value and, when asked, its time; both left empty where the block has none.
    void ExtremeFields(bool valid, double value, double t, bool withTime)
    {
        std::string& field = line.Field();
        if (valid)
            AppendFixed(field, value, decimals, decimalSeparator);
        if (withTime) {
            if (valid)
                TimeField(t);
            else
                line.Field();
        }
    }

    QString Write(const std::string& text)
    {
        QString error;
        WriteTextLine(out, text, error);
        return error;
    }

    const TExportInfo& info;
    TTextLineWriter& out;
    int decimals;
    char decimalSeparator;
    TExportDateTimeFormat dateFormat;
    TExportDateTimeFormat timeFormat;
    std::string text24;
    std::string separator;
    std::string delimiter;
    std::string dateTimeDelimiter;
    std::string numberDelimiter;
    std::string station;
    std::string sensor;
    std::string unit;
    TFieldLine line;
};

QString ExportSingleValues(TSensorData& data, double start, double& end, TFreeTextWriter& writer)
{
    LocateFirstAfter(data, start);
    // Written back through the reference, so the caller of ExportFreeAscii also gets the adjusted
    // end.
    end = EndAtLastValid(data, end);
    const bool dayLines = writer.AnyDayField();
    const bool valueLines = writer.AnyValueField();
    // Differs from the day of any real value, so the first value brings its day line, ahead of its
    // own line.
    double previousDay = -1;
    while (ValueNotAfter(data, end)) {
        const double t = data.CurTime;
        if (dayLines && DayOfTimeStamp(t) != previousDay) {
            previousDay = DayOfTimeStamp(t);
            if (QString error = writer.WriteDay(data); !error.isEmpty())
                return error;
        }
        if (valueLines) {
            if (QString error = writer.WriteValue(t, data.CurValue, data.CurFlags, true); !error.isEmpty())
                return error;
        }
        // Moves at least once, or the outer loop would not end, and passes over further values at
        // the same time, so one time gives one line, that of the first value read.
        do
            data.MoveBy(1);
        while (!data.AtEnd && !TimeAfter(data.CurTime, t));
    }
    return {};
}

QString ExportAggregates(TSensorData& data, double start, double end, int rule, const TExportInfo& info,
                         TFreeTextWriter& writer)
{
    const TExportPeriods periods{info.ValueType, info.SourceType};
    // The period holding end is left out: a monthly export from 10 January to 5 April covers
    // January, February and March, with January counted from its first day.
    const double limit = periods.PeriodOf(end);
    const bool valueLines = writer.AnyValueField();
    for (double period = periods.PeriodOf(start); period < limit; period = periods.Next(period)) {
        const TPeriodStatistic stat = periods.Statistic(data, period, rule);
        // A period without data gets no line here, where the workbook export writes "---"; an
        // incomplete one is written with a flag for the info field.
        const std::uint16_t flags = stat.Flags == sfComplete ? 0 : vfNoValueAtTime;
        if (valueLines && stat.Flags != sfNoData) {
            if (QString error = writer.WriteValue(period, periods.Aggregate(stat), flags, false); !error.isEmpty())
                return error;
        }
    }
    return {};
}

} // namespace

QString ExportFreeAscii(TSensorData& data, double start, double& end, const TSsParameter& p, const TExportInfo& info)
{
    QString path;
    if (!ExportPathInsideFolder(info.ExportPath, info.FileName, path))
        return LangText1(7705, info.FileName);
    // Declared outside the try block, so it outlives the writer, which keeps a reference to the
    // file's line writer.
    TExportTextFile file;
    if (QString error = file.Open(path, !info.Overwrite); !error.isEmpty())
        return error;
    const int interval = p.Aperiodic != 0 ? 0 : p.Interval;
    try {
        // The scaling and reference point settings have to reach the cursor before values are read
        // from it.
        TCursorSwitches switches(data);
        switches.FollowSettings(CurrentProgramOptions().Scaling, CurrentProgramOptions().RefPoint);
        TFreeTextWriter writer(info, p, file.Writer());
        QString error;
        // The header comes before ExportSingleValues changes end, so it is given the end that was
        // asked for.
        if (info.WithHeader)
            error = writer.WriteHeader(CurrentProgramOptions().User_Header, end, interval);
        if (error.isEmpty())
            error = info.ValueType == evSingleValues ? ExportSingleValues(data, start, end, writer)
                                                     : ExportAggregates(data, start, end, p.Tolerance, info, writer);
        if (!error.isEmpty())
            return error;
    } catch (const EExportTemplateError& e) {
        return e.Message();
    } catch (const EDatabaseError& e) {
        return e.Message();
    } catch (const ESensorStoreError& e) {
        return e.Message();
    }
    // Reached only when each step returned an empty error; the other returns leave the file
    // uncommitted.
    return file.Commit();
}
