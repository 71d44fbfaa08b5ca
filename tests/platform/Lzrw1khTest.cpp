/*
 * Checks block compression in both directions: round trips over varied inputs, exact bytes against
 * hand-worked blocks, and damaged blocks that must give -1 without touching memory around the
 * buffer. A block starts with a flag, 0x80 for stored bytes or 0x40 for compressed ones.
 * Compressed data goes on in groups: a 16-bit command word, highest bit first, then up to 16
 * literals (bit 0) or copy and run items (bit 1).
 */
#include "platform/lzrw1kh/Lzrw1kh.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<std::uint8_t>;

// The packed length is known only afterwards, so the coder gets a buffer of the full work size,
// which is then cut to the returned length.
TBytes Compress(const TBytes& input)
{
    TBytes out(Lzrw1khWorkBufferSize);
    out.resize(Lzrw1khCompress(input.data(), static_cast<int>(input.size()), out.data()));
    return out;
}

// Expands into a buffer fenced by guard bytes on both sides and checks that they stay intact.
int ExpandFenced(const TBytes& block, TBytes& out, int capacity = Lzrw1khBlockSize)
{
    constexpr int Fence = 64;
    TBytes buffer(capacity + 2 * Fence, 0xA5);
    const int n =
        Lzrw1khExpand(block.data(), static_cast<int>(block.size()), buffer.data() + Fence, capacity);
    for (int i = 0; i < Fence; ++i) {
        EXPECT_EQ(buffer[i], 0xA5) << "front fence touched";
        EXPECT_EQ(buffer[Fence + capacity + i], 0xA5) << "back fence touched";
    }
    // A failure (-1) leaves out empty; only the returned value tells it from an empty block, which
    // gives 0.
    out.assign(buffer.begin() + Fence, buffer.begin() + Fence + (n > 0 ? n : 0));
    return n;
}

TBytes Bytes(const std::string& s)
{
    return TBytes(s.begin(), s.end());
}

TBytes RandomBytes(std::mt19937& rng, int n, int alphabet)
{
    TBytes b(n);
    for (auto& c : b) {
        c = static_cast<std::uint8_t>(rng() % alphabet);
    }
    return b;
}

// One generator with a fixed seed feeds the random samples in turn, so every run sees the same
// bytes, and a random sample put in between changes those after it.
std::vector<std::pair<std::string, TBytes>> SampleInputs()
{
    std::mt19937 rng(12345);
    std::vector<std::pair<std::string, TBytes>> inputs;
    inputs.push_back({"empty", {}});
    inputs.push_back({"one byte", {7}});
    inputs.push_back({"two bytes", {7, 7}});
    inputs.push_back({"three equal", {7, 7, 7}});
    inputs.push_back({"text", Bytes("Der Pegel steigt, der Pegel fällt, der Pegel steigt wieder.")});
    inputs.push_back({"zeros full block", TBytes(Lzrw1khBlockSize, 0)});
    inputs.push_back({"random full block", RandomBytes(rng, Lzrw1khBlockSize, 256)});
    inputs.push_back({"small alphabet", RandomBytes(rng, Lzrw1khBlockSize, 4)});
    // A run item holds 16 to 16 + 4095 = 4111 bytes, so 15 is too short for one and 9000 too long
    // for two; 4095 is also the largest 12-bit copy offset.
    for (int run : {15, 16, 17, 4094, 4095, 4096, 4111, 9000}) {
        inputs.push_back({"run " + std::to_string(run), TBytes(run, 0x33)});
    }
    TBytes gradient(Lzrw1khBlockSize);
    for (int i = 0; i < Lzrw1khBlockSize; ++i) {
        gradient[i] = static_cast<std::uint8_t>((i % 300) / 3);
    }
    inputs.push_back({"gradient rows", gradient});
    // Stretches of 1 to 60 bytes: 0xFF, random, or bytes from the middle of what is there so far,
    // whose index moves one step for every two bytes added.
    TBytes mixed;
    while (mixed.size() < 30000) {
        const int kind = static_cast<int>(rng() % 3);
        const int len = 1 + static_cast<int>(rng() % 60);
        for (int i = 0; i < len; ++i) {
            mixed.push_back(kind == 0       ? 0xFF
                            : kind == 1     ? static_cast<std::uint8_t>(rng())
                            : mixed.empty() ? 1
                                            : mixed[mixed.size() / 2]);
        }
    }
    inputs.push_back({"mixed", mixed});
    return inputs;
}

} // namespace

