/*
 * Writes a series in two text layouts, one with bars and a configured header and footer, the other
 * with semicolons and no frame. Both use WalkValues, which passes either single values or the
 * aggregates of complete periods to a callback that formats and writes the record. For single
 * values the callback also reads the cursor, so the cursor must not be moved there. The two OfInfo
 * functions take path, station code and value types from the export description and call the
 * matching writer.
 */
#include "export/formats/SandreExport.h"

#include "core/base/DateHelpers.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/db/DatabaseUtils.h"
#include "core/series/SensorDataStore.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationRecords.h"
#include "export/engine/ExportInfo.h"
#include "export/engine/ExportRange.h"
#include "export/engine/ExportTextFormats.h"
#include "export/text/ExportPeriods.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr int UsageWaterQuality = 5;
// Single values with this flag get quality "8" in the bar layout, others "9".
constexpr std::uint16_t QualityFlag = vfChanged;

// Called with the time and value of each record: a single value (the cursor stands on it) or
// the start of a complete period.
using TRecordSink = std::function<void(double t, double value)>;

// The output is passed just to stop the walk after a write error; writing is left to the callback.
void WalkValues(TSensorData& data, int valueType, int sourceType, const TSsParameter& p, double start, double end,
                const TFormatLines& out, const TRecordSink& record)
{
    if (valueType == evSingleValues) {
        LocateFirstAfter(data, start);
        for (; ValueNotAfter(data, end) && out.Error().isEmpty(); data.MoveBy(1))
            if ((data.CurFlags & vfNotForStatistics) == 0)
                record(data.CurTime, data.CurValue);
        return;
    }
    const TExportPeriods periods{valueType, sourceType};
    // The period that holds end is itself left out, as it may not be finished. With daily periods
    // and an end on the 5th at 10:00, the 4th is the last one considered.
    const double limit = periods.PeriodOf(end);
    for (double period = periods.PeriodOf(start); TimeBefore(period, limit) && out.Error().isEmpty();
         period = periods.Next(period)) {
        const TPeriodStatistic stat = periods.Statistic(data, period, p.Tolerance);
        // An incomplete period leaves no record and no placeholder.
        if (stat.Flags == sfComplete)
            record(period, periods.Aggregate(stat));
    }
}

std::string Formatted(const TExportDateTimeFormat& format, double t)
{
    std::string text;
    format.AppendTo(text, t);
    return text;
}

// A date (and time) "dd/mm/yyyy" whatever the system's date separator.
std::string SlashDate(const TExportDateTimeFormat& format, double t)
{
    std::string text = Formatted(format, t);
    // "05.03.2024 10:30" becomes "05/03/2024 10:30".
    std::replace(text.begin(), text.end(), '.', '/');
    return text;
}

std::string ValueText(double value, int decimals)
{
    std::string text;
    AppendFixed(text, value, decimals, '.');
    return text;
}

std::string WithClosingBar(const QString& text)
{
    std::string bytes = ToExportCodePage(text);
    // An empty text also gets its bar, so the result is never empty.
    if (bytes.empty() || bytes.back() != '|')
        bytes += '|';
    return bytes;
}

// The lines of a configured header or footer text, the last one ending with "|".
std::vector<std::string> FrameLines(const QString& text)
{
    // Works on a copy because replace changes the string in place. Splitting yields at least one
    // element even for an empty text, so the back() calls below and in ExportSandre have a line to
    // work on; an empty text gives the single line "|".
    QStringList lines = QString(text).replace("\r\n", "\n").split('\n');
    std::vector<std::string> result;
    for (const QString& line : lines)
        result.push_back(ToExportCodePage(line));
    result.back() = WithClosingBar(lines.back());
    return result;
}

// "2", or "1" when the value does not follow the previous written one by the day block's storage
// interval (an aperiodic block always continues).
class TContinuity {
public:
    // Has to be called once per written record and in time order, since each call stores the time
    // for the next comparison.
    char Of(const TSensorData& data)
    {
        const bool periodic = (data.BlockFlags & bfAperiodic) == 0 && data.BlockInterval > 0;
        // A previous time of 0 means that no record has been written yet. With an interval of 9000
        // (15 minutes), 10:15 after 10:00 gives "2", while 10:30 after 10:00 is 18000 tenths apart
        // and gives "1".
        const bool broken =
            previous != 0 && periodic && std::llround((data.CurTime - previous) * TenthsPerDay) != data.BlockInterval;
        previous = data.CurTime;
        return broken ? '1' : '2';
    }

private:
    double previous = 0;
};

} // namespace

const QStringList& SandrePrefixes()
{
    // Built on the first call and kept for the rest of the program run, so the returned reference
    // stays valid.
    static const QStringList prefixes = {"CQT", "CTH", "CTV", "QJO", "QME", "QMM", "CPZ"};
    return prefixes;
}

