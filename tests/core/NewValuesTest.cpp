// The new-value road: current values, alarm levels crossed up and down on upper and lower
// levels, the alarm-list entries they make, the station's level, script events, live virtual
// sensors, workspaces loaded on demand and values handed in from worker threads.

#include "core/series/NewValues.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "core/db/DatabaseSessions.h"
#include "core/series/NewValueServices.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationRows.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "platform/table/Table.h"
#include "tests/core/WorkspaceFixture.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace {

// The parts of an alarm-list entry that the tests compare. Notify is the destination taken from
// the limit's up or down list, 0 for none.
struct TEntry {
    int Type;
    QString Station;
    QString Sensor;
    QString Text;
    int Notify;
    int Store;
};

// One call of a script handler. Kind is 1 for an instantaneous value and 0 for a stored one.
struct TEvent {
    QString Station;
    QString Sensor;
    double Value;
    int Kind;
};

// Implements all five services the new-value code calls, and records the calls instead of showing
// anything. One object behind all of them lets a test compare entries, refreshes and events after
// a single ProcessNewValue().
class TFakeServices : public IAlarmListService,
                      public IAlarmLevelBrowserService,
                      public INewValueViewService,
                      public INewValueScriptService,
                      public ILiveVirtualSensorService {
public:
    std::vector<TEntry> entries;  // type 200 only
    int browserRefreshes = 0;
    int mapRefreshes = 0;
    int windowRefreshes = 0;
    QThread* entryThread = nullptr;
    QStringList registrations;
    std::vector<std::pair<QString, TEvent>> events;  // registration, event

    // Notes the calling thread for every entry but keeps only those of type 200, so other kinds of
    // entries do not disturb the counts.
    void AddAlarmListEntry(int alarmType, int, double, int, const QString& station, const QString& sensor,
                           const QString& message, int, int notifyAddress, int store) override
    {
        entryThread = QThread::currentThread();
        if (alarmType == 200)
            entries.push_back({alarmType, station, sensor, message, notifyAddress, store});
    }
    void RefreshList() override { ++browserRefreshes; }
    void RefreshMap() override { ++mapRefreshes; }
    void RefreshSensorValue(QObject*, const TSensor&) override { ++windowRefreshes; }
    // Each handler holds its own copy of the registration text, so a recorded event tells which
    // registration was called.
    std::vector<TNewValueRegistration> NewValueHandlers() override
    {
        std::vector<TNewValueRegistration> list;
        for (const QString& text : registrations)
            list.push_back({text, [this, text](const QString& station, const QString& sensor, double value, double,
                                               int kind) { events.push_back({text, {station, sensor, value, kind}}); }});
        return list;
    }
    // Doubling makes a computed value easy to tell from its input. Sensor 0021 throws, to show
    // that one failed computation does not stop the others.
    float CalcLiveValue(const TSsParameter& p, int, const QString&, const QString&, float input) override
    {
        if (p.Nr == "0021")
            throw std::runtime_error("cannot compute");
        return input * 2;
    }
    // Forgets what was recorded but keeps the registrations, so a test can go on with the same
    // handlers.
    void Clear()
    {
        entries.clear();
        browserRefreshes = mapRefreshes = windowRefreshes = 0;
        events.clear();
    }
};

// Whole hours on one fixed day; a larger hour is always a newer value.
double T(int hour)
{
    return EncodeDate(2024, 6, 1) + hour / 24.0;
}

// The full form of the station number, ten digits. Tests also pass "1" and expect it to be found
// under this number.
const QString Station = "0000000001";

// Writes the sensors to a temporary workspace and puts the fake behind the services. Each test
// calls Load() itself, because some add further sensors first and one needs the workspace left
// unloaded.
class NewValuesTest : public ::testing::Test {
protected:
    TWorkspaceFixture ws;
    TStationTree tree;
    TFakeServices fake;
    QStringList logLines;
    TProgramLogSink previousLog;

