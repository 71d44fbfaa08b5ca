/*
 * Builds a line of 24 hourly values for each day from start's day to the day closed by end.
 * ReadHours sorts the day's values into full hours and last values inside an hour, FillHours
 * closes gaps according to the storage interval, and hours still empty are written as -9999. The
 * file name comes from the station number and the sensor's note, and the caller's question is
 * asked before an existing file is touched. The cursor shows unedited values while the file is
 * written and is set to the first value afterwards.
 */
#include "export/formats/MspHourlyExport.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramFolder.h"
#include "core/base/StationNumbers.h"
#include "core/series/SensorDataStore.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationRecords.h"
#include "export/engine/ExportCursorSwitches.h"
#include "export/engine/ExportInfo.h"
#include "export/engine/ExportRange.h"
#include "export/engine/ExportTextFormats.h"
#include "export/formats/FormatWriter.h"

#include <QFileInfo>
#include <array>
#include <optional>

namespace {

// One hour in the 0.1 s unit of the storage interval: 3600 s x 10.
constexpr int HourTenths = 36000;
constexpr double Hour = 1.0 / 24;
constexpr double Missing = -9999;

using THours = std::array<std::optional<double>, 26>; // index 1..24 used

// The stored value exactly at t, unless it is kept out of the statistics.
std::optional<double> ValueAt(TSensorData& data, double t)
{
    if (data.Locate(RoundToMilliseconds(t)) && !data.AtEnd && !(data.CurFlags & vfNotForStatistics))
        return data.CurValue;
    return std::nullopt;
}

// The full hours of the day, and per hour the last value inside it (for short intervals).
void ReadHours(TSensorData& data, double day, THours& hours, THours& lastInside)
{
    const double next = day + 1;
    for (LocateFirstAfter(data, day);
         ValueNotAfter(data, next) && TimeNotAfter(data.CurTime, data.LastValidTime); data.MoveBy(1)) {
        if (data.CurFlags & vfNotForStatistics)
            continue;
        // Rounding to whole tenths absorbs the error of the floating-point day fraction, so that a
        // value at 03:00 divides evenly and counts as a full hour.
        const qint64 tenths = qint64(std::llround((data.CurTime - day) * TenthsPerDay));
        // Rounds up, since an hour is named by its end: 02:30 is 90000 tenths and gives 3, and
        // 03:00 is 108000 and also gives 3. Within one hour a later value replaces an earlier one
        // in lastInside.
        const int hour = int((tenths + HourTenths - 1) / HourTenths);
        if (tenths % HourTenths == 0)
            hours[hour] = data.CurValue;
        else
            lastInside[hour] = data.CurValue;
    }
}

void FillHours(TSensorData& data, double day, int interval, THours& hours, const THours& lastInside)
{
    // Below one hour, the last value inside the hour stands in: with 30-minute storage a missing
    // 03:00 takes the value of 02:30. Intervals above one hour other than two hours leave the gaps
    // open.
    if (interval < HourTenths) {
        for (int h = 1; h <= 24; ++h)
            if (!hours[h])
                hours[h] = lastInside[h];
    } else if (interval == HourTenths) {
        // The copy keeps filled hours out of the estimates, so a gap is computed from stored
        // values and not from another estimate.
        const THours stored = hours;
        for (int h = 1; h <= 24; ++h) {
            if (stored[h])
                continue;
            // Hours outside 1 to 24 come from the neighbouring days: hour 1 needs midnight and
            // 23:00 of the day before, hour 24 needs 01:00 and 02:00 of the day after.
            const auto v = [&](int k) {
                return k >= 1 && k <= 24 ? stored[k] : ValueAt(data, day + k * Hour);
            };
            const auto a = v(h - 2), b = v(h - 1), c = v(h + 1), d = v(h + 2);
            // The weights add up to 1 and favour the nearer hours: 10, 12, 16 and 18 give 2 + 3.6
            // + 4.8 + 3.6 = 14. With one of the four missing the gap remains.
            if (a && b && c && d)
                hours[h] = 0.2 * *a + 0.3 * *b + 0.3 * *c + 0.2 * *d;
        }
    } else if (interval == 2 * HourTenths) {
        // Two-hour storage leaves the odd hours empty; each becomes the mean of its two even
        // neighbours. Hour 1 is handled apart because its left neighbour is the midnight that
        // opens the day.
        for (int h = 3; h <= 23; h += 2)
            if (!hours[h] && hours[h - 1] && hours[h + 1])
                hours[h] = (*hours[h - 1] + *hours[h + 1]) / 2;
        if (!hours[1] && hours[2])
            if (const auto midnight = ValueAt(data, day))
                hours[1] = (*midnight + *hours[2]) / 2;
    }
}

} // namespace

QString MspFileName(const QString& stationNumber, const QString& note)
{
    QString station;
    if (!TryStationNumber(stationNumber, station))
        return {};
    QChar kind = u'D';
    if (note.contains("PARAMETER=")) {
        // Index 10 directly follows the ten characters of "PARAMETER=" in a note that begins with
        // it. A note that ends there yields a null character, which the next test turns into an
        // empty name.
        kind = note.size() > 10 ? note[10].toUpper() : QChar();
        if (!kind.isLetterOrNumber() || kind.unicode() > 127)
            return {};
    }
    return kind + station.mid(6, 4) + ".msp";
}

QString ExportMspHourly(TSensorData& data, const TSsParameter& p, const QString& stationNumber, double start,
                        double end, const TReplaceQuestion& replace)
{
    TExportInfo info;
    info.ExportPath = ProgramDir() + "/tran_qmv";
    info.FileName = MspFileName(stationNumber, p.Note);
    if (info.FileName.isEmpty())
        return LangText1(9961, stationNumber);
    // A declined replacement returns the same empty text as a successful export.
    if (QFileInfo::exists(info.ExportPath + '/' + info.FileName) && !replace())
        return {};
    const int decimals = ExportDecimals(p);
    const TExportDateTimeFormat dayFormat("ddmmyy");
    QString error;
    {
        // The block ends the lifetime of the switches before data.First() moves the cursor.
        TCursorSwitches switches(data);
        switches.Unedited(true);
        error = WriteFormatFile(info, false, [&](TFormatLines& out) {
            const double lastDay = DayClosedBy(end);
            for (double day = WholePart(start); day <= lastDay && out.Error().isEmpty();
                 day = RoundToMilliseconds(day + 1)) {
                THours hours, lastInside;
                ReadHours(data, day, hours, lastInside);
                FillHours(data, day, p.Interval, hours, lastInside);
                std::string& line = out.Line();
                dayFormat.AppendTo(line, day);
                for (int h = 1; h <= 24; ++h) {
                    line += ',';
                    AppendFixed(line, hours[h].value_or(Missing), decimals, '.');
                }
                out.Put();
            }
            return QString();
        });
    }
    data.First();
    return error;
}
