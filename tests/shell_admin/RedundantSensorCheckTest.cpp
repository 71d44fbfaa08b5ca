/*
 * Writes two short series into a temporary workspace, makes one sensor the monitored partner of
 * the other, runs the redundancy check and compares what it leaves behind. Monitor stores the
 * comparison settings, CheckRedundantSensor averages both series over a window, and Stored and
 * RowSwitch read the outcome back from the tables. Alarms go to a recorder registered as the alarm
 * service instead of the real list. The series have to exist before a check, since a sensor
 * without data is left untouched. The last test follows the results on into the sensor list,
 * through unlocking and switching the data source.
 */
#include "shell/admin/RedundantSensorCheck.h"
#include "shell/admin/RedundantSensorList.h"
#include "shell/AlarmList.h"

#include "core/base/LangTexts.h"
#include "core/base/Services.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "core/stations/StationTree.h"
#include "core/series/SensorDataStore.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationRecords.h"
#include "platform/table/Table.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/TestSensorStore.h"

#include <QFile>
#include <gtest/gtest.h>
#include <functional>

namespace {

using seriestest::At;

constexpr std::uint16_t Unusable = vfNotForStatistics;
// Stations have ten digits and sensors four. Joined without a separator they form the key of a
// RED_SENS row, such as 00000000010001.
const QString Alpha = "0000000001";
const QString Bravo = "0000000002";
const QString Charlie = "0000000003";

// Holds the arguments of an alarm that the tests compare; the recorder drops the others.
struct TAlarmEntry {
    int Type = 0;
    QString Station, Sensor, Message;
    int Notify = 0;
    int Store = 0;
};

// Stands in for the alarm list, so a test can count the alarms and read their texts without any
// table or window.
class RecordingAlarms : public IAlarmListService {
public:
    void AddAlarmListEntry(int type, int, double, int, const QString& station, const QString& sensor,
                           const QString& message, int, int notify, int store) override
    {
        Entries.push_back({type, station, sensor, message, notify, store});
    }
    std::vector<TAlarmEntry> Entries;
};

// Ten values every 10 minutes, 10:10 to 11:40 of one day; value(i) and flags(i) for i = 0..9.
double ValueTime(int i)
{
    // Ten minutes are 10/1440 of a day, so i = 9 gives 11:40. Rounding to milliseconds lets the
    // tests compare these times with the stored ones by EXPECT_DOUBLE_EQ.
    return RoundToMilliseconds(At(2026, 3, 2, 10, 10) + i * 10 / 1440.0);
}
const double LastTime = ValueTime(9);
// Two hours before the last value is 9:40, earlier than the first value at 10:10, so window 1
// covers all ten values. This must stay below LastTime, because constants of one source file are
// initialized in the order they are written.
const double WindowStart = LastTime - 2 / 24.0;

// With usableValueAfter one more usable value follows at 12:00. The other series of such a case
// ends at 11:40, and so does the compared window, so this value must not rescue a series whose ten
// values in the window are all unusable.
std::vector<TValueRow> Series(const std::function<double(int)>& value, const std::function<int(int)>& flags,
                              bool usableValueAfter = false)
{
    std::vector<TValueRow> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back({ValueTime(i), value(i), flags(i)});
    if (usableValueAfter)
        rows.push_back({ValueTime(11), 1.0, 0});
    return rows;
}

std::function<double(int)> Constant(double v)
{
    // Captures v by value, because the function outlives this call.
    return [v](int) { return v; };
}
int AllUsable(int)
{
    return 0;
}
int NoneUsable(int)
{
    return Unusable;
}

class RedundantSensorCheckTest : public ::testing::Test {
protected:
    TWorkspaceFixture ws;
    RecordingAlarms alarms;

    // Registered for each test and withdrawn in TearDown, before the recorder is destroyed with
    // the fixture, so the service never points to a dead object.
    void SetUp() override { TService<IAlarmListService>::Register(&alarms); }
    void TearDown() override { TService<IAlarmListService>::Register(nullptr); }

