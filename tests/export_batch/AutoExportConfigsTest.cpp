/*
 * Checks how batch export configurations are listed, loaded, saved and edited. They come from two
 * sources, sections of EXPO.INI and rows of the AUTOEXPO table, where a row's three-digit index
 * names the EXPO table that holds its sensors. Each test first fills a workspace through the
 * fixture, then calls the functions under test and reads the tables back through Rows, Mark or a
 * fresh load. The last test needs no tables: it covers the rules the editor applies to items in
 * memory.
 */
#include "export/batch/AutoExportConfigs.h"
#include "export/batch/ExpoIni.h"

#include "core/base/LangTexts.h"
#include "core/db/DatabaseUtils.h"
#include "tests/export_batch/BatchFixture.h"

#include <QFile>

namespace {

class AutoExportConfigsTest : public BatchFixture {
protected:
    // Replaces the whole file, as WriteOnly truncates it; the QFile destructor flushes and closes
    // it before the caller reads. A failed ASSERT_TRUE leaves just this helper, not the calling
    // test.
    void WriteExpoIni(const QByteArray& text)
    {
        QFile ini(ws.WorkspaceFolder() + "EXPO.INI");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(text);
    }
    // Gives one string per configuration, index and name, in the order of the table, so a
    // comparison covers renames, new indexes and row order at once.
    QStringList Rows() { return AutoExportRows(ws.WorkspaceFolder()); }
};

TEST_F(AutoExportConfigsTest, ExpoIniSectionsComeFirst)
{
    // The sections are out of order on purpose. Section 3 has no CONFIG_NAME and 11 is too high,
    // so neither is listed; section 2 has a lower-case key with blanks around the equals sign,
    // which must still be read.
    WriteExpoIni("[5]\r\nCONFIG_NAME=Spiegel ZRXP\r\nEXPORT_FORMAT=zrxp\r\nCLEAR_PATHS=yes\r\n"
                 "[2]\r\nconfig_name = Spiegel Text\r\nCOMPLETE_START_DAY=TRUE\r\n[3]\r\nFILE_PATH=x\r\n[11]\r\n"
                 "CONFIG_NAME=zu hoch\r\n");
    AddConfiguration("Tagesexport", "000", {}, Day(12) + 0.4);
    AddConfiguration("Monatsexport", "001", {});
    QList<TBatchConfigItem> items;
    QString error;
    ASSERT_TRUE(ListBatchConfigurations(ws.WorkspaceFolder(), 1, items, error));
    // Two usable sections plus two table rows make 4. The sections come sorted by number, 2 before
    // 5, with their number as Value.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].Text, "Spiegel Text");
    EXPECT_EQ(items[0].Value, 2);
    EXPECT_EQ(items[1].Text, "Spiegel ZRXP");
    EXPECT_EQ(items[1].Value, 5);
    // The time of day is dropped: a last export at Day(12) + 0.4 is listed as day 12.
    EXPECT_EQ(items[2].Value, int(Day(12)));
    EXPECT_EQ(items[3].Text, "Monatsexport");
    EXPECT_FALSE(items[3].IsExpoIniSection());

    TExpoIniSection section;
    ASSERT_TRUE(ReadExpoIniSection(ws.WorkspaceFolder(), 5, section));
    EXPECT_TRUE(section.ClearPaths);
    EXPECT_EQ(ExpoIniExportType(section.ExportFormat), etZrxp);
    EXPECT_EQ(ExpoIniExportType("DbaseIII"), etDBase3);
    EXPECT_EQ(ExpoIniExportType(""), etFreeText);
    // The same section object is read into again, so the ClearPaths set by section 5 must be reset
    // for section 2, which does not mention it.
    ASSERT_TRUE(ReadExpoIniSection(ws.WorkspaceFolder(), 2, section));
    EXPECT_TRUE(section.CompleteStartDay);
    EXPECT_FALSE(section.ClearPaths);
    EXPECT_FALSE(ReadExpoIniSection(ws.WorkspaceFolder(), 11, section));

    // Selecting: exported before up to 12 March starts there; never: the defaults, both boxes on.
    const TBatchDialogRange defaults = DefaultBatchRange(Day(20) + 0.3, 0);
    // The default start lies seven whole days back: from Day(20) + 0.3 the fraction is dropped and
    // 20 - 7 gives 13.
    EXPECT_EQ(defaults.StartDay, Day(13));
    const TBatchDialogRange mine{Day(1), Day(19), false, true};
    const TBatchDialogRange picked = RangeForItem(items[2], mine, defaults);
    // 12 is the item's own last exported day, distinct from the 1 in mine and the 13 of the
    // defaults, so the source of the value is unambiguous.
    EXPECT_EQ(picked.StartDay, Day(12));
    EXPECT_FALSE(picked.FromLastExported);
    EXPECT_EQ(RangeForItem(items[3], mine, defaults).StartDay, Day(13));
    EXPECT_TRUE(RangeForItem(items[0], mine, defaults).FromLastExported);
}

TEST_F(AutoExportConfigsTest, SavingKeepsOrFindsTheIndexAndClearsTheMarks)
{
    TExportInfo marked = Item("0000000001", "0001");
    marked.ExportedUntil = Day(11);
    AddConfiguration("A", "000", {marked});
    AddConfiguration("B", "001", {});
    AddConfiguration("D", "003", {});
    QString error;
    // An empty old name asks for a new configuration. It takes the lowest free index, 002 between
    // 001 and 003, but its row is appended, which is why C comes last in Rows.
    ASSERT_TRUE(SaveAutoExportConfiguration(ws.WorkspaceFolder(), 1, "", "C", {Item("0000000002", "0010")}, error));
    // The old name "a" finds "A" although the case differs; the row is renamed and keeps index
    // 000.
    ASSERT_TRUE(SaveAutoExportConfiguration(ws.WorkspaceFolder(), 1, "a", "A neu", {marked, marked}, error));
    EXPECT_EQ(Rows(), QStringList({"000 A neu", "001 B", "003 D", "002 C"}));
    // The item was saved with ExportedUntil set to Day(11), yet the stored mark is empty: saving
    // does not carry over how far a sensor was exported.
    EXPECT_EQ(Mark("000", "0000000001/0001"), "");
    std::vector<TExportInfo> loaded;
    ASSERT_TRUE(LoadAutoExportConfiguration(ws.WorkspaceFolder(), 1, "c", loaded));
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].SensorNumber, "0010");
    EXPECT_EQ(loaded[0].WorkspacePath, ws.WorkspaceFolder());
    EXPECT_FALSE(LoadAutoExportConfiguration(ws.WorkspaceFolder(), 1, "X", loaded));

    // Every index taken: a new configuration is refused and nothing is written.
    auto autoExpo = OpenWorkspaceTable(ws.WorkspaceFolder(), "AUTOEXPO", 1);
    ReplaceTableContent(*autoExpo, [](TTable& t) {
        for (int i = 0; i < 1000; ++i) {
            t.Append();
            // The index is padded to three digits, so 7 becomes "007" and the loop fills 000 to
            // 999.
            t.FieldByName("INDEX").SetAsString(QString("%1").arg(i, 3, 10, QLatin1Char('0')));
            t.Post();
        }
    });
    // The table is released first, because the save and Rows open it themselves.
    autoExpo.reset();
    EXPECT_FALSE(SaveAutoExportConfiguration(ws.WorkspaceFolder(), 1, "", "E", {marked}, error));
    EXPECT_EQ(error, LangText(9592));
    EXPECT_EQ(Rows().size(), 1000);
}

