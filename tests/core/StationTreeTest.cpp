/*
 * Builds a small station tree by hand and checks how it shares objects between nodes, sorts,
 * finds, removes and presents them as a Qt item model. A fixture fills one workspace before each
 * test, then copies one station under two further regions, so that a single station object hangs
 * on several nodes. Many of the calls take only a workspace number and depend on process-wide
 * state: the registered main tree, the workspace arrays and the sort option. The fixture therefore
 * sets that state before adding stations and resets it after each test.
 */
#include "core/base/ProgramOptions.h"
#include "core/stations/StationTree.h"

#include <gtest/gtest.h>

namespace {

// A tree with workspace 3: the all-stations region with stations 0000000001 ("Beta") and
// 0000000123 ("Alpha", sensors 0007 and 0010), and two regions listing station 0000000123.
class StationTreeTest : public ::testing::Test {
protected:
    TStationTree tree;
    TTreeNode* wsNode = nullptr;
    TTreeNode* all = nullptr;
    TTreeNode* north = nullptr;
    TTreeNode* south = nullptr;
    std::shared_ptr<TMS> alpha;

    void SetUp() override
    {
        // Texts begin with the name while this is true, as in "Alpha / 0000000123". The expected
        // strings in most tests depend on it.
        ProgramOptions.Tree_Text_Sort = true;
        // AddStationNode and AddSensorNode receive a workspace number but no tree, so the tree has
        // to be registered before they run.
        SetMainStationTree(&tree);
        WorkspacePaths[3] = "/data/ws3/";
        WorkspaceInTree[3] = true;
        // Without this flag AddStationNode returns null, and the dereference of alphaNode below
        // would crash.
        WorkspaceLoaded[3] = true;

        auto ws = std::make_shared<TWS>();
        ws->Name = "Netz";
        ws->Number = "3";
        wsNode = InsertTopNodeSorted(tree, ws->Name, ws->Number, true);
        wsNode->SetData(ws);
        all = AddRegion(AllStationsRegionNumber, "All", 999);
        north = AddRegion("000000000001", "North", 0);
        south = AddRegion("000000000002", "South", 1);

        TMsParameter p;
        InitStationParams("0000000123", p);
        p.Name = "Alpha";
        TTreeNode* alphaNode = AddStationNode(3, p);
        alpha = alphaNode->SharedDataAs<TMS>();
        // The parameter object is reused, so it is initialised again for the new number before the
        // name is set.
        InitStationParams("0000000001", p);
        p.Name = "Beta";
        AddStationNode(3, p);
        // Added in descending order on purpose, so that finding 0007 first later proves sorting
        // rather than insertion order.
        for (const char* sensor : {"0010", "0007"}) {
            TSsParameter s;
            InitSensorParams(sensor, s);
            s.Name = QString("Sensor ") + sensor;
            AddSensorNode(3, "0000000123", s);
        }
        // The copies come after the sensors, so each copied station node brings its sensors along.
        // They carry the same objects, not clones: alpha ends up on three nodes, under all, north
        // and south.
        CopyNodeUnder(alphaNode, north);
        CopyNodeUnder(alphaNode, south);
    }

    void TearDown() override
    {
        // The tree is a member of the fixture and dies with it, so the global pointer must not
        // outlast it.
        SetMainStationTree(nullptr);
        WorkspacePaths[3].clear();
        WorkspaceInTree[3] = WorkspaceLoaded[3] = false;
        // A test may end in number order, as ModelShowsTheNodes does after a single toggle.
        ProgramOptions.Tree_Text_Sort = true;
    }

    // Appends the region under the workspace node without sorting, so regions stand in the order
    // of the calls. The node must be linked to its parent before its images are chosen by level.
    TTreeNode* AddRegion(const QString& number, const QString& name, int sortIndex)
    {
        auto region = std::make_shared<TGebiet>();
        region->Name = name;
        region->Number = number;
        region->WorkspaceNumber = "3";
        region->SortIndex = sortIndex;
        TTreeNode* node = tree.AddChild(wsNode, BuildNodeText(name, number, true));
        node->SetData(region);
        node->SetImagesByLevel();
        return node;
    }

