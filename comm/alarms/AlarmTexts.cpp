/*
 * Turns the raw answer to a station's alarm call into display texts and protocol lines.
 * SplitAlarmRecords cuts the answer into records, and the finders then take the value, time and
 * limit items out of a record's remaining text. The caller puts what they return into a
 * TAlarmSubject, from which the text builders make the limit and status-bit wording. Nothing is
 * kept between calls, so the only order needed is to fill the subject before building a text.
 * Missing or unreadable parts mostly give defaults instead of errors.
 */
#include "comm/alarms/AlarmTexts.h"

#include "comm/link/LoggerItems.h"
#include "comm/polling/AzaRunObj.h"
#include "core/base/LangTexts.h"
#include "core/base/TextHelpers.h"

#include <cmath>

namespace {

const QString CrLf = QStringLiteral("\r\n");

QString DecimalText(double value, int decimals)
{
    return QString::number(value, 'f', decimals).rightJustified(10, QLatin1Char(' ')).trimmed();
}

QString AlarmTimeText(TDateTime time)
{
    return FormatDateUser(time) + QLatin1Char(' ') + FormatTimeUser(time);
}

// Station name padded to 40, " / ", sensor name padded to 20: the names column of the lines.
QString NamesColumn(const TAlarmSubject& s)
{
    return s.StationName.leftJustified(40, QLatin1Char(' ')) + QStringLiteral(" / ") +
           s.SensorName.trimmed().leftJustified(20, QLatin1Char(' '));
}

// Positions count from 1, so position 5 reads index 4. An item too short for the position gives 0,
// which callers can't tell from a real '0'.
int DigitAt(const QByteArray& item, int position)
{
    return item.size() >= position ? item.at(position - 1) - '0' : 0;
}

}  // namespace

// Text before the first K06 is dropped, and an answer without one gives an empty list.
std::vector<TAlarmRecord> SplitAlarmRecords(const QByteArray& answer)
{
    std::vector<TAlarmRecord> records;
    qsizetype at = answer.indexOf("K06");
    while (at >= 0) {
        // Searching from behind the 12-character item keeps a "K06" inside its own data from
        // starting a new record.
        const qsizetype next = answer.indexOf("K06", at + ItemLength);
        const QByteArray item = answer.mid(at, ItemLength);
        TAlarmRecord r;
        r.AlarmCode = QString::fromLatin1(item.mid(4, 4));
        r.SensorNumber = QString::fromLatin1(item.mid(8, 4)).toUpper();
        // With records at 0 and 36, the first gets the 24 characters from 12 to 35. The last
        // record has no successor, so length -1 takes everything left.
        r.Items = answer.mid(at + ItemLength, next < 0 ? -1 : next - at - ItemLength);
        records.push_back(r);
        at = next;
    }
    return records;
}

// Uses the first K20 only. The decimals digit is at offset 11 and the raw number in the six
// characters from offset 12. The result is true even if that number can't be read; Raw is then
// AlarmNoValue. On false the value is left untouched.
bool FindAlarmValue(const QByteArray& items, TAlarmValue& value)
{
    const qsizetype k = items.indexOf("K20");
    if (k < 0)
        return false;
    const QByteArray decimals = items.mid(k + 11, 1);
    value.Decimals = decimals.size() == 1 && decimals.at(0) >= '0' && decimals.at(0) <= '9' ? decimals.at(0) - '0' : 0;
    bool ok = false;
    const int raw = items.mid(k + 12, 6).trimmed().toInt(&ok);
    value.Raw = ok ? raw : AlarmNoValue;
    return true;
}

// Raw codes at both ends of the range stand for errors: -32760 gives 32768 - 32760, so "Err.08",
// and 65523 gives "Err.03". Otherwise raw 1234 with 2 decimals becomes "12.34".
QString AlarmValueText(const TAlarmValue& v)
{
    if (v.Raw < -32752)
        return QStringLiteral("Err.%1").arg(32768 - int(std::fabs(v.Raw)), 2, 10, QLatin1Char('0'));
    if (v.Raw > 65520)
        return QStringLiteral("Err.%1").arg(int(v.Raw) - 65520, 2, 10, QLatin1Char('0'));
    return DecimalText(v.Raw / std::pow(10.0, v.Decimals), v.Decimals);
}

std::vector<QByteArray> AlarmItems(const QByteArray& items, const char* code)
{
    std::vector<QByteArray> found;
    for (qsizetype at = items.indexOf(code); at >= 0; at = items.indexOf(code, at + ItemLength))
        found.push_back(items.mid(at, ItemLength));
    return found;
}

// Date and time of day may come in either order, since each item replaces its own part of the
// value and keeps the other. An invalid date or clock text is ignored. A clock item alone yields a
// fraction below 1, which is not negative and so differs from the -1 for no time.
TDateTime AlarmTimeFromItems(const QByteArray& items)
{
    TDateTime time = -1;
    for (const QByteArray& k13 : AlarmItems(items, "K13")) {
        const QString digits = QString::fromLatin1(k13.mid(3, 6));
        const QString code = QString::fromLatin1(k13.mid(9, 3));
        const double dayPart = time < 0 ? 0 : time - std::floor(time);
        const double datePart = time < 0 ? 0 : std::floor(time);
        if (code == QLatin1String("070")) {
            const TDateTime date = ParseDotDate(digits.mid(0, 2) + '.' + digits.mid(2, 2) + '.' + digits.mid(4, 2));
            if (date != MissingValue && date > 0)
                time = date + dayPart;
        } else if (code == QLatin1String("071")) {
            // Digits 063000 become "06:30:00", 23400 seconds, which is 0.2708 of a day.
            const QString clock = digits.mid(0, 2) + ':' + digits.mid(2, 2) + ':' + digits.mid(4, 2);
            if (IsValidTimeText(clock))
                time = datePart + TimeTextToSeconds(clock) / 86400.0;
        }
    }
    return time;
}

