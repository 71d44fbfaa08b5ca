// What a polling run writes into its protocol file for the values and stored data read, and how
// read values reach the system's new-value handling.

#include "comm/polling/AzaRunObj.h"

#include "comm/link/LoggerItems.h"
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/TextHelpers.h"
#include "intake/raw/RohDatReader.h"
#include "core/series/NewValues.h"

#include <cmath>

namespace {

const QString CrLf = QStringLiteral("\r\n");
constexpr int ValuesPerDetailLine = 10;

QString DateTimeText(TDateTime t)
{
    return FormatDateUser(t) + QLatin1Char(' ') + FormatTimeUser(t);
}

// A date and time as the protocol's ranges show them: a time of midnight is left out, so whole
// days read as days.
QString RangeDateTimeText(TDateTime t)
{
    return TimeOfDayWholeSeconds(t) == 0 ? FormatDateUser(t) : DateTimeText(t);
}

// A read that found no record leaves its dates at the "no date" marker: that is printed empty,
// not as a date some 27,000 years back.
QString ReadDateTimeText(TDateTime t)
{
    return t == NoReadDate ? QString() : RangeDateTimeText(t);
}

QString ReadDateText(TDateTime t)
{
    return t == NoReadDate ? QString() : FormatDateUser(t);
}

}  // namespace

QString AzaTimePrefix(TDateTime now)
{
    return DateTimeText(now) + QStringLiteral("  ");
}

QString AzaStationSensorText(const QString& station, const QString& sensor)
{
    // Exactly 22 characters, padded or cut, so that the columns after it line up in the protocol.
    return (station.trimmed() + QLatin1Char('/') + sensor.trimmed()).leftJustified(22, QLatin1Char(' '), true);
}

QString AzaNamesText(const QString& stationName, const QString& sensorName)
{
    // The station name is cut to 40 characters, but the sensor name is only padded to 20. With
    // sensor names up to that length the text is 40 + 3 + 20 + 2 = 65 characters wide.
    return stationName.leftJustified(40, QLatin1Char(' '), true) + QStringLiteral(" / ") +
           sensorName.trimmed().leftJustified(20, QLatin1Char(' ')) + QStringLiteral("  ");
}

QString AzaStationLabel(const QString& station, const QString& stationName)
{
    // A station number of 10 characters just keeps its separator (10 + 3 = 13). Shorter numbers
    // are not padded, so the name then starts further left.
    return (station + QStringLiteral(" / ")).left(13) + stationName.trimmed().leftJustified(20, QLatin1Char(' ')) +
           QStringLiteral("  ");
}

int AzaEntryPrinter(const TAZAEntry& entry)
{
    // 0 stands for no printer; AppendProtocol passes on only 1 to 3.
    return entry.ProtocolPrinter ? entry.PrinterNumber : 0;
}

// Takes a value only if the entry asks for its kind, instantaneous or last stored. Any other value
// returns before the limit test, the new-value handling and the protocol, and so leaves no trace.
void TAzaRunObj::LogCurrentValue(int index, const QString& valueText, double value, double time, bool instantaneous)
{
    if (index < 0 || index >= int(config.Entries.size()))
        return;
    TAZAEntry& e = config.Entries[index];
    // Values are kept, and limits typed and stored, as floats: the limit test is made at that
    // width, so a value equal to the typed limit reaches it (4.9 as a double lies below 4.9f).
    const float single = float(value);
    // Read once, so the line's time prefix and the time kept for an instantaneous value are the
    // same.
    const TDateTime now = NowDateTime();
    const QString head = AzaTimePrefix(now) + AzaStationSensorText(e.StationNumber, e.SensorNumber) +
                         AzaNamesText(e.StationName, e.SensorName) + valueText + QLatin1Char(' ') + e.Unit.trimmed();
    QString line;
    TDateTime valueTime;
    if (instantaneous && e.ReadInstantaneousValue) {
        e.InstantValue = single;
        // An instantaneous value is dated with the computer's clock and the time passed in is
        // ignored; a stored value below keeps the time passed in.
        e.InstantValueTime = valueTime = now;
        line = head + QStringLiteral(" (") + LangText(5572) + QLatin1Char(')') + CrLf;
    } else if (!instantaneous && e.ReadLastStoredValue) {
        e.StoredValue = single;
        e.StoredValueTime = valueTime = time;
        line = head + QLatin1Char(' ') + LangText(5007) + QLatin1Char(' ') + ValueTimeText(time, now) +
               QStringLiteral(" (") + LangText(5571) + QLatin1Char(')') + CrLf;
    } else {
        return;
    }
    // With kind 1 and a threshold of 4.9, a value of 4.9 triggers and 4.8 does not; kind 0 never
    // does. A value within the limit leaves an earlier trigger standing. FinishRun gathers these
    // flags into the one of the configuration.
    if ((e.LimitKind == 1 && single >= e.LimitThreshold) || (e.LimitKind == 2 && single <= e.LimitThreshold))
        e.LimitTriggered = 1;
    // A sink that is set replaces the system's new-value handling; the value does not go to both.
    if (newValueSink)
        newValueSink(config.Params.Workspace, e.StationNumber.trimmed(), e.SensorNumber.trimmed(), single,
                     valueTime, instantaneous);
    else
        ProcessNewValue(config.Params.Workspace, e.StationNumber.trimmed(), e.SensorNumber.trimmed(), single,
                        valueTime, instantaneous, false);
    AppendProtocol(AzaEntryPrinter(e), line);
}

