/*
 * Turns an answer, a station number and then a run of 3-digit hexadecimal numbers, into one item
 * text per sensor group. ConvertCentralDay checks the station first, then walks the groups: a
 * 24-character head, then values until an end mark. A value goes through CentralValueText and then
 * ValueFromErrText, which reads the error text the first one wrote. A cut-off answer still yields
 * the groups and values read so far.
 */
#include "comm/smalllogger/CentralDay.h"

#include "core/base/StationNumbers.h"

#include <cmath>

namespace {

constexpr int EndOfAnswer = 0xFFF;
constexpr int EndOfGroup = 0xFFE;
constexpr int GroupHeadLength = 24;
constexpr int LargestNumber = 4080;

// 3 hexadecimal digits at at; -1 when they are not.
int Hex3(const QString& text, qsizetype at)
{
    // Without this test a cut-off "1F" would read as 31 instead of as missing.
    if (at + 3 > text.size())
        return -1;
    bool ok = false;
    const int value = text.mid(at, 3).toInt(&ok, 16);
    return ok ? value : -1;
}

QString Item(const char* code, const QString& content) { return QLatin1String(code) + content; }

QString IntervalText(int valuesPerDay)
{
    // 96 values a day give 900 s, "00:15:00"; 0 or an unreadable count (-1) gives "00:00:00"
    // without a division.
    const int seconds = valuesPerDay > 0 ? 86400 / valuesPerDay : 0;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString DecimalStationNumber(const QString& digits)
{
    const QString nine = digits.left(9);
    for (QChar c : nine)
        if (!c.isDigit())
            return {};
    QString station;
    return nine.size() == 9 && TryStationNumber(nine, station) ? station : QString();
}

TDateTime DayOfYearToDate(int dayOfYear, TDateTime today)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(today, year, month, day);
    const TDateTime newYear = EncodeDate(year, 1, 1);
    // 1 January is day 1. On 10 January (day 10), day 10 stays in this year, while day 11 falls in
    // the year before.
    const int todayOfYear = int(std::floor(today - newYear)) + 1;
    if (dayOfYear > todayOfYear)
        return EncodeDate(year - 1, 1, 1) + dayOfYear - 1;
    return newYear + dayOfYear - 1;
}

QString PackedTimeText(int packed)
{
    // 0x35E is 862 = 13 * 64 + 30, so "1330".
    return QStringLiteral("%1%2").arg(packed / 64, 2, 10, QLatin1Char('0')).arg(packed % 64, 2, 10, QLatin1Char('0'));
}

QString CentralValueText(int number, bool signedValues)
{
    if (number > LargestNumber)
        return QStringLiteral("Err.%1").arg(number - LargestNumber, 2, 10, QLatin1Char('0'));
    // Signed values are sign and magnitude: bit 0x800 is the minus sign, so 2049 becomes -1.
    if (signedValues && number > 2047)
        return QString::number(2048 - number);
    return QString::number(number);
}

QString ValueFromErrText(const QString& text, bool signedValues)
{
    if (!text.contains(QLatin1String("ERR"), Qt::CaseInsensitive))
        return text.rightJustified(6);
    // Error 1 ("Err.01") becomes 65521 unsigned or -32767 signed.
    const int error = text.right(2).toInt();
    return QString::number(signedValues ? error - 32768 : error + 65520).rightJustified(6);
}

TCentralDay ConvertCentralDay(const QString& answer, TDateTime today)
{
    QString text = answer.left(answer.indexOf(QLatin1Char('\r')) < 0 ? answer.size() : answer.indexOf(QLatin1Char('\r')));
    static const QString packed = QStringLiteral(":;<=>?");
    for (QChar& c : text) {
        // ":" follows "9" in ASCII, so "3?>" becomes "3FE".
        const qsizetype at = packed.indexOf(c);
        if (at >= 0)
            c = QLatin1Char(char('A' + at));
    }
    TCentralDay day;
    day.Station = DecimalStationNumber(text);
    text.remove(0, 9);
    if (day.Station.isEmpty())
        return day;
    qsizetype at = 0;
    // A head is read only with at least one more 3-digit number, a value or an end mark, behind
    // it.
    while (text.size() - at > GroupHeadLength + 2) {
        const int group = Hex3(text, at);
        const int valuesPerDay = Hex3(text, at + 6);
        // The low 10 bits are the sensor number, 0x400 marks signed values and 0x800 timed ones:
        // 0xC05 is sensor 0005 with both.
        if (group < 0 || group == EndOfAnswer || (group & 0x3FF) >= 1000 || valuesPerDay == EndOfAnswer)
            break;
        const bool signedValues = group & 0x400;
        const bool timed = group & 0x800;
        const QString sensor = QStringLiteral("%1").arg(group & 0x3FF, 4, 10, QLatin1Char('0'));
        const int count = qMax(0, Hex3(text, at + 9));
        const auto value = [&](qsizetype from) {
            // An unreadable number becomes 0, so the item keeps its width.
            return ValueFromErrText(CentralValueText(qMax(0, Hex3(text, from)), signedValues), signedValues);
        };
        TCentralGroup result;
        result.Sensor = sensor;
        result.Day = DayOfYearToDate(Hex3(text, at + 3), today);
        const QString station = day.Station;
        result.Items = Item("K85 0001", sensor) + Item("K80900      ", {}) + Item("K011", station.mid(2, 8)) +
                       Item("K012      ", station.left(2)) + Item("K0600000", sensor) +
                       Item("K100000 ", QLatin1String(timed ? "1 " : "0 ") + QLatin1String(signedValues ? "00" : "10")) +
                       Item("K18 ", IntervalText(valuesPerDay)) +
                       Item("K09    ", QStringLiteral("%1").arg(count, 5, 10, QLatin1Char('0'))) +
                       Item("K20        0", {}) + Item("K23        0", QStringLiteral("\r")) +
                       Item("K30 ", FormatDatePattern(result.Day, QStringLiteral("DD.MM.YY"))) +
                       Item("K14   ", value(at + 18)) + Item("K15   00", PackedTimeText(qMax(0, Hex3(text, at + 21)))) +
                       Item("K16   ", value(at + 12)) + Item("K17   00", PackedTimeText(qMax(0, Hex3(text, at + 15))));
        at += GroupHeadLength;
        bool endOfAnswer = false;
        for (;;) {
            const int next = Hex3(text, at);
            // The text ran out or is garbled: moving to its end also stops the outer loop, and the
            // group is kept.
            if (next < 0) {
                at = text.size();
                break;
            }
            if (next == EndOfAnswer) {
                endOfAnswer = true;
                break;
            }
            if (next == EndOfGroup) {
                at += 3;
                break;
            }
            result.Items += value(at);
            at += 3;
            // A timed value brings its time as a second number, taken here so that the loop never
            // tests it for an end mark.
            if (timed) {
                result.Items += QLatin1Char(' ') + PackedTimeText(qMax(0, Hex3(text, at))) + QLatin1Char(' ');
                at += 3;
            }
        }
        result.Items += QStringLiteral("K23        1\r");
        day.Groups << result;
        if (endOfAnswer)
            break;
    }
    return day;
}
