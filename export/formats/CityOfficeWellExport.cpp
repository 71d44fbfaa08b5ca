/*
 * Appends a well's noon levels and monthly extremes as text lines. ExportAmtTavorn steps through
 * the days; on the first day of each new month it writes the Monday record and the two extremes,
 * then goes on with the daily records. TWellRecords turns each of them into a line through the one
 * private method Write. Noon looks up its own time in the series, so the statistics run in between
 * may leave the data at another position.
 */
#include "export/formats/CityOfficeWellExport.h"

#include "core/base/DateHelpers.h"
#include "core/series/SensorDataStore.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationRecords.h"
#include "evaluation/statistics/PeriodStatistics.h"
#include "export/engine/ExportRange.h"
#include "export/engine/ExportTextFormats.h"
#include "export/formats/FormatWriter.h"

namespace {

constexpr int FirstMonday = 2; // day number 2 (1 January 1900) was a Monday

double FirstMondayFrom(double day)
{
    const int n = DayNumber(day);
    // The C++ remainder can be negative, so 7 is added and the remainder taken again, giving 0 to
    // 6 days to go on. Day number 3, a Tuesday: (2 - 3) % 7 = -1, then 6, so day 9, a Monday.
    return day + ((FirstMonday - n) % 7 + 7) % 7;
}

class TWellRecords {
public:
    TWellRecords(TFormatLines& out, std::string well)
        : out(out), well(std::move(well)), separator(FormatSettings().DecimalSeparator.toLatin1())
    {
    }

    // A noon record ("DS" for a day, "RS" for a first Monday) with the stored value at 12:00.
    void Noon(TSensorData& data, double day, const char* kind)
    {
        const double noon = RoundToMilliseconds(day + 0.5);
        std::string value;
        // Without a usable value the text stays empty, yet the record is written, so the day keeps
        // its line.
        if (data.Locate(noon) && !data.AtEnd && !(data.CurFlags & vfNotForStatistics))
            AppendNumber(value, data.CurValue);
        Write(day, value, kind, "12:00:00");
    }

    // A month's extreme: its day is stamped at 00:00, which closes the day before unless it is
    // the month's first.
    void Extreme(double day, double mean)
    {
        std::string value;
        AppendNumber(value, mean);
        // A mean stamped 2 March 00:00 is written as 1 March 24:00:00; one stamped 1 March 00:00
        // stays there, as the day before would fall in February.
        if (AtMidnight(day) && DayPartOf(day) != 1)
            Write(day - 1, value, "RS", "24:00:00");
        else
            Write(day, value, "RS", timeFormat.Format(day).toStdString());
    }

private:
    void AppendNumber(std::string& out, double value) const
    {
        AppendFixedDigits(out, value, 2, 2, separator);
    }

    void Write(double day, const std::string& value, const char* kind, const std::string& time)
    {
        std::string& line = out.Line();
        line = well + ';';
        longDate.AppendTo(line, day);
        line += ';' + value + "; ;UWB " + kind + ' ';
        shortDate.AppendTo(line, day);
        line += "; ; ; ;" + time + ";00,00; ;0";
        out.Put();
    }

    TFormatLines& out;
    const std::string well;
    const char separator;
    const TExportDateTimeFormat longDate{"dd.mm.yyyy"};
    const TExportDateTimeFormat shortDate{"yy.mm.dd"};
    const TExportDateTimeFormat timeFormat{"hh:nn:ss"};
};

// The month's days of highest and lowest day mean; none when the month has no usable day.
void WriteMonthExtremes(TWellRecords& records, TSensorData& data, double day, int rule)
{
    TPeriodStatistic stat;
    TPeriodExtremes ext;
    CalcMonthStatistic(data, vkMean, stat, day, ext, rule, nullptr);
    // Equal extremes pass this test and give two records.
    if (ext.Max < ext.Min)
        return;
    records.Extreme(ext.MaxTime, ext.Max);
    records.Extreme(ext.MinTime, ext.Min);
}

} // namespace

QString ExportAmtTavorn(TSensorData& data, const QString& stationNumber, const QString& targetPath,
                        const TSsParameter& p, double start, double end,
                        const TSixDigitWellQuestion& sixDigits)
{
    // The question is put once, before the target file is written, and the function must not be
    // empty. Station number "0123456789" gives "456789" or "56789".
    const std::string well =
        ToExportCodePage(sixDigits() ? stationNumber.mid(4, 6) : stationNumber.mid(5, 5));
    return WriteTargetFile(targetPath, true, [&](TFormatLines& out) {
        TWellRecords records(out, well);
        const double lastDay = DayClosedBy(end);
        double monday = 0;
        int month = 0;
        for (double day = DayClosedBy(start + TenthOfSecond); day <= lastDay && out.Error().isEmpty();
             day = RoundToMilliseconds(day + 1)) {
            // month starts at 0, which no month has, so the first day exported also writes the
            // monthly records, even in mid-month; the Monday is then sought from that day on.
            if (MonthPartOf(day) != month) {
                month = MonthPartOf(day);
                monday = FirstMondayFrom(day);
                records.Noon(data, monday, "RS");
                WriteMonthExtremes(records, data, day, p.Tolerance);
            }
            // The Monday already has its "RS" record, written ahead of the month's daily ones, so
            // it gets no "DS" record.
            if (day != monday)
                records.Noon(data, day, "DS");
        }
        return QString();
    });
}
