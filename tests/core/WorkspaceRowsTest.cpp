/*
 * Exercises the functions that write, look up and delete single rows in workspace, station and
 * program tables. A test first brings tables into a known state, by its own writes or through rows
 * the fixture already holds, then calls a row function and reads the stored result back. The read
 * goes through Open and Column, which open the table anew, so the checks see stored data and not
 * values left in memory. Comparing whole columns checks the order and number of rows along with
 * their content. Some tests also change program-wide settings, which later tests in the same
 * process would see.
 */
#include "core/db/WorkspaceRows.h"

#include "core/base/LangTexts.h"
#include "core/base/ProgramOptions.h"
#include "core/db/DatabaseSessions.h"
#include "core/db/WorkspaceTables.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationRows.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "platform/table/Table.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new object for each TEST_F, so every test works on its own ws and rows
// written by one test do not reach the next through it.
class WorkspaceRowsTest : public ::testing::Test {
protected:
    TWorkspaceFixture ws;

    // The returned pointer owns the open table. Several tests therefore reset it or let a block
    // end before they call a function that works on the same table.
    std::unique_ptr<TTable> Open(const QString& folder, const QString& name)
    {
        auto table = OpenWorkspaceTable(folder, name, TWorkspaceFixture::Workspace);
        EXPECT_TRUE(table) << name.toStdString();
        return table;
    }

    // Reads one field of every row as text, in the order in which the table steps through its
    // rows. Number columns can thus be compared with strings, as in "99" or "-1".
    QStringList Column(const QString& folder, const QString& name, const QString& field)
    {
        QStringList values;
        auto table = Open(folder, name);
        for (table->First(); !table->Eof(); table->Next())
            values << table->FieldByName(field).AsString();
        return values;
    }
};

}  // namespace

// Two writes for the same station and sensor must leave one row holding the newer name, so the
// write updates an existing row instead of adding a second. References 2 and 4 have a date and
// reference 5 has none; the row therefore carries operation 2 and value 44 from reference 4.
TEST_F(WorkspaceRowsTest, QuickCfgRowTakesTheLastActiveReferenceAndTheScaling)
{
    CreateQuickCfgTable(ws.WorkspaceFolder());
    TSsParameter p;
    InitSensorParams("0003", p);
    p.Name = "Abfluss";
    p.RefActive = true;
    p.RefRecords[2].RefDate = 40000;
    p.RefRecords[2].RefOp = 1;
    p.RefRecords[2].RefValue = 12;
    p.RefRecords[4].RefDate = 41000;
    p.RefRecords[4].RefOp = 2;
    p.RefRecords[4].RefValue = 44;
    p.RefRecords[5].RefOp = 1;  // no date: does not count
    // With the output calculation off, factor 3 and offset 7 must not reach the row; it gets the
    // neutral pair 1 and 0 in SCALE_A and OFFSET_B.
    p.OutputCalc = false;
    p.OutputFactor = 3;
    p.OutputOffset = 7;
    // The count of one does not limit what is written: the value at index 6 still has to arrive in
    // LEVEL6.
    p.LimitCount = 1;
    p.LimitValue[6] = 99;
    EXPECT_TRUE(WriteQuickCfgRow(ws.WorkspaceFolder(), "0000000001", p));

    p.Name = "Abfluss neu";
    EXPECT_TRUE(WriteQuickCfgRow(ws.WorkspaceFolder(), "0000000001", p));  // same row again
    auto table = Open(ws.WorkspaceFolder(), "QUICKCFG3");
    ASSERT_EQ(table->RecordCount(), 1);
    table->First();
    EXPECT_EQ(table->FieldByName("SS_NAME").AsString(), "Abfluss neu");
    EXPECT_EQ(table->FieldByName("REF_OP").AsInteger(), 2);
    EXPECT_FLOAT_EQ(table->FieldByName("REF_VALUE").AsFloat(), 44);
    EXPECT_FLOAT_EQ(table->FieldByName("SCALE_A").AsFloat(), 1);
    EXPECT_FLOAT_EQ(table->FieldByName("OFFSET_B").AsFloat(), 0);
    EXPECT_FLOAT_EQ(table->FieldByName("LEVEL6").AsFloat(), 99);  // all six levels written

    // Without its table file the write reports false; it does not create the table on its own.
    QFile::remove(ws.WorkspaceFolder() + "QUICKCFG3.DB");
    EXPECT_FALSE(WriteQuickCfgRow(ws.WorkspaceFolder(), "0000000001", p));
}

