#pragma once

#include <cstdint>

// The 6-byte real of the day block headers: byte 0 the exponent biased by 129 (0 means zero),
// bytes 1-5 a 39-bit fraction, least significant byte first, in all bits but the top bit of
// byte 5, which is the sign. Value = (-1)^sign * 2^(exponent - 129) * (1 + fraction / 2^39).

constexpr int Real48Size = 6;

// Encodes value, rounded to the nearest 6-byte real (ties to even). Magnitudes below the
// smallest normal 6-byte real become 0; magnitudes above the largest saturate to it; NaN
// becomes 0, since the format has no such value.
void EncodeReal48(long double value, unsigned char out[Real48Size]);

// Decodes 6 bytes into a double (exact: every 6-byte real is a double).
double DecodeReal48(const unsigned char in[Real48Size]);

// value rounded to the nearest 6-byte real, as a double; the running sums of the day blocks are
// added in extended precision and rounded to it after every addition.
double RoundToReal48(long double value);