    // Lists the direct children only, in their current order, which lets one comparison check both
    // texts and sorting.
    static QStringList ChildTexts(const TTreeNode* node)
    {
        QStringList texts;
        for (int i = 0; i < node->Count(); i++)
            texts << node->Item(i)->Text();
        return texts;
    }
};

}  // namespace

TEST_F(StationTreeTest, SharedObjectsAreCountedAndLiveWhileCarried)
{
    // RefCount counts the nodes carrying the object, not its shared_ptr owners: the fixture's own
    // pointer is a further owner and is not included.
    EXPECT_EQ(alpha->RefCount(), 3);
    // FindSensorNode accepts short numbers, so "123" and "7" find 0000000123 and 0007.
    TTreeNode* sensorNode = FindSensorNode(tree, 3, "123", "7");
    ASSERT_TRUE(sensorNode);
    // A weak pointer, because a shared one would keep the sensor alive and defeat the expiry check
    // at the end.
    const std::weak_ptr<TSensor> sensor = sensorNode->SharedDataAs<TSensor>();
    EXPECT_EQ(sensor.lock()->RefCount(), 3);
    EXPECT_EQ(sensor.lock()->Station, alpha);
    EXPECT_EQ(sensorNode->ImageIndex(), SensorImage);

    // Clearing a region releases its share only.
    ClearRegionNode(south);
    EXPECT_EQ(south->Count(), 0);
    EXPECT_EQ(alpha->RefCount(), 2);
    EXPECT_EQ(sensor.lock()->RefCount(), 2);

    // Removing the station's nodes frees its objects once nothing else holds them.
    const std::weak_ptr<TMS> station = alpha;
    // The fixture's pointer is the last owner outside the tree. Kept, it would hold the station
    // beyond its nodes.
    alpha.reset();
    // Given the node under north, this also removes the one under all, leaving Beta as the only
    // station, with no sensors.
    RemoveStationNodes(north->GetFirstChild());
    EXPECT_TRUE(station.expired());
    EXPECT_TRUE(sensor.expired());
    EXPECT_EQ(CountWorkspaceStations(3), 1);
    EXPECT_EQ(CountWorkspaceSensors(3), 0);
}

TEST_F(StationTreeTest, AnObjectHeldOutsideTheTreeOutlivesItsNodes)
{
    std::shared_ptr<TSensor> held = FindSensorNode(tree, 3, "0000000123", "0010")->SharedDataAs<TSensor>();
    RemoveSensorNodes(FindSensorNode(tree, 3, "123", "10"));
    EXPECT_EQ(held->RefCount(), 0);
    EXPECT_EQ(held->Name, "Sensor 0010");  // still valid for its holder
    EXPECT_FALSE(FindSensorNode(tree, 3, "123", "10"));
    EXPECT_TRUE(FindSensorNode(tree, 3, "123", "7"));
    EXPECT_EQ(CountWorkspaceSensors(3), 1);
}

TEST_F(StationTreeTest, SortedInsertPutsEqualKeysFirst)
{
    TStationTree t;
    for (const char* name : {"A", "B"}) {
        auto object = std::make_shared<TWS>();
        object->Name = name;
        object->Number = name;
        InsertTopNodeSorted(t, name, name, true)->SetData(object);
    }
    TTreeNode* node = InsertTopNodeSorted(t, "b", "9", true);
    // "b" equals "B" when case is ignored and goes in front of it, giving A, b, B. Placed after
    // its equal, it would have index 2.
    EXPECT_EQ(node->Index(), 1);
    EXPECT_EQ(node->Text(), "b / 9");

    // Sensors were added as 0010 then 0007, ordered by name under every station node.
    TTreeNode* station = FindStationNode(tree, 3, "0000000123");
    EXPECT_EQ(ChildTexts(station), QStringList({"Sensor 0007 / 0007", "Sensor 0010 / 0010"}));
    EXPECT_EQ(ChildTexts(all), QStringList({"Alpha / 0000000123", "Beta / 0000000001"}));
}

