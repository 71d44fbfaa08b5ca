#include "core/base/Real48.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

constexpr int FractionBits = 39;
constexpr int ExponentBias = 129;
constexpr std::uint64_t FractionMask = (std::uint64_t(1) << FractionBits) - 1;

void Store(unsigned char out[Real48Size], int exponent, std::uint64_t fraction, bool negative)
{
    out[0] = static_cast<unsigned char>(exponent);
    for (int i = 0; i < 5; ++i)
        out[1 + i] = static_cast<unsigned char>(fraction >> (8 * i));
    if (negative)
        out[5] |= 0x80;
}

} // namespace

void EncodeReal48(long double value, unsigned char out[Real48Size])
{
    std::memset(out, 0, Real48Size);
    if (std::isnan(value) || value == 0.0)
        return;
    const bool negative = std::signbit(value);
    long double magnitude = std::fabs(value);
    if (std::isinf(magnitude)) {
        Store(out, 255, FractionMask, negative);
        return;
    }
    int e2 = 0;
    // magnitude = m * 2^e2 with m in [0.5, 1): as 1.f * 2^(e2 - 1).
    const long double m = std::frexp(magnitude, &e2);
    // Mantissa with its hidden bit as a 40-bit integer, rounded to nearest, ties to even.
    const long double scaled = std::ldexp(m, FractionBits + 1);
    std::uint64_t mantissa = static_cast<std::uint64_t>(std::nearbyint(scaled));
    int exponent = e2 - 1 + ExponentBias;
    if (mantissa >> (FractionBits + 1)) { // rounding carried into a new bit
        mantissa >>= 1;
        ++exponent;
    }
    if (exponent < 1)
        return; // below the smallest 6-byte real: zero
    if (exponent > 255) {
        Store(out, 255, FractionMask, negative);
        return;
    }
    Store(out, exponent, mantissa & FractionMask, negative);
}

double DecodeReal48(const unsigned char in[Real48Size])
{
    const int exponent = in[0];
    if (exponent == 0)
        return 0.0;
    std::uint64_t fraction = 0;
    for (int i = 4; i >= 0; --i)
        fraction = (fraction << 8) | in[1 + i];
    fraction &= FractionMask;
    const double magnitude =
        std::ldexp(static_cast<double>(fraction | (std::uint64_t(1) << FractionBits)),
                   exponent - ExponentBias - FractionBits);
    return (in[5] & 0x80) ? -magnitude : magnitude;
}

double RoundToReal48(long double value)
{
#if LDBL_MANT_DIG == 64
    // Fast path on the 80-bit extended format (explicit integer bit): round the 64-bit mantissa
    // to 40 bits, ties to even, and build the double directly. The running sums of the day
    // blocks take this path once or twice per stored value.
    unsigned char raw[sizeof(long double)];
    std::memcpy(raw, &value, sizeof(long double));
    std::uint64_t mantissa;
    std::uint16_t signExponent;
    std::memcpy(&mantissa, raw, 8);
    std::memcpy(&signExponent, raw + 8, 2);
    const int biased = signExponent & 0x7FFF;
    if (biased != 0 && biased != 0x7FFF && (mantissa >> 63)) {
        constexpr int dropped = 64 - (FractionBits + 1);
        constexpr std::uint64_t half = std::uint64_t(1) << (dropped - 1);
        const std::uint64_t low = mantissa & ((std::uint64_t(1) << dropped) - 1);
        std::uint64_t kept = mantissa >> dropped;
        int exponent = biased - 16383; // value = 1.f * 2^exponent
        if (low > half || (low == half && (kept & 1)))
            ++kept;
        if (kept >> (FractionBits + 1)) {
            kept >>= 1;
            ++exponent;
        }
        const int real48Exponent = exponent + ExponentBias;
        if (real48Exponent >= 1 && real48Exponent <= 255) {
            const std::uint64_t bits = (std::uint64_t(signExponent >> 15) << 63) |
                                       (std::uint64_t(exponent + 1023) << 52) |
                                       ((kept & FractionMask) << (52 - FractionBits));
            double result;
            std::memcpy(&result, &bits, 8);
            return result;
        }
    }
#endif
    unsigned char bytes[Real48Size];
    EncodeReal48(value, bytes);
    return DecodeReal48(bytes);
}