// The write gets the station only through the folder, while lookup and deletion name it as
// "0000000002". The test thus ties together both ways of addressing the same row: station folder
// plus parameters, and workspace folder plus both numbers.
TEST_F(WorkspaceRowsTest, RedundantSensorRowRoundTrip)
{
    const QString folder = ws.StationFolder("0000000002");
    TSsParameter p;
    InitSensorParams("0010", p);
    p.RedStation = "0000000001";
    p.RedSensor = "0001";
    // The half day checks that the time of day is stored along with the date.
    p.RedLastCheck = 45000.5;
    p.RedDataFrom = 1;
    p.RedCheckOff = true;
    p.RedDiffValue1 = 0.25f;
    EXPECT_TRUE(WriteRedundantSensorRow(folder, p, true, true, false));

    // A second parameter set knows only the sensor number, so the values compared below have to
    // come from the stored row.
    TSsParameter q;
    InitSensorParams("0010", q);
    EXPECT_TRUE(ReadRedundantSensorRow(folder, q));
    EXPECT_EQ(q.RedStation, "0000000001");
    EXPECT_EQ(q.RedSensor, "0001");
    EXPECT_DOUBLE_EQ(q.RedLastCheck, 45000.5);
    EXPECT_EQ(q.RedDataFrom, 1);
    EXPECT_TRUE(q.RedCheckOff);
    EXPECT_FLOAT_EQ(q.RedDiffValue1, 0.25f);

    // Stores destination 17 in the existing row of sensor 0010. Sensor 0002 has no such row here,
    // and the lookup answers 0 for it instead of failing.
    SetRedundantSensorDestination(1, 17, "0000000002", "0010", "PC-1");
    EXPECT_EQ(GetRedundantSensorDestination(1, "0000000002", "0010"), 17);
    EXPECT_EQ(GetRedundantSensorDestination(1, "0000000002", "0002"), 0);
    EXPECT_TRUE(DeleteRedundantSensorRow(ws.WorkspaceFolder(), "0000000002", "0010"));
    // The result tells whether a row was removed: the first call finds one, the second finds
    // nothing and returns false. Reading fails in the same way afterwards.
    EXPECT_FALSE(DeleteRedundantSensorRow(ws.WorkspaceFolder(), "0000000002", "0010"));
    EXPECT_FALSE(ReadRedundantSensorRow(folder, q));
}

// A station has one number at a time, so UVF-7 replaces UVF-1. Both lookups fall back to their own
// input: an unknown UVF-9 comes back as it is, and a station whose number was set to empty text
// answers with its station number. Callers therefore can't take a non-empty result as proof of an
// entry.
TEST_F(WorkspaceRowsTest, UvfNumbers)
{
    CreateUvfNumberTable(ws.WorkspaceFolder());
    SetUvfNumber(ws.WorkspaceFolder(), "0000000001", "UVF-1");
    SetUvfNumber(ws.WorkspaceFolder(), "0000000001", "UVF-7");
    EXPECT_EQ(GetUvfNumber(ws.WorkspaceFolder(), "0000000001"), "UVF-7");
    EXPECT_EQ(GetStationOfUvfNumber(ws.WorkspaceFolder(), "UVF-7"), "0000000001");
    EXPECT_EQ(GetStationOfUvfNumber(ws.WorkspaceFolder(), "UVF-9"), "UVF-9");
    SetUvfNumber(ws.WorkspaceFolder(), "0000000001", "");
    EXPECT_EQ(GetUvfNumber(ws.WorkspaceFolder(), "0000000001"), "0000000001");
}