    void WriteSeries(const QString& station, const QString& sensor, const std::vector<TValueRow>& rows)
    {
        const QString folder = ws.StationFolder(station);
        // A case after the first rewrites the same day.
        if (!QFile::exists(DataFilePath(folder, sensor))) {
            // An ASSERT leaves just the function it stands in, and that function must return void,
            // which is why the helper has no result.
            ASSERT_TRUE(CreateSensorDataStore(folder, sensor, TWorkspaceFixture::Workspace));
        }
        seriestest::WriteStoreRows(folder, sensor, rows, 6000);
    }
    // Makes station/sensor a monitored sensor of partner Bravo/0010 (window 1: 2 h), never
    // compared, with the defaults of a new monitored sensor and then adjust.
    TSsParameter Monitor(const QString& station, const QString& sensor,
                         const std::function<void(TSsParameter&)>& adjust = {})
    {
        // Starts from the stored record, so the fields not named below keep their values.
        TSsParameter p;
        EXPECT_TRUE(ReadSensorParams(nullptr, ws.StationFolder(station), sensor, 1, p));
        const TSsParameter defaults;
        p.RedundantMode = 1;
        // Several cases use the same sensor in turn. A lock or a check time left by the case
        // before would change what the next check does.
        p.RedLastCheck = p.RedLockTime = 0;
        p.RedLockOff = defaults.RedLockOff;
        p.RedFactorA = defaults.RedFactorA;
        p.RedOffsetB = defaults.RedOffsetB;
        p.RedDiff2 = defaults.RedDiff2;
        p.RedStation = Bravo;
        p.RedSensor = "0010";
        p.RedDiff1 = 0.5f;
        p.RedTimeWin1 = 7200;
        // Runs last, so a case can override any of the settings above.
        if (adjust)
            adjust(p);
        EXPECT_TRUE(WriteSensorParams(ws.StationFolder(station), sensor, p, 1));
        return p;
    }
    // Reads the record afresh, so the expectations see what the check really wrote, not a copy in
    // memory.
    TSsParameter Stored(const QString& station, const QString& sensor)
    {
        TSsParameter p;
        EXPECT_TRUE(ReadSensorParams(nullptr, ws.StationFolder(station), sensor, 1, p));
        return p;
    }
    bool RowSwitch(const QString& station, const QString& sensor, const char* field)
    {
        // The row is found by station and sensor joined, and a missing row is reported by the
        // expectation.
        auto table = OpenWorkspaceTable(ws.WorkspaceFolder(), "RED_SENS", 1, TOpenMode::ReadOnly);
        EXPECT_TRUE(table && table->Locate({"MS_SS_NR"}, {station + sensor}, loCaseInsensitive));
        return table->FieldByName(field).AsBoolean();
    }
};

// One run of the check: the two series and the settings go in, and everything from MessageText
// down is expected afterwards.
struct TCheckCase {
    const char* Name;
    std::vector<TValueRow> Monitored;
    std::vector<TValueRow> Partner;
    std::function<void(TSsParameter&)> Adjust;
    int MessageText;  // 0: no message
    bool Locks;
    double LockTime;
    float Difference1;
    bool MonitoredShort;
    bool PartnerShort;
};

}  // namespace

