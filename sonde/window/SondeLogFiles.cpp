/*
 * Carries a logging schedule between three forms: the setup rows of a sonde's log file,
 * TLogSchedule with its times in days, and TLogTemplate in seconds, kept as lines of text. Each
 * step has its reverse, so group names, field names and units must agree in both directions. It
 * also checks a schedule before saving, tells how far logging has come at a given time and lists
 * the directory's statistics.
 */
#include "sonde/window/SondeLogFiles.h"

#include "core/base/LangTexts.h"
#include "sonde/protocol/SondeEncodings.h"
#include "sonde/window/TemplateFiles.h"

#include <QTime>
#include <cmath>

namespace {

constexpr double SecondsPerDay = 86400.0;
constexpr int SetupValueOffset = 66;

// Both the file number n and the row found count from 1, hence the - 1 on each index. A missing
// row reads as 0, the same as a stored 0.
std::uint32_t RowNumber(const TQuorvaneSonde& sonde, int n, const QString& group)
{
    const int row = sonde.FindLogSetupRow(n, group);
    return row > 0 ? ReplyUInt32(sonde.LogFiles[size_t(n - 1)].SetupRows[row - 1], SetupValueOffset) : 0;
}

QByteArray NumberValue(std::uint32_t number)
{
    QByteArray value(SondeValueSize, '\0');
    // Lowest byte first, with the rest of the value left zero: 300 is stored as the bytes 44, 1,
    // 0, 0.
    for (int i = 0; i < 4; ++i)
        value[i] = char(number >> (8 * i) & 0xFF);
    return value;
}

// Shows the time of day alone, so whole days drop out: 1.5 gives 12:00:00.
QString TimeOfDay(TDateTime t)
{
    int hour = 0, minute = 0, second = 0, year = 0, month = 0, day = 0, msec = 0;
    DecodeDateTime(t, year, month, day, hour, minute, second, msec);
    return QStringLiteral("%1:%2:%3").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0')).arg(second, 2, 10, QLatin1Char('0'));
}

}  // namespace

TLogSchedule ReadLogSchedule(const TQuorvaneSonde& sonde, int n)
{
    TLogSchedule schedule;
    schedule.Start = SondeTimeToDateTime(std::int32_t(RowNumber(sonde, n, QStringLiteral("Start DT"))));
    const std::uint32_t stop = RowNumber(sonde, n, QStringLiteral("Stop DT"));
    // Compared while still unsigned, because LogNoEndTime is larger than a signed 32-bit number
    // can hold. 1.0 / 24 is one hour in days.
    schedule.Stop = stop == LogNoEndTime ? schedule.Start + 1.0 / 24 : SondeTimeToDateTime(std::int32_t(stop));
    schedule.Interval = int(RowNumber(sonde, n, QStringLiteral("Interval")));
    schedule.SensorWarmup = int(RowNumber(sonde, n, QStringLiteral("Sensor")));
    schedule.CirculatorWarmup = int(RowNumber(sonde, n, QStringLiteral("Circltr")));
    const int audio = sonde.FindLogSetupRow(n, QStringLiteral("Audio"));
    schedule.Audio = audio > 0 && ReplyByte(sonde.LogFiles[size_t(n - 1)].SetupRows[audio - 1], SetupValueOffset) == 1;
    return schedule;
}

QList<QPair<QString, QByteArray>> LogScheduleRows(const TLogSchedule& schedule)
{
    // The group names must be the ones ReadLogSchedule looks up, or a saved schedule would not be
    // read back.
    return {{QStringLiteral("Start DT"), NumberValue(std::uint32_t(DateTimeToSondeTime(schedule.Start)))},
            {QStringLiteral("Stop DT"), NumberValue(std::uint32_t(DateTimeToSondeTime(schedule.Stop)))},
            {QStringLiteral("Interval"), NumberValue(std::uint32_t(schedule.Interval))},
            {QStringLiteral("Sensor"), NumberValue(std::uint32_t(schedule.SensorWarmup))},
            {QStringLiteral("Circltr"), NumberValue(std::uint32_t(schedule.CirculatorWarmup))},
            {QStringLiteral("Audio"), NumberValue(schedule.Audio ? 1 : 0)}};
}

int MinimumLogInterval(const QString& filesEntry)
{
    // Only the first character counts; an empty entry falls to the default of 5.
    switch (filesEntry.isEmpty() ? 0 : filesEntry[0].unicode()) {
    case '2': return 10;
    case '3': return 20;
    case '4': return 30;
    default: return 5;
    }
}

