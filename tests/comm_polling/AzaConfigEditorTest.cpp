/*
 * Tests the configuration editor with tables in a temporary program data folder. The time text
 * helpers and the placeholder name need no table. The other tests build entries with NewConfig and
 * AddEntry, save them, write run state into the table with WriteAzaConfig as a job would, and
 * check what a later LoadConfig, edit and Save keeps of it. ProgramDataDir is global, so the tests
 * that save redirect it first and put it back afterwards.
 */
#include "comm/polling/AzaConfigEditor.h"
#include "comm/records/CommRecords.h"
#include "comm/records/ConfigTables.h"
#include "platform/table/Table.h"
#include "core/base/LangTexts.h"
#include "shell/ShellState.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(AzaConfigEditor, TimeTextsOutOfRangeFallBack)
{
    // One bad part spoils the whole text: 12:75 has a good hour and still becomes 00:00. An offset
    // falls back to midnight, but a fixed time falls back to empty, because it can be unset.
    EXPECT_EQ(CheckedOffsetText("12:75"), "00:00");
    EXPECT_EQ(CheckedOffsetText("07:30"), "07:30");
    EXPECT_EQ(CheckedFixedTimeText("25:10"), "");
    // Blanks around the colon count as no time, not as midnight.
    EXPECT_EQ(CheckedFixedTimeText("  :  "), "");
    EXPECT_EQ(CheckedFixedTimeText("23:59"), "23:59");
}

TEST(AzaConfigEditor, AnUnsetFixedTimeShowsEmptyAndReadsBackAsUnset)
{
    EXPECT_EQ(FixedTimeText(AzaTimeNotSet), "");
    // 425 minutes are 7 * 60 + 5, and both parts are padded to two digits.
    EXPECT_EQ(FixedTimeText(425), "07:05");
    // The masked edit gives ":" for an empty field.
    EXPECT_EQ(HHMMToMinutes(CheckedFixedTimeText(":")), AzaTimeNotSet);
    EXPECT_EQ(HHMMToMinutes(CheckedFixedTimeText("25:10")), AzaTimeNotSet);
}

TEST(AzaConfigEditor, ANewConfigurationHasOneNameForEveryLanguage)
{
    // The language offset is global, so the value found here goes back after the loop.
    const int saved = LanguageOffset();
    for (const int offset : {GermanOffset, EnglishOffset, FrenchOffset, SpanishOffset}) {
        SetLanguageOffset(offset);
        TAzaConfigEditor editor;
        editor.NewConfig(1);
        EXPECT_EQ(editor.Config().Params.Name, "Neu / new / nouveau") << offset;
    }
    SetLanguageOffset(saved);
}

TEST(AzaConfigEditor, SaveKeepsTheRunStateOfEntriesThatStay)
{
    QTemporaryDir folder;
    const QString saved = ProgramDataDir;
    ProgramDataDir = folder.path();

    TAzaConfigEditor editor;
    editor.NewConfig(2);
    EXPECT_EQ(editor.Config().Params.DialPauseMinutes, 1);
    for (const char* sensor : {"0001", "0002", "0003"})
        editor.AddEntry("12345678", "Weir", sensor, "Level");
    ASSERT_EQ(editor.Save(), TAzaConfigEditor::TSaveResult::Saved);
    EXPECT_EQ(editor.Config().Params.Number, 0);

    // The run marks a read and a state; the dialog then removes entry 0 and adds one.
    TAZAObj run;
    ReadAzaConfig(run, 0);
    run.Status = 2;
    run.DialCounter = 2;
    run.Entries[1].StoredReadOkUntil = 45000.5;
    run.Entries[1].DueBits = 1;
    WriteAzaConfig(run, 0);
    editor.LoadConfig(0);
    editor.RemoveEntry(0);
    editor.AddEntry("12345678", "Weir", "0009", "Rain");
    // Removing entry 0 frees its index while 1 and 2 stay in use, so the new entry takes 0
    // although it stands last in the list.
    EXPECT_EQ(editor.Config().Entries.back().Index, 0);
    ASSERT_EQ(editor.Save(), TAzaConfigEditor::TSaveResult::Saved);

    TAZAObj back;
    ReadAzaConfig(back, 0);
    // Saving starts the job afresh: status 2, dial counter 2 and the due bit all return to 0. The
    // read mark 45000.5 survives, so the sensor goes on from its last read.
    EXPECT_EQ(back.Status, 0);
    EXPECT_EQ(back.DialCounter, 0);
    ASSERT_EQ(back.Entries.size(), 3u);
    // The table keeps the order of the list, not of the indexes: they now run 1, 2, 0.
    EXPECT_EQ(back.Entries[0].SensorNumber, "0002");
    EXPECT_DOUBLE_EQ(back.Entries[0].StoredReadOkUntil, 45000.5);
    EXPECT_EQ(back.Entries[0].DueBits, 0);
    EXPECT_EQ(back.Entries[2].StoredReadOkUntil, 0);

    // Names compare exactly.
    TAzaConfigEditor other;
    other.NewConfig(1);
    other.Config().Params.Name = editor.Config().Params.Name;
    EXPECT_EQ(other.Save(), TAzaConfigEditor::TSaveResult::DuplicateName);
    other.Config().Params.Name = editor.Config().Params.Name.toUpper();
    EXPECT_EQ(other.Save(), TAzaConfigEditor::TSaveResult::Saved);
    ProgramDataDir = saved;
}

