/*
 * Checks the way of a logger's parameters from raw bytes to values and back to a telegram. TBlock
 * builds a raw block, Decode turns it into a TParameterBlock for a given model and firmware
 * version, and BuildParameterTelegram packs that into bytes again, where a block offset n is found
 * at n + 5. Scaling, error codes and missing fields are checked on the decoded values, limits and
 * commands on the telegram. Unit conversion and edit ranges are tested on their own, without a
 * block.
 */
#include "comm/smalllogger/SmallLoggerParameters.h"

#include "comm/smalllogger/SmallLoggerMemory.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// A parameter block of the length the model is read with (without sum and CR).
class TBlock {
public:
    // The length follows the model and version, for example 33 - 3 = 30 bytes for a Brontal "X12"
    // and 36 - 3 = 33 for "V120". Bytes that no test sets stay zero.
    TBlock(int stationType, const QString& version) : Data(ParameterReadOf(stationType, version).Length - 3, '\0') {
        Data.replace(0, 14, "0000012345" "0001");
        Data[14] = char(9);
        Data[15] = char(0xFE);
    }
    // Writes consecutive bytes from the given offset and returns the block itself, so that calls
    // can be chained. The offsets must lie inside the block. Changes accumulate: a block decoded
    // several times in a test keeps what was set earlier.
    TBlock& Set(int at, std::initializer_list<int> bytes) {
        for (int b : bytes) Data[at++] = char(b);
        return *this;
    }
    // Words are stored high byte first. The masks also let negative values through as two's
    // complement: -1234 becomes FB 2E.
    TBlock& Word(int at, int value) { return Set(at, {(value >> 8) & 0xFF, value & 0xFF}); }
    QByteArray Data;
};

TParameterBlock Decode(const QByteArray& block, int stationType, const QString& version) {
    TParameterBlock values;
    // EXPECT_TRUE does not stop the test, so after a refused block the caller goes on with
    // whatever the values hold and may report further failures.
    EXPECT_TRUE(DecodeParameterBlock(block, stationType, version, 2000, values));
    return values;
}

// Reads the sum from the two bytes before the closing CR, high byte first. The casts to
// std::uint8_t are needed because char may be signed, and a byte from 0x80 up would then spoil the
// result.
int ChecksumOf(const QByteArray& telegram) {
    const qsizetype c = telegram.size() - 2;
    return (std::uint8_t(telegram[c - 1]) << 8) | std::uint8_t(telegram[c]);
}

// Adds up all bytes before the sum, leaving off two sum bytes and the CR. The caller still has to
// add the model's start value and cut the result to 16 bits.
int SumBefore(const QByteArray& telegram) {
    int sum = 0;
    for (char b : telegram.chopped(3)) sum += std::uint8_t(b);
    return sum;
}

}  // namespace

TEST(SmallLoggerParameters, GenerationsAndReadLengths) {
    struct TCase {
        const char* Version;
        int Generation;
        int Length;
        int SumStart;
    } cases[] = {{"X12", 1, 33, 0x1234}, {"V095", 1, 33, 0x1234}, {"V120", 2, 36, 0x1235}, {"V141", 3, 36, 0x1235}};
    for (const TCase& c : cases) {
        EXPECT_EQ(BrontalGeneration(c.Version), c.Generation) << c.Version;
        EXPECT_EQ(ParameterReadOf(SmallLoggerBrontal, c.Version).Length, c.Length) << c.Version;
        EXPECT_EQ(ParameterReadOf(SmallLoggerBrontal, c.Version).SumStart, c.SumStart) << c.Version;
    }
    EXPECT_EQ(ParameterReadOf(SmallLoggerQuintarra, "V120").Length, 47);
    EXPECT_EQ(ParameterReadOf(SmallLoggerCirrel, "V120").Length, 61);
    TParameterBlock values;
    // A Cirrel block needs 61 - 3 = 58 bytes, so 40 must be refused rather than read past the end.
    EXPECT_FALSE(DecodeParameterBlock(QByteArray(40, '\0'), SmallLoggerCirrel, "V211", 2000, values));
}

