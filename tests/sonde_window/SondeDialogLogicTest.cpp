/*
 * Exercises the logic behind the sonde's dialogs without opening a window. Stability criteria,
 * setup controls, value texts, firmware checks and the driver list are called directly with
 * hand-made data. Passwords and the SDI-12 order instead run against the simulated sonde: a reader
 * logs in and sends changes, and the tests compare what the sonde received with what the reader
 * holds. Those tests connect first and silence the sonde only afterwards, since login needs its
 * replies.
 */
#include "sonde/window/SondePasswords.h"
#include "core/base/LangTexts.h"
#include "sonde/protocol/SondeEncodings.h"
#include "sonde/window/SondeSdi12Order.h"
#include "sonde/window/SondeSetupControls.h"
#include "sonde/window/SondeSoftware.h"
#include "sonde/window/SondeStabilityCriteria.h"
#include "tests/sonde_link/SondeFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstring>

namespace {

// A parameter record (function 72 reply) with the handle, name and units at their offsets.
TParameterSetup Parameter(int handle, const QByteArray& name, const QByteArray& units)
{
    // The zero filling ends both texts. The handle goes low byte first, so 300 would be 0x2C,
    // 0x01. The name has the 42 bytes from 6 to 47, and anything longer would be overwritten by
    // the units.
    QByteArray record(110, '\0');
    record[4] = char(handle & 0xFF);
    record[5] = char(handle >> 8);
    std::memcpy(record.data() + 6, name.constData(), size_t(name.size()));
    std::memcpy(record.data() + 48, units.constData(), size_t(units.size()));
    TParameterSetup parameter;
    parameter.Record = record;
    return parameter;
}

}  // namespace

TEST(SondeStabilityCriteriaTest, RowsLeaveOutTheDepthHandlesAndShowTheStoredCriteria)
{
    // Handles 16 and 45 are the ones left out. The trailing space after Temperature must be gone
    // from the row.
    const QList<TParameterSetup> parameters = {Parameter(1, "Temperature ", "C"), Parameter(16, "Depth", "m"),
                                               Parameter(7, "pH", "pH"), Parameter(45, "Vertical", "m")};
    QMap<int, TStabilityCriteria> stored;
    stored.insert(7, TStabilityCriteria{true, 2.5, 4, true});
    const QList<TStabilityRow> rows = StabilityRows(parameters, stored);
    ASSERT_EQ(rows.size(), 2);
    // Without stored criteria a row is unchecked, with a change of 0 in the parameter's own unit
    // and one sample. A stored percent flag puts "%" in place of the unit, as in the pH row.
    EXPECT_EQ(rows[0], (TStabilityRow{1, "Temperature", false, "0", "C", "1"}));
    EXPECT_EQ(rows[1], (TStabilityRow{7, "pH", true, "2.5", "%", "4"}));
}

TEST(SondeStabilityCriteriaTest, ChangeMustBeANumberOtherThanTheNoValueMark)
{
    struct Case {
        const char* text;
        std::optional<double> delta;
    };
    // Comma and point both separate decimals and outer spaces are ignored. Negative numbers are
    // valid except -999999, which is refused like a text that is no number.
    for (const Case& c : {Case{"0,05", 0.05}, Case{" 1.5 ", 1.5}, Case{"-2", -2.0}, Case{"-999999", std::nullopt},
                          Case{"abc", std::nullopt}, Case{"", std::nullopt}})
        EXPECT_EQ(StabilityDelta(c.text), c.delta) << c.text;
    // Only an unreadable count falls back to 3; a 0 that was entered is kept.
    EXPECT_EQ(StabilitySamples("x"), 3);
    EXPECT_EQ(StabilitySamples("0"), 0);
}