namespace {

// A program data folder holding configuration 0 with five entries, each with its run state.
class AzaConfigSaving : public testing::Test {
protected:
    void SetUp() override
    {
        saved = ProgramDataDir;
        ProgramDataDir = folder.path();
        TAzaConfigEditor editor;
        editor.NewConfig(2);
        editor.Config().Params.Name = "Weirs";
        for (const char* sensor : {"0001", "0002", "0003", "0004", "0005"})
            editor.AddEntry("12345678", "Weir", sensor, "Level");
        ASSERT_EQ(editor.Save(), TAzaConfigEditor::TSaveResult::Saved);
        TAZAObj run;
        ReadAzaConfig(run, 0);
        // A new configuration has -1 here and new entries have 0 as their read mark, so these
        // values show later whether a row was kept or made anew.
        run.NextStandard = 46000.25;
        for (TAZAEntry& e : run.Entries) {
            e.StoredReadOkUntil = 46327;  // 1 November 2026
            e.StoredValue = 9.5f;
        }
        WriteAzaConfig(run, 0);
    }
    void TearDown() override { ProgramDataDir = saved; }
    QTemporaryDir folder;
    QString saved;
};

} // namespace

// A new configuration saved while configuration 0 is held by a job: the held table is not free,
// the save fails and changes nothing, and the next save takes a number of its own.
TEST_F(AzaConfigSaving, NewConfigurationSavedWhileAnotherIsHeldLeavesThatOneWhole)
{
    TAzaConfigEditor editor;
    editor.NewConfig(2);
    editor.Config().Params.Name = "Rain";
    editor.AddEntry("87654321", "Hill", "0009", "Rain");
    {
        // The open table plays the job's hold. It is released at the end of this block, before the
        // second save.
        std::unique_ptr<TTable> held = ProgramDataTable(AzaConfigTableName(0), true);
        held->Open();
        EXPECT_THROW(editor.Save(), EDatabaseError);
        // The number must still be -1 after the failure, so that the next save looks for a free
        // one again.
        EXPECT_EQ(editor.Config().Params.Number, -1);
    }
    ASSERT_EQ(editor.Save(), TAzaConfigEditor::TSaveResult::Saved);
    EXPECT_EQ(editor.Config().Params.Number, 1);
    TAZAObj first;
    ReadAzaConfig(first, 0);
    EXPECT_EQ(first.Params.Name, "Weirs");
    EXPECT_EQ(first.Entries.size(), 5u);
    EXPECT_DOUBLE_EQ(first.NextStandard, 46000.25);
    TAZAObj second;
    ReadAzaConfig(second, 1);
    EXPECT_EQ(second.Params.Name, "Rain");
    EXPECT_EQ(second.NextStandard, -1);
}

// A sensor dropped in after another was deleted takes that one's index, not its run state: its
// first read reaches back for its own stored values.
TEST_F(AzaConfigSaving, SensorAddedAfterADeletedOneStartsWithoutItsRunState)
{
    TAzaConfigEditor editor;
    editor.LoadConfig(0);
    editor.RemoveEntry(0);
    editor.AddEntry("87654321", "Hill", "0009", "Rain");
    // Index 0 went to sensor 0009 and 1 to 4 are taken, so this one gets 5.
    editor.AddEntry("12345678", "Weir", "0001", "Level");  // deleted and dropped in again: new too
    ASSERT_EQ(editor.Save(), TAzaConfigEditor::TSaveResult::Saved);
    TAZAObj back;
    ReadAzaConfig(back, 0);
    ASSERT_EQ(back.Entries.size(), 6u);
    for (const TAZAEntry& e : back.Entries) {
        // The re-added 0001 belongs to the same station as the kept sensors 0002 to 0005, so only
        // its index 5 tells it apart.
        const bool kept = e.StationNumber.trimmed() == "12345678" && e.Index != 5;
        SCOPED_TRACE(testing::Message() << e.StationNumber.toStdString() << "/" << e.SensorNumber.toStdString());
        EXPECT_EQ(e.StoredReadOkUntil, kept ? 46327 : 0);
        EXPECT_EQ(e.StoredValue, kept ? 9.5f : 0);
    }
    EXPECT_EQ(back.Entries[4].SensorNumber, "0009");
    EXPECT_EQ(back.Entries[4].Index, 0);
}