// Follows a virtual sensor from its definition to the link rows and on to the ranges marked
// invalid when a source changes. Of the three inputs the second has sensor 0000 and yields no
// link, so the gap must not end the search before input 3.
TEST_F(WorkspaceRowsTest, SourceLinksAndInvalidRanges)
{
    TSsParameter p;
    InitSensorParams("0020", p);
    p.VirtualType = vtFormula;
    p.VirtualDef = CreateVirtualDefinition(vtFormula);
    p.VirtualDef->SourceStation[1] = "0000000001";
    p.VirtualDef->SourceSensor[1] = "0001";
    p.VirtualDef->SourceOffset[1] = 0;
    p.VirtualDef->SourceStation[2] = "0000000002";
    p.VirtualDef->SourceSensor[2] = "0000";  // unset input
    p.VirtualDef->SourceStation[3] = "0000000002";
    p.VirtualDef->SourceSensor[3] = "0010";
    p.VirtualDef->SourceOffset[3] = 2;
    WriteSourceLinks(ws.WorkspaceFolder(), "0000000003/0020", p);
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "SS_TO_VS", "SOURCE"),
              QStringList({"0000000001/0001", "0000000002/0010"}));
    EXPECT_EQ(GetVirtualSensorOfSource(ws.WorkspaceFolder(), "0000000002/0010"), "0000000003/0020");
    EXPECT_EQ(GetVirtualSensorOfSource(ws.WorkspaceFolder(), "0000000002/0002"), "");

    // The source offset is taken off the changed range and whole days are stored. For offset 2,
    // 40010.5 becomes 40008.5 and is stored as 40008, while 40012.25 becomes 40010.25 and is
    // stored as 40010. The first call has offset 0 and equal ends, which would span nothing, so
    // its end moves one day on to 40001.
    MarkVirtualSensorsInvalid(ws.WorkspaceFolder(), "0000000001/0001", 40000, 40000);
    MarkVirtualSensorsInvalid(ws.WorkspaceFolder(), "0000000002/0010", 40010.5, 40012.25);
    const QString stationFolder = ws.StationFolder("0000000003");
    {
        auto ranges = Open(stationFolder, "SVX0020");
        ASSERT_EQ(ranges->RecordCount(), 2);
        ranges->First();
        EXPECT_EQ(ranges->FieldByName("START").AsDateTime(), 40000);
        EXPECT_EQ(ranges->FieldByName("END").AsDateTime(), 40001);
        EXPECT_EQ(ranges->FieldByName("SOURCE").AsString(), "0000000001/0001");
        ranges->Next();
        EXPECT_EQ(ranges->FieldByName("START").AsDateTime(), 40008);
        EXPECT_EQ(ranges->FieldByName("END").AsDateTime(), 40010);
    }
    // A reset does not leave the table empty: both marked ranges give way to a single row whose
    // SOURCE is "0" instead of a sensor id.
    ResetInvalidRanges(stationFolder, "0020");
    {
        auto ranges = Open(stationFolder, "SVX0020");
        ASSERT_EQ(ranges->RecordCount(), 1);
        ranges->First();
        EXPECT_EQ(ranges->FieldByName("SOURCE").AsString(), "0");
    }
    // Deletion goes by the virtual sensor, so one call removes the links of both its sources.
    DeleteSourceLinks(ws.WorkspaceFolder(), "0000000003/0020");
    EXPECT_TRUE(Column(ws.WorkspaceFolder(), "SS_TO_VS", "SOURCE").isEmpty());
}

// Both links share one source, and the target that is no station and sensor id comes first. If
// marking stopped there, sensor 0021 would get no range; the check on SVX0021 shows that the loop
// goes on to the next link.
TEST_F(WorkspaceRowsTest, MarkingSkipsAVirtualSensorWithABrokenId)
{
    auto links = Open(ws.WorkspaceFolder(), "SS_TO_VS");
    for (const char* target : {"../../../x/0001", "0000000003/0021"}) {
        links->Append();
        links->FieldByName("SOURCE").SetAsString("0000000001/0001");
        links->FieldByName("VIRTUAL").SetAsString(target);
        links->Post();
    }
    links.reset();
    MarkVirtualSensorsInvalid(ws.WorkspaceFolder(), "0000000001/0001", 40000, 40003);
    EXPECT_EQ(Column(ws.StationFolder("0000000003"), "SVX0021", "SOURCE"), QStringList({"0000000001/0001"}));
}

// The index is read from the digits after the T and the date from the item's object, cut to the
// whole day: "T005 from 2010" with 40179.7 gives 5 and 40179. "Tabc" has no number and "T007" no
// date, so both are left out and two of the four items become rows.
TEST_F(WorkspaceRowsTest, ValidityTables)
{
    CreateTableValidityTable(ws.StationFolder("0000000001"), "0001");
    const TObjectItemList items = {{"T005 from 2010", 40179.7}, {"Tabc", 40200.0}, {"T007", QVariant()},
                                   {"T009", 40300.0}};
    WriteTableValidityTable(ws.StationFolder("0000000001"), items, "0001");
    auto table = Open(ws.StationFolder("0000000001"), "STAB0001");
    ASSERT_EQ(table->RecordCount(), 2);
    table->First();
    EXPECT_EQ(table->FieldByName("VDATE").AsDateTime(), 40179);
    EXPECT_EQ(table->FieldByName("INDEX").AsInteger(), 5);
}