TEST(SondeStabilityCriteriaTest, SavedRowsAreReadBackAndOtherSectionsStay)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("QVStability.txt");
    QFile seed(file);
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    // Section 99 belongs to none of the rows saved below, so it must survive the saving and make
    // the third entry read back.
    seed.write("[99]\nCHECK=1\nDELTA=0,5\nSAMPLES=2\nPERCENT=0\n");
    seed.close();
    ASSERT_TRUE(SaveStabilityCriteria(file, {TStabilityRow{7, "pH", true, "0,25", "%", "5"},
                                             TStabilityRow{1, "Temp", false, "unreadable", "C", "x"}}));
    const QMap<int, TStabilityCriteria> read = ReadStabilityCriteria(file);
    ASSERT_EQ(read.size(), 3);
    EXPECT_TRUE(read[7].Check);
    EXPECT_DOUBLE_EQ(read[7].Delta, 0.25);
    EXPECT_EQ(read[7].Samples, 5);
    EXPECT_TRUE(read[7].Percent);
    EXPECT_FALSE(read[1].Check);
    EXPECT_DOUBLE_EQ(read[1].Delta, 0) << "an unreadable change is stored as 0";
    EXPECT_EQ(read[1].Samples, 3);
    // Percent follows the unit shown in the row: "%" sets it for 7, "C" clears it for 1.
    EXPECT_FALSE(read[1].Percent);
    EXPECT_DOUBLE_EQ(read[99].Delta, 0.5);
}

class SondeDialogExchangeTest : public SondeFixture {
protected:
    void SetUp() override
    {
        SondeFixture::SetUp();
        // Set before Connect, which starts the sonde and reads its parameters.
        sonde.ParameterHandles = {1, 7, 16};
    }
    // The sonde logged in with the master password, its parameters read.
    void Connect()
    {
        sonde.Start();
        int level = 0;
        ASSERT_FALSE(reader.Login(level, "4162-0").isEmpty());
        reader.ReadParameters();
    }
    // A silent sonde's time-outs pass quickly.
    void Silence()
    {
        InstallLinkClock(&fast);
        sonde.Silent = true;
    }
    // Declared before reader and therefore destroyed after it.
    const TFastLinkClock fast{50};
    TQuorvaneSonde reader{SondeTestPort, {}, {}};
};

TEST_F(SondeDialogExchangeTest, OnlyChangedPasswordsAreWrittenAndAllAreCompared)
{
    Connect();
    // The flags choose the levels to write. The result is 0 when every level matches, otherwise
    // the number of a level that does not.
    EXPECT_EQ(WriteLevelPasswords(reader, {"one", "deux", "three"}, {false, true, false}), 0);
    ASSERT_EQ(sonde.Writes(68).size(), 1);
    // The level number comes first, then the password filled with zeros to nine bytes. The
    // explicit length keeps those zeros.
    EXPECT_EQ(sonde.Writes(68)[0], QByteArray("\x02" "deux\0\0\0\0\0", 10));
    EXPECT_EQ(sonde.LevelPassword(2), "deux");
    EXPECT_EQ(reader.LevelPasswords, (QStringList{"one", "deux", "three"}));

    sonde.RefusedPasswordLevel = 1;
    EXPECT_EQ(WriteLevelPasswords(reader, {"uno", "dos", "three"}, {true, true, false}), 1)
        << "the level the sonde did not take is reported";
    // The sonde still holds "one", "dos" and "three", so levels 1 and 3 differ. The result is 3,
    // the highest differing level and not a count of them.
    EXPECT_EQ(WriteLevelPasswords(reader, {"uno", "dos", "tres"}, {false, false, false}), 3)
        << "levels are compared also when unchanged";
}

TEST_F(SondeDialogExchangeTest, PasswordsNotReadBackCountAsNotTaken)
{
    Connect();
    Silence();
    // The new passwords of levels 1 and 2 cannot be confirmed, while level 3 still matches what
    // was read before. The highest mismatch is therefore 2.
    EXPECT_EQ(WriteLevelPasswords(reader, {"a", "b", "three"}, {true, true, false}), 2);
}

