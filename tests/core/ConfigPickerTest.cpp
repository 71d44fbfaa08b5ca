/*
 * Tests how named configurations are looked up, removed and numbered in a workspace's tables. A
 * kind, found by its number, names the table that lists the configurations and the prefixes of the
 * tables belonging to each one; prefix plus three-digit index gives such a table's name, as in
 * CSL_007. The tests create real tables in the fixture's folder, call the function and then read
 * back the remaining rows and table files. Much of the weight is on what must survive: a twin
 * differing only in case, tables of an odd index, and tables in the process's current folder.
 */
#include "core/map/ConfigPicker.h"

#include "core/base/ProgramState.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "platform/table/Table.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int W = TWorkspaceFixture::Workspace;

class ConfigPicker : public ::testing::Test {
protected:
    TWorkspaceFixture ws;

    void AddRow(const QString& table, const QString& name, const QString& index)
    {
        auto t = OpenWorkspaceTable(ws.WorkspaceFolder(), table, W);
        ASSERT_TRUE(t);
        t->Append();
        t->FieldByName("NAME").SetAsString(name);
        // A null index means the table has no INDEX field to set, as for MULTICFG; an empty but
        // non-null one is written as an empty value.
        if (!index.isNull()) {
            t->FieldByName("INDEX").SetAsString(index);
        }
        t->Post();
    }
    // Two contour configurations, indexes 007 and 008, each with its two tables.
    void AddContourConfigs(const QString& first, const QString& second)
    {
        AddRow("CONTOURCFG", first, "007");
        AddRow("CONTOURCFG", second, "008");
        // first owns the tables of 007 and second those of 008, so a test can tell from the files
        // whose tables were dropped.
        for (const QString index : {"007", "008"}) {
            CreateContourSensorTable(ws.WorkspaceFolder(), index);
            CreateContourLevelTable(ws.WorkspaceFolder(), index);
        }
    }
    // The contour tables of index kept are still there, those of index removed are gone.
    void ExpectTablesOnlyOf(const QString& kept, const QString& removed)
    {
        for (const QString prefix : {"CSL_", "CLL_"}) {
            EXPECT_TRUE(TableExists(prefix + kept)) << (prefix + kept).toStdString();
            EXPECT_FALSE(TableExists(prefix + removed)) << (prefix + removed).toStdString();
        }
    }
    QStringList Names(const QString& table)
    {
        // Goes through FillConfigNameList, so the names come in the order that function delivers.
        TObjectItemList list;
        FillConfigNameList(W, list, table);
        QStringList names;
        for (const auto& item : list) {
            names << item.Text;
        }
        return names;
    }
    bool TableExists(const QString& name)
    {
        TTable t;
        t.DatabaseName = ws.WorkspaceFolder();
        t.TableName = name;
        return t.Exists();
    }
};

} // namespace

TEST_F(ConfigPicker, KindsNameTheirTablesCaptionsAndPerConfigurationTables)
{
    // Kinds run from 0 to 3; a number on either side of that range yields a null pointer, so
    // callers must check before they dereference.
    ASSERT_NE(FindConfigKind(0), nullptr);
    EXPECT_EQ(FindConfigKind(0)->TableName, "MULTICFG");
    EXPECT_EQ(FindConfigKind(0)->CaptionId, 86);
    EXPECT_FALSE(FindConfigKind(0)->HasIndex());
    EXPECT_EQ(FindConfigKind(1)->TablePrefixes, (QStringList{"CSL_", "CLL_"}));
    EXPECT_EQ(FindConfigKind(2)->TablePrefixes, QStringList{"EXPO"});
    EXPECT_EQ(FindConfigKind(3)->TableName, "SCR_CFG");
    EXPECT_EQ(FindConfigKind(3)->CaptionId, 910);
    EXPECT_EQ(FindConfigKind(4), nullptr);
    EXPECT_EQ(FindConfigKind(-1), nullptr);

    for (const char* text : {"000", "007", "999"}) {
        EXPECT_TRUE(IsConfigIndex(text)) << text;
    }
    // An index is exactly three ASCII digits. The last text has three digits of another script,
    // which a test for Unicode digits would let through, and "../" has the right length but would
    // lead a table name out of the folder.
    for (const char* text : {"", "07", "0007", "1a2", "../", " 07", "٠٠٧"}) {
        EXPECT_FALSE(IsConfigIndex(QString::fromUtf8(text))) << text;
    }
}

TEST_F(ConfigPicker, RemovingAContourConfigurationDeletesItsRowAndTables)
{
    AddContourConfigs("Hochwasser", "Niedrigwasser");

    // No row is spelled this way, so the one that differs only in case is taken.
    EXPECT_TRUE(RemoveConfiguration(W, *FindConfigKind(ContourConfigs), "HOCHWASSER"));
    EXPECT_EQ(Names("CONTOURCFG"), QStringList{"Niedrigwasser"});
    ExpectTablesOnlyOf("008", "007");
}

TEST_F(ConfigPicker, RemovingANameThatDiffersOnlyInCaseDeletesThatConfigurationNotItsTwin)
{
    AddContourConfigs("Test A", "test a");

    // Both rows match when case is ignored and "Test A" comes first; the exact spelling has to
    // win, so 008 goes and 007 stays.
    EXPECT_TRUE(RemoveConfiguration(W, *FindConfigKind(ContourConfigs), "test a"));
    EXPECT_EQ(Names("CONTOURCFG"), QStringList{"Test A"});
    ExpectTablesOnlyOf("007", "008");
}

