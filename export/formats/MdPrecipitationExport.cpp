/*
 * Writes two header lines, then the days from start's day up to the exclusive endDay, then an end
 * line. A day without stored data takes one line; another day goes through WriteHour 24 times,
 * which sums the twelve slots through CalcRangeSum. The helpers append to the output's line
 * buffer, which Put then writes, so a line has to be complete before the next one is begun.
 */
#include "export/formats/MdPrecipitationExport.h"

#include "core/base/DateHelpers.h"
#include "core/series/SensorDataUnit.h"
#include "evaluation/statistics/RangeStatistics.h"
#include "export/engine/ExportRange.h"
#include "export/engine/ExportTextFormats.h"
#include "export/formats/FormatWriter.h"

#include <cmath>

namespace {

// SlotsPerHour times Slot has to stay one hour; otherwise the slots of neighbouring hours would
// overlap or leave gaps.
constexpr int SlotsPerHour = 12;
constexpr double Slot = 5.0 / 1440;
constexpr double OneSecond = 1.0 / 86400;
constexpr size_t StationNameWidth = 30;

void AppendTwoDigits(std::string& line, int number)
{
    AppendPadded(line, std::to_string(number), 2);
}

// Day and month in two characters each (a blank for a leading zero) and the year in four.
void AppendDateText(std::string& line, double t)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(t, year, month, day);
    AppendTwoDigits(line, day);
    AppendTwoDigits(line, month);
    AppendPadded(line, std::to_string(year), 4);
}

// Hour, minute and second in two characters each.
void AppendTimeText(std::string& line, double t)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milli = 0;
    DecodeDateTime(t, year, month, day, hour, minute, second, milli);
    AppendTwoDigits(line, hour);
    AppendTwoDigits(line, minute);
    AppendTwoDigits(line, second);
}

// Assigns rather than appends, so whatever stood in the buffer is replaced. Day lines and hour
// lines share this beginning; a day line shows the time as " 0 0 0".
void StartLine(std::string& line, const std::string& code, double t)
{
    line = code + ' ';
    AppendDateText(line, t);
    AppendTimeText(line, t);
}

void WriteHour(TFormatLines& out, TSensorData& data, const std::string& code, double hour)
{
    std::string sums;
    bool wet = false;
    for (int k = 0; k < SlotsPerHour; ++k) {
        // Each slot is computed from the hour and not from the slot before, so rounding
        // differences do not add up. For 13:00 and k = 2 the slot runs from 13:10 to 13:15.
        const double slotStart = RoundToMilliseconds(hour + k * Slot);
        const double sum = CalcRangeSum(data, rmSum, 60, slotStart, RoundToMilliseconds(slotStart + Slot));
        // Tests the sum before rounding: an hour with a single slot of 0.004 counts as wet,
        // although its twelve fields are zeros.
        wet = wet || sum != 0;
        // A sum of 0.25 is written as "   25".
        AppendPadded(sums, std::to_string(static_cast<long long>(std::nearbyint(sum * 100))), 5);
    }
    std::string& line = out.Line();
    StartLine(line, code, hour);
    line += wet ? ' ' + sums : std::string("N");
    out.Put();
}

} // namespace

QString ExportMdPrecipitation(TSensorData& data, const QString& stationNumber, const QString& stationName,
                              const QString& targetPath, double start, double end)
{
    const std::string code = ToExportCodePage(stationNumber.mid(6, 4));
    const double firstDay = WholePart(start);
    // First day that is no longer written; the second header line names it as the end of the
    // range.
    const double endDay = DayClosedBy(end) + 1;
    return WriteTargetFile(targetPath, false, [&](TFormatLines& out) {
        std::string name = ToExportCodePage(stationName);
        // Pads a short name with blanks to 30 characters but leaves a longer one uncut.
        name.resize(std::max(name.size(), StationNameWidth), ' ');
        out.Put(code + "  0 0   0 1 0 0 " + name);
        std::string& second = out.Line();
        second = code + "  0 0   0 2 0 0     5   -2";
        AppendDateText(second, firstDay);
        second += " 0 0 0";
        AppendDateText(second, endDay);
        second += " 0 0 0    0N     ";
        out.Put();
        for (double day = firstDay; day < endDay && out.Error().isEmpty();
             day = RoundToMilliseconds(day + 1)) {
            // Asks one second after midnight, so that the time lies inside this day and not on the
            // boundary it shares with the day before.
            if (!data.DayExists(day + OneSecond)) {
                StartLine(out.Line(), code, day);
                out.Line() += 'A';
                out.Put();
                continue;
            }
            for (int h = 0; h < 24 && out.Error().isEmpty(); ++h)
                WriteHour(out, data, code, RoundToMilliseconds(day + h / 24.0));
        }
        out.Put(code + "  0 09999 0 0 0E");
        return QString();
    });
}
