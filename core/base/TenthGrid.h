#pragma once

// The 0.1 s grid's rounding of a time stamp, inline for the loops that take every stored value
// through it; TenthIndex (DateHelpers.h) is the same function.

#include "core/base/DateHelpers.h"

#include <cmath>

// The tenth of fraction (a time's fraction of its day) rounded ties to even in extended
// precision: the rare products that lie within a millionth of half a tenth.
qint64 TenthIndexNearTie(double fraction);

inline qint64 TenthIndexInline(double t)
{
    // The double product is within 1e-9 of the extended one, so away from a half tenth both
    // round to the same whole tenth; only near a tie does the extended product decide.
    const double fraction = t - std::trunc(t);
    const double product = fraction * TenthsPerDay;
    const double magnitude = std::fabs(product);
    constexpr double shift = 4503599627370496.0; // 2^52: adding it rounds ties to even
    const double rounded = (magnitude + shift) - shift;
    if (std::fabs(std::fabs(magnitude - rounded) - 0.5) > 1e-6) [[likely]]
        return qint64(std::copysign(rounded, product));
    return TenthIndexNearTie(fraction);
}