    void SetUp() override
    {
        // Sensors 0003 and 0004 of station 1 with the levels 10 and 8 (upper), 2 and 1 (lower).
        for (const char* number : {"0003", "0004"}) {
            TSsParameter p;
            InitSensorParams(number, p);
            p.Name = "Level";
            p.Unit = "cm";
            p.Decimals = 1;
            p.LimitCount = 4;
            // Kind 0 is an upper limit and 1 a lower one. Only the first LimitCount entries of
            // these arrays are in use; the last two are padding.
            p.LimitKind = {{0, 0, 1, 1, 0, 0}};
            p.LimitValue = {{10, 8, 2, 1, 0, 0}};
            // Tens digit 1 marks a rising value and 2 a falling one, the units digit the limit, so
            // 22 means limit 8 crossed downward.
            p.LimitNotifyUp = {{11, 12, 13, 14, 0, 0}};
            p.LimitNotifyDown = {{21, 22, 23, 24, 0, 0}};
            p.LimitText = {{"L1", "L2", "L3", "L4", "", ""}};
            p.NotifyAllLimits = 1;
            ws.AddSensor(Station, p);
            WriteLimitTexts(ws.StationFolder(Station), p);
        }
        TService<IAlarmListService>::Register(&fake);
        TService<IAlarmLevelBrowserService>::Register(&fake);
        TService<INewValueViewService>::Register(&fake);
        TService<INewValueScriptService>::Register(&fake);
        TService<ILiveVirtualSensorService>::Register(&fake);
        SetMainStationTree(&tree);
        SetLanguageOffset(EnglishOffset);
        previousLog = SetProgramLogSink([this](const QString& line) { logLines << line; });
    }
    // The services, the tree pointer and the log sink all refer to members of this fixture and are
    // reset before those members go.
    void TearDown() override
    {
        SetProgramLogSink(previousLog);
        SetLanguageOffset(GermanOffset);
        SetMainStationTree(nullptr);
        TService<IAlarmListService>::Register(nullptr);
        TService<IAlarmLevelBrowserService>::Register(nullptr);
        TService<INewValueViewService>::Register(nullptr);
        TService<INewValueScriptService>::Register(nullptr);
        TService<ILiveVirtualSensorService>::Register(nullptr);
    }

    void Load(bool onDemand = false)
    {
        // Set on every call, so a test that loads on demand does not affect the next one.
        ProgramOptions.Load_Cfg_On_Demand = onDemand;
        AddWorkspaceNode(&tree, TWorkspaceFixture::Workspace);
    }
    // Gives nullptr when the tree has no such sensor.
    TSensor* Sensor(const QString& station, const QString& sensor)
    {
        TTreeNode* node = FindSensorNode(tree, 1, station, sensor);
        return node ? node->DataAs<TSensor>() : nullptr;
    }
    // Needs a loaded workspace, since the node is used without a check.
    TMS* StationObject() { return FindStationNode(tree, 1, Station)->DataAs<TMS>(); }
    // The common start of the alarm texts, with one decimal and the unit cm as SetUp() stores
    // them. For 9 it begins "Value 9.0 [cm][".
    static QString Head(double value, double time)
    {
        return QStringLiteral("Value %1 [cm][%2 %3] ")
            .arg(QString::number(value, 'f', 1), FormatDateUser(time), FormatTimeUser(time));
    }
};

// Level 1 is the most severe and 0 means none. Direction tells the side: 0 for upper limits, 1 for
// lower ones.
TEST(AlarmLevels, LevelsAndCrossingsOfUpperAndLowerLimits)
{
    const float levels[] = {10, 8, 2, 1};
    const int types[] = {0, 0, 1, 1};
    struct TCase {
        float value;
        int level;
        int direction;
        float hit;
    };
    // A value equal to a limit has already reached it: 10 gives level 1 and 2 gives level 2 on the
    // lower side. The lower limits count the other way, so 0.5 is level 1 and 1.5 only level 2.
    for (const TCase& c : {TCase{9, 2, 0, 8}, TCase{11, 1, 0, 10}, TCase{10, 1, 0, 10}, TCase{1.5f, 2, 1, 2},
                           TCase{2, 2, 1, 2}, TCase{0.5f, 1, 1, 1}, TCase{5, 0, 0, 0}}) {
        SCOPED_TRACE(c.value);
        const TAlarmLevelResult r = EvaluateLevels(levels, types, 4, false, c.value, 0, true);
        EXPECT_EQ(r.Level, c.level);
        EXPECT_EQ(r.Direction, c.direction);
        // Without a level there is no limit that was hit, so the field is not compared.
        if (c.level) {
            EXPECT_EQ(r.HitLimit, c.hit);
        }
        EXPECT_EQ(r.UpperCount, 2);
        EXPECT_TRUE(r.Crossed.empty());  // no previous value: no crossings
    }
    struct TCrossing {
        float from;
        float to;
        std::vector<float> crossed;
    };
    // A limit is crossed when the value changes from not reaching it to reaching it, or back. So 7
    // to 8 crosses 8, but 8 to 9 does not, because 8 was already reached. In the same way 1.5 to 2
    // stays within the lower limit 2, and 2 to 3 leaves it.
    for (const TCrossing& c : {TCrossing{7, 11, {10, 8}}, TCrossing{11, 7, {10, 8}}, TCrossing{8, 9, {}},
                               TCrossing{7, 8, {8}}, TCrossing{3, 2, {2}}, TCrossing{2, 3, {2}},
                               TCrossing{1.5f, 2, {}}, TCrossing{0.5f, 5, {2, 1}}, TCrossing{5, 5, {}}}) {
        SCOPED_TRACE(QStringLiteral("%1 -> %2").arg(c.from).arg(c.to).toStdString());
        const TAlarmLevelResult r = EvaluateLevels(levels, types, 4, true, c.to, c.from, c.to > c.from);
        EXPECT_EQ(r.Crossed, c.crossed);
    }
}

