// Adding layers to a workspace's WS_MAP: the rows move down and the header counts them.

#include "core/db/WorkspaceRows.h"
#include "platform/table/Table.h"
#include "shell/map/MapLayerEdit.h"
#include "tests/core/WorkspaceFixture.h"

#include <QMap>
#include <gtest/gtest.h>

namespace {

// LAYER_NR -> "LAYER_NAME COLOR" of every row.
QMap<int, QString> MapRows(const TWorkspaceFixture& ws)
{
    QMap<int, QString> rows;
    auto table =
        OpenWorkspaceTable(ws.WorkspaceFolder(), "WS_MAP", TWorkspaceFixture::Workspace, TOpenMode::ReadOnly);
    // A table that can't be opened gives an empty map, so the comparison in the test fails instead
    // of crashing here.
    if (!table)
        return rows;
    for (table->First(); !table->Eof(); table->Next())
        rows[table->FieldByName("LAYER_NR").AsInteger()] =
            table->FieldByName("LAYER_NAME").AsString() + " " + table->FieldByName("COLOR").AsString();
    return rows;
}

} // namespace

TEST(MapLayerRowsTest, TheFirstLayerWritesTheHeaderAndLaterOnesPushTheOthersDown)
{
    TWorkspaceFixture ws;
    // The third argument is the number of layers already stored: 0, 1, then 2.
    ASSERT_TRUE(StoreAddedLayer(ws.Workspace, {"/maps", "rivers", "SHP", 255}, 0, ""));
    // Row 99 is the header; its COLOR holds the highest layer number, 0 after one layer and 2
    // after three.
    EXPECT_EQ(MapRows(ws), (QMap<int, QString>{{0, "rivers 255"}, {99, "- 0"}}));
    ASSERT_TRUE(StoreAddedLayer(ws.Workspace, {"/maps", "photo", "BMP", 77}, 1, "ignored"));
    ASSERT_TRUE(StoreAddedLayer(ws.Workspace, {"/maps", "roads", "SHP", 9}, 2, "ignored"));
    // The newest layer takes number 0 and the older ones move up by one. The BMP layer is stored
    // with colour 0 although 77 was passed.
    EXPECT_EQ(MapRows(ws),
              (QMap<int, QString>{{0, "roads 9"}, {1, "photo 0"}, {2, "rivers 255"}, {99, "- 2"}}));
}
