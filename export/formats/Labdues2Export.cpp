/*
 * Turns the series' values after start and up to end into records by moving the data cursor
 * forward inside the callback of WriteFormatFile, which ends early once the output reports an
 * error.
 */
#include "export/formats/Labdues2Export.h"

#include "core/series/SensorDataUnit.h"
#include "export/engine/ExportInfo.h"
#include "export/engine/ExportTextFormats.h"

// Station "1234567890" with sensor "ABCD" gives "7890/ABC-D".
QString Labdues2Identifier(const QString& station, const QString& sensor)
{
    return station.mid(6, 4) + u'/' + sensor.left(3) + u'-' + sensor.mid(3, 1);
}

QString ExportLabdues2(TSensorData& data, const TExportInfo& info, const TSsParameter&, double start,
                       double end)
{
    return WriteFormatFile(info, false, [&](TFormatLines& out) {
        // The part that is equal in each record is built once; assigning it to the buffer below
        // starts a fresh line.
        const std::string head =
            "53|9|4|" + ToExportCodePage(Labdues2Identifier(info.StationNumber, info.SensorNumber)) + "|";
        const TExportDateTimeFormat stamp("yyyymmddhhnn");
        LocateFirstAfter(data, start);
        for (; ValueNotAfter(data, end) && out.Error().isEmpty(); data.MoveBy(1)) {
            if (data.CurFlags & vfNotForStatistics)
                continue;
            std::string& line = out.Line();
            line = head;
            stamp.AppendTo(line, data.CurTime);
            line += "|330|28|";
            AppendFixed(line, data.CurValue, 2, '.');
            line += "|||||||||";
            out.Put();
        }
        return QString();
    });
}