TEST_F(AutoExportConfigsTest, NamesThatDifferOnlyInCaseEachLoadAndSaveTheirOwnConfiguration)
{
    AddConfiguration("Test A", "000", {Item("0000000001", "0001")});
    AddConfiguration("test a", "001", {Item("0000000002", "0010")});
    QString error;
    // An exact match must win over one that ignores case. Taking the first match regardless of
    // case would rename row 000 and overwrite the sensors of "Test A".
    ASSERT_TRUE(SaveAutoExportConfiguration(ws.WorkspaceFolder(), 1, "test a", "test a", {Item("0000000002", "0002")},
                                            error));
    EXPECT_EQ(Rows(), QStringList({"000 Test A", "001 test a"}));
    for (const auto& [name, sensor] : {std::pair{"Test A", "0001"}, std::pair{"test a", "0002"}}) {
        std::vector<TExportInfo> loaded;
        ASSERT_TRUE(LoadAutoExportConfiguration(ws.WorkspaceFolder(), 1, name, loaded));
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_EQ(loaded[0].SensorNumber, sensor) << name;
    }
}

TEST_F(AutoExportConfigsTest, ASaveThatCannotWriteTheSensorsChangesNothing)
{
    AddConfiguration("A", "000", {Item("0000000001", "0001")});
    QString error;
    {
        // Another program holds the configuration's sensors while this one saves.
        auto held = OpenWorkspaceTable(ws.WorkspaceFolder(), "EXPO000", 1, TOpenMode::Exclusive, false);
        // Without the exclusive hold the save below would meet no obstacle and the test would
        // prove nothing.
        ASSERT_TRUE(held);
        held->First();
        EXPECT_FALSE(SaveAutoExportConfiguration(ws.WorkspaceFolder(), 1, "A", "A neu",
                                                 {Item("0000000002", "0010"), Item("0000000002", "0002")},
                                                 error));
    }
    // The hold ended with the block above, so the sensors can be loaded again. Both the old name
    // and the old sensor must still be there: a new name over old sensors would be a half-finished
    // save.
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Rows(), QStringList({"000 A"}));
    std::vector<TExportInfo> loaded;
    ASSERT_TRUE(LoadAutoExportConfiguration(ws.WorkspaceFolder(), 1, "A", loaded));
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].SensorNumber, "0001");
}

