/*
 * Merges the cursors of several sensors into text lines, one line per distinct time stamp.
 * ExportFbs places every cursor after start, then repeatedly takes the earliest current time, lets
 * TLineStart write the date and time fields, adds one field per sensor and moves on just those
 * cursors that stood at that time. The cursors are the shared state: the export advances them and
 * does not put them back here. The layout decides on the header, the line start, the separator and
 * the decimal sign.
 */
#include "export/formats/FbsExport.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/db/DatabaseUtils.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationRecords.h"
#include "export/engine/ExportInfo.h"
#include "export/engine/ExportTextFormats.h"

#include <algorithm>

namespace {

// Minutes of an interval in 0.1 s taken as a time of day; seconds are dropped.
int IntervalMinutes(int interval)
{
    // 9000 tenths are 900 s and give 15; 864000, a whole day, wraps to 0.
    return (interval / 10) % 86400 / 60;
}

void WriteFbsHeader(TFormatLines& out, const std::vector<TFbsSensor>& sensors, const TExportInfo& info)
{
    out.Put("T:ZUV Caldrix");
    out.Put("C:" + ToExportCodePage(info.StationNumber));
    // Refers to the buffer inside out, which Put() writes and then clears, so the same reference
    // serves each header line built below.
    std::string& line = out.Line();
    line = "N:" + std::to_string(sensors.size());
    for (const TFbsSensor& s : sensors)
        line += "," + ToExportCodePage(s.Params->Nr);
    out.Put();
    // front() needs at least one sensor, which ExportFbs has checked. Equal intervals are written
    // once: three sensors at 9000 give D:1,15, while 9000, 9000 and 36000 give D:3,15,15,60.
    const bool oneInterval = std::all_of(sensors.begin(), sensors.end(), [&](const TFbsSensor& s) {
        return s.Params->Interval == sensors.front().Params->Interval;
    });
    if (oneInterval)
        line = "D:1," + std::to_string(IntervalMinutes(sensors.front().Params->Interval));
    else {
        line = "D:" + std::to_string(sensors.size());
        for (const TFbsSensor& s : sensors)
            line += "," + std::to_string(IntervalMinutes(s.Params->Interval));
    }
    out.Put();
    line = "U:";
    for (size_t i = 0; i < sensors.size(); ++i)
        line += (i ? "," : "") + ToExportCodePage(sensors[i].Params->Unit.trimmed());
    out.Put();
    out.Put("0000000000");
}

QString TimeFormatOfChoice(int choice)
{
    switch (choice) {
    case 1:
        return FormatSettings().Locale.timeFormat(QLocale::ShortFormat);
    case 2:
        return QStringLiteral("hh:nn:ss");
    case 3:
        return QStringLiteral("hh:nn");
    default:
        return LongTimeFormatWithoutZone(FormatSettings().Locale);
    }
}

// The start of a line: the FBS date and minute fields, or the table's date and time columns.
class TLineStart {
public:
    TLineStart(TFbsLayout layout, const TExportInfo& info, const TProgramOptions& options)
        : layout(layout), firstIsPrecipitation(info.FirstIsPrecipitation), withDate(options.With_Date),
          withTime(options.With_Time), midnightAs24(options._00_As_24),
          timeFormatText(TimeFormatOfChoice(options.TimeFormat)),
          dateFormat(layout == TFbsLayout::Fbs ? QStringLiteral("yy,mm,dd,")
                                               : FormatSettings().ShortDateFormat),
          timeFormat(timeFormatText), text24(MidnightAs24Text(timeFormatText)),
          separator(ToExportCodePage(options.Separator)),
          delimiter(options.DT_With_Delimiter ? ToExportCodePage(options.Delimiter) : std::string())
    {
    }
    const std::string& Separator() const { return layout == TFbsLayout::Fbs ? comma : separator; }

