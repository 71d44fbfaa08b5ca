/*
 * Turns a logger's indexes, minutes and numbers into the texts the operating window shows, and
 * replaces choices a model does not take by ones it does. The functions keep no state: a corrected
 * index or text is only returned, so the caller has to put it back into its list or edit. The
 * query rule reads its seconds from the same item texts the lists show. DTR times pass through
 * AllowedDtrText before they become minutes, so unreadable input ends as the unset time.
 */
#include "comm/smalllogger/SmallLoggerPanel.h"

#include "comm/smalllogger/SmallLoggerMemory.h"
#include "core/base/LangTexts.h"
#include "core/base/TextHelpers.h"

#include <cmath>

namespace {

// 29:59 is 1799 minutes, beyond the 1439 of 23:59, so the unset time cannot be mistaken for a time
// of day.
constexpr int UnsetDtrMinutes = 29 * 60 + 59;
constexpr int NewValueNoticeText = 5180;

// Delphi-style "0.00": fixed decimals; ".000" drops the zero before the point.
QString Fixed(double value, int decimals, bool leadingZero = true)
{
    QString text = QString::number(value, 'f', decimals);
    // 0.255 becomes .255 and -0.255 becomes -.255, while 10.255 matches neither prefix and stays
    // whole.
    if (!leadingZero) {
        if (text.startsWith(QLatin1String("0.")))
            text.remove(0, 1);
        else if (text.startsWith(QLatin1String("-0.")))
            text.remove(1, 1);
    }
    return text;
}

// The position is the baud index, so the order must stay; a list of 6 items ends at 19200, one of
// 8 at 57600.
const int BaudRates[] = {300, 1200, 2400, 4800, 9600, 19200, 38400, 57600};

}  // namespace

QStringList SmallLoggerIntervalItems(int stationType)
{
    QStringList items;
    const int count = stationType == SmallLoggerBrontal ? 12 : 20;
    // "00 15 00" is cut to "00 15" and becomes "00:15". An index without an entry still adds an
    // empty item, which keeps item and block index equal.
    for (int i = 0; i < count; ++i)
        items << SmallLoggerIntervalText(stationType, i).left(5).replace(u' ', u':');
    return items;
}

QStringList SmallLoggerBaudItems(int stationType)
{
    QStringList items;
    const int count = stationType == SmallLoggerQuintarra ? 8 : 6;
    for (int i = 0; i < count; ++i)
        items << QString::number(BaudRates[i]).rightJustified(5);
    return items;
}

QStringList SmallLoggerUnitItems(int stationType)
{
    if (stationType == SmallLoggerQuintarra)
        return {QStringLiteral("  m"), QStringLiteral("cm"), QStringLiteral("  ft")};
    return {QStringLiteral("   m"), QStringLiteral("mm"), QStringLiteral("   ft")};
}

int AllowedBrontalStorageIndex(int generation, int index) { return generation < 3 && index == 0 ? 1 : index; }

int AllowedQueryIndex(int stationType, int queryIndex, int storageIndex)
{
    if (storageIndex < queryIndex)
        return storageIndex;
    const QStringList items = SmallLoggerIntervalItems(stationType);
    const int query = TimeTextToSeconds(items.value(queryIndex) + QStringLiteral(":00"));
    const int storage = TimeTextToSeconds(items.value(storageIndex) + QStringLiteral(":00"));
    // The storage interval must be a multiple of the query interval: 900 s over 600 s leaves 300,
    // so the query takes the storage index. The test for query > 0 keeps a zero interval out of
    // the division.
    if (query > 0 && storage % query != 0)
        return storageIndex;
    return queryIndex;
}

int AllowedBaudIndex(int stationType, int index)
{
    if (index == 0)
        return 1;
    if (stationType == SmallLoggerQuintarra && index == 6)
        return 5;
    return index;
}

