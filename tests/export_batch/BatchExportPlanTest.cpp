/*
 * Checks how a batch export request becomes a plan: the configuration is found by index or name,
 * its sensors are read, and those unknown to the workspace are dropped. A refused request returns
 * false with its reason in the result text. Names in the plan come from the workspace tables or,
 * once a main station tree is set, from that tree.
 */
#include "export/batch/BatchExportPlan.h"

#include "core/base/LangTexts.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "core/base/ProgramOptions.h"
#include "tests/export_batch/BatchFixture.h"

#include <QFile>

namespace {

class BatchPlanTest : public BatchFixture {};

TEST_F(BatchPlanTest, EachFailureHasItsText)
{
    const QString folder = ws.WorkspaceFolder();
    TBatchExportPlan plan;
    QString result;
    EXPECT_FALSE(PrepareBatchExport({"0", true, 7, 0, 0}, plan, result));
    EXPECT_EQ(result, "Invalid workspace path: ");
    // This must run before the first AddConfiguration, while the workspace still has no AUTOEXPO
    // table.
    EXPECT_FALSE(PrepareBatchExport({"0", true, 1, 0, 0}, plan, result));
    EXPECT_EQ(result, LangText1(485, folder + "AUTOEXPO.DB"));

    AddConfiguration("Tagesexport", "000", {Item("0000000001", "0001")});
    // Neither item exists in the workspace, one for its sensor and one for its station, so the
    // configuration is found but nothing remains to export.
    AddConfiguration("Leer", "001", {Item("0000000001", "0099"), Item("0000000009", "0001")});
    AddConfiguration("Ohne Tabelle", "002", {});
    QFile::remove(folder + "EXPO002.DB");
    // The flag after the text says whether it is an index (true) or a name (false). "5" is padded
    // to 005, and "ohne tabelle" is found despite its case, failing later at the removed sensor
    // table.
    struct TCase {
        TBatchExportRequest Request;
        QString Text;
    } cases[] = {
        {{"5", true, 1, 0, 0}, "Exportindex 005 not found!"},
        {{"Unbekannt", false, 1, 0, 0}, "Config Not Found!"},
        {{"ohne tabelle", false, 1, 0, 0}, LangText1(485, folder + "EXPO002.DB")},
        {{"1", true, 1, 0, 0}, "No sensors found to export!"},
    };
    for (const TCase& c : cases) {
        EXPECT_FALSE(PrepareBatchExport(c.Request, plan, result)) << c.Text.toStdString();
        EXPECT_EQ(result, c.Text);
    }
    EXPECT_TRUE(PrepareBatchExport({"0", true, 1, 0, 0}, plan, result)) << result.toStdString();
    EXPECT_EQ(plan.ConfigIndex, "000");
    ASSERT_EQ(plan.Items.size(), 1u);
}

TEST_F(BatchPlanTest, NamesFromTheTablesAndTheTree)
{
    AddConfiguration("Tagesexport", "000",
                     {Item("0000000001", "0002"), Item("0000000001", "0077"), Item("0000000002", "0010")});
    TBatchExportPlan plan;
    QString result;
    ASSERT_TRUE(PrepareBatchExport({"tagesexport", false, 1, Day(3), Day(12)}, plan, result));
    // Sensor 0077 is unknown and is skipped without failing the request, so two of the three items
    // remain.
    ASSERT_EQ(plan.Items.size(), 2u);
    EXPECT_EQ(plan.Items[0].RegionName, "Nord");
    EXPECT_EQ(plan.Items[0].StationName, "Alpha");
    EXPECT_EQ(plan.Items[0].SensorName, "Temperatur");
    EXPECT_EQ(plan.Items[1].SensorName, "Niederschlag");
    EXPECT_EQ(plan.Items[0].WorkspacePath, ws.WorkspaceFolder());
    // The dialog's start stores its end as the configuration's last export.
    auto autoExpo = OpenWorkspaceTable(ws.WorkspaceFolder(), "AUTOEXPO", 1);
    // The date is already stored once the plan is prepared; no export has run in between.
    EXPECT_DOUBLE_EQ(autoExpo->FieldByName("DATETIME").AsDateTime(), Day(12));

    TStationTree tree;
    SetMainStationTree(&tree);
    // With loading on demand off, adding the node loads the workspace at once, so its sensors can
    // be found in the tree below.
    ProgramOptions.Load_Cfg_On_Demand = false;
    AddWorkspaceNode(&tree, 1);
    ASSERT_TRUE(WorkspaceLoaded[1]);
    // The new name exists in the tree alone, while the tables still say "Niederschlag"; finding
    // "Regen" in the plan proves where it was read.
    FindSensorNode(tree, 1, "0000000002", "0010")->Data()->Name = "Regen";
    const bool prepared = PrepareBatchExport({"0", true, 1, 0, 0}, plan, result);
    // The global pointer is cleared before the result is asserted, since a failed ASSERT_TRUE
    // returns and would leave it pointing at the destroyed local tree.
    SetMainStationTree(nullptr);
    ASSERT_TRUE(prepared);
    ASSERT_EQ(plan.Items.size(), 2u);
    EXPECT_EQ(plan.Items[1].SensorName, "Regen");
    EXPECT_EQ(plan.Items[1].StationName, "Bravo");
}

} // namespace