TEST(AlarmLevels, ScalingAndMostSevereChild)
{
    TSensor s;
    s.RawA = 1;
    s.ScaleA = 1;
    s.RefOp = 2;
    s.RefValue = 100;
    // This reference mode subtracts the value from the reference: 100 - 30 = 70.
    EXPECT_FLOAT_EQ(ApplySensorScaling(s, 30), 70);
    s.RefOp = 0;
    s.RawA = 2;
    s.RawB = 1;
    s.ScaleA = 0.5f;
    s.OffsetB = 3;
    // 2 * 10 + 1 = 21, halved to 10.5, plus 3 gives 13.5. With RefOp at 0 the reference value,
    // still 100, plays no part.
    EXPECT_FLOAT_EQ(ApplySensorScaling(s, 10), 13.5f);

    TStationTree tree;
    TTreeNode* station = tree.AddChild(nullptr, "station");
    EXPECT_EQ(GetMostSevereChildLevel(station), 0);
    for (int level : {0, 3, 2, 0}) {
        auto sensor = std::make_shared<TSensor>();
        sensor->AlarmLevel = level;
        tree.AddChild(station, "sensor")->SetData(sensor);
    }
    // The smallest level above 0 wins, so 2 comes before 3, and the sensors at 0 are passed over.
    EXPECT_EQ(GetMostSevereChildLevel(station), 2);
}

// A registration is made of fixed columns: two characters for the workspace, ten for the station
// and four for the sensor.
TEST(AlarmLevels, RegistrationsMatchWorkspaceStationAndSensor)
{
    struct TCase {
        const char* registration;
        int workspace;
        bool matches;
    };
    // Missing or blank columns match everything, and numbers match with or without their leading
    // zeros. A workspace that is no number counts as 0.
    for (const TCase& c : {TCase{" 1", 1, true}, TCase{"01", 1, true}, TCase{" 2", 1, false},
                           TCase{" 1" "0000000001" "0003", 1, true}, TCase{" 1" "1         " "3   ", 1, true},
                           TCase{" 1" "0000000002" "    ", 1, false}, TCase{" 1" "          " "0003", 1, true},
                           TCase{" 1" "          " "0004", 1, false}, TCase{"xx", 0, true}}) {
        SCOPED_TRACE(c.registration);
        EXPECT_EQ(NewValueHandlerMatches(c.registration, c.workspace, "0000000001", "0003"), c.matches);
    }
}

