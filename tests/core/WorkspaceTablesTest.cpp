/*
 * Checks the functions that name and create the program's tables. A test creates tables in a
 * temporary folder and opens them again by folder and name to compare column names, row counts and
 * key rules. Two kinds of creation have to be kept apart: a single create call replaces an
 * existing table with an empty one, while CreateWorkspaceTables keeps a station table that is
 * already there. The session test also follows how the folder decides which database session a
 * table is opened in, which depends on global path and session arrays.
 */
#include "core/db/WorkspaceTables.h"

#include "core/base/LangTexts.h"
#include "core/base/ProgramFolder.h"
#include "core/base/StationNumbers.h"
#include "core/db/DatabaseSessions.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationTree.h"
#include "platform/dbase/DbfFile.h"
#include "platform/table/Table.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Lists the fields in the order of the stored table, so tests can check positions as well as
// names.
QStringList ColumnNames(const QString& folder, const QString& tableName)
{
    TTable table;
    table.DatabaseName = folder;
    table.TableName = tableName;
    table.Open();
    QStringList names;
    for (int i = 0; i < table.FieldCount(); ++i)
        names << table.Fields(i).FieldName();
    return names;
}

int RowCount(const QString& folder, const QString& tableName)
{
    TTable table;
    table.DatabaseName = folder;
    table.TableName = tableName;
    table.Open();
    return table.RecordCount();
}

// A station table holding one row in folder.
bool WriteRow(const QString& folder)
{
    if (CreateStationTable(folder, 0) != 1)
        return false;
    TTable table;
    table.DatabaseName = folder;
    table.TableName = "MS_DATEI";
    table.Open();
    table.Append();
    table.FieldByName("NR").SetAsString("0000000001");
    table.FieldByName("NAME").SetAsString("Pegel");
    table.Post();
    return true;
}

// folder is initialised from dir, so dir has to stay declared above it. QTemporaryDir removes the
// folder with its content when the test object goes.
class WorkspaceTablesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder = dir.path();
};

}  // namespace

// Numbers are padded to a fixed width: 7 gives 007 for groups, 3 gives 03 for replicates and "12"
// gives 0012 for sensors. A number that is too long is not cut, and kind 5 adds no kind text,
// hence REPLICATE100. Export names end at the first dot, so "PEGEL.DBF.TMP" becomes "PEGEL". A
// sensor number that is not numeric throws.
TEST(WorkspaceTableNames, NumberedNames)
{
    EXPECT_EQ(GroupMemberTableName(7), "V3GRP007");
    EXPECT_EQ(ReplicateTableName(9, 3), "REPLICATE_ZRXP03");
    EXPECT_EQ(ReplicateTableName(0, 12), "REPLICATE_TEXT12");
    EXPECT_EQ(ReplicateTableName(14, 1), "REPLICATE_DBASEIII01");
    EXPECT_EQ(ReplicateTableName(5, 100), "REPLICATE100");
    EXPECT_EQ(TableValidityTableName("12"), "STAB0012");
    EXPECT_EQ(EtaValidityTableName(0), "SETATV0");
    EXPECT_EQ(OdExportTableName("PEGEL.DBF.TMP"), "PEGEL");
    EXPECT_EQ(OdExportTableName("werte"), "werte");
    EXPECT_THROW(InvalidRangeTableName("../x"), EInvalidNumber);
}

TEST_F(WorkspaceTablesTest, RegionTableStartsWithTheAllStationsRegionInTheLanguageOfTheMoment)
{
    const int savedLanguage = LanguageOffset();
    SetLanguageOffset(EnglishOffset);
    CreateRegionTable(folder, 0);
    // The language changes between creating and reading. The text is still English below, so it
    // was stored when the table was made and is not translated on reading.
    SetLanguageOffset(GermanOffset);

    TTable table;
    table.DatabaseName = folder;
    table.TableName = "GB_DATEI";
    table.Open();
    ASSERT_EQ(table.RecordCount(), 1);
    table.First();
    EXPECT_EQ(table.FieldByName("GB_NR").AsString(), AllStationsRegionNumber);
    EXPECT_EQ(table.FieldByName("GB_TEXT").AsString(), QString::fromUtf8("» All Stations «"));
    // The region of all stations names no member table.
    EXPECT_EQ(table.FieldByName("GB_MDATEI").AsString(), "");
    EXPECT_TRUE(table.FieldByName("GB_NR").Def().Required);
    SetLanguageOffset(savedLanguage);
}