TEST_F(SondeDialogExchangeTest, OrderIsReadWithItsParametersAndWritten)
{
    // The length is given because the first byte is zero and would otherwise end the text at once.
    sonde.Sdi12Order = QByteArray("\x00\x02\x01\x09\x03", 5);
    Connect();
    ASSERT_TRUE(reader.ReadSdi12Order());
    const QList<TSdi12OrderEntry> entries = ReadSdi12OrderEntries(reader);
    // Parameter codes are not handles: 2 and 3 are found although the sonde's handles are 1, 7 and
    // 16.
    EXPECT_EQ(entries, (QList<TSdi12OrderEntry>{{0, "Date"}, {2, "Parameter 2 [u]"}, {1, "Time"}, {3, "Parameter 3 [u]"}}))
        << "code 9 names no parameter and is left out";

    const QList<TSdi12OrderEntry> source = Sdi12SourceEntries(reader, 0, 0, 0);
    // Code 1 occurs twice in the source list, for Time and for the first parameter, so a code
    // alone does not identify an entry there.
    EXPECT_EQ(source.mid(0, 3), (QList<TSdi12OrderEntry>{{0, "Date"}, {1, "Time"}, {1, "Parameter 1 [u]"}}));

    EXPECT_TRUE(WriteSdi12OrderCodes(reader, {1, 0, 3}));
    EXPECT_EQ(sonde.Writes(103), QList<QByteArray>{QByteArray("\x01\x00\x03", 3)});
    Silence();
    EXPECT_FALSE(WriteSdi12OrderCodes(reader, {2}));
    EXPECT_EQ(reader.Sdi12Order, QByteArray("\x02")) << "the order held is the new one even when the write failed";
}

TEST(SondeSetupControlsTest, ControlsFollowTheOptionTextAndFormat)
{
    const TSondeTextTranslator same = [](const QString& text) { return text; };
    const QByteArray two = QByteArray("\x02", 1).leftJustified(16, '\0');
    // The choices in brackets become the lines of the list. The stored value 2 selects the line
    // "2:Medium", which has index 1, and the translator affects the caption.
    const TSetupControl rate = DescribeSetupControl("Rate (1:Slow 2:Medium 3:Fast)", "%u", "Rate", "", two,
                                                    [](const QString& text) { return text == "Rate" ? QString("Takt") : text; });
    EXPECT_EQ(rate.Kind, TSetupControlKind::List);
    EXPECT_EQ(rate.Caption, "Takt");
    EXPECT_EQ(rate.Lines, (QStringList{"1:Slow", "2:Medium", "3:Fast"}));
    EXPECT_EQ(rate.Selected, 1);

    const TSetupControl wiper = DescribeSetupControl("Wiper (0:Off 1:On)", "%u", "Wiper", "", QByteArray("\x01", 1), same);
    EXPECT_EQ(wiper.Kind, TSetupControlKind::CheckBox) << "the OFF rule keeps it one line";
    EXPECT_EQ(wiper.Caption, "Wiper");
    EXPECT_TRUE(wiper.Checked);
    EXPECT_EQ(DescribeSetupControl("Wiper (0:Off 1:On)", "%s", "Wiper", "", {}, same).Kind, TSetupControlKind::None);

    const TSetupControl offset = DescribeSetupControl("Added to every reading", "%6.2f", "Offset ", "m", SondeFloatValue(1.5f), same);
    EXPECT_EQ(offset.Kind, TSetupControlKind::Edit);
    EXPECT_EQ(offset.Caption, "Offset [m]");
    EXPECT_EQ(offset.Text, "1.50");
    EXPECT_EQ(offset.Explanation, "Added to every reading");

    // Read low byte first the four bytes are 0x4B5B6E80, or 1264283264 seconds since 1970, which
    // is 21:47:44 on 23 January 2010.
    const TSetupControl due = DescribeSetupControl("", "%T", "Due", "", QByteArray("\x80\x6e\x5b\x4b", 4).leftJustified(16, '\0'), same);
    EXPECT_EQ(due.Kind, TSetupControlKind::DateTime);
    EXPECT_NEAR(due.Time, EncodeDate(2010, 1, 23) + EncodeTime(21, 47, 44), 1e-6);

    const TSetupControl mode = DescribeSetupControl("A: Auto\nM: Manual\n", "%c", "Mode", "", QByteArray("X"), same);
    EXPECT_EQ(mode.Kind, TSetupControlKind::List);
    EXPECT_EQ(mode.Caption, "Mode []");
    EXPECT_EQ(mode.Selected, -1) << "no line for the value";
}

