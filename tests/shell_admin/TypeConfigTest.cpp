// Map symbol type tables: defaults without a table, gaps and numbers outside 1..255, and the
// map configuration's lists that always name the first type "Unspecific".

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "platform/table/Table.h"
#include "platform/settings/Registry.h"
#include "shell/ProgramSettings.h"
#include "shell/admin/TypeConfig.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Char is a string, not a QChar, so a row can also carry an empty CHAR field.
struct TTypeRow {
    int Number;
    QString Text;
    QString Char;
    int Color;
};

// Creates the table anew in the folder, then appends and posts the rows in the order given. TYP_NR
// is the primary key, so each row needs a number of its own.
void WriteTypeTable(const QString& folder, const QString& name, const QList<TTypeRow>& rows)
{
    TTable table;
    table.DatabaseName = folder;
    table.TableName = name;
    table.FieldDefs = {{"TYP_NR", TFieldType::Integer, 0, true},
                       {"TEXT", TFieldType::String, 40},
                       {"CHAR", TFieldType::String, 1},
                       {"COLOR", TFieldType::Integer}};
    table.IndexDefs = {{"", {"TYP_NR"}, ixPrimary}};
    table.CreateTable();
    table.Open();
    for (const TTypeRow& row : rows) {
        table.Append();
        table.FieldByName("TYP_NR").SetAsInteger(row.Number);
        table.FieldByName("TEXT").SetAsString(row.Text);
        table.FieldByName("CHAR").SetAsString(row.Char);
        table.FieldByName("COLOR").SetAsInteger(row.Color);
        table.Post();
    }
}

// Symbol 'c' and color 255 occur in no row the tests write, so finding them proves that the
// default was used.
const TSymbolType StationDefault{QStringLiteral("Unspecific"), QChar('c'), 255};

}  // namespace

TEST(TypeConfigTest, MissingTableGivesTheOneDefaultTypeListedAsUnspecific)
{
    QTemporaryDir folder;
    const TSymbolTypeTable types = ReadSymbolTypeTable(folder.path(), "MS_TYP", StationDefault);
    EXPECT_EQ(types.Count, 1);
    EXPECT_EQ(types.Type(1).Symbol, QChar('c'));
    EXPECT_EQ(types.Type(1).Color, 255);
    // With nullopt there is no stored mark for the first type, and its entry comes out checked.
    const QList<TTypeListEntry> entries = TypeListEntries(types, std::nullopt);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].Text, LangText(318));
    EXPECT_TRUE(entries[0].Checked);
}

TEST(TypeConfigTest, GapsGiveEmptyNamesAndBadNumbersAreSkippedWithALogLine)
{
    QTemporaryDir folder;
    // Three rows lie outside 1..255 (0, 256 and -3) and give the three log lines. Count becomes 5,
    // the highest accepted number, not the three accepted rows.
    WriteTypeTable(folder.path(), "SENS_TYP",
                   {{1, "Pegel", "x", 1}, {2, "Regen", "", 2}, {5, "Wind", "w", 5}, {0, "Null", "n", 0},
                    {256, "Zu gross", "z", 0}, {-3, "Negativ", "m", 0}});
    QStringList log;
    const TProgramLogSink previous = SetProgramLogSink([&](const QString& line) { log << line; });
    const TSymbolTypeTable types = ReadSymbolTypeTable(folder.path(), "SENS_TYP", StationDefault);
    // The sink writes into the local log, so the previous one must be back before the test ends.
    SetProgramLogSink(previous);

    EXPECT_EQ(types.Count, 5);
    EXPECT_EQ(types.Type(2).Name, "Regen");
    EXPECT_TRUE(types.Type(2).Symbol.isNull());  // an empty CHAR gives no symbol
    EXPECT_EQ(types.Type(5).Symbol, QChar('w'));
    EXPECT_TRUE(types.Type(256).Name.isEmpty());
    EXPECT_EQ(log.size(), 3);

    // Entry index is type number minus one: entries 2 and 3 are the missing types 3 and 4. The
    // false applies to type 1 alone, so "Wind" stays checked.
    const QList<TTypeListEntry> entries = TypeListEntries(types, false);
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries[0].Text, LangText(318));  // type 1 is "Unspecific" whatever the table says
    EXPECT_FALSE(entries[0].Checked);
    EXPECT_TRUE(entries[2].Text.isEmpty());
    EXPECT_TRUE(entries[3].Text.isEmpty());
    EXPECT_EQ(entries[4].Text, "Wind");
    EXPECT_TRUE(entries[4].Checked);
}

TEST(TypeConfigTest, FirstTypeCheckMarksComeFromTheMapSettings)
{
    QTemporaryDir settings;
    SetSettingsFolder(settings.path());
    EXPECT_EQ(ReadShowFirstType("ShowStation1"), std::nullopt);  // missing: the mark stays on
    {
        // The block closes the registry object before the setting is read back.
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(SettingsRootKey + "\\Map", true));
        registry.WriteBool("ShowStation1", false);
        ASSERT_TRUE(registry.Flush());
    }
    EXPECT_EQ(ReadShowFirstType("ShowStation1"), false);
    // Each list has its own setting: storing the station mark leaves the sensor mark missing.
    EXPECT_EQ(ReadShowFirstType("ShowSensor1"), std::nullopt);
    // The settings folder is global, and the temporary one is deleted when the test ends.
    SetSettingsFolder({});
}