TEST_F(RedundantSensorCheckTest, WindowResultsReportLockAndRecordAsSet)
{
    const double previousCheck = At(2026, 3, 2, 9, 0);
    // The last four of the ten values are usable, which the check treats as too few.
    const auto fourOfTen = [](int i) { return i >= 6 ? 0 : int(Unusable); };
    // A difference reaching the limit reports text 777 and locks from the window's start: 1.0
    // against 1.5 is 0.5, the limit itself. Too few usable values report 797 for the monitored
    // sensor or 798 for the partner. A monitored shortage locks only where there was an earlier
    // check, from that time on, and not with RedLockOff. A side without usable values counts as 0,
    // so 0.2 against nothing is 0.2. The partner is first adapted as A * value + B: 2 * 10 + 1 =
    // 21, and 21.25 differs by 0.25.
    const std::vector<TCheckCase> cases = {
        {"difference 0.3 below 0.5, window 2 too", Series(Constant(1.0), AllUsable),
         Series(Constant(1.3), AllUsable), [](TSsParameter& p) { p.RedDiff2 = 1; p.RedTimeWin2 = 1800; }, 0, false,
         0, 0.3f, false, false},
        {"difference equal to the limit", Series(Constant(1.0), AllUsable), Series(Constant(1.5), AllUsable), {},
         777, true, WindowStart, 0.5f, false, false},
        {"partner unusable, monitored below the limit", Series(Constant(0.2), AllUsable),
         Series(Constant(1.0), NoneUsable, true), {}, 798, false, 0, 0.2f, false, true},
        {"partner unusable, monitored above the limit", Series(Constant(1.0), AllUsable),
         Series(Constant(1.0), NoneUsable, true), {}, 798, false, 0, 1.0f, false, true},
        {"monitored unusable", Series(Constant(1.0), NoneUsable, true), Series(Constant(1.0), AllUsable), {}, 797,
         false, 0, 1.0f, true, false},
        {"monitored 4 of 10 usable, locked at the previous check", Series(Constant(1.0), fourOfTen),
         Series(Constant(1.2), AllUsable), [=](TSsParameter& p) { p.RedLastCheck = previousCheck; }, 797, true,
         previousCheck, 0.2f, true, false},
        {"monitored 4 of 10 usable, locking off", Series(Constant(1.0), fourOfTen), Series(Constant(1.2), AllUsable),
         [](TSsParameter& p) { p.RedLockOff = true; }, 797, false, 0, 0.2f, true, false},
        {"monitored 4 of 10 usable and different", Series(Constant(2.0), fourOfTen),
         Series(Constant(1.0), AllUsable), {}, 777, false, 0, 1.0f, true, false},
        {"partner adapted by A = 2, B = 1", Series(Constant(21.25), AllUsable), Series(Constant(10.0), AllUsable),
         [](TSsParameter& p) { p.RedFactorA = 2; p.RedOffsetB = 1; }, 0, false, 0, 0.25f, false, false},
    };
    for (const TCheckCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // All cases share one fixture, so the alarms of the previous one have to go.
        alarms.Entries.clear();
        WriteSeries(Alpha, "0001", c.Monitored);
        WriteSeries(Bravo, "0010", c.Partner);
        Monitor(Alpha, "0001", c.Adjust);
        // The 7 set here has to come back below as the alarm's Notify.
        SetRedundantSensorDestination(1, 7, Alpha, "0001", "test");

        EXPECT_EQ(CheckRedundantSensor(1, Alpha, "0001"), c.Locks);

        const TSsParameter p = Stored(Alpha, "0001");
        // The check time moves on to the last common value in every case, also when values are
        // short or nothing is reported.
        EXPECT_DOUBLE_EQ(p.RedLastCheck, LastTime);
        EXPECT_NEAR(p.RedDiffValue1, c.Difference1, 1e-5);
        EXPECT_DOUBLE_EQ(p.RedLockTime, c.LockTime);
        EXPECT_EQ(RowSwitch(Alpha, "0001", "MON_NFS"), c.MonitoredShort);
        EXPECT_EQ(RowSwitch(Alpha, "0001", "RED_NFS"), c.PartnerShort);
        if (c.MessageText == 0) {
            EXPECT_TRUE(alarms.Entries.empty());
            continue;
        }
        // Has to stop here on a wrong count, since front() of an empty vector is undefined.
        ASSERT_EQ(alarms.Entries.size(), 1u);
        const TAlarmEntry& e = alarms.Entries.front();
        // Text 798 names the partner; the other two name the monitored sensor, and 777 adds the
        // difference and the limit.
        const QString expected = c.MessageText == 777
                                     ? LangText3(777, Alpha + "/0001", QString::number(c.Difference1), "0.5")
                                     : c.MessageText == 797 ? LangText1(797, Alpha + "/0001")
                                                            : LangText1(798, Bravo + "/0010");
        EXPECT_EQ(e.Message, expected);
        EXPECT_EQ(e.Type, 1);
        EXPECT_EQ(e.Station, Alpha);
        EXPECT_EQ(e.Sensor, "0001");
        EXPECT_EQ(e.Notify, 7);
        EXPECT_EQ(e.Store, 1);
    }
}