TEST(Lzrw1kh, RoundTripsVariedData)
{
    for (const auto& [name, input] : SampleInputs()) {
        SCOPED_TRACE(name);
        const TBytes packed = Compress(input);
        ASSERT_GE(packed.size(), 1u);
        // Data that does not shrink is stored, so the flag is the most a block can add.
        EXPECT_LE(packed.size(), input.size() + 1);
        EXPECT_TRUE(packed[0] == 0x40 || packed[0] == 0x80);
        TBytes out;
        ASSERT_EQ(ExpandFenced(packed, out), static_cast<int>(input.size()));
        EXPECT_EQ(out, input);
    }
}

TEST(Lzrw1kh, IncompressibleAndEmptyBlocksAreStoredCopied)
{
    std::mt19937 rng(7);
    const TBytes random = RandomBytes(rng, Lzrw1khBlockSize, 256);
    const TBytes packed = Compress(random);
    ASSERT_EQ(packed.size(), static_cast<size_t>(Lzrw1khBlockSize + 1));
    EXPECT_EQ(packed[0], 0x80);
    EXPECT_TRUE(std::equal(random.begin(), random.end(), packed.begin() + 1));

    EXPECT_EQ(Compress({}), TBytes{0x80});
    TBytes out;
    EXPECT_EQ(ExpandFenced({0x80}, out), 0);
}

TEST(Lzrw1kh, CompressedBytesMatchTheFormat)
{
    // A run of 20: one run item (0x00, count - 16 in 12 bits, the byte) under command bit 1.
    EXPECT_EQ(Compress(TBytes(20, 'a')), (TBytes{0x40, 0x80, 0x00, 0x00, 0x00, 0x04, 'a'}));
    // Three literals, then a copy of 9 bytes from 3 back: key (3 << 4) + (9 - 3) = 0x0036.
    EXPECT_EQ(Compress(Bytes("abcabcabcabc")), (TBytes{0x40, 0x10, 0x00, 'a', 'b', 'c', 0x00, 0x36}));
}