TEST_F(StationTreeTest, ToggleOrderTwiceRestoresTextsAndOrder)
{
    EXPECT_EQ(ChildTexts(all), QStringList({"Alpha / 0000000123", "Beta / 0000000001"}));
    SetTreeSortOrder(tree, true);
    EXPECT_FALSE(ProgramOptions.Tree_Text_Sort);
    EXPECT_EQ(ChildTexts(all), QStringList({"0000000001 / Beta", "0000000123 / Alpha"}));
    EXPECT_EQ(wsNode->Text(), "3 / Netz");
    // The same call with the same argument flips the order back, so it toggles rather than sets.
    SetTreeSortOrder(tree, true);
    EXPECT_EQ(ChildTexts(all), QStringList({"Alpha / 0000000123", "Beta / 0000000001"}));
    EXPECT_EQ(ChildTexts(wsNode), QStringList({"All / 999999999999", "North / 000000000001",
                                               "South / 000000000002"}));
}

TEST_F(StationTreeTest, RenamingUpdatesEveryNodeOfTheObject)
{
    alpha->Name = "Zeta";
    // One node is enough to reach all three. The renamed station also moves, since Zeta now sorts
    // after Beta.
    UpdateNodeTexts(north->GetFirstChild());
    EXPECT_EQ(ChildTexts(all), QStringList({"Beta / 0000000001", "Zeta / 0000000123"}));
    EXPECT_EQ(north->GetFirstChild()->Text(), "Zeta / 0000000123");
    EXPECT_EQ(south->GetFirstChild()->Text(), "Zeta / 0000000123");
}

TEST_F(StationTreeTest, Lookups)
{
    EXPECT_EQ(FindWorkspaceNode(tree, 3), wsNode);
    EXPECT_FALSE(FindWorkspaceNode(tree, 4));
    EXPECT_EQ(FindRegionNode(tree, 3, "000000000002"), south);
    EXPECT_EQ(FindRegionNodeByName(tree, 3, "North"), north);
    EXPECT_FALSE(FindRegionNodeByName(tree, 3, "north"));
    EXPECT_FALSE(FindStationNode(tree, 3, "123"));  // not padded here
    EXPECT_EQ(FindStationNode(tree, 3, "0000000123")->Parent(), all);
    // Station and sensor names match regardless of case, unlike the region name above.
    EXPECT_EQ(FindStationNumberByName(3, "alpha"), "0000000123");
    EXPECT_EQ(FindSensorNumberByName(3, "0000000123", "SENSOR 0007"), "0007");
    EXPECT_TRUE(FindStationNumberByName(4, "alpha").isEmpty());
    EXPECT_TRUE(NodeHasChildNumber("0000000123", north));
    EXPECT_FALSE(NodeHasChildNumber("0000000001", north));
    EXPECT_FALSE(HasVirtualSensor(north->GetFirstChild()));

    TTreeNode* sensorNode = FindSensorNode(tree, 3, "123", "7");
    EXPECT_EQ(GetNodeWorkspaceNumber(sensorNode), 3);
    // The lookup returns the node under all, so its region is the one with index 999. The copy
    // under south gives 1.
    EXPECT_EQ(GetNodeRegionSortIndex(sensorNode), 999);
    EXPECT_EQ(GetNodeRegionSortIndex(FindSensorNode(tree, 3, "123", "7")->Parent()), 999);
    EXPECT_EQ(GetNodeRegionSortIndex(south->GetFirstChild()), 1);
    // A workspace node has no region above it and yields 999 as well.
    EXPECT_EQ(GetNodeRegionSortIndex(wsNode), 999);

    // While not loaded, nothing is found by name and nothing is added.
    WorkspaceLoaded[3] = false;
    EXPECT_TRUE(FindStationNumberByName(3, "Alpha").isEmpty());
    TMsParameter p;
    InitStationParams("9", p);
    EXPECT_FALSE(AddStationNode(3, p));
}

// The area printed as "Gebietskennzahl" and shown as "Gebiet:" is the region that lists the station,
// although the station's first node lies in the all-stations region.
TEST_F(StationTreeTest, AStationsAreaIsTheRegionListingItNeverAllStations)
{
    ASSERT_EQ(FindStationNode(tree, 3, "0000000123")->Parent(), all);
    // Both north and south list this station; the result is north, the first of them.
    const TStationArea area = StationAreaOf(3, "0000000123");
    EXPECT_EQ(area.Number, "000000000001");
    EXPECT_EQ(area.Name, "North");
    // A station that no region lists has no area.
    EXPECT_TRUE(StationAreaOf(3, "0000000001").Number.isEmpty());
    EXPECT_TRUE(StationAreaOf(3, "0000000001").Name.isEmpty());
    EXPECT_TRUE(StationAreaOf(4, "0000000123").Number.isEmpty());
}

