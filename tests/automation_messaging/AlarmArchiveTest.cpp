/*
 * Checks three parts of alarm handling: reading and deleting archive rows, listing sensors by
 * alarm level, and the tick-driven behaviour of the pop-up. The archive tests write rows to a
 * table in a temporary folder and compare the messages that come back. The level tests build a
 * small station tree in memory and depend on a global flag that marks the workspace as loaded. The
 * pop-up tests run a ticker for a number of ticks and record what each step asked for.
 */
#include "automation/messaging/AlarmArchiveQuery.h"
#include "automation/messaging/AlarmLevelRows.h"
#include "automation/messaging/AlarmPopupTicks.h"
#include "core/base/DateHelpers.h"
#include "core/base/StationNumbers.h"
#include "core/db/WorkspaceTables.h"
#include "core/stations/StationTree.h"
#include "platform/table/Table.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class AlarmArchiveTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CreateAlarmArchiveTable(false, folder.path())); }

    // Opens the table anew for each row. The field values belong to the record begun by Append and
    // are stored by Post, so they have to be set between the two.
    void Add(double time, int id, int type, int workspace, const QString& station, const QString& sensor,
             const QString& message)
    {
        TTable table;
        table.DatabaseName = folder.path();
        table.TableName = QStringLiteral("OLDALARM");
        table.Open();
        table.Append();
        table.FieldByName("DATETIME").SetAsDateTime(time);
        table.FieldByName("ID").SetAsInteger(id);
        table.FieldByName("TYPE").SetAsInteger(type);
        table.FieldByName("WS_NR").SetAsInteger(workspace);
        table.FieldByName("STATION").SetAsString(station);
        table.FieldByName("SENSOR").SetAsString(sensor);
        table.FieldByName("MESSAGE").SetAsString(message);
        table.Post();
    }

    // Reduces the rows to their messages in the order read, so a comparison checks both selection
    // and sorting.
    QStringList Messages(const TAlarmArchiveFilter& filter)
    {
        std::vector<TAlarmArchiveRow> rows;
        EXPECT_TRUE(ReadAlarmArchive(folder.path(), filter, rows));
        QStringList messages;
        for (const TAlarmArchiveRow& row : rows)
            messages << row.Message;
        return messages;
    }

    // Three days of entries of several sources and types.
    void AddSample()
    {
        // The first two rows share ID 0, which the delete test relies on, and the last has type
        // 42, which none of the type filters lists.
        Add(day, 0, 1, 1, "0000000001", "0001", "redundant");
        Add(day + 0.5, 0, 0, 1, "", "", "popup acknowledged");
        Add(day + 1, 4, 100, 1, "0000000002", "0010", "station call");
        Add(day + 1.25, 5, 200, 2, "0000000001", "0001", "level");
        Add(day + 2, 6, 300, 1, "0000000001", "0002", "plausibility");
        Add(day + 2.5, 7, 42, 1, "0000000001", "0001", "unknown type");
    }

    QTemporaryDir folder;
    // A whole day number, that is midnight, so day + 0.5 is noon of 10 March.
    const double day = EncodeDate(2026, 3, 10);
};