// A create call on its own is destructive: the row written here is gone after the second call.
// Callers that want to keep data must check for the table first.
TEST_F(WorkspaceTablesTest, CreatingAnExistingTableEmptiesIt)
{
    CreateWorkspaceListTable(folder);
    {
        TTable table;
        table.DatabaseName = folder;
        table.TableName = "WS_DATEI";
        table.Open();
        table.Append();
        table.FieldByName("WS_NR").SetAsInteger(1);
        table.FieldByName("WS_NAME").SetAsString("A");
        table.FieldByName("WS_PATH").SetAsString("/a/");
        table.Post();
    }
    EXPECT_EQ(RowCount(folder, "WS_DATEI"), 1);
    CreateWorkspaceListTable(folder);
    EXPECT_EQ(RowCount(folder, "WS_DATEI"), 0);
}

// Pins counts and positions of columns, so that inserting or moving one shows up here. The export
// and script job tables both have 26 columns and are told apart by the one at index 3.
TEST_F(WorkspaceTablesTest, ColumnsStandInTheirOrder)
{
    CreateQuickCfgTable(folder);
    const QStringList quick = ColumnNames(folder, "QUICKCFG3");
    EXPECT_EQ(quick.size(), 37);
    EXPECT_EQ(quick.mid(18, 5), QStringList({"LEVELCOUNT", "LEVELMODE", "NOTIFYMODE", "LEVEL1", "LEVELTYPE1"}));
    EXPECT_EQ(quick.last(), "EXTRA");

    {
        // The three job functions take no folder and write to the program folder, so it points to
        // the temporary folder for the length of this block.
        const TProgramDirScope programDir(folder);
        CreateExportJobTable();
        CreateBatchJobTable();
        CreateScriptJobTable();
    }
    const QStringList exp = ColumnNames(folder, "EXP_JOBS");
    const QStringList bat = ColumnNames(folder, "BAT_JOBS");
    const QStringList scr = ColumnNames(folder, "SCR_JOBS");
    ASSERT_EQ(exp.size(), 26);
    ASSERT_EQ(bat.size(), 18);
    ASSERT_EQ(scr.size(), 26);
    EXPECT_EQ(exp[3], "EXPINDEX");
    EXPECT_EQ(scr[3], "SCRINDEX");
    EXPECT_EQ(bat[2], "BATCHFILE");
    EXPECT_EQ(bat[16], "LASTTIME");
    EXPECT_EQ(exp[24], "OFFSETMODE");

    // The flag selects between NEWALARM and OLDALARM; of the two, only OLDALARM has the ACK_TIME
    // column.
    CreateAlarmArchiveTable(true, folder);
    CreateAlarmArchiveTable(false, folder);
    EXPECT_FALSE(ColumnNames(folder, "NEWALARM").contains("ACK_TIME"));
    EXPECT_EQ(ColumnNames(folder, "OLDALARM")[9], "ACK_TIME");

    CreateMultiGraphTable(folder, 0);
    const QStringList multi = ColumnNames(folder, "MULTICFG");
    // Nine general columns are followed by six groups of nine, one per curve, 63 in all. The first
    // group therefore starts at index 9.
    EXPECT_EQ(multi.size(), 9 + 6 * 9);
    EXPECT_EQ(multi.mid(9, 2), QStringList({"SENSOR1", "VALTYPE1"}));
    EXPECT_EQ(multi.last(), "EXTRA6");
}

// The key joins the ten-digit station and four-digit sensor number. The duplicate is refused when
// the row is posted, not when the field is set.
TEST_F(WorkspaceTablesTest, KeyedTablesRefuseDuplicateKeys)
{
    CreateRedundantSensorTable(folder, 0);
    TTable table;
    table.DatabaseName = folder;
    table.TableName = "RED_SENS";
    table.Open();
    table.Append();
    table.FieldByName("MS_SS_NR").SetAsString("00000000010001");
    table.Post();
    table.Append();
    table.FieldByName("MS_SS_NR").SetAsString("00000000010001");
    EXPECT_THROW(table.Post(), EDatabaseError);
}

