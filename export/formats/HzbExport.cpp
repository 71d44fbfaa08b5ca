/*
 * Writes one sensor's values as fixed-length records of 78 characters and a type character.
 * ExportHzbDaf reads the configuration, writes three header records, packs the entries of each day
 * into as many records as they need and closes with a record that holds the total count.
 * THzbRecords brings every record to its length and counts it, so all output has to pass through
 * it. WriteHeaders uses the same cursor to find the first and last time, which is why the cursor
 * is placed anew before the values are read.
 */
#include "export/formats/HzbExport.h"

#include "core/base/DateHelpers.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationRecords.h"
#include "export/engine/ExportInfo.h"
#include "export/engine/ExportTextFormats.h"
#include "export/engine/HzbTarget.h"

#include <cmath>

namespace {

constexpr size_t RecordLength = 78;

char SystemDecimalSeparator()
{
    return ExportDecimalSeparator(0);
}

std::string Digits(long value, size_t width)
{
    std::string text;
    AppendPadded(text, std::to_string(value), width, '0');
    return text;
}

// "yyyymmddhhnn"; a stamp at midnight is 24:00 of the day before.
std::string RecordTime(double t)
{
    std::string text;
    if (AtMidnight(t)) {
        TExportDateTimeFormat("yyyymmdd").AppendTo(text, t - 1);
        return text + "2400";
    }
    TExportDateTimeFormat("yyyymmddhhnn").AppendTo(text, t);
    return text;
}

class THzbRecords {
public:
    explicit THzbRecords(TFormatLines& out) : out(out) {}
    // Writes characters 1-78 (cut or blank-padded) and the record type.
    void Put(std::string text, char type)
    {
        text.resize(RecordLength, ' ');
        text += type;
        out.Put(text);
        ++count;
    }
    int Count() const { return count; }

private:
    TFormatLines& out;
    int count = 0;
};

void WriteHeaders(THzbRecords& records, TSensorData& data, const TExportInfo& info, const TSsParameter& p,
                  const THzbConfig& config, double start, double end)
{
    const bool aperiodic = p.Aperiodic != 0;
    const int decimals = ExportDecimals(p);
    LocateFirstAfter(data, start);
    const double first = data.CurTime;
    const double last = LastTimeNotAfter(data, end);
    std::string first78 = ToExportCodePage(info.StationNumber.mid(2, 8) + info.SensorNumber);
    first78 += aperiodic ? 'A' : 'S';
    first78 += Digits(p.ValueWidth, 2) + Digits(decimals, 2) + "1" + RecordTime(first) + RecordTime(last);
    // Tenths of a second become minutes: 9000 gives 0015. Aperiodic series have no interval and
    // get zeros.
    first78 += aperiodic ? std::string("0000") : Digits(p.Interval / 600, 4);
    first78 += decimals > 0 ? 'K' : ' ';
    records.Put(first78, '1');
    // Without a configured dimension, up to eight characters of the unit from its third on stand
    // in. The padding to eight keeps the fields behind it in their columns.
    const QString dimension = config.Dimension.isEmpty() ? p.Unit.mid(2, 8).trimmed() : config.Dimension;
    records.Put(ToExportCodePage(config.GbCode + config.EntArt + config.MesMet + dimension.leftJustified(8) +
                                 config.MsNr2 + config.DStell + config.ArbGeb),
                '2');
    records.Put(ToExportCodePage(config.Comment), '3');
}

} // namespace

// Appends one flag character and then the value in width characters. With width 6 and two
// decimals, -1.5 becomes a blank and -01.50.
void AppendHzbValue(std::string& out, double value, bool invalid, int width, int decimals)
{
    std::string text;
    AppendFixed(text, std::fabs(value), decimals, SystemDecimalSeparator());
    // A negative value keeps its sign even where it rounds to zero.
    const bool negative = value < 0;
    // The sign needs a place of its own: -123.45 has six digits and separator characters but does
    // not fit width 6. Such a value is written as F and nines, here 999.99 with the system's
    // separator.
    if (text.size() + (negative ? 1 : 0) > size_t(width)) {
        std::string nines = decimals > 0 ? SystemDecimalSeparator() + std::string(size_t(decimals), '9') : "";
        out += 'F';
        AppendPadded(out, nines, size_t(width), '9');
        return;
    }
    out += invalid ? 'F' : ' ';
    const size_t at = out.size();
    AppendPadded(out, text, size_t(width), '0');
    // Overwrites a padding zero, never a digit, because the size check above has kept one place
    // free.
    if (negative)
        out[at] = '-';
}

QString ExportHzbDaf(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                     double end)
{
    THzbConfig config;
    QString error;
    // Done before the file is opened, so a configuration error leaves the target alone.
    if (!ReadHzbConfig(info.WorkspacePath, info.StationNumber + info.SensorNumber, config, error))
        return error;
    return WriteFormatFile(info, !info.Overwrite, [&](TFormatLines& out) {
        THzbRecords records(out);
        WriteHeaders(records, data, info, p, config, start, end);
        const bool aperiodic = p.Aperiodic != 0;
        // The first record of a day and its continuations have different types: 4 and 5 for
        // periodic series, 6 and 7 for aperiodic ones.
        const char firstType = aperiodic ? '6' : '4';
        const char nextType = aperiodic ? '7' : '5';
        const int decimals = ExportDecimals(p);
        const TExportDateTimeFormat monthDay("mmdd");
        const TExportDateTimeFormat clock("hhnn");
        std::string record;
        std::string entry;
        char type = firstType;
        // Sends the first value into the new-day branch, where the record is still empty and
        // nothing is written yet.
        double previousDay = -1;
        LocateFirstAfter(data, start);
        for (; ValueNotAfter(data, end) && out.Error().isEmpty(); data.MoveBy(1)) {
            const double t = data.CurTime;
            entry = " ";
            if (aperiodic) {
                if (AtMidnight(t))
                    entry += "2400";
                else
                    clock.AppendTo(entry, t);
            }
            AppendHzbValue(entry, data.CurValue, data.CurFlags & vfNoValue, p.ValueWidth, decimals);
            if (const double day = DayOfTimeStamp(t); day != previousDay) {
                // The finished record goes out under the type it was begun with, so this must come
                // before type is reset.
                if (!record.empty())
                    records.Put(record, type);
                record.clear();
                monthDay.AppendTo(record, day);
                type = firstType;
                previousDay = day;
            } else if (record.size() + entry.size() > RecordLength) {
                // Four blanks take the place of the month and day. With width 6 a periodic entry
                // has 8 characters, so nine fit after the first four (76) and the tenth starts a
                // continuation.
                records.Put(record, type);
                record = "    ";
                type = nextType;
            }
            // Added whole after either branch, so an entry is not split between two records.
            record += entry;
        }
        if (!record.empty())
            records.Put(record, type);
        // The count includes this last record: three headers and ten value records give 00014.
        // Filling with x up to the full length here leaves Put no blanks to add.
        std::string last = Digits(records.Count() + 1, 5);
        last.resize(RecordLength, 'x');
        records.Put(last, '8');
        return QString();
    });
}
