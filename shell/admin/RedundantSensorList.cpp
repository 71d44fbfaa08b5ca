/*
 * Lists the RED_SENS rows of the workspaces in the tree and changes single rows on behalf of the
 * redundant-sensors window. ReadRedundantSensorList turns each row into an item through ItemOfRow;
 * the three changing functions go through EditRow, which finds the row by station and sensor and
 * posts it. None of them refreshes a list: an item is a copy of its row, so open windows show a
 * change only after RefreshRedundantSensorWindows has run the registered function.
 */
#include "shell/admin/RedundantSensorList.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceRows.h"
#include "core/stations/StationTree.h"
#include "platform/table/Table.h"
#include "shell/AlarmList.h"
#include "shell/admin/RedundantSensorCheck.h"

#include "core/base/Services.h"

#include <QFile>
#include <cmath>
#include <exception>
#include <functional>

namespace {

constexpr int DifferenceLabelText = 765;
constexpr int UnlockedText = 869;
constexpr int RedundantAlarmType = 1;

TRedundantListItem ItemOfRow(int workspace, TTable& table)
{
    TRedundantListItem item;
    // Both keys are a station number directly followed by a sensor number, without a separator, so
    // they are cut apart by the fixed lengths.
    const QString key = table.FieldByName("MS_SS_NR").AsString();
    const QString partner = table.FieldByName("RED_NR").AsString();
    item.Workspace = workspace;
    item.Station = key.left(StationNumberLength);
    item.Sensor = key.mid(StationNumberLength, SensorNumberLength);
    item.PartnerStation = partner.left(StationNumberLength);
    item.PartnerSensor = partner.mid(StationNumberLength, SensorNumberLength);
    // The column stores "off" while the item stores "on", hence the negation.
    item.CheckOn = !table.FieldByName("CHCK_OFF").AsBoolean();
    item.DataFromPartner = table.FieldByName("DATAFROM").AsInteger() == 1;
    item.LockTime = table.FieldByName("LOCKTIME").AsDateTime();
    item.LastCheck = table.FieldByName("LASTCHCK").AsDateTime();
    // The lock has no column of its own here: a lock time above 0 is the lock, and
    // UnlockRedundantSensor ends it by writing 0.
    if (item.LockTime > 0)
        item.Flags |= riLocked;
    if (table.FieldByName("RED_NFS").AsBoolean())
        item.Flags |= riPartnerShort;
    if (table.FieldByName("MON_NFS").AsBoolean())
        item.Flags |= riMonitoredShort;
    return item;
}

// Runs change on the sensor's RED_SENS row and posts it; false when the table or row is missing.
bool EditRow(int workspace, const QString& station, const QString& sensor, const std::function<void(TTable&)>& change)
{
    auto table = OpenWorkspaceTable(WorkspaceFolder(workspace), QStringLiteral("RED_SENS"), workspace);
    // The key is compared as one joined text, so station and sensor must come in the full length
    // in which ItemOfRow cuts them out; "1" would not find station "0000000001".
    if (!table || !table->Locate({QStringLiteral("MS_SS_NR")}, {station + sensor}, loCaseInsensitive))
        return false;
    table->Edit();
    change(*table);
    table->Post();
    return true;
}

}  // namespace

QString TRedundantListItem::Caption() const
{
    return QString::number(Workspace).rightJustified(2) + QStringLiteral(" / ") + Station + QStringLiteral(" / ") +
           Sensor;
}

QString TRedundantListItem::PartnerText() const
{
    return (DataFromPartner ? QStringLiteral("<-- ") : QString(6, ' ')) + PartnerStation + QStringLiteral(" / ") +
           PartnerSensor;
}

