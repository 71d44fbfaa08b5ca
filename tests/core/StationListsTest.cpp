/*
 * Lists of sensors, stations and areas are read from a fixture workspace and compared as
 * "number=name" lines. The fixture tests refill one list member, so an empty list after a call
 * also proves that older lines were cleared. A refused request shows up in the return value and
 * not as a message; a message capture checks this where it matters. The last test feeds the line
 * sorter directly, without a workspace.
 */
#include "core/stations/StationLists.h"

#include "core/db/WorkspaceRows.h"
#include "core/stations/StationParams.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class StationListsTest : public ::testing::Test {
protected:
    TWorkspaceFixture ws;
    QStringList list;
};

}  // namespace

TEST_F(StationListsTest, SensorsInNumberOrderWithoutHiddenOnes)
{
    EXPECT_TRUE(ListStationSensors(ws.WorkspaceFolder(), "0000000002", list, 1));
    EXPECT_EQ(list, QStringList({"0002=Wind", "0010=Niederschlag"}));
    EXPECT_TRUE(ListStationSensors(ws.WorkspaceFolder(), "0000000003", list, 0));
    EXPECT_EQ(list, QStringList({"0001=Grundwasser"}));
}

TEST_F(StationListsTest, EmptyAndFilteredSensorTables)
{
    ws.AddStation("0000000004", "Delta");
    EXPECT_FALSE(ListStationSensors(ws.WorkspaceFolder(), "0000000004", list, 1));
    EXPECT_TRUE(list.isEmpty());

    TSsParameter p;
    InitSensorParams("0001", p);
    p.Hidden = 1;
    ws.AddSensor("0000000004", p);
    // True comes back although the one sensor is hidden, so the result doesn't say that the list
    // has lines.
    EXPECT_TRUE(ListStationSensors(ws.WorkspaceFolder(), "0000000004", list, 1));
    EXPECT_TRUE(list.isEmpty());

    TMessageCapture messages;
    EXPECT_FALSE(ListStationSensors(ws.WorkspaceFolder(), "0000000077", list, 1));
    // A number holding path parts is turned down as quietly as an unknown station.
    EXPECT_FALSE(ListStationSensors(ws.WorkspaceFolder(), "../0000000001", list, 1));
    EXPECT_TRUE(messages.Messages().isEmpty());
}

TEST_F(StationListsTest, StationsOfTheWorkspaceAndOfAnArea)
{
    TMsParameter p;
    ASSERT_TRUE(ReadStationParams(nullptr, ws.WorkspaceFolder(), "0000000001", 1, p));
    p.Hidden = 1;
    ASSERT_TRUE(WriteStationParams(ws.WorkspaceFolder(), "0000000001", p, 1));

    EXPECT_TRUE(ListStations(ws.WorkspaceFolder(), list, 1, ""));
    EXPECT_EQ(list, QStringList({"0000000002=Bravo", "0000000003=Charlie"}));
    // This area number filters nothing: both visible stations come back, as with the empty one.
    EXPECT_TRUE(ListStations(ws.WorkspaceFolder(), list, 1, "999999999999"));
    EXPECT_EQ(list.size(), 2);

    AddRegionMember(1, "0000000042", "000000000002");  // no longer in MS_DATEI
    EXPECT_TRUE(ListStations(ws.WorkspaceFolder(), list, 1, "000000000002"));
    EXPECT_EQ(list, QStringList({"0000000002=Bravo", "0000000003=Charlie"}));
    // A short area number is accepted too and finds 000000000001.
    EXPECT_TRUE(ListStations(ws.WorkspaceFolder(), list, 1, "1"));
    EXPECT_EQ(list, QStringList({"0000000002=Bravo"}));
    EXPECT_FALSE(ListStations(ws.WorkspaceFolder(), list, 1, "000000000077"));
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(StationListsTest, AreasLeaveOutTheAllStationsArea)
{
    EXPECT_TRUE(ListAreas(ws.WorkspaceFolder(), list, 1));
    EXPECT_EQ(list, QStringList({"000000000001=Nord", "000000000002=Sued"}));
}

TEST_F(StationListsTest, AnUnknownWorkspaceFolderIsStillRead)
{
    const QString copy = ws.ProgramFolder() + "/copy/";
    // QFile::copy makes no folders, so the target must exist first.
    QDir().mkpath(copy);
    for (const char* file : {"MS_DATEI.DB", "GB_DATEI.DB"})
        ASSERT_TRUE(QFile::copy(ws.WorkspaceFolder() + file, copy + file));
    TMessageCapture messages;
    EXPECT_TRUE(ListAreas(copy, list, 0));
    EXPECT_EQ(list.size(), 2);
    EXPECT_TRUE(ListStations(copy, list, 0, ""));
    EXPECT_EQ(list.size(), 3);
    EXPECT_TRUE(messages.Messages().isEmpty());
}

TEST(StationListLines, SortedIgnoringCaseWithoutDuplicates)
{
    // "0002=a" and "0002=A" count as one line, and the spelling that came first stays.
    QStringList lines = {"0010=b", "0002=a", "0002=A", "0001=z"};
    SortListLines(lines);
    EXPECT_EQ(lines, QStringList({"0001=z", "0002=a", "0010=b"}));
}
