// The rules between stored options and the options dialog's controls.

#include "shell/options/OptionRules.h"

#include "core/base/ProgramFolder.h"
#include "core/db/DatabaseUtils.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(OptionRulesTest, SlidersShowStoredValuesAndReadThemBack)
{
    // As a float 0.57 is slightly below its decimal value, so cutting off the product with 100
    // instead of rounding it could give 56.
    EXPECT_EQ(ScalePosition(0.57f), 57);
    EXPECT_FLOAT_EQ(ScaleOfPosition(ScalePosition(0.57f)), 0.57f);
    EXPECT_EQ(ScalePosition(1.0f), 100);
    struct Case {
        TSliderSteps Steps;
        int Stored;
        int Position;
    };
    for (const Case& c : {Case{PrintTextSizeSteps, 290, 2}, Case{ScreenTextSizeSteps, 400, 3}, Case{RulerSizeSteps, 9, 3},
                          Case{RulerSizeSteps, 3, 0}}) {
        // The stored values lie exactly on a slider step, so the conversion has to work in both
        // directions without loss.
        EXPECT_EQ(c.Steps.Position(c.Stored), c.Position) << c.Stored;
        EXPECT_EQ(c.Steps.Value(c.Position), c.Stored) << c.Stored;
    }
}

TEST(OptionRulesTest, KvrAddressesInBothForms)
{
    struct Case {
        int Address;
        bool Decimal;
        QString Text;
    };
    // The hexadecimal form has at least three digits, so 10 becomes $00A, and longer values are
    // not cut. A negative address is written as its 32-bit pattern, -5 as $FFFFFFFB, and parsing
    // must turn that back into -5.
    for (const Case& c : {Case{10, true, "10"}, Case{10, false, "$00A"}, Case{0x1ABC, false, "$1ABC"}, Case{0, false, "$000"},
                         Case{-5, true, "-5"}, Case{-5, false, "$FFFFFFFB"}}) {
        EXPECT_EQ(FormatKvrAddress(c.Address, c.Decimal), c.Text);
        EXPECT_EQ(ParseKvrAddress(c.Text), c.Address);
    }
    EXPECT_EQ(ParseKvrAddress("$ff"), 255);
    // Text without a readable number gives 0 instead of an error.
    EXPECT_EQ(ParseKvrAddress("zehn"), 0);
    EXPECT_EQ(ParseKvrAddress("$"), 0);
}

TEST(OptionRulesTest, ConversionListAddsReplacesAndRemoves)
{
    // Spaces and the leading dot are removed from the extension and it is put in upper case, so
    // later lookups find it in any spelling.
    QStringList scripts = SetImportScript({}, " .csv ", "csv.pas");
    EXPECT_EQ(scripts, QStringList{"CSV=csv.pas"});
    scripts = SetImportScript(scripts, "txt", "text.pas");
    scripts = SetImportScript(scripts, "CSV", "other.pas");
    // Replacing removes the old entry and appends the new one, which moves CSV behind TXT.
    EXPECT_EQ(scripts, (QStringList{"TXT=text.pas", "CSV=other.pas"}));
    // A blank extension leaves the list as it is.
    EXPECT_EQ(SetImportScript(scripts, "  ", "x.pas"), scripts);
    EXPECT_EQ(RemoveImportScript(scripts, "csv"), QStringList{"TXT=text.pas"});
}

TEST(OptionRulesTest, SondeRatesOfTheList)
{
    // The list has indexes 0 to 4. An unknown rate gives -1, and an index past the end gives a
    // rate of 0.
    EXPECT_EQ(SondeBaudrateIndex(19200), 4);
    EXPECT_EQ(SondeBaudrateIndex(38400), -1);
    EXPECT_EQ(SondeBaudrateOfIndex(0), 1200);
    EXPECT_EQ(SondeBaudrateOfIndex(5), 0);
}

TEST(OptionRulesTest, LimitColorsAreWrittenAndReadAtTheNextStart)
{
    QTemporaryDir home;
    // Redirects the program folder to the temporary one, so the colour file is written there.
    TProgramDirScope programDir(home.path());
    const std::array<int, 7> before = AlarmLevelColors;
    ASSERT_TRUE(SaveLimitColors({1, 2, 3, 4, 5, 6}));
    // Resetting the global first proves that the colours checked below come from the file.
    AlarmLevelColors = DefaultAlarmLevelColors;
    LoadLimitColors();
    // The file holds levels 1 to 6; level 0 is not stored and keeps its 0.
    EXPECT_EQ(AlarmLevelColors, (std::array<int, 7>{0, 1, 2, 3, 4, 5, 6}));
    QFile file(home.filePath("limitcolors.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("color1=1\r\ncolor2=2\r\n"));
    // Puts the global palette back for the tests that follow.
    AlarmLevelColors = before;
}

TEST(OptionRulesTest, UnwritableFolderKeepsTheColours)
{
    QTemporaryDir home;
    // The folder does not exist, so the save fails and must leave the palette in memory untouched.
    TProgramDirScope programDir(home.path() + "/missing");
    const std::array<int, 7> before = AlarmLevelColors;
    EXPECT_FALSE(SaveLimitColors({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(AlarmLevelColors, before);
}