// Every model's block goes out again unchanged in the telegram (its offsets + 5), and the
// telegram ends in its checksum and CR.
TEST(SmallLoggerParameters, TelegramCarriesTheBlockBack) {
    struct TCase {
        int StationType;
        const char* Version;
        QByteArray Block;
        int Matching;  // block bytes the telegram repeats
        // In each case this is Matching + 15: 5 bytes of prefix, 6 of clock, 1 of commands, 2 of
        // sum and the CR. For "X12" that is 20 + 15 = 35.
        int Size;
        int SumStart;
    } cases[] = {
        {SmallLoggerBrontal, "X12", TBlock(80, "X12").Word(16, 1234).Set(18, {7, 8}).Data, 20, 35, 4660},
        {SmallLoggerBrontal, "V120", TBlock(80, "V120").Word(16, 1234).Set(18, {7, 8, 0x01}).Word(21, 345).Data,
         23, 38, 4661},
        {SmallLoggerBrontal, "V141", TBlock(80, "V141").Word(16, 1500).Set(18, {7, 8, 0x10}).Word(21, 4321).Data,
         23, 38, 4661},
        {SmallLoggerQuintarra, "V120",
         TBlock(81, "V120").Word(16, 3000).Set(18, {25}).Word(19, -1234).Set(21, {4, 3, 1, 0, '7'})
             .Word(26, 360).Word(28, 720).Word(30, 1799).Word(32, 1799).Set(34, {5, 3}).Data,
         36, 51, 4661},
        {SmallLoggerCirrel, "V211",
         TBlock(82, "V211").Word(16, 150).Set(18, {5, 0xA1, 0xA2, 0x01}).Word(22, 1234).Set(24, {4, '0'})
             .Word(26, 360).Word(28, 720).Word(30, 1799).Word(32, 1799).Set(34, {5}).Word(35, 10050)
             .Set(37, {7, 10, 20}).Data,
         40, 55, 4661},
    };
    for (const TCase& c : cases) {
        // Values are scaled on the way in and scaled back on the way out, so a rounding error in
        // either direction shows up as a changed byte below.
        const TParameterBlock values = Decode(c.Block, c.StationType, c.Version);
        const QByteArray telegram = BuildParameterTelegram(values, {});
        // Has to be an ASSERT, since the checks that follow index into the telegram from its end.
        ASSERT_EQ(telegram.size(), c.Size) << c.Version;
        EXPECT_TRUE(telegram.startsWith("F1003"));
        EXPECT_EQ(telegram.mid(5, c.Matching).toHex(), c.Block.left(c.Matching).toHex()) << c.StationType << c.Version;
        EXPECT_EQ(telegram.back(), '\r');
        EXPECT_EQ(ChecksumOf(telegram), (SumBefore(telegram) + c.SumStart) & 0xFFFF) << c.Version;
    }
}

TEST(SmallLoggerParameters, ScalingPerUnit) {
    // Brontal generation 3 in mm: a depth stays in mm, a tube length in m.
    TBlock brontal(80, "V141");
    brontal.Word(16, 1500).Set(20, {0x10}).Word(21, 4321);
    TParameterBlock v = Decode(brontal.Data, 80, "V141");
    EXPECT_EQ(v.Unit, TLoggerUnit::Small);
    EXPECT_DOUBLE_EQ(v.SystemLength, 1500);
    EXPECT_DOUBLE_EQ(v.Value, 4321);
    // Adding bit 0x01 makes the system length a tube length, so the same raw 1500 now counts
    // hundredths of a metre: 15 m instead of 1500 mm.
    brontal.Set(20, {0x11});
    EXPECT_DOUBLE_EQ(Decode(brontal.Data, 80, "V141").SystemLength, 15);
    // Generation 2 cannot change its unit.
    EXPECT_EQ(Decode(brontal.Data, 80, "V120").Unit, TLoggerUnit::Metre);

    TBlock quintarra(81, "V120");
    // Each field has its own scale: raw 3000 is 3.0, raw 25 is 0.25, and raw 1234 is 12.34 with
    // byte 24 set to 2.
    quintarra.Word(16, 3000).Set(18, {25}).Word(19, 1234).Set(24, {2});
    v = Decode(quintarra.Data, 81, "V120");
    EXPECT_DOUBLE_EQ(v.SystemLength, 3.0);
    EXPECT_DOUBLE_EQ(v.Delta, 0.25);
    EXPECT_DOUBLE_EQ(v.Value, 12.34);
}