TEST_F(NewValuesTest, StoredValuesSetTheLevelAndReportCrossedLimits)
{
    Load();
    TSensor* s = Sensor(Station, "3");
    ASSERT_NE(s, nullptr);

    // The first value: no crossings, but the level in force gives one entry.
    ProcessNewValue(1, "1", "3", 9, T(1), false, false);
    // Station "1" and sensor "3" were given in short form, and the value still reached sensor
    // 0003.
    EXPECT_FLOAT_EQ(s->LastValue, 9);
    EXPECT_EQ(s->LastTime, T(1));
    EXPECT_EQ(s->AlarmLevel, 2);
    EXPECT_EQ(s->AlarmDirection, 0);
    EXPECT_EQ(StationObject()->AlarmLevel, 2);
    ASSERT_EQ(fake.entries.size(), 1u);
    EXPECT_EQ(fake.entries[0].Text, Head(9, T(1)) + ">= Upper limit 8.0 (Alarm level: 2) L2");
    EXPECT_EQ(fake.entries[0].Station, Station);
    EXPECT_EQ(fake.entries[0].Sensor, "0003");
    // The up destination of the second limit, 8, since 9 has reached that one but not 10.
    EXPECT_EQ(fake.entries[0].Notify, 12);
    EXPECT_EQ(fake.entries[0].Store, 1);
    EXPECT_EQ(fake.browserRefreshes, 1);
    EXPECT_EQ(fake.mapRefreshes, 1);

    // Equal and earlier times are dropped; nothing is reported.
    fake.Clear();
    // 50 would give level 1 if it were accepted, so a value let through by mistake could not go
    // unnoticed.
    ProcessNewValue(1, Station, "0003", 50, T(1), false, false);
    ProcessNewValue(1, Station, "0003", 50, T(0), false, false);
    EXPECT_FLOAT_EQ(s->LastValue, 9);
    EXPECT_TRUE(fake.entries.empty());

    // Falling from 11 to 7 crosses 10 and 8: texts are made from the last crossed limit, and the
    // entries are added last to first, so the entry for 10 is added first.
    ProcessNewValue(1, Station, "0003", 11, T(2), false, false);
    // From 9 to 11 only the limit 10 is crossed; 8 was reached before.
    ASSERT_EQ(fake.entries.size(), 1u);
    EXPECT_EQ(fake.entries[0].Text, Head(11, T(2)) + ">= Upper limit 10.0 (Alarm level: 1) L1");
    EXPECT_EQ(fake.entries[0].Notify, 11);
    fake.Clear();
    ProcessNewValue(1, Station, "0003", 7, T(3), false, false);
    EXPECT_EQ(s->AlarmLevel, 0);
    EXPECT_EQ(StationObject()->AlarmLevel, 0);
    ASSERT_EQ(fake.entries.size(), 2u);
    // At level 0 the text leaves out the "(Alarm level: ...)" part.
    EXPECT_EQ(fake.entries[0].Text, Head(7, T(3)) + "< Upper limit 10.0 L1");
    EXPECT_EQ(fake.entries[0].Notify, 21);
    EXPECT_EQ(fake.entries[1].Text, Head(7, T(3)) + "< Upper limit 8.0 L2");
    EXPECT_EQ(fake.entries[1].Notify, 22);
    // Two entries but one refresh: the map is redrawn once for the value, not for each crossed
    // limit.
    EXPECT_EQ(fake.mapRefreshes, 1);

    // Downward through the lower limits and back up.
    fake.Clear();
    ProcessNewValue(1, Station, "0003", 0.5f, T(4), false, false);
    EXPECT_EQ(s->AlarmLevel, 1);
    EXPECT_EQ(s->AlarmDirection, 1);
    ASSERT_EQ(fake.entries.size(), 2u);
    // Both texts name level 1, the level after the change, although the limit 2 alone would mean
    // level 2. The entries come in the order the falling value passes the limits, 2 before 1.
    EXPECT_EQ(fake.entries[0].Text, Head(0.5, T(4)) + "<= Lower limit 2.0 (Alarm level: 1) L3");
    EXPECT_EQ(fake.entries[1].Text, Head(0.5, T(4)) + "<= Lower limit 1.0 (Alarm level: 1) L4");
    EXPECT_EQ(fake.entries[1].Notify, 24);
    fake.Clear();
    ProcessNewValue(1, Station, "0003", 1.5f, T(5), false, false);
    // 1.5 is above the limit 1 again but still below 2, so the alarm eases to level 2 and does not
    // end.
    EXPECT_EQ(s->AlarmLevel, 2);
    ASSERT_EQ(fake.entries.size(), 1u);
    EXPECT_EQ(fake.entries[0].Text, Head(1.5, T(5)) + "> Lower limit 1.0 (Alarm level: 2) L4");
    // Rising out of a lower limit uses the up destination, even though the alarm itself is on the
    // lower side.
    EXPECT_EQ(fake.entries[0].Notify, 14);
}