// Lists the values from notBefore up to now, both included, ten to a line. The text has no line
// break at its end, and is empty when no value falls into the range, which LogStoredData uses to
// leave the block out.
QString AzaDetailedValues(const QByteArray& raw, TDateTime notBefore, TDateTime now)
{
    TRohDatReader reader;
    reader.Reset();
    reader.SetText(raw);
    QString text;
    int onLine = 0;
    while (reader.ReadNext(TRohDatReader::ValueItem)) {
        if (reader.Time < notBefore)
            continue;
        // Ends the listing instead of skipping the value, which relies on the values coming in
        // time order.
        if (reader.Time > now)
            break;
        // The counter runs over all lines and is not reset: the values counted 0, 10, 20 and so on
        // each open a line. The date shown is that of the line's first value, and a change of day
        // within the line is not marked.
        if (onLine % ValuesPerDetailLine == 0) {
            if (!text.isEmpty())
                text += CrLf;
            text += FormatDateUser(DayOfTimeStampTenths(reader.Time)).trimmed().leftJustified(12, QLatin1Char(' '));
        }
        ++onLine;
        // Each value takes 8 + 2 + 9 = 19 characters if its texts fit. Status bit 1 shows "/" and
        // bit 2 shows "!", so a status of 3 shows both.
        text += reader.ValueText.trimmed().rightJustified(8, QLatin1Char(' ')) +
                QLatin1Char(reader.Status & 1 ? '/' : ' ') + QLatin1Char(reader.Status & 2 ? '!' : ' ') +
                reader.TimeText.leftJustified(9, QLatin1Char(' '));
    }
    return text;
}

// The entry is only read here. The line and its detailed values start at the entry's
// StoredReadOkUntil, so a caller has to log before moving that time forward, or they would start
// at the new time.
void TAzaRunObj::LogStoredData(int index, int kind, const QString& result, double dateTo, double dateFrom, double readTo,
                               double readFrom)
{
    if (index < 0 || index >= int(config.Entries.size()))
        return;
    const TAZAEntry& e = config.Entries[index];
    const TDateTime now = NowDateTime();
    QString line = AzaTimePrefix(now);
    const QString names = AzaNamesText(e.StationName, e.SensorName);
    // Kind 1 puts INFO in place of the sensor's number and name. The widths add up to the usual
    // columns: 11 + 11 = 22, and 42 + 1 + 22 = 65 as in AzaNamesText.
    if (kind == 1) {
        line += AzaStationSensorText(e.StationNumber, e.SensorNumber).left(11) +
                QStringLiteral("INFO").leftJustified(11, QLatin1Char(' '));
        line += names.left(names.indexOf(QLatin1Char('/')) + 1) + QLatin1Char(' ') +
                QStringLiteral("INFO").leftJustified(22, QLatin1Char(' '));
    } else {
        line += AzaStationSensorText(e.StationNumber, e.SensorNumber) + names;
    }
    line += LangText(5573) + QStringLiteral(": ");
    // A one-off range is shown as it was read. Otherwise the range runs from the time the entry
    // was read up to until now, and readFrom steps in only while no such time is known.
    if (HasOneOffRange())
        line += ReadDateTimeText(readFrom) + QStringLiteral(" - ") + ReadDateTimeText(readTo);
    else
        line += ReadDateTimeText(e.StoredReadOkUntil > 0 ? e.StoredReadOkUntil : readFrom) + QStringLiteral(" - ") +
                RangeDateTimeText(now);
    // The second pair of dates is added in brackets, without times, only where it differs from the
    // range read.
    if (readFrom != dateFrom || readTo != dateTo)
        line += QStringLiteral(" (") + ReadDateText(dateFrom) + QStringLiteral(" - ") + ReadDateText(dateTo) +
                QLatin1Char(')');
    if (config.Params.DetailedProtocol) {
        const QString values = AzaDetailedValues(result.toLatin1(), e.StoredReadOkUntil, now);
        if (!values.isEmpty())
            line += CrLf + values;
    }
    AppendProtocol(AzaEntryPrinter(e), line + CrLf);
}

// The member pointer lets one method set any of the run texts. The inner block gives the lock back
// before ShowStatus, which takes the same lock itself.
void TAzaRunObj::SetRunText(QString TKomRuntimeText::*field, const QString& text)
{
    {
        std::lock_guard lock(textLock);
        config.RunTexts.*field = text;
    }
    ShowStatus();
}

void TAzaRunObj::SetLimitStatus(bool active)
{
    // StartRun lets the limit cycle come due only while this is above 0.
    config.LimitTriggered = active ? 1 : 0;
    SetRunText(&TKomRuntimeText::LimitStatusText, active ? LangText(5590) : QString());
}
