/*
 * Writes a header line and then the values of whole days, which TRawKLines joins into long K
 * record lines. ExportRawKRecords moves the cursor, calls BeginDay at each change of day, Value
 * for each value and Finish once at the end. Without RawWithIndexFile the target file is written
 * directly. With it, the same writer fills a temporary file in the pool folder, and
 * StoreRawDataFile then takes that file over under the station, sensor and day range.
 */
#include "export/formats/RawKRecordExport.h"

#include "core/base/DateHelpers.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationRecords.h"
#include "export/engine/ExportInfo.h"
#include "export/engine/ExportTextFile.h"
#include "export/engine/ExportTextFormats.h"
#include "intake/raw/RawFileIndex.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <cmath>
#include <stdexcept>

namespace {

// Tested after a value has been appended, so a line can exceed it by part of that value and by the
// closing record.
constexpr size_t MaxLineLength = 220;
// A finished line closes with LineEnd; the last line of the file carries FileEnd instead, which
// differs in its final digit.
const std::string LineEnd = "K23        0";
const std::string FileEnd = "K23        1";

// hh, nn, ss of an interval in 0.1 s, each after a blank.
std::string IntervalText(int interval)
{
    // An interval of 9000 (15 minutes) gives " 00 15 00". A full day wraps to " 00 00 00".
    const int seconds = (interval / 10) % 86400;
    std::string text;
    for (int part : {seconds / 3600, seconds / 60 % 60, seconds % 60}) {
        text += ' ';
        AppendPadded(text, std::to_string(part), 2, '0');
    }
    return text;
}

std::string HeaderLine(const TExportInfo& info, const TSsParameter& p, int decimals)
{
    const std::string station = ToExportCodePage(info.StationNumber);
    const std::string sensor = ToExportCodePage(info.SensorNumber);
    // The station number is split: the part from its third character on goes into K011 and the
    // first two characters into K012. The min guards the substr call, which throws when its start
    // lies beyond the end of a shorter text.
    std::string line = "K85 0001" + sensor + "K80001      K011" +
                       station.substr(std::min<size_t>(2, station.size())) + "K012      " +
                       station.substr(0, 2) + "K0600000" + sensor;
    // A periodic sensor states its interval in K27 and K18; an aperiodic one omits these records
    // and gets a time behind each value instead.
    const bool periodic = p.Aperiodic == 0;
    if (periodic) {
        const std::string interval = IntervalText(p.Interval);
        line += "K27" + interval + "K09    00001K18" + interval;
    }
    line += "K20        " + std::to_string(decimals);
    line += periodic ? "K100100 0 00" : "K100101 1 01";
    return line + LineEnd;
}

// Keeps the unfinished line in the output's buffer between calls. BeginDay has to come before the
// first Value of a day, with the cursor already on that value, because the day and its extremes
// are read from there. Finish closes the file and is called once.
class TRawKLines {
public:
    TRawKLines(TFormatLines& out, int decimals, bool ownTimes)
        : out(out), decimals(decimals), ownTimes(ownTimes),
          dayFormat(CurrentProgramOptions()._2DigitYear ? "dd mm yy" : "dd mmyyyy"), clock("sshhnn"),
          timeOfValue("hhnnss")
    {
    }