TEST_F(ConfigPicker, DeletesTablesOnlyOfACheckedIndex)
{
    CreateAutoExportTable(ws.WorkspaceFolder());
    AddRow("AUTOEXPO", "Kurz", "07");
    AddRow("AUTOEXPO", "Leer", "");
    // With the prefix EXPO these become the tables EXPO07 and EXPO, which a removal that skipped
    // the index check would delete.
    CreateAutoExportSetTable(ws.WorkspaceFolder(), "07");
    CreateAutoExportSetTable(ws.WorkspaceFolder(), "");
    const TConfigKind& kind = *FindConfigKind(AutoExportConfigs);

    EXPECT_TRUE(RemoveConfiguration(W, kind, "Kurz"));
    EXPECT_TRUE(RemoveConfiguration(W, kind, "Leer"));
    // A name without a row is no failure: nothing is left to remove, so the result is still true.
    EXPECT_TRUE(RemoveConfiguration(W, kind, "Gibt es nicht"));
    EXPECT_EQ(Names("AUTOEXPO"), QStringList{});
    EXPECT_TRUE(TableExists("EXPO07"));
    EXPECT_TRUE(TableExists("EXPO"));
}

TEST_F(ConfigPicker, MultigraphsHaveNoTablesAndAMissingTableChangesNothing)
{
    AddRow("MULTICFG", "Pegel Nord", QString());
    EXPECT_TRUE(RemoveConfiguration(W, *FindConfigKind(MultiGraphConfigs), "pegel nord"));
    EXPECT_EQ(Names("MULTICFG"), QStringList{});

    TMessageCapture messages;
    // SCR_CFG was not created in this test. Unlike an unknown name, a table that cannot be opened
    // gives false and one message naming it.
    EXPECT_FALSE(RemoveConfiguration(W, *FindConfigKind(ScriptRunConfigs), "x"));
    ASSERT_EQ(messages.Messages().size(), 1);
    EXPECT_TRUE(messages.Messages()[0].contains("SCR_CFG"));
}

TEST_F(ConfigPicker, FirstFreeIndexIsTheLowestUnused)
{
    EXPECT_EQ(FirstFreeConfigIndex(W, "SCR_CFG"), "000"); // table not there yet
    CreateScriptConfigTable(ws.WorkspaceFolder());
    EXPECT_EQ(FirstFreeConfigIndex(W, "SCR_CFG"), "000");
    AddRow("SCR_CFG", "a", "000");
    AddRow("SCR_CFG", "b", "001");
    // 000, 001 and 003 are taken, so the gap at 002 is found before 004; counting rows or adding
    // one to the highest index would give 003 or 004.
    AddRow("SCR_CFG", "c", "003");
    EXPECT_EQ(FirstFreeConfigIndex(W, "SCR_CFG"), "002");
    AddRow("SCR_CFG", "d", "002");
    EXPECT_EQ(FirstFreeConfigIndex(W, "SCR_CFG"), "004");
    ASSERT_TRUE(RemoveConfiguration(W, *FindConfigKind(ScriptRunConfigs), "b"));
    EXPECT_EQ(FirstFreeConfigIndex(W, "SCR_CFG"), "001");

    auto t = OpenWorkspaceTable(ws.WorkspaceFolder(), "SCR_CFG", W);
    t->StartTransaction();
    // Takes each index from 000 to 999. Some were in use already, so a few now occur twice, which
    // must not disturb the search.
    for (int i = 0; i <= 999; ++i) {
        t->Append();
        t->FieldByName("NAME").SetAsString(QString::number(i));
        t->FieldByName("INDEX").SetAsString(QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')));
        t->Post();
    }
    t->Commit();
    // Closes the table before FirstFreeConfigIndex opens it for itself. With no index left the
    // answer is an empty string.
    t.reset();
    EXPECT_EQ(FirstFreeConfigIndex(W, "SCR_CFG"), "");
}

TEST_F(ConfigPicker, WorkspaceWithoutFolderTouchesNoTableOfTheCurrentFolder)
{
    // Tables that happen to lie in the process's current folder must never be taken for those of
    // a workspace that has no folder.
    QTemporaryDir cwd;
    const QString here = cwd.path() + '/';
    CreateContourConfigTable(here, W);
    CreateContourSensorTable(here, "007");
    CreateContourLevelTable(here, "007");
    {
        // The inner scope closes the table before the calls under test run.
        auto t = OpenWorkspaceTable(here, "CONTOURCFG", W);
        ASSERT_TRUE(t);
        t->Append();
        t->FieldByName("NAME").SetAsString("Sommer");
        t->FieldByName("INDEX").SetAsString("007");
        t->Post();
    }
    const QString savedCurrent = QDir::currentPath();
    const QString savedPath = WorkspacePaths[7];
    // With workspace 7's path empty, a bare table name would resolve against the current folder,
    // where a matching CONTOURCFG now lies.
    QDir::setCurrent(cwd.path());
    WorkspacePaths[7].clear();
    TMessageCapture messages;
    EXPECT_FALSE(RemoveConfiguration(7, *FindConfigKind(ContourConfigs), "Sommer"));
    // Empty, not "000": without a folder no index can be given out, whereas a folder that merely
    // lacks the table starts at 000.
    EXPECT_EQ(FirstFreeConfigIndex(7, "CONTOURCFG"), "");
    // Both globals are put back before the folder is examined. The checks above are non-fatal, so
    // a failure there cannot skip this.
    QDir::setCurrent(savedCurrent);
    WorkspacePaths[7] = savedPath;

    const QStringList files = QDir(here).entryList({"*.DB"}, QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{"CLL_007.DB", "CONTOURCFG.DB", "CSL_007.DB"}));
    auto t = OpenWorkspaceTable(here, "CONTOURCFG", W, TOpenMode::ReadOnly);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->RecordCount(), 1);
}