std::vector<TRedundantListItem> ReadRedundantSensorList()
{
    std::vector<TRedundantListItem> items;
    for (int workspace = 1; workspace <= MaxWorkspaces; ++workspace) {
        // Workspaces without the table are skipped before the opening, which would otherwise show
        // a message for each of them.
        if (!WorkspaceInTree[workspace] || !StoredFileExists(WorkspaceFolder(workspace), QStringLiteral("RED_SENS.DB")))
            continue;
        auto table = OpenWorkspaceTable(WorkspaceFolder(workspace), QStringLiteral("RED_SENS"), workspace,
                                        TOpenMode::ReadOnly);
        if (!table)
            continue;
        for (table->First(); !table->Eof(); table->Next())
            items.push_back(ItemOfRow(workspace, *table));
    }
    return items;
}

bool SetRedundantCheckOff(int workspace, const QString& station, const QString& sensor, bool off)
{
    return EditRow(workspace, station, sensor, [off](TTable& t) { t.FieldByName("CHCK_OFF").SetAsBoolean(off); });
}

bool ToggleRedundantDataSource(int workspace, const QString& station, const QString& sensor)
{
    return EditRow(workspace, station, sensor, [](TTable& t) {
        // Any value other than 1 counts as the sensor's own data, so an unset column toggles to 1.
        const bool fromPartner = t.FieldByName("DATAFROM").AsInteger() != 1;
        t.FieldByName("DATAFROM").SetAsInteger(fromPartner ? 1 : 0);
        // Comparing the partner with itself would prove nothing. Toggling back leaves the
        // comparison off; it has to be switched on again through SetRedundantCheckOff.
        if (fromPartner)
            t.FieldByName("CHCK_OFF").SetAsBoolean(true);
    });
}

bool UnlockRedundantSensor(int workspace, const QString& station, const QString& sensor, const QString& user)
{
    // The row is changed first, so the archive never names an unlock that did not happen.
    if (!EditRow(workspace, station, sensor, [](TTable& t) { t.FieldByName("LOCKTIME").SetAsDateTime(0); }))
        return false;
    try {
        if (AlarmList)
            AlarmList->AppendAlarmArchive(RedundantAlarmType, 0, NowDateTime(), workspace, 0, station, sensor,
                                          LangText1(UnlockedText, user));
    } catch (const std::exception&) {
        // The archive entry is a record only; the unlock stands without it.
    }
    return true;
}

QString RedundantDifferenceText(int windowSeconds, float difference, float limit)
{
    // Four decimals, where the alarm message has three: a difference of 0.0004 is visible here but
    // reads 0 there.
    return LangText3(DifferenceLabelText, SecondsToHms(windowSeconds), FormatDecimals(difference, 4),
                     FormatDecimals(limit, 4));
}

bool ShowRedundantSensorGraph(const TRedundantListItem& item)
{
    IGraphWindowService* graphs = TService<IGraphWindowService>::Get();
    if (!graphs)
        return false;
    double start = 0, end = 0;
    if (item.LockTime > 0) {
        // Times count in days, so the floor is midnight of the lock day: a lock at 45000.6 shows
        // 44994 up to 45001, seven whole days.
        const double lockDay = std::floor(item.LockTime);
        start = lockDay - 6;
        end = lockDay + 1;
    }
    // The monitored sensor goes first, as the partner is added to its graph; if the first call
    // fails, the partner is not opened at all.
    return graphs->OpenSensorGraph(item.Workspace, item.Station, item.Sensor, false, false, start, end) &&
           graphs->OpenSensorGraph(item.Workspace, item.PartnerStation, item.PartnerSensor, true, false, 0, 0);
}

namespace {

std::function<void()>& WindowRefresh()
{
    // A static inside the function exists from its first use on, so a window may register at any
    // time, even while other files' globals are still being set up.
    static std::function<void()> refresh;
    return refresh;
}

}  // namespace

void SetRedundantSensorWindowRefresh(std::function<void()> refresh)
{
    WindowRefresh() = std::move(refresh);
}

void RefreshRedundantSensorWindows()
{
    // Calling an empty std::function throws, so nothing is run while no window is registered.
    if (WindowRefresh())
        WindowRefresh()();
}
