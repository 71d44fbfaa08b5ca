/*
 * These tests build a small station tree in memory and check which sensors CollectAlarmLevelRows
 * lists and in what order. The tree holds one workspace, one region, two stations and four sensors
 * with different levels and decimals. Listed turns each row into one line of text, so a single
 * comparison covers names, value format, level and order. Collection also depends on the global
 * WorkspaceLoaded flag of workspace 1, which SetUp switches on and TearDown puts back.
 */
#include "shell/AlarmLevels.h"
#include "core/base/StationNumbers.h"
#include "core/stations/StationTree.h"

#include <gtest/gtest.h>

namespace {

// ---- Alarm levels

class AlarmLevelRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = WorkspaceLoaded[1];
        WorkspaceLoaded[1] = true;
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
        // Level 0 means no alarm here: this sensor appears in no expected list, not even under Any
        // or AtMost 2.
        AddSensor(station, "0002", "Quiet", 0, 1, 0);
        TTreeNode* second = AddStation("0000000002", "Bravo");
        AddSensor(second, "0001", "Flow", 1, 3.5f, 0);
        AddSensor(second, "0003", "Rain", 3, 0.25f, 9);
    }
    void TearDown() override { WorkspaceLoaded[1] = saved; }

    // Hangs the station below region, which SetUp must have created first, and returns the node so
    // that sensors can be added to it.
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
    QStringList Listed(TLevelOperator op, int level)
    {
        QStringList listed;
        // The first arg call takes three strings and fills %1 to %3, so LastValue arrives here
        // already formatted; the second call puts the level into %4.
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
    // Any ignores the given level 1 and lists levels 2 and 3 as well. Level 1 is the most severe
    // and comes first. Values are rounded to the sensor's decimals: 3.5 with none gives 4, 12.345
    // with two gives 12.35, and the nine asked for by Rain end at seven.
    EXPECT_EQ(Listed(TLevelOperator::Any, 1),
              QStringList({"Bravo/Flow 4 1", "Alpha/Level 12.35 2", "Bravo/Rain 0.2500000 3"}));
    EXPECT_EQ(Listed(TLevelOperator::AtMost, 2), QStringList({"Bravo/Flow 4 1", "Alpha/Level 12.35 2"}));
    EXPECT_EQ(Listed(TLevelOperator::AtLeast, 2), QStringList({"Alpha/Level 12.35 2", "Bravo/Rain 0.2500000 3"}));
    EXPECT_EQ(Listed(TLevelOperator::Equal, 3), QStringList({"Bravo/Rain 0.2500000 3"}));
    const std::vector<TAlarmLevelRow> rows = CollectAlarmLevelRows(tree, {});
    // The first row is Bravo's Flow with level 1, although Alpha was added to the tree before it.
    EXPECT_EQ(rows[0].WorkspaceNumber, 1);
    EXPECT_EQ(rows[0].StationNumber, "0000000002");
    EXPECT_EQ(rows[0].SensorNumber, "0001");
    EXPECT_EQ(rows[0].Workspace, "Net");
}

TEST_F(AlarmLevelRowsTest, AnUnloadedWorkspaceListsNothing)
{
    WorkspaceLoaded[1] = false;
    EXPECT_TRUE(CollectAlarmLevelRows(tree, {}).empty());
}

}  // namespace
