#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>

// The 6-byte real of the day block headers: byte 0 the exponent biased by 129 (0 means zero),
// bytes 1-5 a 39-bit fraction, least significant byte first, in all bits but the top bit of
// byte 5, which is the sign. Value = (-1)^sign * 2^(exponent - 129) * (1 + fraction / 2^39).

constexpr int Real48Size = 6;
constexpr int Real48FractionBits = 39;
constexpr int Real48ExponentBias = 129;

// Encodes value, rounded to the nearest 6-byte real (ties to even). Magnitudes below the
// smallest normal 6-byte real become 0; magnitudes above the largest saturate to it; NaN
// becomes 0, since the format has no such value.
void EncodeReal48(long double value, unsigned char out[Real48Size]);

// Decodes 6 bytes into a double (exact: every 6-byte real is a double).
double DecodeReal48(const unsigned char in[Real48Size]);

// RoundToReal48 by encoding and decoding: the values RoundToReal48 does not round itself.
double RoundToReal48Encoded(long double value);

// value rounded to the nearest 6-byte real, as a double; the running sums of the day blocks are
// added in extended precision and rounded to it after every addition.
inline double RoundToReal48(long double value)
{
#if LDBL_MANT_DIG == 64
    // Inline on the 80-bit extended format (explicit integer bit): round the 64-bit mantissa to
    // 40 bits, ties to even, and build the double directly. The running sums of the day blocks
    // take this path once or twice per stored value.
    constexpr int fractionBits = Real48FractionBits;
    constexpr std::uint64_t fractionMask = (std::uint64_t(1) << fractionBits) - 1;
    unsigned char raw[sizeof(long double)];
    std::memcpy(raw, &value, sizeof(long double));
    std::uint64_t mantissa;
    std::uint16_t signExponent;
    std::memcpy(&mantissa, raw, 8);
    std::memcpy(&signExponent, raw + 8, 2);
    const int biased = signExponent & 0x7FFF;
    if (biased != 0 && biased != 0x7FFF && (mantissa >> 63)) {
        constexpr int dropped = 64 - (fractionBits + 1);
        constexpr std::uint64_t half = std::uint64_t(1) << (dropped - 1);
        const std::uint64_t low = mantissa & ((std::uint64_t(1) << dropped) - 1);
        std::uint64_t kept = mantissa >> dropped;
        int exponent = biased - 16383; // value = 1.f * 2^exponent
        if (low > half || (low == half && (kept & 1)))
            ++kept;
        if (kept >> (fractionBits + 1)) {
            kept >>= 1;
            ++exponent;
        }
        const int real48Exponent = exponent + Real48ExponentBias;
        if (real48Exponent >= 1 && real48Exponent <= 255) {
            const std::uint64_t bits = (std::uint64_t(signExponent >> 15) << 63) |
                                       (std::uint64_t(exponent + 1023) << 52) |
                                       ((kept & fractionMask) << (52 - fractionBits));
            double result;
            std::memcpy(&result, &bits, 8);
            return result;
        }
    }
#endif
    return RoundToReal48Encoded(value);
}