TEST_F(NewValuesTest, WithoutNotifyingAllLimitsOnlyTheFirstEntryNotifies)
{
    Load();
    TSensor* s = Sensor(Station, "0003");
    // SetUp() stores sensors that notify for all limits; this changes only the loaded sensor.
    s->NotifyMode = 0;
    // Gives a previous value below both upper limits, so the step to 11 crosses 8 and 10 together.
    ProcessNewValue(1, Station, "0003", 7, T(1), false, false);
    fake.Clear();
    ProcessNewValue(1, Station, "0003", 11, T(2), false, false);
    ASSERT_EQ(fake.entries.size(), 2u);
    // Added from the last to the first: 8 without a destination, then 10 with it.
    EXPECT_TRUE(fake.entries[0].Text.contains("Upper limit 8.0"));
    EXPECT_EQ(fake.entries[0].Notify, 0);
    EXPECT_TRUE(fake.entries[1].Text.contains("Upper limit 10.0"));
    EXPECT_EQ(fake.entries[1].Notify, 11);
}

TEST_F(NewValuesTest, StationLevelIsTheMostSevereOfItsSensorsAndQuietValuesReportNothing)
{
    Load();
    // A bare QObject is enough as the window, because the fake only counts the refreshes.
    QObject window;
    StationObject()->CurrentValueWindow = &window;
    // The last argument marks a quiet value: levels are still worked out, but entries, map and
    // browser stay untouched.
    ProcessNewValue(1, Station, "0003", 9, T(1), false, true);
    ProcessNewValue(1, Station, "0004", 12, T(1), false, true);
    EXPECT_EQ(Sensor(Station, "0003")->AlarmLevel, 2);
    EXPECT_EQ(Sensor(Station, "0004")->AlarmLevel, 1);
    // 0003 has level 2 and 0004, at 12, has level 1; the station takes the lower number.
    EXPECT_EQ(StationObject()->AlarmLevel, 1);
    EXPECT_TRUE(fake.entries.empty());
    EXPECT_EQ(fake.mapRefreshes, 0);
    EXPECT_EQ(fake.browserRefreshes, 0);
    EXPECT_EQ(fake.windowRefreshes, 2);  // the current-values window follows quiet values too

    ProcessNewValue(1, Station, "0004", 5, T(2), false, false);
    // 0004 is back to normal, so the station falls back to the level 2 of 0003 and not to 0.
    EXPECT_EQ(StationObject()->AlarmLevel, 2);
    EXPECT_EQ(fake.mapRefreshes, 1);
    // A sensor without levels changes nothing.
    fake.Clear();
    ProcessNewValue(1, Station, "0001", 99, T(3), false, false);
    EXPECT_FLOAT_EQ(Sensor(Station, "0001")->LastValue, 99);
    EXPECT_EQ(Sensor(Station, "0001")->AlarmLevel, 0);
    EXPECT_EQ(StationObject()->AlarmLevel, 2);
    EXPECT_TRUE(fake.entries.empty());
}

// The current-values window shows every new value, of a sensor without alarm levels too.
TEST_F(NewValuesTest, CurrentValuesWindowFollowsASensorWithoutLevels)
{
    Load();
    QObject window;
    StationObject()->CurrentValueWindow = &window;
    ProcessNewValue(1, Station, "0001", 7.26f, T(1), false, false);
    ProcessNewValue(1, Station, "0001", 7.5f, T(2), false, true);
    EXPECT_EQ(fake.windowRefreshes, 2);
    EXPECT_EQ(Sensor(Station, "0001")->AlarmLevel, 0);
    EXPECT_TRUE(fake.entries.empty());
}