// Values and limits are kept in single precision: 4.6 and 4.3 are 0.3 apart as far as the user can
// tell, and a difference equal to the limit is an alarm.
TEST_F(RedundantSensorCheckTest, ADifferenceEqualToALimitAFloatCannotHoldIsAnAlarm)
{
    WriteSeries(Alpha, "0001", Series(Constant(4.3), AllUsable));
    WriteSeries(Bravo, "0010", Series(Constant(4.6), AllUsable));
    // In single precision 4.6 - 4.3 comes to about 0.2999997, slightly less than 0.3f, so a plain
    // comparison of the floats would miss the alarm.
    Monitor(Alpha, "0001", [](TSsParameter& p) { p.RedDiff1 = 0.3f; });

    EXPECT_TRUE(CheckRedundantSensor(1, Alpha, "0001"));
    ASSERT_EQ(alarms.Entries.size(), 1u);
    EXPECT_EQ(alarms.Entries.front().Message, LangText3(777, Alpha + "/0001", "0.3", "0.3"));
}

TEST_F(RedundantSensorCheckTest, WindowTwoRecordsItsDifferenceWhenWindowOnePasses)
{
    // The last half hour differs more than the whole window.
    WriteSeries(Alpha, "0001", Series([](int i) { return i >= 7 ? 2.0 : 1.0; }, AllUsable));
    // Window 1 averages (7 * 1 + 3 * 2) / 10 = 1.3, which is 0.3 away from the partner and far
    // below 5. Window 2 starts at 11:10, and the value at exactly that time does not count: the
    // three later values average 2.0, a difference of 1.0 above the limit 0.8. With the value at
    // 11:10 it would be 0.75.
    WriteSeries(Bravo, "0010", Series(Constant(1.0), AllUsable));
    Monitor(Alpha, "0001", [](TSsParameter& p) {
        p.RedDiff1 = 5;
        p.RedDiff2 = 0.8f;
        p.RedTimeWin2 = 1800;
    });
    EXPECT_TRUE(CheckRedundantSensor(1, Alpha, "0001"));
    const TSsParameter p = Stored(Alpha, "0001");
    EXPECT_NEAR(p.RedDiffValue1, 0.3, 1e-5);
    EXPECT_NEAR(p.RedDiffValue2, 1.0, 1e-5);
    ASSERT_EQ(alarms.Entries.size(), 1u);
}

TEST_F(RedundantSensorCheckTest, LockedSwitchedOffOrUnreadableSensorsAreLeftAsTheyAre)
{
    // The series differ by 2.0, far above the limit of 0.5, so a check that did run would leave an
    // alarm and a new check time.
    WriteSeries(Alpha, "0001", Series(Constant(1.0), AllUsable));
    WriteSeries(Bravo, "0010", Series(Constant(3.0), AllUsable));
    const double lockTime = At(2026, 3, 1);
    const std::vector<std::pair<const char*, std::function<void(TSsParameter&)>>> cases = {
        {"locked", [=](TSsParameter& p) { p.RedLockTime = lockTime; }},
        {"comparison off", [](TSsParameter& p) { p.RedCheckOff = true; }},
        {"shows the partner's data", [](TSsParameter& p) { p.RedDataFrom = 1; }},
        {"partner number names no folder", [](TSsParameter& p) { p.RedStation = "../../x"; }},
        {"partner without a record", [](TSsParameter& p) { p.RedSensor = "0999"; }},
    };
    for (const auto& [name, adjust] : cases) {
        SCOPED_TRACE(name);
        const TSsParameter before = Monitor(Alpha, "0001", adjust);
        EXPECT_FALSE(CheckRedundantSensor(1, Alpha, "0001"));
        EXPECT_TRUE(alarms.Entries.empty());
        // Monitor stored 0 as the check time, so 0 here means the check wrote nothing.
        EXPECT_DOUBLE_EQ(Stored(Alpha, "0001").RedLastCheck, 0);
        EXPECT_DOUBLE_EQ(Stored(Alpha, "0001").RedLockTime, before.RedLockTime);
    }
}