QString AllowedDtrText(const QString& text)
{
    bool hourOk = false, minuteOk = false;
    int hour = text.section(u':', 0, 0).trimmed().toInt(&hourOk);
    int minute = text.section(u':', 1, 1).trimmed().toInt(&minuteOk);
    // A failed toInt leaves 0, which would pass as midnight or a full hour; 24 and 60 push the
    // part out of range instead. "12" without a minute therefore gives 29:59.
    if (!hourOk)
        hour = 24;
    if (!minuteOk)
        minute = 60;
    if (hour > 23 || hour < 0 || minute >= 60 || minute < 0)
        return DtrText(UnsetDtrMinutes);
    return DtrText(hour * 60 + minute);
}

QString DtrText(int minutes)
{
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

int DtrMinutesOf(const QString& text)
{
    // The allowed text has two digits on each side of the colon, which the fixed positions below
    // rely on: "7:5" becomes "07:05" and gives 425.
    const QString allowed = AllowedDtrText(text);
    return allowed.left(2).toInt() * 60 + allowed.mid(3, 2).toInt();
}

TShownValue ShownParameter(int stationType, TParameterEdit edit, TLoggerUnit unit, bool waterLevel, double value)
{
    const QString unitLabel = unit == TLoggerUnit::Foot ? QStringLiteral("ft")
                              : unit == TLoggerUnit::Metre ? QStringLiteral("m")
                              : stationType == SmallLoggerQuintarra ? QStringLiteral("cm")
                                                                    : QStringLiteral("mm");
    if (stationType == SmallLoggerQuintarra) {
        switch (edit) {
        case TParameterEdit::Circumference:
            // The circumference is in mm for both metric units, so the general unit label is not
            // used here.
            return unit == TLoggerUnit::Foot ? TShownValue{Fixed(value, 3), QStringLiteral("ft")}
                                             : TShownValue{Fixed(value, 1), QStringLiteral("mm")};
        case TParameterEdit::Delta:
            return unit == TLoggerUnit::Metre  ? TShownValue{Fixed(value, 3, false), unitLabel}
                   : unit == TLoggerUnit::Foot ? TShownValue{Fixed(value, 2), unitLabel}
                                               : TShownValue{Fixed(value, 0), unitLabel};
        default:
            return unit == TLoggerUnit::Metre  ? TShownValue{Fixed(value, 3), unitLabel}
                   : unit == TLoggerUnit::Foot ? TShownValue{Fixed(value, 2), unitLabel}
                                               : TShownValue{Fixed(value, 0), unitLabel};
        }
    }
    if (edit == TParameterEdit::SystemLength) {
        if (stationType == SmallLoggerCirrel && waterLevel)
            value = std::abs(value);
        // In water-level mode the length stays in metres even when the other values are in mm,
        // hence the label of its own.
        if (unit == TLoggerUnit::Small)
            return waterLevel ? TShownValue{Fixed(value, 2), QStringLiteral("m")}
                              : TShownValue{Fixed(value, 0), QStringLiteral("mm")};
        return {Fixed(value, 2), unitLabel};
    }
    return {unit == TLoggerUnit::Small ? Fixed(value, 0) : Fixed(value, 2), unitLabel};
}

TShownError ShownErrorCode(int stationType, int errorCode)
{
    // These codes show dashes and a waiting time, 40 s for code 11 and 360 s for code 12; other
    // codes show their number and no notice.
    const bool pending = (stationType == SmallLoggerBrontal && errorCode == 11) ||
                         (stationType == SmallLoggerCirrel && (errorCode == 11 || errorCode == 12));
    if (pending)
        return {QStringLiteral("-------"), errorCode == 11 ? 40 : 360};
    return {QStringLiteral("Err. ") + QString::number(errorCode), 0};
}

QString NewValueNotice(int seconds)
{
    // Whole minutes are cut, not rounded: 360 gives "6min." and 90 gives "1min.", while 60 still
    // gives "60sec.".
    const QString time = seconds > 60 ? QString::number(seconds / 60) + QStringLiteral("min.")
                                      : QString::number(seconds) + QStringLiteral("sec.");
    return LangText1(NewValueNoticeText, time);
}