TEST_F(AutoExportConfigsTest, EditorRules)
{
    std::vector<TExportInfo> items = {Item("0000000001", "0001"), Item("0000000001", "0002")};
    int textId = 0;
    EXPECT_EQ(FirstIncompleteItem(items, textId), -1);
    const struct {
        QString Path;
        QString FileName;
        int TextId;
    } cases[] = {{"", "a.txt", 482}, {"relativ/ordner", "a.txt", 155}, {"/tmp/x", " ", 290}};
    // Item 0 stays complete throughout, so the returned position must be 1. Each case breaks one
    // rule: no path, a relative path, and a file name of blanks only.
    for (const auto& c : cases) {
        items[1].ExportPath = c.Path;
        items[1].FileName = c.FileName;
        EXPECT_EQ(FirstIncompleteItem(items, textId), 1);
        EXPECT_EQ(textId, c.TextId);
    }

    QStringList cycle;
    int valueType = evSingleValues, sourceType = esMean;
    for (int click = 0; click < 11; ++click) {
        // Both variables are updated in place and together form the state. The tenth click gives 7
        // and the eleventh 17 again, so the cycle has ten steps.
        NextValueType(valueType, sourceType);
        cycle << QString::number(ValueTypeTextId(valueType, sourceType));
    }
    EXPECT_EQ(cycle.join(","), "17,18,19,20,21,22,23,24,25,7,17");

    // The two mappings must undo each other for each position offered. etDBase3 has no position
    // and gives -1, although EXPO.INI can name that format.
    for (int position = 0; position < ExportTypePositions(); ++position)
        EXPECT_EQ(PositionOfExportType(ExportTypeOfPosition(position)), position);
    EXPECT_EQ(ExportTypeOfPosition(6), etZrxp);
    EXPECT_EQ(PositionOfExportType(etDBase3), -1);

    TExportInfo from = Item("0000000001", "0001", "alle.txt");
    from.ExportType = etZrxp;
    from.MidnightAs24 = true;
    from.ZrxpUnedited = true;
    from.SandrePrefix = "QJO";
    TExportInfo to = Item("0000000003", "0005");
    // Format, file name and prefix are copied, but the target keeps its station number. The two
    // flags are set in the source just to show that they stay behind.
    CopySharedExportSettings(from, to);
    EXPECT_EQ(to.FileName, "alle.txt");
    EXPECT_EQ(to.ExportType, etZrxp);
    EXPECT_EQ(to.SandrePrefix, "QJO");
    EXPECT_EQ(to.StationNumber, "0000000003");
    EXPECT_FALSE(to.MidnightAs24);
    EXPECT_FALSE(to.ZrxpUnedited);
}

} // namespace