TEST(SmallLoggerParameters, MeasuredValueErrorCodes) {
    TBlock cirrel(82, "V211");
    // 0xFFFB is -5 as a signed word. "V211" reads it as the value -0.05, while "V206" takes it as
    // an error whose code is the low four bits, 0xB = 11, and leaves the value 0.
    cirrel.Word(22, 0xFFFB);
    TParameterBlock v = Decode(cirrel.Data, 82, "V211");
    EXPECT_EQ(v.ErrorCode, -1);
    EXPECT_DOUBLE_EQ(v.Value, -0.05);
    v = Decode(cirrel.Data, 82, "V206");
    EXPECT_EQ(v.ErrorCode, 11);
    EXPECT_DOUBLE_EQ(v.Value, 0);
    cirrel.Word(22, 0x8000 + 12);
    EXPECT_EQ(Decode(cirrel.Data, 82, "V211").ErrorCode, 12);

    // The word may come in signed or unsigned. 65519 (0xFFEF) and -32752 (0x8010) lie just outside
    // the error patterns and give -1, no error; 65535 (0xFFFF) and -32768 (0x8000) lie inside and
    // give their low four bits, 15 and 0.
    EXPECT_EQ(MeasuredErrorCode(65519), -1);
    EXPECT_EQ(MeasuredErrorCode(65535), 15);
    EXPECT_EQ(MeasuredErrorCode(-32752), -1);
    EXPECT_EQ(MeasuredErrorCode(-32768), 0);
}

TEST(SmallLoggerParameters, FieldsOlderFirmwareLacks) {
    TBlock quintarra(81, "V110");
    quintarra.Set(35, {7});
    // The bytes stay the same and only the version changes, so a field the older firmware lacks
    // must come out as 0 even though its byte is filled.
    EXPECT_EQ(Decode(quintarra.Data, 81, "V110").QueryIndex, 0);
    EXPECT_EQ(Decode(quintarra.Data, 81, "V112").QueryIndex, 7);

    TBlock cirrel(82, "V211");
    cirrel.Set(37, {7, 10, 20, 0});
    EXPECT_EQ(Decode(cirrel.Data, 82, "V203").QueryIndex, 0);
    EXPECT_EQ(Decode(cirrel.Data, 82, "V210").PurgeInterval, 0);
    EXPECT_EQ(Decode(cirrel.Data, 82, "V211").PurgeDuration, 20);
    // A raw 255 is not scaled like a reading but comes out as the fixed value 999.
    cirrel.Set(56, {255});
    EXPECT_EQ(Decode(cirrel.Data, 82, "V211").BatteryTenths, 999);
}

TEST(SmallLoggerParameters, CirrelCorrectionOutsideItsRangeCountsOne) {
    for (int raw : {0, 30000}) {
        TBlock cirrel(82, "V211");
        // The correction is held in ten-thousandths, so 10000 stands for 1.0. A raw value out of
        // range is not sent back: the telegram carries 10000 in its place, at block offset 35 + 5
        // = 40.
        cirrel.Word(35, raw);
        const TParameterBlock v = Decode(cirrel.Data, 82, "V211");
        EXPECT_DOUBLE_EQ(v.Correction, 1.0) << raw;
        const QByteArray telegram = BuildParameterTelegram(v, {});
        EXPECT_EQ((std::uint8_t(telegram[40]) << 8) | std::uint8_t(telegram[41]), 10000) << raw;
    }
}