TEST_F(AlarmArchiveTest, FiltersPickTheRowsNewestFirst)
{
    AddSample();
    struct TCase {
        const char* name;
        TAlarmArchiveFilter filter;
        QStringList expected;
    };
    TAlarmArchiveFilter byTime;
    byTime.ByTime = true;
    // Both ends are inclusive: "station call" lies exactly on Start and "plausibility" exactly on
    // End, and both are expected, while the row at day + 2.5 is not.
    byTime.Start = day + 1;
    byTime.End = day + 2;  // the end day's midnight, so later entries of that day stay out
    TAlarmArchiveFilter bySensor;
    // Workspace keeps its default here, which matches any workspace: "level" comes from workspace
    // 2, the other two hits from workspace 1.
    bySensor.BySource = true;
    bySensor.Station = "0000000001";
    bySensor.Sensor = "0001";
    TAlarmArchiveFilter byWorkspace;
    byWorkspace.BySource = true;
    // Station and sensor stay empty and so do not restrict the result.
    byWorkspace.Workspace = 2;
    TAlarmArchiveFilter othersOnly;
    othersOnly.ByType = true;
    // Type 0 stands for itself only; the row of type 42 is not counted among the others.
    othersOnly.Types = {0};
    TAlarmArchiveFilter everyType;
    everyType.ByType = true;
    everyType.Types = {0, 1, 100, 200, 300};
    const TCase cases[] = {
        {"no filter", {}, {"unknown type", "plausibility", "level", "station call", "popup acknowledged", "redundant"}},
        {"time range", byTime, {"plausibility", "level", "station call"}},
        {"station and sensor", bySensor, {"unknown type", "level", "redundant"}},
        {"workspace", byWorkspace, {"level"}},
        {"only others ticked", othersOnly, {"popup acknowledged"}},
        {"an unlisted type never passes", everyType,
         {"plausibility", "level", "station call", "popup acknowledged", "redundant"}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Messages(c.filter), c.expected) << c.name;
}

TEST_F(AlarmArchiveTest, DeletingFindsRowsByTimeNotByTheirSharedId)
{
    AddSample();
    std::vector<TAlarmArchiveRow> rows;
    ASSERT_TRUE(ReadAlarmArchive(folder.path(), {}, rows));
    // The second entry with ID 0 and two others; the first ID-0 row must stay.
    const std::vector<TAlarmArchiveRow> chosen = {rows[1], rows[3], rows[4]};
    // Rows arrive newest first, so index 4 is the second oldest. This confirms that the selection
    // holds the later of the two ID-0 rows before anything is deleted.
    ASSERT_EQ(chosen[2].Message, "popup acknowledged");
    EXPECT_TRUE(DeleteAlarmArchiveRows(folder.path(), chosen));
    EXPECT_EQ(Messages({}), QStringList({"unknown type", "level", "redundant"}));
}

TEST_F(AlarmArchiveTest, AMissingTableIsAFailureWithoutRows)
{
    QTemporaryDir empty;
    // Starts with one element, so the check for an empty list proves that a failed read clears
    // what the caller passed in.
    std::vector<TAlarmArchiveRow> rows = {{}};
    EXPECT_FALSE(ReadAlarmArchive(empty.path(), {}, rows));
    EXPECT_TRUE(rows.empty());
    EXPECT_FALSE(DeleteAlarmArchiveRows(empty.path(), {{}}));
}

TEST(AlarmArchiveInput, StationAndSensorNumbersAreFilledWithZeros)
{
    // Stations are filled to ten digits and sensors to four. Empty input stays empty and does not
    // become a row of zeros.
    EXPECT_EQ(PaddedStationInput("123"), "0000000123");
    EXPECT_EQ(PaddedSensorInput("7"), "0007");
    EXPECT_EQ(PaddedStationInput(""), "");
}

// ---- Alarm levels

class AlarmLevelRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // WorkspaceLoaded is global and shared with other tests, so its old value is kept here and
        // put back in TearDown.
        saved = WorkspaceLoaded[1];
        WorkspaceLoaded[1] = true;
        // The levels of the tree are workspace, region, station, sensor, and each node carries its
        // data object. The expected names and numbers of a row come from the ancestors of its
        // sensor node.
        TTreeNode* workspace = tree.AddChild(nullptr, "Net");
        auto ws = std::make_shared<TWS>();
        ws->Name = "Net";
        ws->Number = "1";
        workspace->SetData(ws);
        region = tree.AddChild(workspace, "All");
        auto all = std::make_shared<TGebiet>();
        all->Number = AllStationsRegionNumber;
        all->SortIndex = 999;
        region->SetData(all);
        TTreeNode* station = AddStation("0000000001", "Alpha");
        AddSensor(station, "0001", "Level", 2, 12.345f, 2);
        // Level 0 means no alarm: this sensor is missing from the listings below, even with the
        // operator Any.
        AddSensor(station, "0002", "Quiet", 0, 1, 0);
        TTreeNode* second = AddStation("0000000002", "Bravo");
        AddSensor(second, "0001", "Flow", 1, 3.5f, 0);
        AddSensor(second, "0003", "Rain", 3, 0.25f, 9);
    }
    void TearDown() override { WorkspaceLoaded[1] = saved; }

    TTreeNode* AddStation(const QString& number, const QString& name)
    {
        TTreeNode* node = tree.AddChild(region, name);
        auto station = std::make_shared<TMS>();
        station->Number = number;
        station->Name = name;
        node->SetData(station);
        return node;
    }
    void AddSensor(TTreeNode* station, const QString& number, const QString& name, int level, float value,
                   int decimals)
    {
        TTreeNode* node = tree.AddChild(station, name);
        auto sensor = std::make_shared<TSensor>();
        sensor->Number = number;
        sensor->Name = name;
        sensor->AlarmLevel = level;
        sensor->LastValue = value;
        sensor->PostDigits = decimals;
        node->SetData(sensor);
    }
    // Turns each row into "station/sensor value level", for example "Alpha/Level 12.35 2". The
    // three strings are filled in by one call, so a percent sign in a name is not taken for a
    // place marker.
    QStringList Listed(TLevelOperator op, int level)
    {
        QStringList listed;
        for (const TAlarmLevelRow& row : CollectAlarmLevelRows(tree, {op, level}))
            listed << QStringLiteral("%1/%2 %3 %4").arg(row.Station, row.Sensor, row.LastValue).arg(row.Level);
        return listed;
    }

    TStationTree tree;
    TTreeNode* region = nullptr;
    bool saved = false;
};

