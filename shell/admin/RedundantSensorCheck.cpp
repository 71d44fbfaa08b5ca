/*
 * Compares a monitored sensor with its redundant partner and records the outcome.
 * CheckRedundantSensor reads the monitored record, which names the partner, then opens a cursor on
 * each series and hands both to CompareAndRecord. That runs CompareRedundantWindow on the first
 * window and, if it passes, perhaps on a second; each finding goes to the alarm list and may set
 * the lock time. The row is written once at the end, so an exception on the way leaves it as it
 * was.
 */
#include "shell/admin/RedundantSensorCheck.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceRows.h"
#include "core/series/SensorDataStore.h"
#include "core/series/SensorDataUnit.h"
#include "core/series/ValueReaders.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationRecords.h"
#include "core/stations/StationRows.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>

namespace {

constexpr int DifferenceText = 777;
constexpr int MonitoredShortText = 797;
constexpr int PartnerShortText = 798;
constexpr int RedundantAlarmType = 1;
constexpr double SecondsPerDay = 86400.0;

// Values carrying a vfNotForStatistics flag still count as value times in a window, but enter
// neither a mean nor a usable count.
bool IsUsable(std::uint16_t flags)
{
    return (flags & vfNotForStatistics) == 0;
}

// The values and the limit are single precision: 4.6 - 4.3 comes out a little below 0.3. A
// difference that falls short of the limit by no more than the rounding of its operands counts as
// equal to it, as it reads.
bool ReachesLimit(float difference, float meanA, float meanB, float limit)
{
    // For means 4.6 and 4.3 and the limit 0.3 the allowance is about 0.0000006, while the
    // difference falls short by about 0.0000003, so the limit counts as reached.
    const float rounding =
        std::numeric_limits<float>::epsilon() * (std::max(std::fabs(meanA), std::fabs(meanB)) + std::fabs(limit));
    return difference >= limit - rounding;
}

bool AdaptationApplies(const TSsParameter& p)
{
    return p.RedFactorA != 1 || p.RedOffsetB != 0;
}

QString SensorLabel(const QString& station, const QString& sensor)
{
    return station + '/' + sensor;
}

// One side of a comparison: its checked numbers, folder, record and cursor.
struct TRedundantSide {
    QString Station;
    QString Sensor;
    QString Folder;
    TSsParameter Params;
    // Stays null until OpenSideCursor, which runs only after both records have been read; the side
    // owns it.
    std::unique_ptr<TBinSensorData> Cursor;
};

bool IsVirtualKind(int virtualType)
{
    return virtualType >= 1 && virtualType <= 4;
}

// Reads the record of a side whose numbers came from a table row; false when the numbers cannot
// name a folder or the record is missing.
bool ReadSide(int workspace, const QString& station, const QString& sensor, TRedundantSide& side)
{
    if (!TryStationNumber(station, side.Station) || !TrySensorNumber(sensor, side.Sensor)) {
        LogProgramLine(QStringLiteral("Redundant sensor check: %1 cannot name a sensor")
                           .arg(SensorLabel(station.trimmed(), sensor.trimmed())));
        return false;
    }
    side.Folder = GetStationDir(workspace, side.Station);
    return ReadSensorParams(nullptr, side.Folder, side.Sensor, workspace, side.Params);
}

// A virtual sensor is brought up to date first, so both series end where their data end.
void OpenSideCursor(int workspace, TRedundantSide& side)
{
    // Without the update service, or when it returns no cursor, the series is opened below as it
    // is stored.
    if (IsVirtualKind(side.Params.VirtualType))
        if (IVirtualSensorUpdateService* update = TService<IVirtualSensorUpdateService>::Get())
            side.Cursor = update->EnsureVirtualSensorCurrent(WorkspaceFolder(workspace), side.Station, side.Sensor,
                                                             side.Params, workspace);
    if (side.Cursor)
        return;
    // The call gets copies, so the side's own numbers and record stay as they were read; the row
    // is written from that record later.
    QString folder = side.Folder, station = side.Station, sensor = side.Sensor;
    TSsParameter params = side.Params;
    side.Cursor = TBinSensorData::CreateFromParams(folder, station, sensor, params, workspace);
}

void ReportWindow(int workspace, const TRedundantSide& monitored, const TRedundantWindowResult& result, float limit)
{
    // Without an alarm list only the message is dropped; the caller still judges the lock and
    // writes the row.
    IAlarmListService* alarms = TService<IAlarmListService>::Get();
    if (!alarms)
        return;
    const QString message =
        RedundantWindowMessage(result, limit, monitored.Station, monitored.Sensor, monitored.Params);
    // The text and the recipient are worked out before the lock is taken, so other threads wait
    // for the alarm list only while the entry is added.
    const int destination = GetRedundantSensorDestination(workspace, monitored.Station, monitored.Sensor);
    std::lock_guard lock(AlarmListLock);
    alarms->AddAlarmListEntry(RedundantAlarmType, 0, NowDateTime(), workspace, monitored.Station, monitored.Sensor,
                              message, 0, destination, 1);
}

}  // namespace