// Character 5 of the item chooses the kind of message and character 6 refines it. Kinds below 8
// name the crossed limit and the alarm time, kind 8 gives a number counted from 1, and higher
// kinds report the measured value.
QString LimitAlarmText(const QByteArray& k52, const TAlarmSubject& s)
{
    const int kind = DigitAt(k52, 5);
    const int flag = DigitAt(k52, 6);
    const int decimals = s.Value.Decimals;
    // The limit is stored without a decimal point and shares the decimals of the measured value,
    // so 1250 with 1 decimal shows as 125.0. The subject's Value must therefore be filled first.
    const QString limit =
        DecimalText(k52.mid(7, 5).trimmed().toInt() / std::pow(10.0, decimals), decimals) + QLatin1Char(' ') +
        s.Unit.trimmed();
    QString text = NamesColumn(s) + QStringLiteral("  ") + LangText(5006) + QStringLiteral("! ") + LangText(5005) +
                   QLatin1Char(' ');
    // The flag's lowest bit gives the direction and bit 2 picks text 52 over 51. Flag 7, for
    // example, gives "(Gavrel) >= ", the limit and text 52.
    if (kind < 8) {
        if (flag >= 4)
            text += flag > 8 ? QStringLiteral("(Tolvex repetitive) ") : QStringLiteral("(Gavrel) ");
        text += flag % 2 == 1 ? QStringLiteral(">= ") : QStringLiteral("<= ");
        text += limit;
        if (flag < 8)
            text += QLatin1Char(' ') + LangText(flag & 2 ? 52 : 51);
        text += QStringLiteral("  ") + LangText(5007) + QLatin1Char(' ') + AlarmTimeText(s.AlarmTime);
    } else if (kind == 8) {
        text += LangText(373) + QLatin1Char(' ') + QString::number(flag + 1) + QStringLiteral(" (Gavrel)");
    } else {
        // Assigns instead of appending, so the names column built above is dropped for these
        // kinds.
        text = LangText(5353) + QStringLiteral(" (") + AlarmValueText(s.Value) + QStringLiteral(") ") +
               LangText(flag != 0 ? 52 : 51);
    }
    return text;
}

QString LimitAlarmLine(const TAlarmSubject& s, const QString& text, TDateTime now)
{
    // The seven blanks take the place of the "/01-1" and two blanks in a status-bit line, which
    // keeps the names column aligned in the protocol. The prefix carries now, while the alarm's
    // own time is already inside the text.
    return AzaTimePrefix(now) + s.StationNumber + QLatin1Char('/') + s.SensorNumber + QString(7, QLatin1Char(' ')) +
           text + CrLf;
}

// All set bits share one state, taken from characters 5 and 6: "70" means state 1, anything else
// state 0. Mask 5 in state 1 gives two lines, marked 01-1 and 03-1. A mask of 0 gives no lines,
// but Text still holds the names.
TBitAlarm BitAlarmText(const QByteArray& k52, const TAlarmSubject& s, const TSsParameter& sensor, TDateTime now)
{
    const bool stateOne = k52.mid(4, 2) == "70";
    const int mask = k52.mid(7, 5).trimmed().toInt();
    const QString lead = AzaTimePrefix(now) + s.StationNumber + QLatin1Char('/') + s.SensorNumber + QLatin1Char('/');
    const QString tail = QStringLiteral("  ") + NamesColumn(s) + QStringLiteral(" !") + LangText(5006) + QStringLiteral("! ");
    TBitAlarm result;
    QString collected;
    for (int bit = 1; bit <= MaxStatusChannels; ++bit) {
        if (!(mask & (1 << (bit - 1))))
            continue;
        // Bits and StatusChannels are both counted from 1 here, so only the shift needs bit - 1.
        const TStatusChannel& channel = sensor.StatusChannels[bit];
        // The cut at 23 leaves room for a 20-character channel name plus the separator.
        const QString bitText = (channel.ChannelName + QStringLiteral(" - ")).left(23) +
                                (stateOne ? channel.ChannelText1 : channel.ChannelText0);
        result.Lines += lead + QStringLiteral("%1-%2").arg(bit, 2, 10, QLatin1Char('0')).arg(stateOne ? 1 : 0) + tail +
                        bitText + QStringLiteral("  ") + LangText(5007) + QLatin1Char(' ') +
                        AlarmTimeText(s.AlarmTime) + CrLf;
        collected += QStringLiteral(" / ") + bitText;
    }
    result.Text = NamesColumn(s) + QStringLiteral(" !") + LangText(5006) + QStringLiteral("! ") + collected;
    return result;
}