    void BeginDay(const TSensorData& data)
    {
        std::string& line = out.Line();
        // The buffer is empty on the first day and when the previous value has just filled a line;
        // a closing record then would stand alone.
        if (!line.empty()) {
            line += LineEnd;
            out.Put();
        }
        line = "K30 ";
        const size_t dateAt = line.size();
        // A value at midnight belongs to the day it closes, which matches the "240000" written for
        // it in Value.
        dayFormat.AppendTo(line, DayOfTimeStamp(data.CurTime));
        // 5 March 2024 is formatted as "05 032024", and erasing index 5 leaves "05 03024".
        if (!CurrentProgramOptions()._2DigitYear)
            line.erase(dateAt + 5, 1); // the year's first digit: characters 2 to 4 remain
        if ((data.BlockFlags & bfMomentaryInvalid) == 0) {
            Extreme("K14   ", "K15   ", data.BlockMomMin, data.BlockMomMinTime);
            Extreme("K16   ", "K17   ", data.BlockMomMax, data.BlockMomMaxTime);
        }
    }
    void Value(const TSensorData& data)
    {
        std::string& line = out.Line();
        // A stored gap gets its own code, distinct from the "-32765" of a number out of range.
        // Both codes fill the six characters of a value, so the columns stay aligned.
        line += data.CurFlags & vfNoValue ? "-32758" : RawKValueText(data.CurValue, decimals);
        if (ownTimes) {
            if (AtMidnight(data.CurTime))
                line += "240000";
            else
                timeOfValue.AppendTo(line, data.CurTime);
        }
        // The day's remaining values continue on the next line without another K30 record.
        if (line.size() > MaxLineLength) {
            line += LineEnd;
            out.Put();
        }
    }
    void Finish()
    {
        // Ends the pending line, or forms a line of its own when nothing is pending, for example
        // after a range without values.
        out.Line() += FileEnd;
        out.Put();
    }

private:
    void Extreme(const char* valueRecord, const char* timeRecord, float value, double t)
    {
        std::string& line = out.Line();
        line += valueRecord;
        line += RawKValueText(value, decimals);
        line += timeRecord;
        clock.AppendTo(line, t);
    }
    TFormatLines& out;
    int decimals;
    bool ownTimes;
    TExportDateTimeFormat dayFormat;
    TExportDateTimeFormat clock;
    TExportDateTimeFormat timeOfValue;
};

// Where a pool export writes before the pool takes the file: a name of its own in the folder, so
// exports into one folder never meet; removed when the export ends.
class TPoolStaging {
public:
    explicit TPoolStaging(const QString& folder) : file(folder + QStringLiteral("/EDxxx.XXXXXX")) {}
    QString Reserve()
    {
        // The folder has to exist before the temporary file can be created in it.
        if (QString error = CreateExportFolder(QFileInfo(file.fileTemplate()).absolutePath()); !error.isEmpty())
            return error;
        if (!file.open())
            return file.errorString();
        // Closing releases the handle but keeps the file and its unique name, so WriteFormatFile
        // can open it by path.
        file.close();
        return {};
    }
    QString Name() const { return QFileInfo(file.fileName()).fileName(); }
    QString Path() const { return file.fileName(); }

private:
    QTemporaryFile file;
};

} // namespace

std::string RawKValueText(double value, int decimals)
{
    const double scaled = std::nearbyint(value * std::pow(10.0, decimals));
    // The negated range test also catches NaN, for which both comparisons are false. With two
    // decimals 1.234 scales to 123 and becomes "   123".
    if (!(scaled >= -32750 && scaled <= 65519))
        return "-32765";
    std::string text;
    AppendPadded(text, std::to_string(long(scaled)), 6);
    return text;
}

QString ExportRawKRecords(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                          double end)
{
    const double firstDay = WholePart(start);
    const double lastDay = DayOfTimeStamp(end);
    auto write = [&](const TExportInfo& target) {
        return WriteFormatFile(target, !target.Overwrite, [&](TFormatLines& out) {
            const int decimals = ExportDecimals(p);
            out.Put(HeaderLine(target, p, decimals));
            TRawKLines lines(out, decimals, p.Aperiodic != 0);
            LocateFirstAfter(data, firstDay);
            // Matches no day of the series, so the first value opens a day.
            double previousDay = -1;
            // The limit is the midnight that closes the last day, so the value stored there is
            // included.
            for (; ValueNotAfter(data, lastDay + 1) && out.Error().isEmpty(); data.MoveBy(1)) {
                if (const double day = DayOfTimeStamp(data.CurTime); day != previousDay) {
                    lines.BeginDay(data);
                    previousDay = day;
                }
                lines.Value(data);
            }
            lines.Finish();
            return QString();
        });
    };
    if (!info.RawWithIndexFile)
        return write(info);

    // Has to live until StoreRawDataFile has read the file, since its destructor removes it.
    TPoolStaging staging(info.ExportPath);
    if (QString error = staging.Reserve(); !error.isEmpty())
        return error;
    TExportInfo target = info;
    target.FileName = staging.Name();
    // The reserved file already exists, and write would append to it without this setting.
    target.Overwrite = true;
    if (QString error = write(target); !error.isEmpty())
        return error;
    try {
        TRawFileToStore raw;
        raw.Station = info.StationNumber;
        raw.Sensor = info.SensorNumber;
        raw.From = firstDay;
        raw.To = lastDay;
        raw.CopyFrom = staging.Path();
        StoreRawDataFile(info.ExportPath, raw);
    } catch (const std::runtime_error& e) {
        // Turns the exception into an error text, the way the other failures here are reported.
        return QString::fromStdString(e.what());
    }
    return {};
}