TEST(SmallLoggerParameters, TelegramCommandsAndLimits) {
    TBlock cirrelBlock(82, "V211");
    cirrelBlock.Set(21, {0x01}).Set(24, {4});
    TParameterBlock cirrel = Decode(cirrelBlock.Data, 82, "V211");
    cirrel.SystemLength = 0;  // a tube length of 0 goes out as the longest tube
    cirrel.PurgeInterval = 0;
    cirrel.PurgeDuration = 300;
    cirrel.BaudIndex = 2;
    TTelegramCommands commands;
    commands.Erase = commands.SetValue = commands.Turn = commands.English = true;
    commands.ReadBaudIndex = 4;  // dialled: the rate stays as read
    QByteArray telegram = BuildParameterTelegram(cirrel, commands);
    // 25000 is 250.00 m in hundredths; in feet, further down, the longest tube is 655.00 and goes
    // out as 65500.
    EXPECT_EQ((std::uint8_t(telegram[21]) << 8) | std::uint8_t(telegram[22]), 25000);
    // ReadBaudIndex wins over the edited BaudIndex of 2. Without it, as in the next telegram, the
    // edited 2 is sent.
    EXPECT_EQ(std::uint8_t(telegram[29]), 4);
    // A purge interval of 0 is raised to 1, and a duration of 300 is cut to 255, the most that one
    // byte can hold.
    EXPECT_EQ(std::uint8_t(telegram[43]), 1);
    EXPECT_EQ(std::uint8_t(telegram[44]), 255);
    // Four commands are requested and four bits are set: 0x80, 0x08, 0x02 and 0x01.
    EXPECT_EQ(std::uint8_t(telegram[51]), 0x8B);
    cirrel.Unit = TLoggerUnit::Foot;
    telegram = BuildParameterTelegram(cirrel, {});
    EXPECT_EQ((std::uint8_t(telegram[21]) << 8) | std::uint8_t(telegram[22]), 65500);
    EXPECT_EQ(std::uint8_t(telegram[29]), 2);

    // Halves round to even.
    cirrel.Unit = TLoggerUnit::Metre;
    // 0.125 is exact in binary, so the scaled value is exactly 12.5 and must give 12, where
    // rounding halves up would give 13.
    cirrel.Value = 0.125;
    telegram = BuildParameterTelegram(cirrel, {});
    EXPECT_EQ(std::uint8_t(telegram[28]), 12);

    // A generation 1 Brontal knows only the erase command; its clock comes from the PC.
    TParameterBlock brontal = Decode(TBlock(80, "X12").Data, 80, "X12");
    // The commands set above are still on, so the final 01 shows that a generation 1 block drops
    // all but erase.
    commands.SetClock = true;
    commands.Clock = EncodeDate(2024, 6, 1) + EncodeTime(12, 30, 14, 600);
    telegram = BuildParameterTelegram(brontal, commands);
    // Year without century, month and day (24, 6, 1), then 12:30:16 and the command byte. The
    // seconds sent are later than the 14.6 passed in.
    EXPECT_EQ(telegram.mid(25, 7).toHex(), QByteArray("180601" "0c1e10" "01"));
}

