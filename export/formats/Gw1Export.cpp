/*
 * Writes one sensor's values as tagged text lines inside nested blocks. ExportGw1Text switches the
 * cursor to stored values, then writes the preamble, one line per value and the closing lines. The
 * last two lines close blocks that WritePreamble opened, so the two places must be changed
 * together.
 */
#include "export/formats/Gw1Export.h"

#include "core/base/DateHelpers.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationRecords.h"
#include "export/engine/ExportCursorSwitches.h"
#include "export/engine/ExportInfo.h"
#include "export/engine/ExportTextFormats.h"

#include <QFileInfo>

namespace {

void WritePreamble(TFormatLines& out, const TExportInfo& info)
{
    // Read once, so that the date and the time written below belong to the same moment even around
    // midnight.
    const double now = NowDateTime();
    // Drops a folder part of FileName: data/a.txt is named as a.txt.
    const std::string fileName = ToExportCodePage(QFileInfo(info.FileName).fileName());
    for (const std::string& line :
         {std::string("<GW1KlartextImport"), std::string("<Vorspann"), std::string(" <DateiInfo"),
          std::string("  <Zeichensatz ANSI>"), "  <Datei \"" + fileName + "\">",
          "  <Datum " + ToExportCodePage(TExportDateTimeFormat("dd.mm.yyyy").Format(now)) + " >",
          "  <Zeit " + ToExportCodePage(TExportDateTimeFormat("hh:nn").Format(now)) + " >",
          std::string("  <Ersteller \"VANTOR3\">"), std::string("  <System \"PC\">"), std::string(" >"),
          std::string(" <Datenaustausch"), std::string("  <Von \"VANTOR3\">"),
          std::string("  <An \"GW-1-Datenimport\">"), std::string(" >"), std::string(">"),
          std::string("<GWImportDatensammler"),
          " <DSIdentifikation \"" + ToExportCodePage(info.StationNumber) + "\">"})
        out.Put(line);
}

} // namespace

QString ExportGw1Text(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                      double end)
{
    // Set before the cursor is placed and alive until the file is finished, so that the whole loop
    // runs under this setting.
    TCursorSwitches switches(data);
    switches.StoredValues();
    return WriteFormatFile(info, !info.Overwrite, [&](TFormatLines& out) {
        WritePreamble(out, info);
        const int decimals = ExportDecimals(p);
        const std::string unitField = ";\"" + ToExportCodePage(p.Unit.trimmed()) + "\";";
        const TExportDateTimeFormat dateTime("dd.mm.yyyy;hh:nn");
        LocateFirstAfter(data, start);
        for (; ValueNotAfter(data, end) && out.Error().isEmpty(); data.MoveBy(1)) {
            std::string& line = out.Line();
            // With two decimals and the unit m, a value of 12.5 continues as
            // 12,50;"m";03.05.2024;14:30 after the tag.
            line = " <SMesswert ";
            AppendFixed(line, data.CurValue, decimals, ',');
            line += unitField;
            dateTime.AppendTo(line, data.CurTime);
            line += '>';
            out.Put();
        }
        out.Put(">");
        out.Put("> # Ende Klartextdatei");
        return QString();
    });
}
