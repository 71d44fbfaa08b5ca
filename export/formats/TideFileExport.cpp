/*
 * Turns a series of values at free times into a gapless row of 16-bit words, one per minute,
 * behind a header with the start and end time. The whole file is built in memory while the cursor
 * runs once through the range, and the target is replaced only after the last value has passed its
 * range check. An error on the way therefore returns its text without touching an existing file.
 */
#include "export/formats/TideFileExport.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "core/series/SensorDataStore.h"
#include "core/series/SensorDataUnit.h"
#include "platform/files/FileReplace.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double OneMinute = 1.0 / 1440;

// Low byte first, whatever the machine's own byte order; -2 becomes 0xFFFE and is stored as FE FF.
void AppendWord(QByteArray& bytes, int value)
{
    const auto word = static_cast<std::uint16_t>(value);
    bytes.append(char(word & 0xFF));
    bytes.append(char(word >> 8));
}

// Day, month, year modulo 100, hour and minute of t.
void AppendStamp(QByteArray& bytes, double t)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milli = 0;
    DecodeDateTime(t, year, month, day, hour, minute, second, milli);
    for (int part : {day, month, year % 100, hour, minute})
        AppendWord(bytes, part);
}

// Must hold before AppendWord, which would cut off higher bits. With timesHundred the largest
// value is 327.67. A NaN fails both comparisons and is refused as well.
bool FitsInWord(double value)
{
    return value >= std::numeric_limits<std::int16_t>::min() && value <= std::numeric_limits<std::int16_t>::max();
}

} // namespace

QString TideDefaultFileName(const QString& stationNumber, double end, const QString& homeFolder)
{
    QString station;
    if (!TryStationNumber(stationNumber, station))
        return QString();
    // Short parts are filled up with underscores: "7" with an end on rounded day 61 of 2024 gives
    // 7__24061.BOG.
    const QString p = station.left(3).trimmed().leftJustified(3, u'_');
    const QString name = p + QString::number(YearPartOf(end) % 100).rightJustified(2, u'0') +
                         QString::number(DayOfYearRounded(end)).rightJustified(3, u'0') + QStringLiteral(".BOG");
    return QDir(homeFolder).filePath(QStringLiteral("PEGEL/") + p + u'/' + name);
}

QString WriteTideFile(TSensorData& data, const QString& target, double start, double end, bool timesHundred,
                      const std::function<void(double)>& progress)
{
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return LangText1(9101, target);
    QByteArray bytes;
    AppendStamp(bytes, start);
    AppendStamp(bytes, end);
    long long minute = 0; // minutes written after start
    data.Locate(start);
    for (; !data.AtEnd && TimeNotAfter(data.CurTime, end); data.MoveBy(1)) {
        if (progress)
            progress(data.CurTime);
        const double value = (data.CurFlags & vfNoValue) ? 0
                             : timesHundred              ? std::nearbyint(double(data.CurValue) * 100)
                                                         : std::nearbyint(double(data.CurValue));
        if (!FitsInWord(value))
            return LangText1(9102, FormatDateUser(data.CurTime) + u' ' + FormatTimeUser(data.CurTime));
        // Writes the minutes still open up to this value's time. With a start of 10:00 and values
        // at 10:00 and 10:03, the first fills minute 0 and the second minutes 1 to 3; a value that
        // reaches no new minute writes nothing. Multiplying from start keeps rounding errors from
        // adding up.
        for (; TimeNotAfter(RoundToMilliseconds(start + minute * OneMinute), data.CurTime); ++minute)
            AppendWord(bytes, int(value));
    }
    if (!ReplaceFileContents(target, bytes).isEmpty())
        return LangText1(9101, target);
    return QString();
}