TEST_F(AlarmLevelRowsTest, OperatorsFilterAndTheMostSevereComesFirst)
{
    // Level 1 is the most severe and comes first. Any ignores the level passed with it, since
    // levels 2 and 3 are listed too. Values follow the sensor's decimals: 3.5 with none becomes 4,
    // and 0.25 with nine is shown with seven.
    EXPECT_EQ(Listed(TLevelOperator::Any, 1),
              QStringList({"Bravo/Flow 4 1", "Alpha/Level 12.35 2", "Bravo/Rain 0.2500000 3"}));
    EXPECT_EQ(Listed(TLevelOperator::AtMost, 2), QStringList({"Bravo/Flow 4 1", "Alpha/Level 12.35 2"}));
    EXPECT_EQ(Listed(TLevelOperator::AtLeast, 2), QStringList({"Alpha/Level 12.35 2", "Bravo/Rain 0.2500000 3"}));
    EXPECT_EQ(Listed(TLevelOperator::Equal, 3), QStringList({"Bravo/Rain 0.2500000 3"}));
    // A default filter also lists Bravo/Flow first, so the fields of rows[0] can be checked
    // against that sensor.
    const std::vector<TAlarmLevelRow> rows = CollectAlarmLevelRows(tree, {});
    EXPECT_EQ(rows[0].WorkspaceNumber, 1);
    EXPECT_EQ(rows[0].StationNumber, "0000000002");
    EXPECT_EQ(rows[0].SensorNumber, "0001");
    EXPECT_EQ(rows[0].Workspace, "Net");
}

TEST_F(AlarmLevelRowsTest, AnUnloadedWorkspaceListsNothing)
{
    // The tree still holds its nodes; the flag alone decides that they are left out.
    WorkspaceLoaded[1] = false;
    EXPECT_TRUE(CollectAlarmLevelRows(tree, {}).empty());
}

// ---- Pop-up ticks

struct TTickTrace {
    QString Colours;  // per tick: R red, N normal, - unchanged
    QList<int> Sounds;
    // 0 means the pop-up did not close, which cannot be confused with a tick because counting
    // starts at 1.
    int ClosedAt = 0;
};

// Runs up to the given number of ticks but stops after the one that asks for closing, so Colours
// may be shorter than ticks.
TTickTrace RunTicks(const TAlarmPopupSettings& settings, int ticks)
{
    TAlarmPopupTicker ticker(settings);
    TTickTrace trace;
    for (int n = 1; n <= ticks && trace.ClosedAt == 0; ++n) {
        const TAlarmPopupStep step = ticker.Tick();
        trace.Colours += step.Colour == TAlarmPopupStep::TColour::Alarm    ? 'R'
                         : step.Colour == TAlarmPopupStep::TColour::Normal ? 'N'
                                                                            : '-';
        if (!step.PlaySound.isEmpty())
            trace.Sounds << n;
        if (step.Close)
            trace.ClosedAt = n;
    }
    return trace;
}

TEST(AlarmPopupTicks, BlinkSoundAndCloseFollowTheTicks)
{
    // Odd ticks turn red and even ticks normal. Tick 10 closes and leaves the colour alone, hence
    // the dash, and the remaining ten ticks are not run.
    const TTickTrace blink = RunTicks({true, {}, 0, 0, 10}, 20);
    EXPECT_EQ(blink.Colours, "RNRNRNRNR-");
    EXPECT_EQ(blink.ClosedAt, 10);

    // An interval of 5 with two repeats sounds at ticks 5 and 10 and then stays quiet; the close
    // time 0 keeps the pop-up open for all 30 ticks.
    const TTickTrace everyFifth = RunTicks({false, "alarm.wav", 5, 2, 0}, 30);
    EXPECT_EQ(everyFifth.Sounds, QList<int>({5, 10}));
    EXPECT_EQ(everyFifth.ClosedAt, 0);

    // Interval 0 sounds on each tick until the three repeats are used up.
    EXPECT_EQ(RunTicks({false, "alarm.wav", 0, 3, 0}, 10).Sounds, QList<int>({1, 2, 3}));

    // Blinking is on and a sound is named, yet with a close time of -5 ten ticks bring no colour,
    // sound or close.
    const TTickTrace negative = RunTicks({true, "alarm.wav", 0, 0, -5}, 10);
    EXPECT_EQ(negative.Colours, "----------");
    EXPECT_TRUE(negative.Sounds.isEmpty());
    EXPECT_EQ(negative.ClosedAt, 0);
}

}  // namespace