// The row with layer number 99 is the map's header, and its COLOR holds the number of layers.
// Deleting layer 2 moves L3 to 2 and L4 to 3 and lowers that count from 4 to 3, while the header
// keeps its 99.
TEST_F(WorkspaceRowsTest, DeletingMapLayerTwoOfFourRenumbersTheRest)
{
    {
        auto table = Open(ws.WorkspaceFolder(), "WS_MAP");
        auto add = [&](int layer, const QString& name, int color) {
            table->Append();
            table->FieldByName("LAYER_NR").SetAsInteger(layer);
            table->FieldByName("MAP_NR").SetAsInteger(1);
            table->FieldByName("LAYER_PATH").SetAsString("maps/" + name);
            table->FieldByName("LAYER_NAME").SetAsString(name);
            table->FieldByName("LAYER_TYPE").SetAsString("SHP");
            table->FieldByName("COLOR").SetAsInteger(color);
            table->Post();
        };
        add(99, "Karte", 4);
        for (int n = 1; n <= 4; ++n)
            add(n, QStringLiteral("L%1").arg(n), 0);
    }
    DeleteMapLayer(1, 2);
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "WS_MAP", "LAYER_NAME"), QStringList({"Karte", "L1", "L3", "L4"}));
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "WS_MAP", "LAYER_NR"), QStringList({"99", "1", "2", "3"}));
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "WS_MAP", "COLOR")[0], "3");

    // Here a layer's number is its position in the list, counted from 0: L4 gets 0 and L1 gets 1.
    // L3 is not listed and gets -1, but its row stays, as does the header's 99.
    RenumberMapLayers(1, {"L4", "L1"});
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "WS_MAP", "LAYER_NR"), QStringList({"99", "1", "-1", "0"}));
    WriteMapHeaderRow(2, "Neue Karte");
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "WS_MAP", "LAYER_NAME")[0], "Neue Karte");
}

// Station 0000000002 belongs to two regions, so one rename has to reach both member tables, and it
// keeps the member's place in each. The tree is loaded first because the function starts from the
// station's node.
TEST_F(WorkspaceRowsTest, RenamingAndRemovingRegionMembers)
{
    TStationTree tree;
    ProgramOptions.Load_Cfg_On_Demand = false;
    ASSERT_TRUE(LoadWorkspaces(&tree, nullptr, 0));
    TTreeNode* bravo = FindStationNode(tree, 1, "0000000002");
    ASSERT_TRUE(bravo);

    RenameRegionMember(bravo, "0000000002", "0000000022");
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "GBM_00", "GBM_MSNR"), QStringList({"0000000001", "0000000022"}));
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "GBM_01", "GBM_MSNR"), QStringList({"0000000022", "0000000003"}));

    TTreeNode* charlie = FindStationNode(tree, 1, "0000000003");
    // An empty new number means removal: the member row goes instead of being stored with an empty
    // number.
    RenameRegionMember(charlie, "0000000003", "");
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "GBM_01", "GBM_MSNR"), QStringList({"0000000022"}));
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "MS_DATEI", "NR").size(), 3);  // the all-stations region stays

    // The short region number "1" finds the same region as the twelve-digit form used in the next
    // two calls.
    EXPECT_EQ(GetRegionMemberTable(1, "1"), "GBM_00");
    AddRegionMember(1, "0000000003", "000000000001");
    RemoveRegionMember(1, "0000000001", "000000000001");
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "GBM_00", "GBM_MSNR"), QStringList({"0000000022", "0000000003"}));
}

// A member table name with a path in it is not handed on: the lookup returns empty text and
// reports one message. Callers have to treat the empty name as no table.
TEST_F(WorkspaceRowsTest, AStoredMemberTableNameCannotLeaveTheWorkspace)
{
    auto regions = Open(ws.WorkspaceFolder(), "GB_DATEI");
    ASSERT_TRUE(regions->Locate({"GB_NR"}, {"000000000001"}));
    regions->Edit();
    regions->FieldByName("GB_MDATEI").SetAsString("../x");
    regions->Post();
    // Closes the edited table before the lookup reads the same region row.
    regions.reset();
    TMessageCapture messages;
    EXPECT_EQ(GetRegionMemberTable(1, "000000000001"), "");
    EXPECT_EQ(messages.Messages().size(), 1);
}

