/*
 * Checks the eight-byte codeword in which KVR7000 data travel: six information bytes followed by
 * two check bytes. Blocks are filled through field setters or by Decode, and AsString gives the
 * line form with its check. The same six bytes can be read as address fields, data bytes or reply
 * fields, depending on the block type and getter used.
 */
#include "comm/kvr7000/KvrCodeword.h"

#include <gtest/gtest.h>

namespace {

QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

QByteArray Encoded(const QByteArray& info)
{
    TBlockDATA block;
    for (int i = 0; i < 6; ++i)
        block.SetByte(i, quint8(info[i]));
    return block.AsString();
}

}  // namespace

TEST(KvrCodeword, KnownLineForms)
{
    const struct {
        const char* info;
        const char* line;
    } cases[] = {
        {"000000000000", "0000000000000003"},
        {"00040000ffff", "00040000ffffa061"},
        {"ffffffffffff", "fffffffffffffffc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.info);
        EXPECT_EQ(Encoded(Hex(c.info)), Hex(c.line));
        TBlock decoded;
        EXPECT_TRUE(decoded.Decode(Hex(c.line)));
        EXPECT_FALSE(decoded.Error());
        EXPECT_EQ(decoded.InfoBytes(), Hex(c.info));
    }
}

TEST(KvrCodeword, EverySingleBitFlipIsRejected)
{
    const QByteArray valid = Hex("00040000ffffa061");
    for (int bit = 0; bit < 64; ++bit) {
        QByteArray flipped = valid;
        // Bits count from the top of the first byte: bit 13 is mask 0x04 in byte 1. Bits 48 to 63
        // hit the check bytes, so there the information is intact and the block must still be
        // refused.
        flipped[bit / 8] = char(flipped[bit / 8] ^ (0x80 >> (bit % 8)));
        TBlock block;
        EXPECT_FALSE(block.Decode(flipped)) << "bit " << bit;
        EXPECT_TRUE(block.Error());
        // The received information bits are kept with a correct check.
        EXPECT_EQ(block.InfoBytes(), flipped.left(6));
        TBlock again;
        EXPECT_TRUE(again.Decode(block.AsString()));
    }
}

TEST(KvrCodeword, DecodesOnlyFromEightBytesOn)
{
    TBlock block;
    block.SetCountry(5);
    // Seven bytes are too few to decode: the call returns false but sets no error and leaves the
    // fields alone, unlike a failed check. A ninth byte, below, is ignored.
    EXPECT_FALSE(block.Decode(Hex("00040000ffffa0")));
    EXPECT_FALSE(block.Error());
    EXPECT_EQ(block.GetCountry(), 5u);  // unchanged
    EXPECT_TRUE(block.Decode(Hex("00040000ffffa061ff")));
    EXPECT_EQ(block.InfoBytes(), Hex("00040000ffff"));
}

TEST(KvrCodeword, AddressFieldsKeepTheirNeighbours)
{
    TBlockADR block;
    block.SetKind(3);
    block.SetSubKind(1);
    block.SetCountry(65);  // wider than 6 bits: keeps the low bits
    block.SetCommune(0x1FFF);
    block.SetSourceReceiver(4095);
    block.SetDestinationReceiver(1110);
    EXPECT_EQ(block.GetKind(), 3u);
    EXPECT_EQ(block.GetSubKind(), 1u);
    EXPECT_EQ(block.GetCountry(), 1u);
    EXPECT_EQ(block.GetCommune(), 0xFFFu);
    EXPECT_EQ(block.GetSourceReceiver(), 4095u);
    EXPECT_EQ(block.GetDestinationReceiver(), 1110u);
    block.SetCommune(291);
    EXPECT_EQ(block.GetCountry(), 1u);
    EXPECT_EQ(block.GetSourceReceiver(), 4095u);
    // 0x641 is 011 001 000001: kind 3, sub-kind 1, country 1. Then come twelve bits each for
    // commune 123, source fff and destination 456.
    EXPECT_EQ(block.InfoBytes(), Hex("641123fff456"));
}

TEST(KvrCodeword, DataFieldsAndReplyFields)
{
    TBlockDATA block;
    ASSERT_TRUE(block.Decode(Encoded(Hex("a5b4c3d2e1f0"))));
    EXPECT_EQ(block.GetHighNibble(), 0xAu);
    EXPECT_EQ(block.GetLowNibble(), 0x5u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(block.GetByte(i), quint8(Hex("a5b4c3d2e1f0")[i])) << i;
    EXPECT_EQ(block.GetTotal(), 0xC3D2u);
    EXPECT_EQ(block.GetNumber(), 0xE1F0u);
    // Count and valid bits share bytes 2 and 3 with the total. 0xC3 >> 2 is 48; the two low bits
    // of 0xC3 and the high nibble of 0xD2 make 0x3D, 61.
    EXPECT_EQ(block.GetCount(), 0xC3u >> 2);
    EXPECT_EQ(block.GetValidBits(), ((0xC3u & 0x03) << 4) | (0xD2u >> 4));
    // Values too wide for their field are cut: 0x1F leaves F in the nibble, and 0x123 leaves 23 in
    // byte 5 without touching byte 4.
    block.SetHighNibble(0x1F);
    block.SetLowNibble(0);
    block.SetByte(5, 0x123);
    EXPECT_EQ(block.InfoBytes(), Hex("f0b4c3d2e123"));
}
