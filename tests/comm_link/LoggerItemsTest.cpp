/*
 * Feeds logger answers, partly written out by hand and partly built by TSimulatedLogger, to the
 * functions that check, complete and parse them, with no traffic on a line. The handwritten ones
 * pin the format independently of the simulator, while for the others the simulator's block
 * building and the checks have to agree. The last test turns to a connection object's answer
 * timeouts and the merging of status lines.
 */
#include "comm/link/KomObj.h"
#include "comm/link/LoggerItems.h"
#include "core/base/DateHelpers.h"
#include "tests/comm_link/SimulatedLogger.h"

#include <gtest/gtest.h>

TEST(LoggerItems, BlockChecksInSumAndCrcMode)
{
    // Golden block: the sum of its characters with the checksum as blanks is 1091.
    const QByteArray block = "K06 00000001K23 00109101\r";
    // With the six checksum digits taken as blanks, "K06 00000001" gives 209 + 385, "K23 " and the
    // blanks 208 + 192, and the trailing "01" 97: 1091 in all. The CR is not counted.
    EXPECT_TRUE(CheckBlock(block, false));
    QByteArray wrong = block;
    wrong[5] = '1';
    EXPECT_FALSE(CheckBlock(wrong, false));
    EXPECT_FALSE(CheckBlock("K06 00000001\r", false)) << "no K23 item";
    EXPECT_FALSE(CheckBlock("K23", false)) << "a cut item";

    for (int number : {1, 9}) {
        const QByteArray crcBlock = TSimulatedLogger::Block("K30 01.02.26", true, number, false);
        int read = -1;
        EXPECT_TRUE(CheckBlock(crcBlock, true, &read));
        EXPECT_EQ(read, number);
        EXPECT_FALSE(CheckBlock(crcBlock, false)) << "a CRC is no sum";
    }
    EXPECT_FALSE(CheckBlock(TSimulatedLogger::Block("K30 01.02.26", true, 0, false), true)) << "block number 0";
}

TEST(LoggerItems, BinaryPayloadsAreSkippedCheckedAndBounded)
{
    const QByteArray payload("\r\x01\xFF", 3);
    const QByteArray binary = TSimulatedLogger::Block("K06 00000001K60100000003" + payload, false, 0, true);

    EXPECT_TRUE(IsBinaryAnswer(binary));
    // The payload starts at offset 24, after two items of 12 characters, so 26 bytes cut it one
    // short of the announced three.
    EXPECT_FALSE(AnswerComplete(binary.left(26), "F0001G0001")) << "the CR inside the payload ends nothing";
    EXPECT_TRUE(AnswerComplete(binary, "F0001G0001"));
    // The K601 item and its length give way to the payload in hex; the last 13 characters are the
    // K23 item and the CR.
    EXPECT_EQ(ExpandBinaryAnswer(binary, false), "K06 000000010D01FF" + binary.right(13));
    QByteArray damaged = binary;
    damaged[2] = '7';
    // The changed item no longer fits the checksum, so only the first ten characters come back and
    // nothing is expanded.
    EXPECT_EQ(ExpandBinaryAnswer(damaged, false), damaged.left(10));
    // A length beyond what came is bounded by the data.
    const QByteArray tooLong = "K60100000999ABC";
    EXPECT_FALSE(AnswerComplete(tooLong + "\r", "F0001G0001"));
    EXPECT_TRUE(AnswerComplete("*", "F0007"));
}

TEST(LoggerItems, ValueAnswers)
{
    const double day = EncodeDate(2026, 3, 14);
    struct TCase {
        QByteArray answer;
        QString text;
        double value;
        bool error;
        double time;
    };
    // After K20 and eight blanks come one digit for the decimals, six characters of value and six
    // of time: "3", "012345", "113000" is 12.345 at 11:30:00. The error values 65522 and -32760
    // keep their raw number although their decimals digit is 1.
    const TCase cases[] = {
        {"K06 00000001K28 14.03.26K24 12:00:00K20        3012345113000K23", "12.345", 12.345, false,
         day + (11 * 3600 + 30 * 60) / 86400.0},
        // A value time later than the station's time belongs to the day before.
        {"K06 00000001K28 14.03.26K24 00:10:00K20        0000007235000K23", "7", 7, false,
         day - 1 + (23 * 3600 + 50 * 60) / 86400.0},
        {"K06 00000001K28 14.03.26K24 12:00:00K20        1065522120000K23", "Err.02", 65522, true, day + 0.5},
        {"K06 00000001K28 14.03.26K24 12:00:00K20        1-32760120000K23", "Err.08", -32760, true, day + 0.5},
        {"K06 97000001K28 14.03.26K24 12:00:00K20        0000005120000K23", "0000000000000101", 5, false, day + 0.5},
    };
    for (const TCase& c : cases) {
        const TValueAnswer v = ParseValueAnswer(c.answer, false, 0);
        EXPECT_EQ(v.ValueText, c.text) << c.answer.constData();
        EXPECT_DOUBLE_EQ(v.Value, c.value) << c.answer.constData();
        EXPECT_EQ(v.Error, c.error) << c.answer.constData();
        EXPECT_NEAR(v.Time, c.time, 1e-7) << c.answer.constData();
        EXPECT_EQ(v.Sensor, "0001");
    }
    EXPECT_DOUBLE_EQ(ParseValueAnswer(cases[0].answer, true, 42.5).Time, 42.5) << "instantaneous values take now";
    EXPECT_TRUE(ParseValueAnswer("K06 00000001K20", false, 0).Error) << "a cut answer";
}

TEST(LoggerItems, IdentificationBlock)
{
    // The simulated logger is not started here; it only builds the block, so the pty carries
    // nothing.
    TPtyPair unused;
    TSimulatedLogger logger(unused);
    logger.StationNumber = "ab12345678";
    logger.Sensors = {"0001", "0A02"};
    const QByteArray ident = logger.IdentBlock(false);
    EXPECT_EQ(StationNumberFromIdent(ident), "AB12345678");
    EXPECT_EQ(StationNumberFromIdent("K01112345678"), "0012345678") << "no K012 item";
    EXPECT_EQ(SensorsFromIdent(ident), "00010A02");
}

TEST(LoggerItems, AnswerTimeOutsAndStatusLines)
{
    TKomObj kom(1, nullptr);
    kom.Params.Path.BAUDRATE = 9600;
    EXPECT_EQ(kom.AnswerTimeout("F0001G0001"), 2391);
    kom.Params.StationType = 85;
    EXPECT_EQ(kom.AnswerTimeout("F0001G0001"), 5391);
    // The 3000 ms that type 85 adds have to go before the satellite limits are tested.
    kom.Params.StationType = 0;
    kom.Params.StationLinkType = 7;  // satellite: 750 Bd, "S" at most 3500 ms
    EXPECT_EQ(kom.AnswerTimeout("S0001"), 3500);
    EXPECT_EQ(kom.AnswerTimeout("F0000"), 7000);
    kom.Params.Path.BAUDRATE = 50;
    kom.Params.StationLinkType = 0;
    EXPECT_EQ(kom.AnswerTimeout("F0000"), 25000) << "the hard limit";

    EXPECT_EQ(MergeStatusLine("", "x"), "x");
    EXPECT_EQ(MergeStatusLine("COM1", "x"), "COM1  -  x");
    // Only the part before the first separator survives, so successive messages do not pile up.
    EXPECT_EQ(MergeStatusLine("COM1  -  old  -  older", "x"), "COM1  -  x");
}
