/*
 * Converts between floating-point values and the 6-byte real by splitting off the binary exponent
 * and handling the mantissa as an integer. RoundToReal48Encoded runs a value through both
 * directions, so it takes over the encoder's rounding, saturation and zero cases.
 */
#include "core/base/Real48.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

constexpr int FractionBits = Real48FractionBits;
constexpr int ExponentBias = Real48ExponentBias;
constexpr std::uint64_t FractionMask = (std::uint64_t(1) << FractionBits) - 1;

void Store(unsigned char out[Real48Size], int exponent, std::uint64_t fraction, bool negative)
{
    out[0] = static_cast<unsigned char>(exponent);
    // The fraction stays below 2^39, so the top bit of out[5] is free for the sign.
    for (int i = 0; i < 5; ++i)
        out[1 + i] = static_cast<unsigned char>(fraction >> (8 * i));
    if (negative)
        out[5] |= 0x80;
}

} // namespace

void EncodeReal48(long double value, unsigned char out[Real48Size])
{
    // The early returns below leave these zero bytes as the result; -0.0 loses its sign here.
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
    // nearbyint follows the current rounding mode; ties to even holds in the default one. For 1.0,
    // m is 0.5 and e2 is 1, so mantissa is 2^39 and exponent 129.
    std::uint64_t mantissa = static_cast<std::uint64_t>(std::nearbyint(scaled));
    int exponent = e2 - 1 + ExponentBias;
    if (mantissa >> (FractionBits + 1)) { // rounding carried into a new bit
        mantissa >>= 1;
        ++exponent;
    }
    if (exponent < 1)
        return; // below the smallest 6-byte real: zero
    // Tested after the rounding, since a carry can lift 255 to 256.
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
    // Drops the sign, which came in as bit 39 with in[5].
    fraction &= FractionMask;
    const double magnitude =
        std::ldexp(static_cast<double>(fraction | (std::uint64_t(1) << FractionBits)),
                   exponent - ExponentBias - FractionBits);
    return (in[5] & 0x80) ? -magnitude : magnitude;
}

double RoundToReal48Encoded(long double value)
{
    unsigned char bytes[Real48Size];
    EncodeReal48(value, bytes);
    return DecodeReal48(bytes);
}