QString LogScheduleError(const TLogSchedule& schedule, const QString& filesEntry)
{
    const int minimum = MinimumLogInterval(filesEntry);
    // Checked first, so when both the interval and the times are wrong, the message is about the
    // interval.
    if (schedule.Interval < minimum)
        return LangText1(1108, QString::number(minimum));
    // Compared as sonde times, the form in which they are written, so a start and stop that become
    // the same stored number are refused even if they differ as fractions of a day.
    if (!(DateTimeToSondeTime(schedule.Stop) > DateTimeToSondeTime(schedule.Start)))
        return LangText(1109);
    return {};
}

// Only the name asked about is trimmed; the names in the list are compared as they stand.
bool LogFileNameUsed(const QStringList& names, const QString& name) { return names.contains(name.trimmed(), Qt::CaseInsensitive); }

QString ProposedLogFileName(const QStringList& names)
{
    QString name = QStringLiteral("Log File");
    // Each pass sets the next candidate, which the condition then tests: with "Log File" and "log
    // file 1" taken, the result is "Log File 2".
    for (int n = 1; LogFileNameUsed(names, name); ++n)
        name = QStringLiteral("Log File %1").arg(n);
    return name;
}

TLogFileProgress LogFileProgressAt(TDateTime t, const TLogSchedule& schedule, bool disabled, bool empty)
{
    TLogFileProgress progress;
    // The warm-ups count back from the start, in days. With a start at 12:00:00, a sensor warm-up
    // of 30 s and a circulator warm-up of 60 s, the circulator begins at 11:59:00 and the sensor
    // at 11:59:30.
    const TDateTime sensorStart = schedule.Start - schedule.SensorWarmup / SecondsPerDay;
    const TDateTime circulatorStart = schedule.Start - schedule.CirculatorWarmup / SecondsPerDay;
    // The order of the tests decides. A finished file that holds data is complete even when
    // disabled, and a disabled file still shows its waiting time but no warm-up or logging. An
    // enabled file that is past its stop and empty matches no branch and stays Idle.
    if (t > schedule.Stop && !empty) {
        progress.Kind = TLogFileProgress::Complete;
        progress.Text = LangText(1104);
    } else if (t < schedule.Start && t < sensorStart && t < circulatorStart) {
        const double left = schedule.Start - t;
        progress.Kind = TLogFileProgress::Waiting;
        // Days are written separately because TimeOfDay drops them: 2.25 days left gives 2 and
        // 06:00:00.
        if (left > 1)
            progress.Text = QStringLiteral("%1 %2, ").arg(int(left)).arg(LangText(91));
        progress.Text += TimeOfDay(left) + QLatin1Char(' ') + LangText(1105);
    } else if (disabled) {
        progress.Kind = TLogFileProgress::Idle;
    } else if (t >= schedule.Start && t <= schedule.Stop) {
        progress.Kind = TLogFileProgress::Logging;
        progress.Text = LangText(1107);
        progress.BarVisible = true;
        // Equal start and stop would divide by zero, so they give 0.
        progress.Percent = schedule.Stop > schedule.Start ? qBound(0, int((t - schedule.Start) / (schedule.Stop - schedule.Start) * 100), 100) : 0;
    } else if (t >= sensorStart && t < schedule.Start) {
        // Tested before the circulator, so the sensor's state shows while both warm up.
        progress.Kind = TLogFileProgress::SensorWarmup;
        progress.Text = LangText(1106);
    } else if (t >= circulatorStart && t < schedule.Start) {
        progress.Kind = TLogFileProgress::CirculatorWarmup;
        progress.Text = LangText(959);
    }
    return progress;
}

QString LogDirectoryStatistics(const QByteArray& directory)
{
    const auto number = [](double value) { return QString::number(value, 'f', 2); };
    // Fixed offsets in the directory reply: two single bytes at 5 and 6, then numbers four bytes
    // apart from 7 on, two of them integers and five floating-point.
    const QList<QPair<QString, QString>> lines = {
        {LangText(1040), QString::number(ReplyByte(directory, 5))},
        {LangText(1117), QString::number(ReplyByte(directory, 6))},
        {LangText(1118), QString::number(ReplyUInt32(directory, 7))},
        {LangText(1103), QString::number(ReplyUInt32(directory, 11))},
        {LangText(1119), number(ReplyFloat(directory, 15))},
        {LangText(1066), number(ReplyFloat(directory, 19))},
        {LangText(1067), number(ReplyFloat(directory, 23))},
        {LangText(1068), number(ReplyFloat(directory, 27))},
        {LangText(1069), number(ReplyFloat(directory, 31))}};
    QString text;
    for (const auto& [label, value] : lines)
        text += label + QStringLiteral(": ") + value + QLatin1Char('\n');
    return text;
}

