/*
 * Turns a sensor's newest value into display text and its alarm level into a background with a
 * readable text colour.
 */
#include "shell/map/CurrentValueLines.h"

#include "core/base/DateHelpers.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "core/series/NewValues.h"
#include "shell/map/LiveValues.h"
#include "shell/map/MapPainter.h"

namespace {

constexpr int MaxValueDecimals = 6;

}  // namespace

QString CurrentValueText(const TSensor& sensor)
{
    if (sensor.LastTime == 0)
        return QStringLiteral("---");
    const QString stamp = FormatYYYYMMDDHHNNSS(sensor.LastTime);
    const QString value = LocalizeDecimalSeparator(
        FormatDecimals(ApplySensorScaling(sensor, sensor.LastValue), sensor.PostDigits, MaxValueDecimals));
    // The stamp holds year, month and day in its first eight characters, so 20240131093000 gives
    // 09 and 30.
    return value + QStringLiteral(" [") + stamp.mid(8, 2) + FormatSettings().TimeSeparator + stamp.mid(10, 2) +
           QStringLiteral("]  ");
}

TLineColors CurrentValueColors(int alarmLevel)
{
    // A level outside the table also gets white, which keeps the index in range.
    const int background = alarmLevel >= 1 && alarmLevel < int(AlarmLevelColors.size())
                               ? AlarmLevelColors[size_t(alarmLevel)]
                               : 0xFFFFFF;
    return {WindowsColor(background), IsDarkColor(background) ? QColor(Qt::white) : QColor(Qt::black)};
}