TEST(Lzrw1kh, ExpandsHandMadeBlocks)
{
    struct TCase {
        const char* name;
        TBytes block;
        std::string expected;
    };
    // An all-zero command word announces 16 literals; A to P use it up, so the copy needs a second
    // word.
    TBytes sixteenThenCopy{0x40, 0x00, 0x00};
    for (char c = 'A'; c <= 'P'; ++c) {
        sixteenThenCopy.push_back(static_cast<std::uint8_t>(c));
    }
    // Second command word, then a copy of 5 bytes from 16 back: key (16 << 4) + 2.
    for (std::uint8_t b : {0x80, 0x00, 0x01, 0x02}) {
        sixteenThenCopy.push_back(b);
    }
    // Key 0x0012 is offset 1 and length 2 + 3 = 5: the copy reads bytes it has just written, so
    // one 'a' grows to six. Offset 0 marks a run instead: 0x0FFF + 16 = 4111 bytes.
    const std::vector<TCase> cases = {
        {"copied", {0x80, 'x', 'y'}, "xy"},
        {"overlapping copy", {0x40, 0x40, 0x00, 'a', 0x00, 0x12}, "aaaaaa"},
        {"run of 4111", {0x40, 0x80, 0x00, 0x00, 0x0F, 0xFF, 'z'}, std::string(4111, 'z')},
        {"two command words", sixteenThenCopy, "ABCDEFGHIJKLMNOPABCDE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBytes out;
        ASSERT_EQ(ExpandFenced(c.block, out), static_cast<int>(c.expected.size()));
        EXPECT_EQ(std::string(out.begin(), out.end()), c.expected);
    }
}

TEST(Lzrw1kh, RejectsDamagedBlocks)
{
    // Key 0x0010 reaches back 1 with nothing written yet, 0x0020 reaches back 2 with one byte
    // there. Nine full runs would make 9 * 4111 = 36999 bytes, and the last block carries one byte
    // more after its flag than a block may hold.
    const std::vector<std::pair<const char*, TBytes>> cases = {
        {"empty block", {}},
        {"unknown flag", {0x00, 0x00, 0x00, 'a'}},
        {"compressed without command word", {0x40, 0x00}},
        {"offset before the output", {0x40, 0x80, 0x00, 0x00, 0x10}},
        {"offset one past the output", {0x40, 0x40, 0x00, 'a', 0x00, 0x20}},
        {"copy item cut off", {0x40, 0x80, 0x00, 0x00}},
        {"run item cut off", {0x40, 0x80, 0x00, 0x00, 0x00, 0x04}},
        {"command word cut off", {0x40, 0x00, 0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g',
                                  'h',  'i',  'j',  'k', 'l', 'm', 'n', 'o', 'p', 0x00}},
        {"runs beyond a block", {0x40, 0xFF, 0xFF, 0x00, 0x0F, 0xFF, 1,    0x00, 0x0F, 0xFF, 2,    0x00, 0x0F,
                                 0xFF, 3,    0x00, 0x0F, 0xFF, 4,    0x00, 0x0F, 0xFF, 5,    0x00, 0x0F, 0xFF,
                                 6,    0x00, 0x0F, 0xFF, 7,    0x00, 0x0F, 0xFF, 8,    0x00, 0x0F, 0xFF, 9}},
        {"copied block too long", TBytes(Lzrw1khBlockSize + 2, 0x80)},
    };
    for (const auto& [name, block] : cases) {
        SCOPED_TRACE(name);
        TBytes out;
        EXPECT_EQ(ExpandFenced(block, out), -1);
    }
    // A sound block into too small a buffer fails instead of writing past it.
    const TBytes packed = Compress(TBytes(1000, 9));
    TBytes out;
    EXPECT_EQ(ExpandFenced(packed, out, 999), -1);
    EXPECT_EQ(ExpandFenced(packed, out, 1000), 1000);
}

TEST(Lzrw1kh, SurvivesTruncatedAndMutatedBlocks)
{
    std::mt19937 rng(20240607);
    std::vector<TBytes> seeds;
    for (const auto& [name, input] : SampleInputs()) {
        if (input.size() > 16) {
            const TBytes packed = Compress(input);
            seeds.push_back(TBytes(packed.begin(), packed.begin() + std::min<size_t>(packed.size(), 3000)));
        }
    }
    int sound = 0;
    for (int round = 0; round < 6000; ++round) {
        TBytes block = seeds[rng() % seeds.size()];
        switch (rng() % 3) {
        case 0:
            block.resize(rng() % (block.size() + 1));
            break;
        case 1:
            for (int i = 1 + rng() % 4; i > 0; --i) {
                block[rng() % block.size()] = static_cast<std::uint8_t>(rng());
            }
            break;
        default:
            block = RandomBytes(rng, 1 + rng() % 400, 256);
            // A known flag, so the random bytes reach the decoding instead of failing at the first
            // byte.
            block[0] = (rng() & 1) ? 0x40 : 0x80;
            break;
        }
        TBytes out;
        const int n = ExpandFenced(block, out, Lzrw1khBlockSize);
        ASSERT_GE(n, -1);
        ASSERT_LE(n, Lzrw1khBlockSize);
        sound += n >= 0;
        // ExpandFenced only records a touched fence; without this the loop would run on and could
        // repeat the failure thousands of times.
        if (HasFailure()) {
            return;
        }
    }
    // An expander that refused every block would pass the checks above.
    EXPECT_GT(sound, 0);
}

TEST(Lzrw1kh, ByteArrayForms)
{
    const QByteArray input(5000, 'q');
    bool ok = false;
    EXPECT_EQ(Lzrw1khExpand(Lzrw1khCompress(input), &ok), input);
    EXPECT_TRUE(ok);
    // The length is given because of the zero bytes; ok is still true from the call before, so the
    // failure has to clear it.
    Lzrw1khExpand(QByteArray("\x40\x80\x00\x00", 4), &ok);
    EXPECT_FALSE(ok);
}