TEST_F(StationTreeTest, WorkspaceOfFolders)
{
    EXPECT_EQ(GetWorkspaceOfPath("/data/ws3"), 3);
    EXPECT_EQ(GetWorkspaceOfPath("/data/ws3/"), 3);
    EXPECT_EQ(GetWorkspaceOfPath("/data//ws3/"), 3);
    EXPECT_EQ(GetWorkspaceOfPath("/DATA/WS3/"), 0);  // folder names are case-sensitive here
    EXPECT_EQ(GetWorkspaceOfPath(""), 0);
    EXPECT_EQ(GetWorkspaceOfStationDir("/data/ws3/00000001.23"), 3);
    EXPECT_EQ(GetWorkspaceOfStationDir("/data/ws3/00000001.23/"), 3);
    // The folder above is no workspace path, which gives 0 rather than an error.
    EXPECT_EQ(GetWorkspaceOfStationDir("/x"), 0);
}

TEST_F(StationTreeTest, VirtualSensorsAndNewSensorsReachEveryRegion)
{
    TSsParameter s;
    InitSensorParams("0020", s);
    s.Name = "Summe";
    s.VirtualType = vtFormula;
    s.OutputCalc = false;
    s.OutputFactor = 5;
    // One call adds a node under each of the station's three nodes, and all of them carry the
    // returned object.
    const auto sensor = AddSensorNode(3, "0000000123", s);
    ASSERT_TRUE(sensor);
    EXPECT_EQ(sensor->RefCount(), 3);
    // With OutputCalc off, the output factor of 5 does not reach the scale, which stays 1.
    EXPECT_EQ(sensor->ScaleA, 1);
    EXPECT_TRUE(HasVirtualSensor(south->GetFirstChild()));
    EXPECT_EQ(south->GetFirstChild()->Count(), 3);
}

TEST_F(StationTreeTest, FreeingWorkspacesReleasesEverything)
{
    const std::weak_ptr<TMS> station = alpha;
    // Leaves the tree's nodes as the owners, so expiry shows that freeing the workspaces released
    // them.
    alpha.reset();
    FreeAllWorkspaces(tree);
    EXPECT_EQ(tree.TopCount(), 0);
    EXPECT_TRUE(station.expired());
    EXPECT_FALSE(WorkspaceInTree[3]);
    EXPECT_FALSE(WorkspaceLoaded[3]);
}

TEST_F(StationTreeTest, ModelShowsTheNodes)
{
    EXPECT_EQ(tree.rowCount(), 1);
    const QModelIndex wsIndex = tree.index(0, 0);
    EXPECT_EQ(tree.data(wsIndex).toString(), "Netz / 3");
    EXPECT_EQ(tree.rowCount(wsIndex), 3);
    const QModelIndex allIndex = tree.index(0, 0, wsIndex);
    EXPECT_EQ(tree.parent(allIndex), wsIndex);
    EXPECT_EQ(tree.NodeOf(allIndex), all);
    EXPECT_EQ(tree.data(allIndex, TStationTree::ImageIndexRole).toInt(), RegionImage);
    // Levels count from 0 at the workspace, so a region is 1 and a station 2.
    EXPECT_EQ(tree.data(tree.index(0, 0, allIndex), TStationTree::LevelRole).toInt(), 2);

    // A persistent index follows its node through a re-sort.
    const QPersistentModelIndex beta(tree.index(1, 0, allIndex));
    SetTreeSortOrder(tree, true);
    // Beta moves from row 1 to row 0 because 0000000001 precedes 0000000123. Qt updates a
    // persistent index only if the model reports the move, so a silent re-sort would leave it at
    // row 1.
    EXPECT_EQ(beta.row(), 0);
    EXPECT_EQ(tree.NodeOf(beta)->Text(), "0000000001 / Beta");
}