// Deleting a sensor clears it from two places, the workspace's QUICKCFG3 and the station's own
// SS_DATEI, and leaves sensor 0001 alone.
TEST_F(WorkspaceRowsTest, DeletingStationsAndSensors)
{
    CreateQuickCfgTable(ws.WorkspaceFolder());
    TSsParameter p;
    InitSensorParams("0002", p);
    WriteQuickCfgRow(ws.WorkspaceFolder(), "0000000001", p);
    DeleteSensorRows("0000000001", "0002");
    EXPECT_EQ(Open(ws.WorkspaceFolder(), "QUICKCFG3")->RecordCount(), 0);
    EXPECT_EQ(Column(ws.StationFolder("0000000001"), "SS_DATEI", "NR"), QStringList({"0001"}));

    DeleteStationRow("0000000002");
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "MS_DATEI", "NR"), QStringList({"0000000001", "0000000003"}));

    // The second workspace is added first so that the deletion has a neighbour to spare; its
    // number stays 2 and is not moved up.
    AddWorkspaceRow(2, "Zweites", "/data/ws2/");
    DeleteWorkspaceRow(1);
    EXPECT_EQ(Column(ws.ProgramFolder(), "WS_DATEI", "WS_NR"), QStringList({"2"}));
}

// A multigraph name one character over its column is refused and writes nothing; one of exactly
// the width is stored whole.
TEST_F(WorkspaceRowsTest, AMultiGraphNameLongerThanItsColumnIsRefusedNotStoredCut)
{
    QList<TMultiGraphCurve> curves(1);
    curves[0].Station = "0000000001";
    curves[0].Sensor = "0001";
    const QString name(MultiGraphNameWidth, 'n');
    // The refused name goes first, so the single row found at the end also shows that it left
    // nothing behind.
    EXPECT_THROW(WriteMultiGraphConfig(ws.WorkspaceFolder(), name + 'n', curves, 1, 10, 0, 2, 1, 0, 1, 1),
                 std::invalid_argument);
    EXPECT_TRUE(WriteMultiGraphConfig(ws.WorkspaceFolder(), name, curves, 1, 10, 0, 2, 1, 0, 1, 1));
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "MULTICFG", "NAME"), QStringList({name}));
}

// The kinds of configuration react differently to a deleted sensor. A multigraph that uses it
// disappears as a whole, whereas a contour configuration only loses the sensor's row in its own
// sensor table.
TEST_F(WorkspaceRowsTest, ConfigurationsForgetADeletedSensor)
{
    QList<TMultiGraphCurve> curves(2);
    curves[0].Station = "0000000001";
    curves[0].Sensor = "0001";
    curves[1].Station = "0000000002";
    curves[1].Sensor = "0010";
    curves[1].Kind = 1;
    // One number carries two columns: 3 * 256 + 5 = 773 splits into the low byte 5 for VALTYPE2
    // and the rest, 3, for SRCTYPE2. The curve at list index 1 fills the columns ending in 2.
    curves[1].ValueType = 3 * 256 + 5;
    EXPECT_TRUE(WriteMultiGraphConfig(ws.WorkspaceFolder(), "Zwei", curves, 1, 10, 0, 2, 1, 0, 1, 2));
    EXPECT_TRUE(WriteMultiGraphConfig(ws.WorkspaceFolder(), "Eins", curves.mid(0, 1), 1, 10, 0, 2, 1, 0, 1, 1));
    {
        auto table = Open(ws.WorkspaceFolder(), "MULTICFG");
        ASSERT_TRUE(table->Locate({"NAME"}, {"Zwei"}));
        EXPECT_EQ(table->FieldByName("VALTYPE2").AsInteger(), 5);
        EXPECT_EQ(table->FieldByName("SRCTYPE2").AsInteger(), 3);
    }
    RemoveSensorFromMultiGraphs(ws.WorkspaceFolder(), "0000000002/0010");
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "MULTICFG", "NAME"), QStringList({"Eins"}));

    {
        auto configs = Open(ws.WorkspaceFolder(), "CONTOURCFG");
        configs->Append();
        configs->FieldByName("NAME").SetAsString("Isolinien");
        // The index text is also the ending of the configuration's sensor table, CSL_000.
        configs->FieldByName("INDEX").SetAsString("000");
        configs->Post();
    }
    CreateContourSensorTable(ws.WorkspaceFolder(), "000");
    {
        auto sensors = Open(ws.WorkspaceFolder(), "CSL_000");
        for (const char* id : {"0000000001/0001", "0000000002/0010"}) {
            sensors->Append();
            sensors->FieldByName("SENSOR").SetAsString(id);
            sensors->Post();
        }
    }
    RemoveSensorFromContours(ws.WorkspaceFolder(), "0000000001/0001");
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "CSL_000", "SENSOR"), QStringList({"0000000002/0010"}));
    RemoveSensorFromAutoExports(ws.WorkspaceFolder(), "0000000001/0001");  // no AUTOEXPO: nothing

    CreateScriptConfigTable(ws.WorkspaceFolder());
    {
        auto configs = Open(ws.WorkspaceFolder(), "SCR_CFG");
        configs->Append();
        configs->FieldByName("NAME").SetAsString("Nachtlauf");
        configs->FieldByName("INDEX").SetAsString("007");
        configs->Post();
    }
    TObjectItemList list;
    FillConfigNameList(1, list, "SCR_CFG");
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].Text, "Nachtlauf");
    EXPECT_EQ(list[0].Object.toInt(), 7);
    // The same list is passed again and still ends with one entry, so each call empties it first.
    // Multigraph entries carry no object, unlike the script entry, whose "007" became the number
    // 7.
    FillConfigNameList(1, list, "MULTICFG");
    ASSERT_EQ(list.size(), 1);
    EXPECT_TRUE(list[0].Object.isNull());
    FillConfigNameList(1, list, "AUTOEXPO");
    EXPECT_TRUE(list.isEmpty());

    // A workspace without a folder never lists the configurations of the current folder.
    const QString savedCurrent = QDir::currentPath();
    // This folder does hold SCR_CFG with one row, so a lookup that took the missing path as the
    // current folder would list it.
    QDir::setCurrent(ws.WorkspaceFolder());
    FillConfigNameList(2, list, "SCR_CFG");
    QDir::setCurrent(savedCurrent);
    EXPECT_TRUE(list.isEmpty());
}

