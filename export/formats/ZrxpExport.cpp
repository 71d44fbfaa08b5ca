/*
 * Writes a sensor's values with header records built from the program-wide ZRXP options.
 * ExportZrxp settles the interval and the end, WriteHeader expands the configured templates, and
 * WriteValues walks the cursor and marks stretches without usable values by a nil line at their
 * start and, where needed, one at their end. An interval of 0 stands for an aperiodic series
 * throughout and switches off the search for gaps.
 */
#include "export/formats/ZrxpExport.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationRecords.h"
#include "export/engine/ExportCursorSwitches.h"
#include "export/engine/ExportInfo.h"
#include "export/engine/ExportTemplates.h"
#include "export/engine/ExportTextFormats.h"

#include <QStringList>
#include <cmath>

namespace {

const QString LookupFile = QStringLiteral("ZRXP_LOOKUP.TXT");

// Binds the values that stay the same for one export, so the records differ only in the template
// text. It keeps a reference to info, which must outlive it.
class THeaderTemplates {
public:
    THeaderTemplates(const TExportInfo& info, double end, int interval)
        : info(info), end(end), interval(interval)
    {
    }
    // Raises EExportTemplateError.
    std::string Expand(const QString& text)
    {
        return ToExportCodePage(ExpandExportTemplate(text, info.StationNumber, info.SensorNumber, LookupFile,
                                                     &lookup, end, interval));
    }

private:
    const TExportInfo& info;
    double end;
    int interval;
    QStringList lookup; // one list for the templates of one export
};

void WriteHeader(TFormatLines& out, const TExportInfo& info, const TSsParameter& p, double end, int interval)
{
    const TProgramOptions o = CurrentProgramOptions();
    // The option only changes what the header declares; WriteValues still looks for gaps by the
    // real interval.
    const bool aperiodic = interval == 0 || o.ZRXPAperiodic;
    // A quarter-hourly series gives 96. An interval of 0 must not reach the division and leaves
    // the text empty.
    const std::string valuesPerDay = interval != 0 ? std::to_string(TenthsPerDay / interval) : std::string();
    THeaderTemplates templates(info, end, interval);
    if (o.ZRXPUseConvNumber) {
        // Expand raises before Put is called, so the error record replaces the conversion record
        // and never follows a partial one.
        try {
            out.Put("#CKONV" + templates.Expand(o.ZRXPConvNumber) + ";*;");
        } catch (const EExportTemplateError&) {
            out.Put("#CKONV_ERROR;*;");
        }
    }
    if (o.ZRXPUseStationID) {
        // If the station template fails, neither record is written; if only the sensor template
        // fails, the #SANR record is already out and stays.
        try {
            out.Put("#SANR" + templates.Expand(o.ZRXPStationID) + ";*;SNAME" +
                    ToExportCodePage(info.StationName.trimmed()) + ";*;");
            std::string& line = out.Line();
            line = "#CNR" + templates.Expand(o.ZRXPSensorID) + ";*;";
            if (interval != 0)
                line += "CMW" + valuesPerDay + ";*;";
            line += "CNAME" + ToExportCodePage(p.Name.trimmed()) + ";*;";
            line += aperiodic ? "CTYPEn-min-ip;*;" : "CTYPEn-min-equi;*;";
            line += "CUNIT" + ToExportCodePage(p.Unit.trimmed()) + ";*;";
            out.Put();
        } catch (const EExportTemplateError&) {
            out.Line()
                .clear(); // a template that cannot be expanded leaves the rest of the identification out
        }
    }
    const std::string nil = ToExportCodePage(o.ZRXPNilValue);
    out.Put("#RINVAL" + nil + ";*;" + (aperiodic ? std::string("RNR-1;*;") : "RNR" + valuesPerDay + ";*;"));
}

class TZrxpLines {
public:
    TZrxpLines(TFormatLines& out, int decimals)
        : out(out), decimals(decimals), stamp("yyyymmddhhnnss"),
          nil(" " + ToExportCodePage(CurrentProgramOptions().ZRXPNilValue))
    {
    }
    void Nil(double t)
    {
        stamp.AppendTo(out.Line(), t);
        out.Line() += nil;
        out.Put();
    }
    void Value(double t, double value)
    {
        std::string& line = out.Line();
        stamp.AppendTo(line, t);
        line += ' ';
        AppendFixed(line, value, decimals, '.');
        out.Put();
    }

private:
    TFormatLines& out;
    int decimals;
    TExportDateTimeFormat stamp;
    std::string nil;
};

// Rounded to a whole number, because differences of day fractions are rarely exact and are
// compared with the integer interval.
std::int64_t Tenths(double days)
{
    return std::llround(days * TenthsPerDay);
}

void WriteValues(TFormatLines& out, TSensorData& data, const TSsParameter& p, double start, double end,
                 int interval)
{
    TZrxpLines lines(out, ExportDecimals(p));
    const double step = double(interval) / TenthsPerDay;
    LocateFirstAfter(data, start);
    // State of the current nil stretch: 0 means none, 1 means its first nil line is written and no
    // closing one is due, 2 or more means a closing line at q is due before the next usable value.
    int openNils = 0;
    double q = start;
    while (ValueNotAfter(data, end) && out.Error().isEmpty()) {
        const double t = data.CurTime;
        if (data.CurFlags & vfNotForStatistics) {
            if (openNils++ == 0)
                lines.Nil(t);
        } else {
            // For unusable values at 10:00, 10:15 and 10:30, the nil at 10:00 is already out and q
            // is 10:30, so the closing nil goes there. A stretch of one value needs no second
            // line.
            if (openNils > 1)
                lines.Nil(q);
            openNils = 0;
            lines.Value(t, data.CurValue);
        }
        // From here q is the time of the value just handled, and data stands on the next one.
        q = t;
        data.MoveBy(1);
        if (interval == 0 || data.AtEnd || Tenths(data.CurTime - q) == interval)
            continue;
        // A gap: a nil line at its first slot, and one at its last when that is a slot of its own,
        // so that a receiver does not draw across it. An off-grid value before the next slot
        // leaves no slot empty; a nil line there would stand after that value.
        const double slot = q + step;
        // With a 15-minute interval and values at 10:00 and 11:00, slot is 10:15 and lastSlot
        // 10:45: nil lines go to both, the second when 11:00 is handled. With the next value at
        // 10:30 both are 10:15 and one line is enough.
        const double lastSlot = data.CurTime - step;
        const bool slotMissing = TimeAfter(data.CurTime, slot);
        // If the next value is itself unusable the stretch goes on, and its closing line is left
        // to the value that ends it.
        bool closeAtLastSlot = slotMissing && !(data.CurFlags & vfNotForStatistics);
        // With a stretch already open, its first nil line covers the gap too, so no line is
        // written at slot.
        if (openNils == 0) {
            if (!slotMissing)
                continue;
            lines.Nil(slot);
            closeAtLastSlot = closeAtLastSlot && TimeAfter(lastSlot, slot);
        }
        openNils = closeAtLastSlot ? 2 : 1;
        // Moves the closing line from the last value handled to the last empty slot.
        if (closeAtLastSlot)
            q = lastSlot;
    }
}

} // namespace

QString ExportZrxp(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                   double& end)
{
    const int interval = p.Aperiodic != 0 ? 0 : p.Interval;
    TCursorSwitches switches(data);
    // Chosen before the end is determined, so the last valid value is sought in the same data that
    // is exported.
    switches.Unedited(info.ZrxpUnedited);
    // The header templates are expanded with the end asked for, the values run to the lowered one.
    const double requestedEnd = end;
    end = EndAtLastValid(data, end);
    auto openError = [](const QString& path) {
        return LanguageOffset() == 0
                   ? QStringLiteral("Fehler: Exportdatei %1 kann nicht geöffnet werden").arg(path)
                   : QStringLiteral("Error: Could not open export file %1").arg(path);
    };
    return WriteFormatFile(
        info, !info.Overwrite,
        [&](TFormatLines& out) {
            WriteHeader(out, info, p, requestedEnd, interval);
            WriteValues(out, data, p, start, end, interval);
            return QString();
        },
        openError);
}
