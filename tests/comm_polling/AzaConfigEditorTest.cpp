#include "comm/polling/AzaConfigEditor.h"
#include "comm/records/CommRecords.h"
#include "core/base/LangTexts.h"
#include "shell/ShellState.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(AzaConfigEditor, TimeTextsOutOfRangeFallBack)
{
    EXPECT_EQ(CheckedOffsetText("12:75"), "00:00");
    EXPECT_EQ(CheckedOffsetText("07:30"), "07:30");
    EXPECT_EQ(CheckedFixedTimeText("25:10"), "");
    EXPECT_EQ(CheckedFixedTimeText("  :  "), "");
    EXPECT_EQ(CheckedFixedTimeText("23:59"), "23:59");
}

TEST(AzaConfigEditor, AnUnsetFixedTimeShowsEmptyAndReadsBackAsUnset)
{
    EXPECT_EQ(FixedTimeText(AzaTimeNotSet), "");
    EXPECT_EQ(FixedTimeText(425), "07:05");
    // The masked edit gives ":" for an empty field.
    EXPECT_EQ(HHMMToMinutes(CheckedFixedTimeText(":")), AzaTimeNotSet);
    EXPECT_EQ(HHMMToMinutes(CheckedFixedTimeText("25:10")), AzaTimeNotSet);
}

TEST(AzaConfigEditor, ANewConfigurationIsNamedInTheProgramLanguage)
{
    const int saved = LanguageOffset();
    for (const auto& [offset, name] : {std::pair{GermanOffset, "Neu"}, std::pair{EnglishOffset, "New"},
                                       std::pair{FrenchOffset, "Nouveau"}, std::pair{SpanishOffset, "Nuevo"}}) {
        SetLanguageOffset(offset);
        TAzaConfigEditor editor;
        editor.NewConfig(1);
        EXPECT_EQ(editor.Config().Params.Name, name);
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
    EXPECT_EQ(editor.Config().Entries.back().Index, 0);
    ASSERT_EQ(editor.Save(), TAzaConfigEditor::TSaveResult::Saved);

    TAZAObj back;
    ReadAzaConfig(back, 0);
    EXPECT_EQ(back.Status, 0);
    EXPECT_EQ(back.DialCounter, 0);
    ASSERT_EQ(back.Entries.size(), 3u);
    EXPECT_EQ(back.Entries[0].SensorNumber, "0002");
    EXPECT_DOUBLE_EQ(back.Entries[0].StoredReadOkUntil, 45000.5);
    EXPECT_EQ(back.Entries[0].DueBits, 0);
    EXPECT_EQ(back.Entries[2].StoredReadOkUntil, 0);

    TAzaConfigEditor other;
    other.NewConfig(1);
    other.Config().Params.Name = editor.Config().Params.Name.toUpper();
    EXPECT_EQ(other.Save(), TAzaConfigEditor::TSaveResult::DuplicateName);
    ProgramDataDir = saved;
}
