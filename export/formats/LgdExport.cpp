/*
 * Writes a fixed-width line for each day from start's day up to, but not including, the day in
 * which end falls. ReadDayStatistic delivers the day's mean, a factor from the sensor's unit turns
 * it into centimetres, and LgdValueField makes the text. Days whose number is too wide still get a
 * line, and their dates are collected for the message returned after writing.
 */
#include "export/formats/LgdExport.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/stations/StationRecords.h"
#include "evaluation/statistics/PeriodStatistics.h"
#include "export/engine/ExportCursorSwitches.h"
#include "export/engine/ExportInfo.h"
#include "export/engine/ExportRange.h"
#include "export/engine/ExportTextFormats.h"

#include <QStringList>
#include <cmath>

namespace {

constexpr int ValueWidth = 6;
const std::string NoDataField = "      3";

// Blanks and case in the unit are ignored, and a unit not listed here counts as centimetres. A
// mean of 1.234 in "m" becomes 123.4 and is written as "   123 ".
double CentimetresPerUnit(const QString& unit)
{
    const QString u = unit.trimmed().toUpper();
    if (u == "M")
        return 100;
    if (u == "DM")
        return 10;
    if (u == "MM")
        return 0.1;
    return 1;
}

} // namespace

std::string LgdValueField(bool complete, double meanCentimetres, bool& fits)
{
    // Stays true for an incomplete day, so that such a day is not reported as too wide.
    fits = true;
    if (!complete)
        return NoDataField;
    // The integer conversion also drops the sign of a rounded zero: -0.3 gives "0", not "-0".
    const std::string number = std::to_string(static_cast<long long>(std::nearbyint(meanCentimetres)));
    if (number.size() > ValueWidth) {
        fits = false;
        return NoDataField;
    }
    std::string field;
    AppendPadded(field, number, ValueWidth);
    return field + ' ';
}

QString ExportLgd(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start, double end)
{
    TCursorSwitches switches(data);
    switches.FollowSettings(0, 1); // day means of the stored values, without factor and offset
    const double factor = CentimetresPerUnit(p.Unit);
    const TExportDateTimeFormat dateFormat("ddmmyyyy");
    const std::string station = ToExportCodePage(info.StationNumber.mid(1, 9));
    QStringList tooLong;
    const QString error = WriteFormatFile(info, !info.Overwrite, [&](TFormatLines& out) {
        double day = WholePart(start);
        if (!(day < DayClosedBy(end)))
            return QString();
        for (; day < WholePart(end) && out.Error().isEmpty(); day = RoundToMilliseconds(day + 1)) {
            TPeriodStatistic stat;
            TPeriodExtremes ext;
            ReadDayStatistic(data, stat, ext, day, p.Tolerance);
            bool fits = true;
            std::string& line = out.Line();
            line = station;
            dateFormat.AppendTo(line, day);
            line += ' ';
            line += LgdValueField(stat.Flags == sfComplete, stat.Mean * factor, fits);
            line += "    ";
            if (!fits)
                tooLong << FormatDatePattern(day, "DD.MM.YYYY");
            out.Put();
        }
        return QString();
    });
    // A write error takes precedence; otherwise a non-empty result can also mean that the file was
    // written but some days hold the no-data field.
    if (!error.isEmpty() || tooLong.isEmpty())
        return error;
    return LangText1(9960, tooLong.join(", "));
}
