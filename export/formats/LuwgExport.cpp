/*
 * Writes one line per stored value by moving the data cursor from start to the lowered end, with a
 * callback that WriteFormatFile runs for the output.
 */
#include "export/formats/LuwgExport.h"

#include "core/series/SensorDataUnit.h"
#include "export/engine/ExportInfo.h"
#include "export/engine/ExportTextFormats.h"

// The sign goes out before the zero padding, so -1.5 becomes "-001.50"; padding the signed text
// would give "0-1.50".
void AppendLuwgValue(std::string& out, double value)
{
    std::string text;
    AppendFixed(text, value, 2, '.');
    const bool negative = text[0] == '-';
    if (negative)
        out += '-';
    AppendPadded(out, negative ? text.substr(1) : text, 6, '0');
}

QString ExportLuwg(TSensorData& data, const TExportInfo& info, const TSsParameter&, double start, double& end)
{
    // Must come before the loop, which compares against the lowered end.
    end = EndAtLastValid(data, end);
    return WriteFormatFile(info, !info.Overwrite, [&](TFormatLines& out) {
        const std::string station = ToExportCodePage(info.StationNumber) + ";";
        const TExportDateTimeFormat stamp("dd.mm.yyyy;hh:nn:ss;");
        LocateFirstAfter(data, start);
        for (; ValueNotAfter(data, end) && out.Error().isEmpty(); data.MoveBy(1)) {
            std::string& line = out.Line();
            line = station;
            stamp.AppendTo(line, data.CurTime);
            AppendLuwgValue(line, data.CurValue);
            line += ";;";
            out.Put();
        }
        return QString();
    });
}