TEST_F(RedundantSensorCheckTest, ListGoesOnAfterALock)
{
    WriteSeries(Bravo, "0010", Series(Constant(1.0), AllUsable));
    WriteSeries(Alpha, "0001", Series(Constant(3.0), AllUsable));
    WriteSeries(Alpha, "0002", Series(Constant(1.1), AllUsable));
    WriteSeries(Charlie, "0001", Series(Constant(1.2), AllUsable));
    for (const auto& [station, sensor] : {std::pair{Alpha, "0001"}, {Alpha, "0002"}, {Charlie, "0001"}})
        Monitor(station, sensor);

    // The result is true as soon as one sensor gets locked. Just the first one differs enough, by
    // 2.0; the others are 0.1 and 0.2 away, and their new check times show that the list went on
    // to them.
    EXPECT_TRUE(CheckRedundantSensorList(1, {Alpha + "0001", Alpha + "0002", Charlie + "0001"}));

    EXPECT_DOUBLE_EQ(Stored(Alpha, "0001").RedLockTime, WindowStart);
    for (const auto& [station, sensor] : {std::pair{Alpha, "0002"}, {Charlie, "0001"}}) {
        EXPECT_DOUBLE_EQ(Stored(station, sensor).RedLastCheck, LastTime);
        EXPECT_DOUBLE_EQ(Stored(station, sensor).RedLockTime, 0);
    }
    EXPECT_EQ(alarms.Entries.size(), 1u);
}

TEST_F(RedundantSensorCheckTest, ListShowsEveryMonitoredSensorAndTheWindowsChangesReachItsRow)
{
    WriteSeries(Alpha, "0001", Series(Constant(1.0), NoneUsable, true));
    WriteSeries(Bravo, "0010", Series(Constant(1.0), AllUsable));
    // Already locked and not checked here, so its row carries the lock and no shortage.
    Monitor(Alpha, "0001", [](TSsParameter& p) { p.RedLockTime = At(2026, 3, 1); });
    Monitor(Charlie, "0001");
    CheckRedundantSensor(1, Charlie, "0001");  // no series: nothing written
    WriteSeries(Charlie, "0001", Series(Constant(1.0), NoneUsable, true));
    CheckRedundantSensor(1, Charlie, "0001");

    const bool wasInTree = WorkspaceInTree[1];
    // Workspace 1 is marked as being in the tree just while the list is read, and the former state
    // is put back at once because the array is global.
    WorkspaceInTree[1] = true;
    std::vector<TRedundantListItem> items = ReadRedundantSensorList();
    WorkspaceInTree[1] = wasInTree;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Caption(), " 1 / 0000000001 / 0001");
    EXPECT_EQ(items[0].PartnerText(), "      0000000002 / 0010");
    EXPECT_EQ(items[0].Flags, riLocked);
    EXPECT_EQ(items[1].Flags, riMonitoredShort);
    EXPECT_GT(items[1].LastCheck, 0);

    TAlarmList archive(ws.ProgramFolder());
    CreateAlarmArchiveTable(false, ws.ProgramFolder());
    // Unlocking writes an entry to the alarm archive through this global pointer. It is cleared
    // right afterwards, since archive is local to the test.
    AlarmList = &archive;
    EXPECT_TRUE(UnlockRedundantSensor(1, Alpha, "0001", "MEIER"));
    AlarmList = nullptr;
    // Showing the partner's data also ends the comparison, so CheckOn turns false and the
    // partner's text gets an arrow.
    EXPECT_TRUE(ToggleRedundantDataSource(1, Charlie, "0001"));
    WorkspaceInTree[1] = true;
    items = ReadRedundantSensorList();
    WorkspaceInTree[1] = wasInTree;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Flags, 0);
    EXPECT_TRUE(items[1].DataFromPartner);
    EXPECT_FALSE(items[1].CheckOn);
    EXPECT_TRUE(items[1].PartnerText().startsWith("<-- "));
    auto oldAlarms = OpenWorkspaceTable(ws.ProgramFolder(), "OLDALARM", 0, TOpenMode::ReadOnly);
    ASSERT_TRUE(oldAlarms);
    oldAlarms->First();
    ASSERT_FALSE(oldAlarms->Eof());
    // The archived message names the user who removed the lock.
    EXPECT_TRUE(oldAlarms->FieldByName("MESSAGE").AsString().contains("MEIER"));
    EXPECT_FALSE(UnlockRedundantSensor(1, Bravo, "0010", "MEIER"));  // not monitored
}