TEST(SondeSetupControlsTest, EntriesBecomeValues)
{
    const QByteArray old = QByteArray("\x07\x08", 2).leftJustified(16, '\0');
    // The number before the colon is stored in two bytes, so the old 0x08 is cleared. The check
    // box below replaces only the first byte and leaves 0x08 standing.
    EXPECT_EQ(SetupEntryValue(TSetupControlKind::List, "%u", old, "3:Fast", false).left(2), QByteArray("\x03\x00", 2));
    EXPECT_EQ(SetupEntryValue(TSetupControlKind::CheckBox, "%u", old, {}, false).left(2), QByteArray("\x00\x08", 2));
    EXPECT_EQ(SetupEntryValue(TSetupControlKind::Edit, "%6.2f", old, " 2,5 ", false), SondeFloatValue(2.5f));
    // A date and time is not taken from the entry text here; the old value comes back unchanged.
    EXPECT_EQ(SetupEntryValue(TSetupControlKind::DateTime, "%T", old, {}, false), old);
    EXPECT_THROW(SetupEntryValue(TSetupControlKind::Edit, "%6.2f", old, "abc", false), EConvertError);
    EXPECT_EQ(SondePictureNumber(8), 6);
    EXPECT_EQ(SondePictureNumber(119), 90);
    EXPECT_EQ(SondePictureNumber(5), 5);
}

TEST(SondeSetupControlsTest, SensorValuesTurnToExponentFormWhenVerySmallOrLarge)
{
    struct Case {
        float value;
        const char* text;
    };
    // 0.001 and 1000 are still written plainly, and exponents begin beyond them; 0 is also plain.
    // Values such as 0.1f are not exact in binary, so the digits must be limited to what a float
    // can carry, or the text would show its rounding error.
    for (const Case& c : {Case{0.0005f, "5E-4"}, Case{0, "0"}, Case{5.25f, "5.25"}, Case{1500, "1.5E3"}, Case{-0.00025f, "-2.5E-4"},
                          Case{0.001f, "0.001"}, Case{1000, "1000"}, Case{123.45f, "123.45"}, Case{0.1f, "0.1"},
                          Case{4.9f, "4.9"}, Case{12.7f, "12.7"}, Case{518910.3f, "5.189103E5"}})
        EXPECT_EQ(SensorValueText(c.value), c.text) << c.text;
}

TEST(SondeSoftwareTest, FirmwareFilesAreCheckedByNameAndVersion)
{
    struct Case {
        const char* path;
        float revision;
        bool check;
        TFirmwareCheck result;
    };
    // The name must be MPL in either case, with the version as its extension: 342 means 3.42,
    // which must be above the sonde's revision. With the check switched off even FW.bin is
    // accepted.
    for (const Case& c : {Case{"/x/mpl.340", 3.21f, true, TFirmwareCheck::Accepted}, Case{"/x/FW.340", 3.21f, true, TFirmwareCheck::NotFirmware},
                          Case{"/x/MPL.txt", 3.21f, true, TFirmwareCheck::NotFirmware}, Case{"/x/MPL.342", 3.42f, true, TFirmwareCheck::NotNewer},
                          Case{"/x/MPL.342", 3.41f, true, TFirmwareCheck::Accepted}, Case{"/x/FW.bin", 3.41f, false, TFirmwareCheck::Accepted}})
        EXPECT_EQ(CheckFirmwareFile(c.path, c.revision, c.check), c.result) << c.path;
}

TEST(SondeSoftwareTest, DriverListHasAHeadingAndOneRowPerSlot)
{
    TQuorvaneSonde sonde(1, {}, {});
    sonde.Link.FirstSlot = 4;
    sonde.SlotInfo[5] = {"Cond", "1.02"};
    QList<int> slotOfRow;
    const QStringList rows = DriverListRows(sonde, slotOfRow);
    ASSERT_EQ(rows.size(), 5) << "revision 3.21 or lower lists slots 4 to 6";
    EXPECT_EQ(rows[0], LangText(1102).leftJustified(12) + LangText(1100).leftJustified(18) + LangText(1101));
    EXPECT_EQ(rows[1], "");
    // The columns are 12 and 18 characters wide, and a slot without information shows dashes.
    EXPECT_EQ(rows[2], "4           ---               ---");
    EXPECT_EQ(rows[3], "5           Cond              1.02");
    // -1 marks the heading and the blank row, so that selecting one of them leads to no slot.
    EXPECT_EQ(slotOfRow, (QList<int>{-1, -1, 4, 5, 6}));
}
