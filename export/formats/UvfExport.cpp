/*
 * Writes one sensor's range as a fixed-width text: the header first, then a line for each value or
 * missing mark. The export loop decides what is missing, from a value's flag or from a gap to the
 * next value, and hands both kinds to TUvfValueLines, which holds back the latest line of a
 * missing run until it knows whether a value follows. Header and loop move the same cursor, so
 * each positions it anew.
 */
#include "export/formats/UvfExport.h"

#include "core/base/DateHelpers.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationRecords.h"
#include "core/stations/WorkspaceLoader.h"
#include "export/engine/ExportInfo.h"
#include "export/engine/ExportTextFormats.h"

namespace {

constexpr int ValueWidth = 10;
constexpr double OneMinute = 1.0 / 1440;

// The stamps carry two-digit years, so the header supplies the rest: 1998 gives 1900 and 2024
// gives 2000.
int Century(double t)
{
    int year, month, day;
    DecodeDate(t, year, month, day);
    return year - year % 100;
}

// Cut and filled before the conversion, so the width counts characters of the text.
std::string PaddedRight(const QString& text, int width)
{
    return ToExportCodePage(text.left(width).leftJustified(width));
}

// Value lines go out as they come, except runs of missing marks: of a run only its first and last
// line are written, and at the end of the file only its first.
class TUvfValueLines {
public:
    TUvfValueLines(TFormatLines& out, int decimals) : out(out), decimals(decimals), stamp("yymmddhhnn") {}

    void Value(double t, double value)
    {
        EndRun();
        std::string& line = out.Line();
        stamp.AppendTo(line, t);
        valueText.clear();
        AppendFixed(valueText, value, decimals, '.');
        AppendPadded(line, valueText, ValueWidth);
        out.Put();
    }
    void Missing(double t)
    {
        std::string line;
        stamp.AppendTo(line, t);
        AppendPadded(line, "-777", ValueWidth);
        if (runLength++ == 0)
            out.Put(line);
        else
            lastOfRun = std::move(line);
    }
    // The end of the file: a run's last line stays out.
    void Finish() { runLength = 0; }

private:
    void EndRun()
    {
        // A run of one has already been written by Missing; a second line would repeat it.
        if (runLength > 1)
            out.Put(lastOfRun);
        runLength = 0;
    }
    TFormatLines& out;
    int decimals;
    TExportDateTimeFormat stamp;
    std::string valueText;
    std::string lastOfRun;
    // Missing lines since the last value; from two on, lastOfRun holds a line not yet written.
    int runLength = 0;
};

void WriteHeader(TFormatLines& out, TSensorData& data, const TExportInfo& info, const TSsParameter& p,
                 double start, double end)
{
    out.Put("*Z");
    const QString unit = p.OutputCalc ? p.OutputUnit : p.Unit;
    std::string& line = out.Line();
    // The name takes exactly 15 characters, so the unit starts at a fixed column.
    line = PaddedRight(p.Name.left(15).leftJustified(15) + unit, 30);
    line += std::to_string(Century(start)) + " " + std::to_string(Century(end));
    out.Put();
    line = PaddedRight(GetUvfNumber(info.WorkspacePath, info.StationNumber), 15);
    for (float number : {p.Easting, p.Northing, p.Height1}) {
        std::string text;
        AppendFixed(text, number, 2, '.');
        AppendPadded(line, text, ValueWidth);
    }
    out.Put();
    const TExportDateTimeFormat stamp("yymmddhhnn");
    LocateFirstAfter(data, start);
    stamp.AppendTo(line, data.CurTime);
    stamp.AppendTo(line, LastTimeNotAfter(data, end));
    out.Put();
}

} // namespace

QString ExportUvf(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start, double end)
{
    return WriteFormatFile(info, !info.Overwrite, [&](TFormatLines& out) {
        WriteHeader(out, data, info, p, start, end);
        TUvfValueLines lines(out, ExportDecimals(p));
        LocateFirstAfter(data, start);
        while (ValueNotAfter(data, end) && out.Error().isEmpty()) {
            const double t = data.CurTime;
            if (data.CurFlags & vfNoValueAtTime)
                lines.Missing(t);
            else
                lines.Value(t, data.CurValue);
            data.MoveBy(1);
            // A value on day 10 followed by one on day 12 is a gap (12 > 11), one on day 11 is
            // not. The two marks stand a minute inside the gap's borders. They join a run already
            // open, and if the next value lies after end, Finish drops the second.
            if (!data.AtEnd && DayOfTimeStamp(data.CurTime) > DayOfTimeStamp(t) + 1) {
                lines.Missing(t + OneMinute);
                lines.Missing(data.CurTime - OneMinute);
            }
        }
        lines.Finish();
        return QString();
    });
}
