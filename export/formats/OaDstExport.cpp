/*
 * Writes a nine-line header and then a line per calendar day from start's day to the last day that
 * end reaches into. ReadDayStatistic supplies each day's figures, which OaNumberText brings to a
 * fixed width; a day with any statistics flag set gets dashes in their place. Lines are assembled
 * in the output's buffer, and the day loop appends without clearing it, so it relies on Put
 * leaving the buffer empty.
 */
#include "export/formats/OaDstExport.h"

#include "core/base/DateHelpers.h"
#include "core/stations/StationRecords.h"
#include "evaluation/statistics/PeriodStatistics.h"
#include "export/engine/ExportRange.h"
#include "export/engine/ExportTextFormats.h"
#include "export/formats/FormatWriter.h"

namespace {

constexpr size_t NumberWidth = 8;
constexpr size_t UnitLineWidth = 37;

const std::string CommentLine = "Kommentar                 :";
// The label is written byte for byte as the reading program expects it: its third byte is the
// sharp s of the DOS code page.
const std::string UnitLabel = "Me\xE1"
                              "einheit               : ";

// An end at midnight is shown as hour 24 of the day it closes: 1 February 00:00 becomes 31 January
// with "24:00:00".
std::string EndText(double end, const TExportDateTimeFormat& date, const TExportDateTimeFormat& time)
{
    std::string text;
    if (AtMidnight(end)) {
        date.AppendTo(text, end - 1);
        return text + " 24:00:00";
    }
    date.AppendTo(text, end);
    text += ' ';
    time.AppendTo(text, end);
    return text;
}

void WriteHeader(TFormatLines& out, const QString& targetPath, const TSsParameter& p, double start,
                 double end)
{
    const TExportDateTimeFormat date("dd/mm/yyyy");
    const TExportDateTimeFormat time("hh:nn:ss");
    out.Put("Filename (Jahres-DST-File):" + ToExportCodePage(targetPath));
    std::string& today = out.Line();
    today = "Datum                     :";
    // The creation date follows the configured short date format, unlike the range and day lines,
    // whose pattern is fixed.
    TExportDateTimeFormat(FormatSettings().ShortDateFormat).AppendTo(today, NowDateTime());
    out.Put();
    for (int i = 0; i < 4; ++i)
        out.Put(CommentLine);
    std::string& from = out.Line();
    from = "Ausgabe ab                :";
    date.AppendTo(from, start);
    from += ' ';
    time.AppendTo(from, start);
    out.Put();
    out.Put("Ausgabe bis               :" + EndText(end, date, time));
    // Cuts the whole line to 37 bytes, so a long unit loses its end.
    out.Put((UnitLabel + ToExportCodePage(p.Unit)).substr(0, UnitLineWidth));
}

} // namespace

std::string OaNumberText(double value)
{
    std::string digits;
    AppendFixedDigits(digits, value, 2, 5, '.');
    // Cuts without rounding again: 123.456789 is first formatted as "123.45679" and then becomes
    // "123.4567", while 3.14159 fits as "03.14159".
    return digits.substr(0, NumberWidth);
}

QString ExportOaDst(TSensorData& data, const QString& targetPath, const TSsParameter& p, double start,
                    double end)
{
    return WriteTargetFile(targetPath, false, [&](TFormatLines& out) {
        WriteHeader(out, targetPath, p, start, end);
        const TExportDateTimeFormat dayFormat("dd/mm/yyyy");
        // Stepping back a tenth of a second keeps an end at midnight from opening another day: an
        // end at 00:00 on the 6th makes the 5th the last day.
        const double lastDay = WholePart(end - TenthOfSecond);
        for (double day = WholePart(start); day <= lastDay && out.Error().isEmpty();
             day = RoundToMilliseconds(day + 1)) {
            TPeriodStatistic stat;
            TPeriodExtremes ext;
            ReadDayStatistic(data, stat, ext, day, p.Tolerance);
            std::string& line = out.Line();
            dayFormat.AppendTo(line, day);
            // Day of the year in four characters; 1 February gives "  32".
            AppendPadded(line, std::to_string(DayOfYearOf(day)), 4);
            if (stat.Flags != 0) {
                line += " ---";
            } else {
                // The column order is minimum, maximum, mean. The casts give the braced list a
                // single element type.
                for (double figure : {double(ext.Min), double(ext.Max), stat.Mean})
                    line += "   " + OaNumberText(figure);
            }
            out.Put();
        }
        return QString();
    });
}
