/*
 * Walks the data cursor from start to end and writes a line of station, sensor, date, time and
 * value for each value that counts in the statistics.
 */
#include "export/formats/OracleTextExport.h"

#include "core/series/SensorDataStore.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationRecords.h"
#include "export/engine/ExportRange.h"
#include "export/engine/ExportTextFormats.h"
#include "export/formats/FormatWriter.h"

#include <algorithm>

namespace {

constexpr int MaxOracleDecimals = 9;

} // namespace

QString ExportOracleText(TSensorData& data, const QString& stationNumber, const QString& targetPath,
                         const TSsParameter& p, double start, double end)
{
    // Station characters 3 to 10 and the sensor number are the same for the whole export, so they
    // are converted once.
    const std::string prefix = ToExportCodePage(stationNumber.mid(2, 8)) + ',' + ToExportCodePage(p.Nr) + ',';
    // The sensor's own decimals apply up to nine; a setting of 12 would be written with 9.
    const int decimals = std::min(ExportDecimals(p), MaxOracleDecimals);
    const TExportDateTimeFormat dateTime("ddmmyyyy,hhnnss");
    // Lines are added behind existing ones, so exporting a range twice leaves its records in the
    // file twice.
    return WriteTargetFile(targetPath, true, [&](TFormatLines& out) {
        LocateFirstAfter(data, start);
        for (; ValueNotAfter(data, end) && out.Error().isEmpty(); data.MoveBy(1)) {
            if (data.CurFlags & vfNotForStatistics)
                continue;
            std::string& line = out.Line();
            line = prefix;
            dateTime.AppendTo(line, data.CurTime);
            line += ',';
            AppendFixed(line, data.CurValue, decimals, '.');
            out.Put();
        }
        return QString();
    });
}