namespace {
QString BoolText(bool on) { return on ? QStringLiteral("-1") : QStringLiteral("0"); }

// Rounds instead of cutting off, since a number of seconds held as a fraction of a day may come
// back slightly too small, and 30 s would turn into 29.
int WholeSeconds(double days) { return int(std::lround(days * SecondsPerDay)); }

// A number field of the template, or fallback when it is missing or unreadable.
int SecondsField(const TTemplateBlock& block, const char* key, int fallback)
{
    bool ok = false;
    const int value = block.Field(QLatin1String(key)).trimmed().toInt(&ok);
    return ok ? value : fallback;
}
} // namespace

QList<TLogTemplate> ReadLogTemplates(const QStringList& lines)
{
    QList<TLogTemplate> templates;
    for (const TTemplateBlock& block : ReadTemplateBlocks(lines)) {
        TLogTemplate entry;
        entry.Name = block.Name;
        const QTime start = QTime::fromString(block.Field(QStringLiteral("STARTTIME")).trimmed(), QStringLiteral("HH:mm:ss"));
        // A missing or unreadable start time becomes midnight.
        entry.StartTime = start.isValid() ? QTime(0, 0).secsTo(start) : 0;
        // Each number field passes its present value as the fallback, so a field that is missing
        // keeps the default from TLogTemplate.
        entry.Duration = SecondsField(block, "DURATION", entry.Duration);
        entry.Interval = SecondsField(block, "INTERVAL", entry.Interval);
        entry.SensorWarmup = SecondsField(block, "WARMUP", entry.SensorWarmup);
        entry.CirculatorWarmup = SecondsField(block, "CIRCULATOR", entry.CirculatorWarmup);
        const QString audio = block.Field(QStringLiteral("AUDIO")).trimmed();
        // BoolText writes "-1" for on; "1" and "true" in any letter case are accepted too.
        entry.Audio = audio == QLatin1String("-1") || audio == QLatin1String("1") || audio.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        entry.Parameters = block.Parameters;
        templates << entry;
    }
    return templates;
}

bool AppendLogTemplate(QStringList& lines, const TLogTemplate& entry)
{
    // The keys must match those ReadLogTemplates asks for; TYPE is written but not evaluated
    // there.
    const TTemplateBlock block{entry.Name,
                               {{QStringLiteral("TYPE"), QStringLiteral("TIME")},
                                {QStringLiteral("STARTTIME"), QTime(0, 0).addSecs(entry.StartTime).toString(QStringLiteral("HH:mm:ss"))},
                                {QStringLiteral("DURATION"), QString::number(entry.Duration)},
                                {QStringLiteral("INTERVAL"), QString::number(entry.Interval)},
                                {QStringLiteral("WARMUP"), QString::number(entry.SensorWarmup)},
                                {QStringLiteral("CIRCULATOR"), QString::number(entry.CirculatorWarmup)},
                                {QStringLiteral("AUDIO"), BoolText(entry.Audio)}},
                               entry.Parameters};
    return AppendTemplateBlock(lines, block);
}

TLogTemplate LogTemplateOf(const TLogSchedule& schedule, const QList<int>& parameters)
{
    // Name stays empty here, so the caller has to set it before the template is stored.
    TLogTemplate entry;
    // A start less than half a second before midnight rounds up to 86400, which the remainder
    // turns into 0, a valid second of the day.
    entry.StartTime = WholeSeconds(FractionPart(schedule.Start)) % 86400;
    entry.Duration = WholeSeconds(schedule.Stop - schedule.Start);
    entry.Interval = schedule.Interval;
    entry.SensorWarmup = schedule.SensorWarmup;
    entry.CirculatorWarmup = schedule.CirculatorWarmup;
    entry.Audio = schedule.Audio;
    entry.Parameters = parameters;
    return entry;
}

TLogSchedule LogScheduleOf(const TLogTemplate& entry, TDateTime day)
{
    TLogSchedule schedule;
    // The time of day in day is dropped and replaced by the template's: 21600 s adds 0.25, which
    // is 06:00.
    schedule.Start = WholePart(day) + entry.StartTime / SecondsPerDay;
    // The stop may fall on the next day: a start at 23:00 with a duration of 7200 s ends at 01:00.
    schedule.Stop = schedule.Start + entry.Duration / SecondsPerDay;
    schedule.Interval = entry.Interval;
    schedule.SensorWarmup = entry.SensorWarmup;
    schedule.CirculatorWarmup = entry.CirculatorWarmup;
    schedule.Audio = entry.Audio;
    return schedule;
}