TEST_F(NewValuesTest, InstantaneousValuesAndScriptEvents)
{
    Load();
    // Only the first and third match: the second names another workspace and the fourth another
    // station.
    fake.registrations = {" 1", " 2", " 1" "0000000001" "0003", " 1" "0000000002" "    "};
    ProcessNewValue(1, "1", "3", 42, T(1), true, false);
    TSensor* s = Sensor(Station, "0003");
    EXPECT_FLOAT_EQ(s->LastMomValue, 42);
    EXPECT_EQ(s->LastMomTime, T(1));
    // An instantaneous value has its own value and time fields and leaves those of the stored
    // value alone.
    EXPECT_EQ(s->LastTime, 0);
    EXPECT_EQ(s->AlarmLevel, 0);  // levels are checked for stored values only
    ASSERT_EQ(fake.events.size(), 2u);
    EXPECT_EQ(fake.events[0].first, " 1");
    EXPECT_EQ(fake.events[1].first, " 1" "0000000001" "0003");
    EXPECT_EQ(fake.events[1].second.Station, Station);
    EXPECT_EQ(fake.events[1].second.Sensor, "0003");
    EXPECT_EQ(fake.events[1].second.Value, 42);
    EXPECT_EQ(fake.events[1].second.Kind, 1);

    fake.Clear();
    ProcessNewValue(1, Station, "0003", 43, T(1), true, false);  // not newer
    EXPECT_TRUE(fake.events.empty());
    // The time T(1) was already used by the instantaneous value. It is still accepted here,
    // because stored values are compared only with the last stored time.
    ProcessNewValue(1, Station, "0003", 5, T(1), false, false);
    ASSERT_EQ(fake.events.size(), 2u);
    EXPECT_EQ(fake.events[0].second.Kind, 0);
}

// Four virtual sensors depend on the same input, but only 0020 meets every condition: it is live,
// not of the ETA type, and its computation succeeds.
TEST_F(NewValuesTest, LiveVirtualSensorsTakeTheirValueFromTheNewInput)
{
    for (const char* number : {"0020", "0021", "0022", "0023"}) {
        TSsParameter p;
        InitSensorParams(number, p);
        p.VirtualType = QString(number) == "0022" ? vtEta : vtFormula;
        ws.AddSensor("0000000002", p);
    }
    {
        // One link row for each virtual sensor, with both ends written as station/sensor.
        TTable links;
        links.DatabaseName = ws.WorkspaceFolder();
        links.TableName = "SS_TO_VS";
        links.Open();
        for (const char* target : {"0020", "0021", "0022", "0023"}) {
            links.Append();
            links.FieldByName("SOURCE").SetAsString(Station + "/0003");
            links.FieldByName("VIRTUAL").SetAsString(QString("0000000002/") + target);
            links.Post();
        }
    }
    Load();
    for (const char* number : {"0020", "0021", "0022"})
        Sensor("0000000002", number)->LiveMap = true;  // 0023 is not live

    ProcessNewValue(1, Station, "0003", 4, T(1), false, false);
    // The fake doubles the input 4. The result is stored under the input's own time.
    EXPECT_FLOAT_EQ(Sensor("0000000002", "0020")->LastValue, 8);
    EXPECT_EQ(Sensor("0000000002", "0020")->LastTime, T(1));
    EXPECT_EQ(Sensor("0000000002", "0021")->LastTime, 0);  // its computation failed
    EXPECT_EQ(Sensor("0000000002", "0022")->LastTime, 0);  // ETA sensors are not computed live
    EXPECT_EQ(Sensor("0000000002", "0023")->LastTime, 0);
    ProcessNewValue(1, Station, "0003", 5, T(2), true, false);
    EXPECT_FLOAT_EQ(Sensor("0000000002", "0020")->LastMomValue, 10);
    EXPECT_EQ(Sensor("0000000002", "0020")->LastMomTime, T(2));
    // The instantaneous input went to the instantaneous fields, so the stored 8 from before
    // remains.
    EXPECT_FLOAT_EQ(Sensor("0000000002", "0020")->LastValue, 8);
}

TEST_F(NewValuesTest, WorkspaceNotYetLoadedIsLoadedAndUnknownSensorsAreLogged)
{
    Load(true);
    // Makes sure the workspace is really unloaded, or the load by ProcessNewValue() would prove
    // nothing.
    ASSERT_FALSE(WorkspaceLoaded[1]);
    ProcessNewValue(1, Station, "0003", 9, T(1), false, false);
    EXPECT_TRUE(WorkspaceLoaded[1]);
    ASSERT_NE(Sensor(Station, "0003"), nullptr);
    EXPECT_EQ(Sensor(Station, "0003")->AlarmLevel, 2);
    EXPECT_EQ(fake.entries.size(), 1u);

    logLines.clear();
    // Four values without a target: an unknown sensor, an unknown station, a workspace that was
    // not set up and a station name that is no number. Each gives one log line and no exception.
    ProcessNewValue(1, Station, "0099", 9, T(1), false, false);
    ProcessNewValue(1, "0000000077", "0001", 9, T(1), false, false);
    ProcessNewValue(7, Station, "0003", 9, T(2), false, false);
    ProcessNewValue(1, "../x", "0003", 9, T(2), false, false);
    EXPECT_EQ(logLines.size(), 4);
    // The last two calls used T(2), so a value that reached the real sensor by mistake would show
    // here.
    EXPECT_EQ(Sensor(Station, "0003")->LastTime, T(1));
}

