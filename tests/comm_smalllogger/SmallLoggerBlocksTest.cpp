/*
 * Checks the two ways a small logger's memory is read: as numbered blocks collected by
 * TBlockStream, and as one whole answer framed by a sum and a CR. Block tests build their input
 * with Block and look at what the stream takes, refuses and counts. The others fix the commands,
 * lengths, sum start values and waiting times that depend on station type, firmware version and
 * line speed.
 */
#include "comm/smalllogger/SmallLoggerBlocks.h"

#include <gtest/gtest.h>

namespace {

// Header (size, number), data and sum, as the logger sends it after the start byte.
QByteArray Block(int number, const QByteArray& data, int sumDelta = 0) {
    // The sum covers the data only, not size or number; a sumDelta other than 0 makes a block with
    // a wrong sum.
    int sum = sumDelta;
    for (char c : data) sum += std::uint8_t(c);
    QByteArray block;
    block += char(data.size() >> 8);
    block += char(data.size());
    block += char(number);
    block += data;
    block += char((sum >> 8) & 0xFF);
    block += char(sum & 0xFF);
    return block;
}

}  // namespace

TEST(SmallLoggerBlocks, ReadCommand) {
    // Dates of 0 leave out the D part and ask for no range; otherwise first and last day follow as
    // ddmmyy.
    EXPECT_EQ(BlockReadCommand("0001", 0, 0), QByteArray("F1005G0001\r"));
    EXPECT_EQ(BlockReadCommand("0002", EncodeDate(2024, 3, 5), EncodeDate(2024, 3, 7)),
              QByteArray("F1005G0002D050324070324\r"));
}

TEST(SmallLoggerBlocks, StreamTakesOnlyGoodBlocksInOrder) {
    TBlockStream stream;
    EXPECT_TRUE(stream.Accept(BlockSOH, Block(1, "ab")));
    EXPECT_FALSE(stream.Accept(BlockSOH, Block(1, "ab")));       // repeated number
    EXPECT_FALSE(stream.Accept(BlockSOH, Block(2, "cd", 1)));    // wrong sum
    EXPECT_FALSE(stream.Accept(BlockSTX, Block(2, "cd")));       // STX blocks never pass
    EXPECT_FALSE(stream.Accept(BlockSOH, Block(2, "cd").chopped(1)));  // incomplete
    // The refused blocks left data and expected number untouched, so a repeated block 2 still
    // fits.
    EXPECT_TRUE(stream.Accept(BlockSOH, Block(2, "cd")));
    EXPECT_EQ(stream.Data(), QByteArray("abcd"));
    EXPECT_EQ(stream.ExpectedNumber(), 3);
}

TEST(SmallLoggerBlocks, BlockNumbersWrapAndTheStreamIsBounded) {
    TBlockStream stream;
    const QByteArray data(1000, 'x');
    // The number is one byte, so the 256th block carries 0 and the next is 1 again. Blocks are
    // still accepted once the data have reached BlockStreamMax; only the stored bytes stop
    // growing.
    for (int i = 1; i <= 256; ++i) ASSERT_TRUE(stream.Accept(BlockSOH, Block(i % 256, data))) << i;
    EXPECT_EQ(stream.ExpectedNumber(), 1);
    EXPECT_EQ(stream.Data().size(), BlockStreamMax);
}

TEST(SmallLoggerBlocks, OversizedHeadersAreRefusedAtOnce) {
    // The rest after the three header bytes is the data plus two sum bytes: 1274 + 2 = 1276. One
    // data byte more, or a header shorter than three bytes, gives -1.
    EXPECT_EQ(BlockRestLength(Block(1, QByteArray(1274, 'x')).left(3)), 1276);
    EXPECT_EQ(BlockRestLength(Block(1, QByteArray(1275, 'x')).left(3)), -1);
    EXPECT_EQ(BlockRestLength(QByteArray(2, '\0')), -1);
    TBlockStream stream;
    EXPECT_FALSE(stream.Accept(BlockSOH, Block(1, QByteArray(1275, 'x'))));
}

