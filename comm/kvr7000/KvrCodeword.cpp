/*
 * Packs fields into a 64-bit codeword and protects them with a cyclic check and a parity bit. The
 * setters touch information bits only, so bits 15..0 are stale until ComputeCheck runs, as it does
 * in AsString and InfoBytes. Decode applies the same calculation to received bytes and compares.
 */
#include "KvrCodeword.h"

#include <bit>

namespace {

constexpr int CodewordBytes = 8;
constexpr int InfoByteCount = 6;
constexpr quint64 CheckMask = 0xFFFF;
constexpr unsigned Generator = 0x6815;  // x^15 + x^14 + x^13 + x^11 + x^4 + x^2 + 1 without x^15

quint64 FieldMask(int width) { return (quint64(1) << width) - 1; }

}  // namespace

void TBlock::SetField(int low, int width, quint64 value)
{
    // Surplus high bits of the value are cut off: 9 in a field of width 3 is stored as 1.
    const quint64 mask = FieldMask(width) << low;
    Bits = (Bits & ~mask) | ((value << low) & mask);
}

unsigned TBlock::Field(int low, int width) const { return unsigned((Bits >> low) & FieldMask(width)); }

void TBlock::ComputeCheck()
{
    unsigned remainder = 0;
    int ones = 0;
    for (int bit = 63; bit >= 16; --bit) {
        const unsigned b = unsigned(Bits >> bit) & 1;
        ones += int(b);
        const unsigned feedback = b ^ ((remainder >> 14) & 1);
        remainder = (remainder << 1) & 0x7FFF;
        if (feedback)
            remainder ^= Generator;
    }
    // Must precede the count of ones, because the parity covers the inverted bit too. 48 zero bits
    // thus end in 0x0003.
    remainder ^= 1;
    ones += std::popcount(remainder);
    Bits = (Bits & ~CheckMask) | (quint64(remainder) << 1) | quint64(ones & 1);
}

bool TBlock::Decode(const QByteArray& text)
{
    if (text.size() < CodewordBytes)
        return false;
    quint64 received = 0;
    for (int i = 0; i < CodewordBytes; ++i)
        received = (received << 8) | quint8(text[i]);
    Bits = received;
    ComputeCheck();
    Failed = Bits != received;
    return !Failed;
}

QByteArray TBlock::AsString()
{
    ComputeCheck();
    QByteArray line(CodewordBytes, '\0');
    for (int i = 0; i < CodewordBytes; ++i)
        line[i] = char(Bits >> (56 - 8 * i));
    return line;
}

QByteArray TBlock::InfoBytes() { return AsString().left(InfoByteCount); }