TEST(SmallLoggerParameters, UnitChanges) {
    struct TCase {
        int StationType;
        // When true, the system length of a Brontal or Cirrel stays in metres under the unit
        // Small: 1.5 remains 1.5 instead of becoming 1500. For Quintarra, Small means cm for delta
        // and value, while the system length is in mm under both Metre and Small.
        bool WaterLevel;
        TLoggerUnit From, To;
        TUnitValues In, Out;
    } cases[] = {
        {82, true, TLoggerUnit::Metre, TLoggerUnit::Small, {1.5, 0.05, 12.34}, {1.5, 50, 12340}},
        {82, false, TLoggerUnit::Metre, TLoggerUnit::Small, {1.5, 0.05, 12.34}, {1500, 50, 12340}},
        {80, false, TLoggerUnit::Small, TLoggerUnit::Foot, {304.8, 0, 609.6}, {1, 0, 2}},
        {80, true, TLoggerUnit::Small, TLoggerUnit::Foot, {0.3048, 0, 609.6}, {1, 0, 2}},
        {80, true, TLoggerUnit::Foot, TLoggerUnit::Metre, {10, 0, 1}, {3.048, 0, 0.3048}},
        {81, false, TLoggerUnit::Metre, TLoggerUnit::Foot, {304.8, 0.3048, 3.048}, {1, 1, 10}},
        {81, false, TLoggerUnit::Foot, TLoggerUnit::Small, {1, 1, 2}, {304.8, 30.48, 60.96}},
        {81, false, TLoggerUnit::Metre, TLoggerUnit::Small, {300, 0.25, 1.5}, {300, 25, 150}},
    };
    for (const TCase& c : cases) {
        const TUnitValues out = ConvertUnit(c.StationType, c.WaterLevel, c.From, c.To, c.In);
        // Foot factors have no exact binary form, so the results are compared with a tolerance.
        EXPECT_NEAR(out.SystemLength, c.Out.SystemLength, 1e-9) << c.StationType << int(c.From) << int(c.To);
        EXPECT_NEAR(out.Delta, c.Out.Delta, 1e-9) << c.StationType << int(c.From) << int(c.To);
        EXPECT_NEAR(out.Value, c.Out.Value, 1e-9) << c.StationType << int(c.From) << int(c.To);
    }
}

TEST(SmallLoggerParameters, EditRanges) {
    struct TCase {
        int StationType;
        TParameterEdit Edit;
        TLoggerUnit Unit;
        // For a Cirrel value this moves the lower limit: with true the range starts at 0 and "-1"
        // is refused, with false it reaches down to -299.99.
        bool Old;
        const char* Text;
        bool Good;
        const char* RangeText;
        int MessageId;
    } cases[] = {
        {80, TParameterEdit::Value, TLoggerUnit::Small, false, "abc", false, "0 - +19999 mm", 5185},
        {80, TParameterEdit::Value, TLoggerUnit::Metre, false, "199.99", true, "0 - +199.99 m", 5185},
        {80, TParameterEdit::SystemLength, TLoggerUnit::Metre, true, "250", true, "0.01 - 250.00 m", 5183},
        {80, TParameterEdit::SystemLength, TLoggerUnit::Foot, false, "655.01", false, "0.01 - 655 ft", 5184},
        {81, TParameterEdit::Delta, TLoggerUnit::Metre, false, "0.255", true, "0 - 0.255 m", 5186},
        {81, TParameterEdit::Circumference, TLoggerUnit::Small, false, "0.5", false, "1.0 - 999.9 mm", 5187},
        {81, TParameterEdit::Value, TLoggerUnit::Small, false, "-19999", true, "-19999 - +19999 cm", 5185},
        {82, TParameterEdit::Value, TLoggerUnit::Metre, true, "-1", false, "0 - +299.99 m", 5185},
        {82, TParameterEdit::Value, TLoggerUnit::Metre, false, "-1", true, "-299.99 - +299.99 m", 5185},
        {82, TParameterEdit::Delta, TLoggerUnit::Small, false, "256", false, "0 - 255 mm", 5186},
    };
    for (const TCase& c : cases) {
        const TEditRange range = EditRangeOf(c.StationType, c.Edit, c.Unit, c.Old);
        double value = 0;
        // Limits are inclusive: "199.99" and "250" pass at the very top, while "655.01" fails just
        // above 655. Text that is no number is refused too. The range text and message id are
        // compared for accepted input as well.
        EXPECT_EQ(CheckEditValue(range, c.Text, value), c.Good) << c.StationType << c.Text;
        EXPECT_EQ(range.Text, c.RangeText) << c.StationType << c.Text;
        EXPECT_EQ(range.MessageId, c.MessageId) << c.StationType << c.Text;
    }
}