TEST(SmallLoggerBlocks, Timeouts) {
    const TDateTime ident = EncodeDate(2024, 1, 1);
    EXPECT_EQ(BlockTimeout(80, ident, ident + 10), 2080);
    EXPECT_EQ(BlockTimeout(82, ident, ident + 10), 2240);
    // 29000 ms is the ceiling. It also applies when the last identification is unknown (0) or the
    // other date lies before it.
    EXPECT_EQ(BlockTimeout(81, ident, ident + 5000), 29000);
    EXPECT_EQ(BlockTimeout(81, 0, ident), 29000);
    EXPECT_EQ(BlockTimeout(81, ident, -9999999), 29000);
    EXPECT_EQ(AllowedBlockErrors(3000), 10);
    // Slow reads get fewer retries: 5 * 12000 and 2 * 29000 ms both stay within a minute. A
    // timeout of 0 gives the lowest count, 2.
    EXPECT_EQ(AllowedBlockErrors(12000), 5);
    EXPECT_EQ(AllowedBlockErrors(29000), 2);
    EXPECT_EQ(AllowedBlockErrors(0), 2);
}

TEST(SmallLoggerBlocks, MemoryAnswerFramedBySumAndCR) {
    const QByteArray data = "0123456789";
    // The sum starts at a value both sides must know: 0x1235 + 0x20D for the ten digits = 0x1442,
    // sent high byte first.
    int sum = 0x1235;
    for (char c : data) sum += std::uint8_t(c);
    QByteArray framed = data;
    framed += char((sum >> 8) & 0xFF);
    framed += char(sum & 0xFF);
    framed += '\r';
    const int length = framed.size();

    EXPECT_EQ(CheckedMemoryAnswer("noise" + framed, length, 0x1235), data);
    EXPECT_EQ(CheckedMemoryAnswer(framed + "tail", length, 0x1235), data);
    EXPECT_TRUE(CheckedMemoryAnswer(framed, length, 0x1234).isEmpty());         // other start value
    EXPECT_TRUE(CheckedMemoryAnswer(framed.mid(1), length, 0x1235).isEmpty());  // too short
    // Four stray bytes after the CR are tolerated above, 40 are not.
    EXPECT_TRUE(CheckedMemoryAnswer(framed + QByteArray(40, 'x'), length, 0x1235).isEmpty());
    EXPECT_TRUE(CheckedMemoryAnswer(data, length, 0x1235).isEmpty());  // no CR
}

TEST(SmallLoggerBlocks, WholeMemoryReads) {
    struct TCase {
        int StationType;
        const char* Version;
        bool Infrared;
        const char* Command;
        bool NoStartByte;
        int SumStart;
        int Length;
    } cases[] = {
        {80, "X12", false, "F1001 ", true, 0x1234, 16389},
        {80, "X121", false, "F1001 ", false, 0x1234, 16389},
        {80, "V095", true, "F10010", false, 0x1234, 16389},
        {80, "V141", false, "F1001 ", false, 0x1235, 16389},
        {81, "V120", false, "F1001 ", false, 0x1235, 32773},
        {82, "V120", false, "F1001 ", false, 0x1235, 16389},
    };
    // The lengths are 16 KiB or, for type 81, 32 KiB plus 5 bytes, three of them the two sum bytes
    // and the CR. An infrared read ends its command in 0 instead of a blank, and only X12 answers
    // without a start byte.
    for (const TCase& c : cases) {
        const TMemoryRead read = MemoryReadOf(c.StationType, c.Version, c.Infrared);
        EXPECT_EQ(read.Command, c.Command) << c.Version;
        EXPECT_EQ(read.NoStartByte, c.NoStartByte) << c.Version;
        EXPECT_EQ(read.SumStart, c.SumStart) << c.Version;
        EXPECT_EQ(read.Length, c.Length) << c.Version;
    }
    // 32773 bytes at 960 bytes a second, twice: 68277 ms, + 1000 + 3000.
    EXPECT_EQ(MemoryReadTimeout(32773, 9600, 3000), 72277);
}