    // Expects an empty line: the tests for emptiness below decide whether a separator is due.
    void AppendTo(std::string& line, double t) const
    {
        if (layout == TFbsLayout::Fbs) {
            dateFormat.AppendTo(line, t);
            // Integer division by the 600 tenths of a minute drops the seconds: index 270590 gives
            // minute 450.
            const qint64 minute = TenthIndex(t) / 600;
            line += std::to_string(minute) + ",";
            // The extra comma leaves an empty field, so the values start one column further right.
            if (!firstIsPrecipitation)
                line += ",";
            return;
        }
        // Date and time must follow the same decision: midnight at the start of 3 May becomes 2
        // May with text24. Changing only one of them would shift the stamp by a day.
        const bool as24 = midnightAs24 && AtMidnight(t);
        if (withDate) {
            line += delimiter;
            dateFormat.AppendTo(line, as24 ? t - 1 : t);
            line += delimiter;
        }
        if (withTime) {
            if (!line.empty())
                line += separator;
            line += delimiter;
            if (as24)
                line += text24;
            else
                timeFormat.AppendTo(line, t);
            line += delimiter;
        }
        // With both columns switched off the line is still empty, and the first value starts it
        // without a separator.
        if (!line.empty())
            line += separator;
    }

private:
    TFbsLayout layout;
    bool firstIsPrecipitation;
    bool withDate;
    bool withTime;
    bool midnightAs24;
    // Must stay declared before timeFormat and text24, which are built from it: members are
    // initialized in declaration order.
    QString timeFormatText;
    TExportDateTimeFormat dateFormat;
    TExportDateTimeFormat timeFormat;
    std::string text24;
    std::string separator;
    std::string delimiter;
    // A member because Separator() returns a reference, which must outlive the call.
    std::string comma = ",";
};

bool AnyValueLeft(const std::vector<TFbsSensor>& sensors)
{
    return std::any_of(sensors.begin(), sensors.end(), [](const TFbsSensor& s) { return !s.Data->AtEnd; });
}

// Gives 0 when every cursor is at its end, so the result counts as a time only while AnyValueLeft
// holds; the loop in ExportFbs tests that first.
double EarliestTime(const std::vector<TFbsSensor>& sensors)
{
    double earliest = 0;
    bool found = false;
    for (const TFbsSensor& s : sensors)
        if (!s.Data->AtEnd && (!found || s.Data->CurTime < earliest)) {
            earliest = s.Data->CurTime;
            found = true;
        }
    return earliest;
}

} // namespace

QString ExportFbs(const std::vector<TFbsSensor>& sensors, const TExportInfo& info, TFbsLayout layout,
                  double start, double end)
{
    if (sensors.empty() || sensors.size() > MaxFbsSensors)
        return LangText1(9721, QString::number(MaxFbsSensors));
    return WriteFormatFile(info, !info.Overwrite, [&](TFormatLines& out) {
        if (layout == TFbsLayout::Fbs)
            WriteFbsHeader(out, sensors, info);
        const TProgramOptions& options = CurrentProgramOptions();
        const TLineStart lineStart(layout, info, options);
        const char decimalSeparator = layout == TFbsLayout::Fbs ? '.' : ExportDecimalSeparator(options.Dec_Separator);
        for (const TFbsSensor& s : sensors)
            LocateFirstAfter(*s.Data, start);
        double t = EarliestTime(sensors);
        // Stops at the first failed write too, instead of reading the remaining values for
        // nothing.
        while (AnyValueLeft(sensors) && TimeNotAfter(t, end) && out.Error().isEmpty()) {
            std::string& line = out.Line();
            lineStart.AppendTo(line, t);
            for (size_t i = 0; i < sensors.size(); ++i) {
                TSensorData& data = *sensors[i].Data;
                if (i > 0)
                    line += lineStart.Separator();
                // The exact comparison works because t is a copy of one cursor's CurTime. With A
                // at 10:00 and 10:10 and B at 10:10 only, the first line has A's value and an
                // empty field, the second has both.
                if (!data.AtEnd && data.CurTime == t && !(data.CurFlags & vfNoValue))
                    AppendFixed(line, data.CurValue, ExportDecimals(*sensors[i].Params), decimalSeparator);
            }
            out.Put();
            // Moves the cursors only after the line is out. At least one of them stood at t, so
            // each pass makes progress, and a value flagged vfNoValue is passed over as well.
            for (const TFbsSensor& s : sensors)
                if (!s.Data->AtEnd && s.Data->CurTime == t)
                    s.Data->MoveBy(1);
            t = EarliestTime(sensors);
        }
        return QString();
    });
}

QString ExportFbsSingle(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                        double end)
{
    return ExportFbs({{&data, &p}}, info, TFbsLayout::Fbs, start, end);
}

QString FbsStationCode(const QString& station)
{
    // The lookup uses the number in upper case, the fallback takes its characters as they are
    // written.
    const auto codes = ReadKeyValueFile(StoredFilePath(ProgramDir(), QStringLiteral("FichierBrut.txt")));
    return codes.value(station.toUpper(), station.mid(2, 8));
}
