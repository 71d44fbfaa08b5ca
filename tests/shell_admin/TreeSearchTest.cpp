// The search box and its arrows over the fixture tree: contains, padded numbers, later
// workspaces, and no match.

#include "shell/admin/TreeSearch.h"
#include "tests/shell_admin/AdminFixture.h"

#include <QTemporaryDir>

using TreeSearchTest = AdminFixture;

TEST_F(TreeSearchTest, TypingFindsStationsAndSensorsByNameOrPaddedNumber)
{
    const TTreeNode* start = Workspace();
    // By name: workspaces and regions are never candidates ("Nord" is a region).
    EXPECT_EQ(SearchFromWorkspace(tree, start, "nord", true), nullptr);
    TTreeNode* found = SearchFromWorkspace(tree, start, "TEMP", true);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Text(), "Temperatur / 0002");
    EXPECT_EQ(found->Level(), 3);

    // By number, padded: "00000000" is in every station number.
    ProgramOptions.Tree_Text_Sort = false;
    found = SearchFromWorkspace(tree, start, "0000000002", false);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Data()->Number, "0000000002");
    // A sensor number stored short still matches in its 4-character form.
    Sensor("0000000001", "0002")->Data()->Number = "2";
    found = SearchFromWorkspace(tree, start, "0002", false);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Data()->Number, "2");
    // The arrows compare numbers as stored.
    EXPECT_NE(SearchStep(tree, start, "0002", false, true)->Data()->Number, "2");
}

TEST_F(TreeSearchTest, SearchRunsOnIntoLaterWorkspacesAndTheArrowsStopAtTheEnds)
{
    TTreeNode* second = tree.AddChild(nullptr, "Zweit / 2");
    auto ws2 = std::make_shared<TWS>();
    ws2->Number = "2";
    second->SetData(ws2);
    TTreeNode* region = tree.AddChild(second, "Alle");
    region->SetData(std::make_shared<TGebiet>());
    TTreeNode* station = tree.AddChild(region, "Zulu / 0000000099");
    auto zulu = std::make_shared<TMS>();
    zulu->Name = "Zulu";
    zulu->Number = "0000000099";
    station->SetData(zulu);

    EXPECT_EQ(SearchFromWorkspace(tree, Station("0000000001"), "zulu", true), station);
    EXPECT_EQ(SearchFromWorkspace(tree, station, "alpha", true), nullptr);  // earlier workspaces are not searched

    TTreeNode* alpha = Station("0000000001");
    TTreeNode* next = SearchStep(tree, alpha, "a", true, true);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Text(), "Temperatur / 0002");  // Alpha's sensor after "Pegel", which holds no "a"
    EXPECT_EQ(SearchStep(tree, station, "zulu", true, true), nullptr);
    EXPECT_EQ(SearchStep(tree, station, "zulu", true, false), nullptr);
    EXPECT_EQ(SearchStep(tree, alpha, "zulu", true, true), station);
    EXPECT_EQ(SearchStep(tree, station, "alpha", true, false)->Text(), "Alpha / 0000000001");
}
