/*
 * Writes one line per stored value after start up to end, stopping early once the output reports
 * an error. The shorter ExportCodeau calls the longer one with an empty progress function. Stamp,
 * padded number and status letters are put together in the writer's own line, which Put then ends.
 */
#include "export/formats/CodeauExport.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationRecords.h"
#include "export/engine/ExportInfo.h"
#include "export/engine/ExportTextFormats.h"

namespace {

std::string StatusBlock(std::uint16_t flags)
{
    // Position 0 is a blank, the eight after it hold the marks: vfNoValue with vfChanged gives "
    // A...E...".
    std::string block = " ........";
    if (flags & vfNoValue)
        block[1] = 'A';
    if (flags & vfNotForStatistics)
        block[2] = 'B';
    if (flags & vfChanged)
        block[5] = 'E';
    return block;
}

} // namespace

QString ExportCodeau(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                     double end)
{
    return ExportCodeau(data, info, p, start, end, {});
}

QString ExportCodeau(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                     double end, const TCodeauProgress& progress)
{
    return WriteFormatFile(info, !info.Overwrite, [&](TFormatLines& out) {
        // In other languages an empty line takes the header's place, so values start on the second
        // line either way.
        out.Put(LanguageOffset() == 0 ? ";MESSSTATION : " + ToExportCodePage(info.StationName)
                                      : std::string());
        const int decimals = ExportDecimals(p);
        // The quoted colons are copied as they are, so the system's time separator cannot change
        // the stamp.
        const TExportDateTimeFormat stamp("yyyy.mm.dd-hh':'nn':'ss");
        const TExportDateTimeFormat dayFormat(FormatSettings().ShortDateFormat);
        std::string value;
        double day = -1;
        LocateFirstAfter(data, start);
        for (; ValueNotAfter(data, end) && out.Error().isEmpty(); data.MoveBy(1)) {
            if (progress && WholePart(data.CurTime) != day) {
                day = WholePart(data.CurTime);
                progress(dayFormat.Format(day));
            }
            std::string& line = out.Line();
            stamp.AppendTo(line, data.CurTime);
            line += ';';
            value.clear();
            AppendFixed(value, data.CurValue, decimals, '.');
            // Width 8 puts three blanks before "12.50". A negative width would turn into a huge
            // size_t, hence the lower bound of 0.
            AppendPadded(line, value, size_t(std::max(p.ValueWidth, 0)));
            line += ';';
            line += StatusBlock(data.CurFlags);
            line += "; ........";
            out.Put();
        }
        return QString();
    });
}