QString FormatDecimals(double value, int maxDecimals)
{
    QString text = QString::number(value, 'f', maxDecimals);
    // Zeros are dropped only behind a decimal point: 2.500 becomes 2.5 and 3.000 becomes 3, but
    // with maxDecimals 0 the text 100 must stay 100.
    if (text.contains('.')) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
    }
    // A small negative value such as -0.0001 with 3 decimals is cut down to "-0", which should
    // read as plain 0.
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    // The separator is localized last because the steps above look for a point.
    return LocalizeDecimalSeparator(text);
}

TRedundantWindowResult CompareRedundantWindow(TSensorData& monitored, TSensorData& partner, const TSsParameter& p,
                                              double from, double to, float limit)
{
    int count = 0;
    // Summed in double: a long window of fine values would lose its last digits in a float sum.
    double sumA = 0, sumB = 0;
    TRedundantWindowResult result;
    // Starting one second late keeps a value lying exactly on the window's start out of it.
    monitored.Locate(from + 1 / SecondsPerDay);
    while (!monitored.AtEnd && TimeNotAfter(monitored.CurTime, to)) {
        ++count;
        std::uint16_t partnerFlags = 0;
        // The partner is read at the monitored value's time, so both means cover the same moments
        // even when the two sensors record at different intervals.
        float y = float(partner.InterpolatedValue(monitored.CurTime, partnerFlags));
        // The partner's value is brought to the monitored sensor's scale before it is summed: with
        // factor 2 and offset 1, a 3 counts as 7.
        if (AdaptationApplies(p))
            y = p.RedFactorA * y + p.RedOffsetB;
        if (IsUsable(monitored.CurFlags)) {
            sumA += monitored.CurValue;
            ++result.MonitoredUsable;
        }
        if (IsUsable(partnerFlags)) {
            sumB += y;
            ++result.PartnerUsable;
        }
        monitored.MoveBy(1);
    }
    // A side without usable values gets the mean 0, so the difference bit may be set against it;
    // RedundantWindowMessage therefore looks at the usable counts first.
    const float meanA = result.MonitoredUsable > 0 ? float(sumA / result.MonitoredUsable) : 0.0f;
    const float meanB = result.PartnerUsable > 0 ? float(sumB / result.PartnerUsable) : 0.0f;
    result.Difference = std::fabs(meanA - meanB);
    if (ReachesLimit(result.Difference, meanA, meanB, limit))
        result.Bits |= rwDifference;
    // Both shares are taken of all monitored value times, usable or not: 5 of 10 is enough, 4 of
    // 10 is short. An empty window makes both sides short and must not reach the division.
    if (count == 0 || float(result.PartnerUsable) / float(count) < 0.5f)
        result.Bits |= rwPartnerShort;
    if (count == 0 || float(result.MonitoredUsable) / float(count) < 0.5f)
        result.Bits |= rwMonitoredShort;
    return result;
}

QString RedundantWindowMessage(const TRedundantWindowResult& result, float limit, const QString& station,
                               const QString& sensor, const TSsParameter& p)
{
    const QString monitored = SensorLabel(station, sensor);
    const QString partner = SensorLabel(p.RedStation, p.RedSensor);
    if (result.Bits == 0)
        return {};
    // The order decides which finding is named when several bits are set: a side with no usable
    // value at all, then the difference, then a side that is merely short.
    if (result.MonitoredUsable == 0)
        return LangText1(MonitoredShortText, monitored);
    if (result.PartnerUsable == 0)
        return LangText1(PartnerShortText, partner);
    if (result.Bits & rwDifference)
        return LangText3(DifferenceText, monitored, FormatDecimals(result.Difference, 3), FormatDecimals(limit, 3));
    if (result.Bits & rwMonitoredShort)
        return LangText1(MonitoredShortText, monitored);
    return LangText1(PartnerShortText, partner);
}

