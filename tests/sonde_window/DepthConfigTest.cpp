// Depth diagrams kept among the workspace's multigraph configurations.

#include "core/db/WorkspaceRows.h"
#include "graph/window/MultiGraphConfig.h"
#include "platform/table/Table.h"
#include "sonde/window/DepthDiagram.h"
#include "tests/core/WorkspaceFixture.h"

#include <gtest/gtest.h>

namespace {
// The parameters are deliberately not in number order, and the second scale runs downwards from 30
// to -5. Comparing the whole value after reading thus shows that order and direction are kept as
// given.
TDepthConfig Profile()
{
    return {"0000000001", "0018", 12.5, 0, 45000.25, 45001.5,
            {{"0002", QColor(255, 0, 0), 4, 22}, {"0001", QColor(0, 0, 255), 30, -5}}};
}
} // namespace

// Names are matched without regard to case, both when reading and when a row is replaced.
TEST(DepthConfig, ARowKeepsTheDiagramAndReadsBackAsOne)
{
    TWorkspaceFixture ws;
    const TDepthConfig config = Profile();
    ASSERT_TRUE(WriteDepthConfig(ws.WorkspaceFolder(), ws.Workspace, "Profil See", config));
    EXPECT_EQ(ReadDepthConfig(ws.WorkspaceFolder(), ws.Workspace, "profil see"), config);

    TMultiGraphRow row;
    ASSERT_TRUE(ReadMultiGraphRow(ws.WorkspaceFolder(), ws.Workspace, "Profil See", row));
    // The diagram's own number is stored behind a D in the multigraph row, while its parameters
    // use the row's ordinary curve fields.
    EXPECT_EQ(row.Extra, "D0018");
    EXPECT_EQ(row.Count, 2);
    EXPECT_EQ(row.Curves[0].Station + "/" + row.Curves[0].Sensor, "0000000001/0002");
    EXPECT_EQ(row.Curves[0].Color, 0x0000FF) << "colours are stored red in the low byte";

    // Saving under the same name (any case) replaces the row.
    TDepthConfig fewer = config;
    // One parameter fewer than the stored row has, so a leftover second curve would show up in the
    // comparison.
    fewer.Parameters.removeLast();
    fewer.DepthMin = 2;
    ASSERT_TRUE(WriteDepthConfig(ws.WorkspaceFolder(), ws.Workspace, "PROFIL SEE", fewer));
    EXPECT_EQ(ReadDepthConfig(ws.WorkspaceFolder(), ws.Workspace, "Profil See"), fewer);
    TObjectItemList names;
    FillConfigNameList(ws.Workspace, names, "MULTICFG");
    // Two saves with different spelling must leave a single name.
    EXPECT_EQ(names.size(), 1);
}

TEST(DepthConfig, APlainMultigraphOrAMissingRowIsNoDiagram)
{
    TWorkspaceFixture ws;
    TMultiGraphCurve curve;
    curve.Station = "0000000001";
    curve.Sensor = "0001";
    ASSERT_TRUE(WriteMultiGraphConfig(ws.WorkspaceFolder(), "Pegel", {curve}, ws.Workspace, 10, 0, 2, 1, 0, 1, 1));
    EXPECT_FALSE(ReadDepthConfig(ws.WorkspaceFolder(), ws.Workspace, "Pegel"));
    EXPECT_FALSE(ReadDepthConfig(ws.WorkspaceFolder(), ws.Workspace, "Fehlt"));

    // A plain multigraph saved over a diagram's name is a plain multigraph from then on.
    ASSERT_TRUE(WriteDepthConfig(ws.WorkspaceFolder(), ws.Workspace, "Profil", Profile()));
    // The overwritten row must lose its diagram mark, or it would still be read as a diagram.
    ASSERT_TRUE(WriteMultiGraphConfig(ws.WorkspaceFolder(), "Profil", {curve}, ws.Workspace, 10, 0, 2, 1, 0, 1, 1));
    EXPECT_FALSE(ReadDepthConfig(ws.WorkspaceFolder(), ws.Workspace, "Profil"));
}

TEST(DepthConfig, ACountBeyondSixReadsTheSixAndTellsHowManyMoreThereWere)
{
    TWorkspaceFixture ws;
    TDepthConfig config = Profile();
    // Fills up from two to six; the numbers follow the size, from 0012 to 0015.
    while (config.Parameters.size() < 6)
        config.Parameters.append({QString("00%1").arg(config.Parameters.size() + 10), Qt::black, 0, 1});
    ASSERT_TRUE(WriteDepthConfig(ws.WorkspaceFolder(), ws.Workspace, "Voll", config));
    {
        // The count is raised in the table itself, past what a diagram holds. The block closes the
        // table before the row is read again.
        auto table = OpenWorkspaceTable(ws.WorkspaceFolder(), "MULTICFG", ws.Workspace);
        ASSERT_TRUE(table->Locate({"NAME"}, {"Voll"}));
        table->Edit();
        table->FieldByName("COUNT").SetAsInteger(8);
        table->Post();
    }
    const std::optional<TDepthConfig> read = ReadDepthConfig(ws.WorkspaceFolder(), ws.Workspace, "Voll");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Parameters, config.Parameters);
    // 8 counted less the 6 read.
    EXPECT_EQ(read->MoreParameters, 2);
}

TEST(DepthConfig, NumbersThatNameNoSensorOfTheWorkspaceOpenNoSeries)
{
    TWorkspaceFixture ws;
    // The first two hold path characters; the last two are well formed but name a station and a
    // sensor that do not exist.
    const std::pair<QString, QString> cases[] = {
        {"../../x", "0001"}, {"0000000001", "../1"}, {"0000000077", "0001"}, {"0000000001", "0099"}};
    for (const auto& [station, sensor] : cases) {
        TSsParameter record;
        EXPECT_EQ(OpenStoredDepthSeries(ws.Workspace, station, sensor, record), nullptr)
            << station.toStdString() << "/" << sensor.toStdString();
    }
}

TEST(DepthConfig, StoredSeriesAreDrawnOverTheirRangeOrEverythingWhenItIsUnset)
{
    // The stored range counts only if both ends are set. With 0 and 20, or 10 and 0, the span runs
    // from 0 to the third argument plus 10000, here 10100.
    struct Case {
        double start, end, wantStart, wantEnd;
    } cases[] = {{10, 20, 10, 20}, {0, 20, 0, 10100}, {10, 0, 0, 10100}, {0, 0, 0, 10100}};
    for (const Case& c : cases) {
        const TDepthSpan span = StoredDepthSpan(c.start, c.end, 100);
        EXPECT_EQ(span.Start, c.wantStart) << c.start << ".." << c.end;
        EXPECT_EQ(span.End, c.wantEnd) << c.start << ".." << c.end;
    }
}
