// The region and workspace dialogs' checks and storing: the message of the last failing check,
// padding, the first free membership table, refusing a 101st region, and workspace folders
// compared exactly.

#include "core/base/LangTexts.h"
#include "core/db/WorkspaceTables.h"
#include "shell/admin/RegionEdit.h"
#include "shell/admin/WorkspaceEntry.h"
#include "tests/shell_admin/AdminFixture.h"

#include <QFile>

TEST(RegionEditTest, ChecksReportTheLastFailure)
{
    // Replaces the lookup in the region table: one number is taken, and it is compared in its
    // padded form of twelve digits.
    const auto inUse = [](const QString& padded) { return padded == "000000000007"; };
    struct TCase {
        QString name, number, oldNumber, message;
    };
    // An empty message means the entry is accepted. The checks do not stop at the first failure
    // but overwrite its message: "1#" without a name fails on the character and on the name, and
    // the name's text remains. A taken number passes when it equals oldNumber, since a region may
    // keep its own.
    const TCase cases[] = {
        {"Nord", "12", "", ""},
        {"Nord", "1 #", "", LangText(404) + " : #"},  // a blank and a "#": the last is reported
        {"Nord", "", "", LangText(406)},
        {"", "12", "", LangText(414)},
        {"", "1#", "", LangText(414)},  // several failures: the last check's message
        {"Nord", "7", "", LangText(403)},
        {"Nord", "7", "000000000007", ""},  // its own number again
        {"Nord", "(A-z)_9", "", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CheckRegionEntry(c.name, c.number, c.oldNumber, inUse), c.message) << c.number.toStdString();
    EXPECT_EQ(CheckRegionEntry("Nord", "x# ", "", inUse), LangText(404) + " :  ");  // the last bad character: blank
    // Surrounding blanks are cut off before the zeros are put in front; otherwise they would count
    // towards the twelve places.
    EXPECT_EQ(PadRegionNumber(" 12 "), "000000000012");
}

TEST(RegionEditTest, FirstFreeMembershipTable)
{
    // The lowest gap is used, not the number after the highest. Case is ignored, or gbm_01 would
    // leave 01 looking free.
    EXPECT_EQ(FirstFreeRegionMemberTable({"GBM_00", "gbm_01", "GBM_03"}), "GBM_02");
    QStringList all;
    // Two digits allow GBM_00 to GBM_99. With all hundred taken the result is empty.
    for (int n = 0; n < 100; ++n)
        all << QString("GBM_%1").arg(n, 2, 10, QChar('0'));
    EXPECT_EQ(FirstFreeRegionMemberTable(all), "");
}

using RegionStoreTest = AdminFixture;

TEST_F(RegionStoreTest, NewRegionGetsItsTableBeforeItsRowAndEditingRenames)
{
    // An empty old number means a new region. Tables 00 and 01 belong to the fixture's regions, so
    // this one gets GBM_02.
    ASSERT_TRUE(StoreRegion(1, "", "000000000012", "West"));
    EXPECT_TRUE(QFile::exists(ws.WorkspaceFolder() + "GBM_02.DB"));
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "GB_DATEI", "GB_MDATEI"), QStringList({"", "GBM_00", "GBM_01", "GBM_02"}));
    // With true the node passed is the parent of a new region node; with false, as below, it is
    // the region node itself, which is renamed.
    TTreeNode* region = ApplyRegionToTree(Workspace(), true, "000000000012", "West");
    EXPECT_EQ(region->Text(), "West / 000000000012");
    EXPECT_EQ(region->DataAs<TGebiet>()->WorkspaceNumber, "1");
    EXPECT_EQ(Children(Workspace()).indexOf("West / 000000000012"), 2);  // sorted among Nord, Sued, ...

    // The old number finds the row to change, so the region's number can be edited as well.
    ASSERT_TRUE(StoreRegion(1, "000000000012", "000000000013", "Westen"));
    ApplyRegionToTree(region, false, "000000000013", "Westen");
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "GB_DATEI", "GB_NR").last(), "999999999999");
    EXPECT_TRUE(Column(ws.WorkspaceFolder(), "GB_DATEI", "GB_TEXT").contains("Westen"));
    EXPECT_EQ(region->Text(), "Westen / 000000000013");
}

TEST_F(RegionStoreTest, AllMembershipTablesInUseRefusesWithoutARow)
{
    auto regions = OpenWorkspaceTable(ws.WorkspaceFolder(), "GB_DATEI", 1);
    // Together with the fixture's GBM_00 and GBM_01 these rows use up all hundred table names.
    for (int n = 2; n < 100; ++n) {
        regions->Append();
        regions->FieldByName("GB_NR").SetAsString(QString::number(n).rightJustified(12, '0'));
        regions->FieldByName("GB_TEXT").SetAsString("R");
        regions->FieldByName("GB_MDATEI").SetAsString(QString("GBM_%1").arg(n, 2, 10, QChar('0')));
        regions->Post();
    }
    // Closes the table before StoreRegion works on it.
    regions.reset();
    const int rows = Column(ws.WorkspaceFolder(), "GB_DATEI", "GB_NR").size();
    EXPECT_FALSE(StoreRegion(1, "", "000000000500", "Zuviel"));
    EXPECT_EQ(messages.Messages(), QStringList({LangText(7400)}));
    // The refusal comes before any row is added, so no region is left without its table.
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "GB_DATEI", "GB_NR").size(), rows);
}

TEST_F(RegionStoreTest, WorkspaceEntryChecksAndExactFolderComparison)
{
    const QString folder = ws.WorkspaceFolder();
    EXPECT_TRUE(WorkspaceFolderInUse(folder));
    EXPECT_TRUE(WorkspaceFolderInUse(folder.chopped(1)));  // without the trailing "/"
    EXPECT_FALSE(WorkspaceFolderInUse(folder.toUpper()));   // another folder on this file system
    EXPECT_EQ(CheckWorkspaceEntry("", folder), LangText(414));
    // A folder of blanks counts as not given.
    EXPECT_EQ(CheckWorkspaceEntry("Neu", " "), LangText(482));
    EXPECT_EQ(CheckWorkspaceEntry("Neu", "relativ/ordner"), LangText(155));
    EXPECT_EQ(CheckWorkspaceEntry("Neu", folder), LangText(481));
    EXPECT_EQ(CheckWorkspaceEntry("Neu", folder + "anders"), "");
    // The list keeps the folder whole (with its trailing "/"), or the entry is refused.
    for (const int length : {WorkspacePathWidth, WorkspacePathWidth + 1}) {
        // The slash and length - 2 letters make length - 1 characters, and the closing "/" brings
        // it to length. The first path therefore just fits, and the second is one character too
        // long.
        const QString path = "/" + QString(length - 2, 'a');
        EXPECT_EQ(CheckWorkspaceEntry("Neu", path),
                  length > WorkspacePathWidth ? LangText2(9261, LangText(139), "150") : QString())
            << length;
    }
    EXPECT_FALSE(FreeWorkspaceNumbers().contains(1));
    EXPECT_EQ(FreeWorkspaceNumbers().size(), 98);
}