bool RedundantResultLocks(int bits)
{
    // Compares the whole value instead of testing single bits, so a difference found while the
    // partner is short (1 + 4 = 5) does not lock.
    return bits == rwDifference || bits == rwMonitoredShort;
}

namespace {

// Both windows, then the one RED_SENS row write; true when the sensor was locked now.
bool CompareAndRecord(int workspace, TRedundantSide& monitored, TRedundantSide& partner)
{
    TSsParameter& p = monitored.Params;
    // Both windows end where the shorter series ends: with data up to 12:00 and 11:40 they end at
    // 11:40. Otherwise the side that lags behind would look short of values.
    const double end = std::min(monitored.Cursor->LastValidTime, partner.Cursor->LastValidTime);
    // One of the series has no valid time yet; nothing is compared and the row stays untouched.
    if (end <= 0)
        return false;
    const double windowStart = end - p.RedTimeWin1 / SecondsPerDay;
    int bits = 0;
    bool locked = false;
    // Reports a window's result, and locks on it unless locking is off.
    const auto judge = [&](const TRedundantWindowResult& result, float limit) {
        bits |= result.Bits;
        if (result.Bits == 0)
            return;
        ReportWindow(workspace, monitored, result, limit);
        if (p.RedLockOff || !RedundantResultLocks(result.Bits))
            return;
        locked = p.RedLockTime == 0;
        // The lock reaches back to the end of the data compared last time, since anything after
        // that is unproven; before the first comparison it starts with the first window.
        p.RedLockTime = p.RedLastCheck != 0 ? p.RedLastCheck : windowStart;
    };
    const TRedundantWindowResult first =
        CompareRedundantWindow(*monitored.Cursor, *partner.Cursor, p, windowStart, end, p.RedDiff1);
    p.RedDiffValue1 = first.Difference;
    judge(first, p.RedDiff1);
    // The second window is judged only when the first found nothing and a second limit is set, so
    // at most one result is reported per check. Otherwise RedDiffValue2 keeps its earlier value.
    if (first.Bits == 0 && p.RedDiff2 > 0) {
        const TRedundantWindowResult second = CompareRedundantWindow(
            *monitored.Cursor, *partner.Cursor, p, end - p.RedTimeWin2 / SecondsPerDay, end, p.RedDiff2);
        p.RedDiffValue2 = second.Difference;
        judge(second, p.RedDiff2);
    }
    // Must follow both judge calls, which still need the previous check's time for the lock.
    p.RedLastCheck = end;
    WriteRedundantSensorRow(monitored.Folder, p, true, bits & rwMonitoredShort, bits & rwPartnerShort);
    return locked;
}

}  // namespace

bool CheckRedundantSensor(int workspace, const QString& station, const QString& sensor)
{
    TRedundantSide monitored, partner;
    try {
        if (!ReadSide(workspace, station, sensor, monitored))
            return false;
        const TSsParameter& p = monitored.Params;
        // Tested before the partner is read or a cursor opened, so sensors that are not to be
        // compared cost only one record read.
        if (p.RedundantMode <= 0 || p.RedDataFrom == 1 || p.RedCheckOff || p.RedLockTime != 0)
            return false;
        if (!ReadSide(workspace, p.RedStation, p.RedSensor, partner))
            return false;
        OpenSideCursor(workspace, monitored);
        OpenSideCursor(workspace, partner);
        return CompareAndRecord(workspace, monitored, partner);
    } catch (const std::exception& e) {
        LogProgramLine(QStringLiteral("Redundant sensor check of %1: %2")
                           .arg(SensorLabel(station.trimmed(), sensor.trimmed()), QString::fromUtf8(e.what())));
        return false;
    }
}

bool CheckRedundantSensorList(int workspace, const QStringList& list)
{
    bool anyLocked = false;
    // The check stands to the left of the "or" so that it runs for every entry; the other way
    // round, the first lock would end the checking of the rest. An entry "00000000010001" is
    // station "0000000001" and sensor "0001".
    for (const QString& entry : list)
        anyLocked = CheckRedundantSensor(workspace, entry.left(StationNumberLength),
                                         entry.mid(StationNumberLength, SensorNumberLength)) ||
                    anyLocked;
    return anyLocked;
}