TEST_F(WorkspaceTablesTest, WorkspaceTablesAreMadeTogether)
{
    EXPECT_TRUE(CreateWorkspaceTables(folder, 0));
    for (const char* name : {"MS_DATEI", "GB_DATEI", "SS_TO_VS", "WS_MAP", "MULTICFG", "CONTOURCFG", "RED_SENS"})
        EXPECT_FALSE(FindFileCaseInsensitive(folder, QString(name) + ".DB").isEmpty()) << name;
    // QUICKCFG3 is not part of the common set and needs its own create call.
    EXPECT_TRUE(FindFileCaseInsensitive(folder, "QUICKCFG3.DB").isEmpty());

    // A station table that was there already is kept, and the result says not all were created.
    const QString second = folder + "/second";
    QDir().mkpath(second);
    ASSERT_TRUE(WriteRow(second));
    // False does not mean that creation stopped: the existing row survives, and RED_SENS is still
    // made after the station table was found.
    EXPECT_FALSE(CreateWorkspaceTables(second, 0));
    EXPECT_EQ(RowCount(second, "MS_DATEI"), 1);
    EXPECT_FALSE(FindFileCaseInsensitive(second, "RED_SENS.DB").isEmpty());

    // A plain file stands where a parent folder would be needed, so the workspace folder can't be
    // made and the call throws instead of returning false.
    QFile blocker(folder + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    EXPECT_THROW(CreateWorkspaceTables(folder + "/blocker/ws", 0), std::exception);
}

// The same tables are made twice, first with the folder entered as workspace 5 and then with the
// entry cleared. The station folder is not entered itself; it counts as part of the workspace
// because it lies below its path.
TEST_F(WorkspaceTablesTest, TablesGoIntoTheSessionOfTheirWorkspace)
{
    const bool savedDefaultOnly = UseDefaultSessionOnly;
    const QString savedPath = WorkspacePaths[5];
    UseDefaultSessionOnly = false;
    // The entry ends in a slash while the create calls pass the folder without one; both have to
    // be taken as the same folder.
    WorkspacePaths[5] = folder + "/";
    const QString station = folder + "/00000047.11";
    QDir().mkpath(station);

    // A known workspace folder and its station folders open in the workspace's session.
    CreateQuickCfgTable(folder);
    CreateInvalidRangeTable(station, "0001");
    CreateSensorDayIndexTable(station, "0001", 0);
    const std::pair<QString, const char*> tables[] = {{folder, "QUICKCFG3"}, {station, "SVX0001"}, {station, "SSV0001"}};
    for (const auto& [tableFolder, name] : tables) {
        TTable table;
        table.DatabaseName = tableFolder;
        table.TableName = name;
        table.Open();
        EXPECT_TRUE(table.Active()) << name;
    }
    EXPECT_TRUE(WorkspaceSessions[5]);

    // A folder of no known workspace stays in the default session, without a session error.
    WorkspacePaths[5].clear();
    // Drops the session from the first half, so that the last check can only find one that the
    // second half opened.
    WorkspaceSessions[5].reset();
    TMessageCapture messages;
    CreateQuickCfgTable(folder);
    CreateMultiGraphTable(folder, 0);
    CreateInvalidRangeTable(station, "0001");
    CreateSensorDayIndexTable(station, "0001", 0);
    EXPECT_EQ(messages.Messages(), QStringList());
    EXPECT_FALSE(WorkspaceSessions[5]);

    // These globals outlive the test, so they get back the values saved at the start.
    UseDefaultSessionOnly = savedDefaultOnly;
    WorkspacePaths[5] = savedPath;
}

// The file is read with TDbfFile and not through TTable, which checks the dBase format itself. The
// given name loses both endings and the file gets .dbf, so "PEGEL.DBF.TMP" ends up as PEGEL.dbf.
TEST_F(WorkspaceTablesTest, OdExportTableIsARealDbaseFile)
{
    CreateOdExportTable(0, folder, "PEGEL.DBF.TMP");
    TDbfFile file(QDir(folder).filePath("PEGEL.dbf"));
    QStringList names;
    for (const TDbfField& field : file.Fields())
        names << field.Name;
    EXPECT_EQ(names, QStringList({"OD_MSNR", "OD_GBNR", "OD_DATE", "OD_TIME", "OD_WERT", "OD_FLAG"}));
    EXPECT_EQ(file.RecordCount(), 0);
    EXPECT_EQ(file.Fields()[2].Type, TDbfFieldType::Date);
}

// Short sensor numbers are padded in the table name here too: "12" is found as STAB0012 and "3" as
// SSV0003. Without the padding, the lookups by full name would miss the tables.
TEST_F(WorkspaceTablesTest, StationFolderAndValueTables)
{
    CreateTableValidityTable(folder, "12");
    CreateInvalidRangeTable(folder, "0007");
    CreateInfoDataTable(folder, "MSINFO");
    CreateValueTable("WERTE", folder);
    CreateSensorDayIndexTable(folder, "3", 0);
    EXPECT_EQ(ColumnNames(folder, "SSV0003").first(), "SSV_DATE");
    EXPECT_EQ(ColumnNames(folder, "STAB0012"), QStringList({"VDATE", "INDEX"}));
    EXPECT_EQ(ColumnNames(folder, "SVX0007"), QStringList({"START", "END", "SOURCE"}));
    EXPECT_EQ(ColumnNames(folder, "MSINFO").size(), 10);
    EXPECT_EQ(ColumnNames(folder, "WERTE"), QStringList({"SENSOR", "TIMESTAMP", "VALUE", "FLAG"}));
}