QString SandreStationCode(const QString& stationNumber)
{
    const QString list = StoredFilePath(ProgramDir(), QStringLiteral("FichierSandre.txt"));
    if (!QFile::exists(list))
        return stationNumber;
    // Looks the number up in upper case; without an entry the number is returned as it was given.
    return ReadKeyValueFile(list).value(stationNumber.toUpper(), stationNumber);
}

QString ExportSandre(TSensorData& data, const QString& stationCode, const QString& targetPath, int sourceType,
                     int valueType, const QString& prefix, const TSsParameter& p, double start, double end)
{
    const std::string head = ToExportCodePage(prefix) + '|' + ToExportCodePage(stationCode) + '|';
    // CPZ records carry an additional field behind the closing bar and therefore end in "||1|".
    const std::string suffix = prefix.toUpper() == "CPZ" ? "|1|" : "";
    const TExportDateTimeFormat date("ddmmyyyy");
    const TExportDateTimeFormat time("hh:nn");
    return WriteTargetFile(targetPath, false, [&](TFormatLines& out) {
        std::vector<std::string> header = FrameLines(CurrentProgramOptions().Header);
        // The range goes behind the bar that FrameLines guarantees at the end of the last header
        // line.
        header.back() += Formatted(date, start) + '|' + Formatted(date, end) + '|';
        for (const std::string& line : header)
            out.Put(line);
        // Counts header, record and footer lines for the total in the footer: 2 header lines, 10
        // records and 1 footer line give 13.
        auto lines = static_cast<long long>(header.size());
        TContinuity continuity;
        WalkValues(data, valueType, sourceType, p, start, end, out, [&](double t, double value) {
            std::string& line = out.Line();
            line = head + Formatted(date, t) + '|';
            if (valueType == evSingleValues) {
                // The flags and the continuity mark come from the cursor, which stands on this
                // value only in the single-value case.
                line += Formatted(time, t) + '|' + ValueText(value, 2) + '|' + continuity.Of(data) + '|';
                line += (data.CurFlags & QualityFlag) ? '8' : '9';
            } else {
                // The time field stays empty for a period: a daily value of 1.25 on 5 March 2024
                // ends in "05032024||1.25|2|9|".
                line += '|' + ValueText(value, 2) + "|2|9";
            }
            line += '|' + suffix;
            out.Put();
            ++lines;
        });
        // Each "*" in the configured footer is replaced by the record prefix.
        std::vector<std::string> footer = FrameLines(QString(CurrentProgramOptions().Footer).replace('*', prefix));
        // The footer's own lines must be added before the total is appended to its last line.
        lines += static_cast<long long>(footer.size());
        footer.back() += std::to_string(lines) + '|';
        for (const std::string& line : footer)
            out.Put(line);
        return QString();
    });
}

QString ExportSandreBrgm(TSensorData& data, const QString& stationCode, const QString& targetPath,
                         int sourceType, int valueType, const TSsParameter& p, double start, double end)
{
    const std::string code = ToExportCodePage(stationCode);
    const std::string sensor = ToExportCodePage(p.Nr);
    const std::string unit = ToExportCodePage(p.Unit.trimmed());
    const int decimals = ExportDecimals(p);
    const bool quality = p.UsageType == UsageWaterQuality;
    // Water-quality records carry the date alone, the others date and time. The dots are turned
    // into slashes by SlashDate.
    const TExportDateTimeFormat dateFormat(quality ? "dd.mm.yyyy" : "dd.mm.yyyy hh:nn");
    return WriteTargetFile(targetPath, false, [&](TFormatLines& out) {
        WalkValues(data, valueType, sourceType, p, start, end, out, [&](double t, double value) {
            const std::string date = SlashDate(dateFormat, t);
            const std::string number = ValueText(value, decimals);
            // The usage type selects the record layout: the long one repeats the sensor number and
            // names the unit, the short one has just code, time and value with fixed fields behind
            // them.
            if (quality)
                out.Put(code + ";1;" + date + ';' + sensor + ';' + sensor + ';' + number + ';' + unit +
                        ";;;;;;1;;;;;4;275;23;3;;;;;;;;;;;");
            else
                out.Put(code + ';' + date + ';' + number + ";2;1;4;;");
        });
        return QString();
    });
}

QString ExportSandreOfInfo(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                           double end)
{
    QString error;
    const QString path = DescriptionTargetPath(info, error);
    // An empty path means there is no target to write to; the text set by DescriptionTargetPath is
    // passed on.
    if (path.isEmpty())
        return error;
    return ExportSandre(data, SandreStationCode(info.StationNumber), path, info.SourceType, info.ValueType, info.SandrePrefix, p, start, end);
}

QString ExportSandreBrgmOfInfo(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                               double end)
{
    QString error;
    const QString path = DescriptionTargetPath(info, error);
    if (path.isEmpty())
        return error;
    // Takes the same route as ExportSandreOfInfo but without a prefix, which the semicolon layout
    // does not use.
    return ExportSandreBrgm(data, SandreStationCode(info.StationNumber), path, info.SourceType, info.ValueType, p, start, end);
}