// Both headings appear even with empty tables, and a group follows below the second one. The two
// globals are saved and put back because they outlive the test.
TEST_F(WorkspaceRowsTest, MessageAddressListHasBothHeadersAlways)
{
    const bool savedLocal = UseLocalMessageTables;
    const QString savedDir = LocalMessageDir;
    UseLocalMessageTables = true;
    LocalMessageDir = ws.ProgramFolder() + "/Messages";
    QDir().mkpath(LocalMessageDir);
    CreateAddressBookTable(LocalMessageDir);
    CreateAddressGroupTable(LocalMessageDir);

    TObjectItemList list;
    FillMessageAddressList(list);
    ASSERT_EQ(list.size(), 2);
    // The heading is filled up with dashes. The separate size check matters because leftJustified
    // would leave a text longer than 40 characters uncut.
    EXPECT_EQ(list[0].Text, LangText(814).leftJustified(40, '-'));
    EXPECT_EQ(list[0].Text.size(), 40);
    EXPECT_TRUE(list[1].Object.isNull());

    {
        TTable table;
        table.DatabaseName = LocalMessageDir;
        table.TableName = "V3ADGRPS";
        table.Open();
        table.Append();
        table.FieldByName("INDEX").SetAsInteger(4);
        table.FieldByName("NAME").SetAsString("Bereitschaft");
        table.Post();
    }
    list.clear();
    FillMessageAddressList(list);
    ASSERT_EQ(list.size(), 3);
    // Three leading spaces set the group off from its heading, and the object carries its INDEX,
    // by which an entry can be told from a heading.
    EXPECT_EQ(list[2].Text, "   Bereitschaft");
    EXPECT_EQ(list[2].Object.toInt(), 4);
    UseLocalMessageTables = savedLocal;
    LocalMessageDir = savedDir;
}

TEST_F(WorkspaceRowsTest, EmptyHtmlFile)
{
    WriteEmptyHtmlFile(ws.ProgramFolder());
    // Opened without QIODevice::Text, so the carriage returns are compared byte for byte.
    QFile file(ws.ProgramFolder() + "/empty.htm");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "<HTML>\r\n<HEAD></HEAD>\r\n<BODY></BODY>\r\n</HTML>\r\n");
    WriteEmptyHtmlFile(ws.ProgramFolder() + "/missing");  // nothing happens
}