TEST_F(NewValuesTest, ValuesFromWorkerThreadsAreHandledInTheUserInterfaceThreadInOrder)
{
    Load();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // The values are 5, 5, 9, 5, 5, so both crossings depend on the order being kept.
        for (int hour = 1; hour <= 5; ++hour)
            ProcessNewValue(1, Station, "0003", hour == 3 ? 9 : 5, T(hour), false, false);
        done = true;
    });
    // This thread has to process events while the worker runs, since the values are handled here.
    // Joining the worker first would leave nobody to serve them.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    // The recorded thread is that of the last entry, which must be the application's own and not
    // the worker's.
    EXPECT_EQ(fake.entryThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(Sensor(Station, "0003")->LastTime, T(5));
    EXPECT_EQ(Sensor(Station, "0003")->AlarmLevel, 0);
    // 5 -> 9 crosses 8 upward, 9 -> 5 crosses it downward.
    ASSERT_EQ(fake.entries.size(), 2u);
    EXPECT_TRUE(fake.entries[0].Text.startsWith(Head(9, T(3))));
    EXPECT_TRUE(fake.entries[1].Text.startsWith(Head(5, T(4))));
}

// The program closes: a worker's value that reaches the closed hand-over (the closing thread no
// longer serves it) waits for the closing thread, which gives it its alarm levels before the tree
// and the alarm list go.
TEST_F(NewValuesTest, AWorkersValueStoredOnTheWayOutReachesTheAlarmLevels)
{
    Load();
    // The switch is global, so it is opened again below for the tests that follow.
    SetNewValueHandoverOpen(false);
    std::thread worker([] {
        ProcessNewValue(1, Station, "0003", 5, T(1), false, false);
        ProcessNewValue(1, Station, "0003", 9, T(2), false, false);
    });
    worker.join(); // the worker never waits on the closing thread
    // The worker has finished, yet nothing has been reported: its values are only waiting.
    EXPECT_TRUE(fake.entries.empty());
    ProcessLeftNewValues();
    SetNewValueHandoverOpen(true);
    EXPECT_EQ(Sensor(Station, "0003")->LastTime, T(2));
    EXPECT_EQ(Sensor(Station, "0003")->AlarmLevel, 2);
    // The waiting values are handled in order: 5 gives no level, then 9 crosses the limit 8, which
    // makes the one entry.
    ASSERT_EQ(fake.entries.size(), 1u);
    EXPECT_TRUE(fake.entries[0].Text.startsWith(Head(9, T(2))));
}

// The first flag of FormatAlarmMessage says whether the value rises, the second whether the limit
// is an upper one. The number after them picks the limit text, here index 2.
TEST(AlarmLevels, MessageNumberFormat)
{
    TSensor s;
    s.Unit = "mm";
    TSsParameter p;
    p.LimitText[2] = "flood";
    SetLanguageOffset(EnglishOffset);
    const double t = EncodeDate(2024, 1, 2);
    const QString time = FormatDateUser(t) + " " + FormatTimeUser(t);
    // Without decimals 2.4 is shown as 2 and the limit as 3.
    s.PostDigits = 0;
    s.AlarmLevel = 0;
    EXPECT_EQ(FormatAlarmMessage(s, p, t, false, false, 2, 2.4f, 3),
              "Value 2 [mm][" + time + "] <= Lower limit 3 flood");
    // More decimals than six are cut to six, as the expected 2.500000 shows.
    s.PostDigits = 9;
    s.AlarmLevel = 2;
    EXPECT_EQ(FormatAlarmMessage(s, p, t, true, false, 2, 2.5f, 3),
              "Value 2.500000 [mm][" + time + "] > Lower limit 3.000000 (Alarm level: 2) flood");
    SetLanguageOffset(GermanOffset);
}

}  // namespace
