#include "core/base/SingleDecimal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr int LargestExactPower = 22; // of ten, in a double
constexpr double PowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
template <typename TWhole>
constexpr std::array<TWhole, LargestExactPower + 1> WholePowersOfTen = [] {
    std::array<TWhole, LargestExactPower + 1> powers{};
    TWhole power = 1;
    for (TWhole& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();
// Nine significant digits always read back as the same single.
constexpr int SingleDigits = 9;
// Below 2^-64 or from 2^24 on (whole numbers at least 2 apart) the text routines decide.
constexpr int SmallestBinaryExponent = -64;
constexpr int FirstSpacedBinaryExponent = 24;

// The decimal the text routines give: shortest digits, then read as a double.
double DecimalThroughText(float single)
{
    char text[32];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, single, std::chars_format::scientific);
    double decimal = single;
    std::from_chars(text, written.ptr, decimal);
    return decimal;
}

// A positive single as mantissa * 2^-shift. Its nearest decimal with some number of places is told
// in whole numbers, so that no step rounds: it reads back as the single when it lies closer than
// half the singles' spacing 2^-shift.
template <typename TWhole, typename TSigned>
struct TExactSingle {
    enum class TFit { ReadsBack, Misses, Tie };

    std::uint32_t Mantissa;
    int Shift;

    // A decimal exactly half way, a tie for the rounding or for the reader, is left to the text
    // routines.
    TFit NearestDecimal(int places, std::uint64_t& digits) const
    {
        const TWhole power = WholePowersOfTen<TWhole>[size_t(places)];
        const TWhole half = Shift > 0 ? TWhole(1) << (Shift - 1) : 0;
        const TWhole scaled = TWhole(Mantissa) * power; // single * 10^places * 2^shift
        const TWhole nearest = (scaled + half) >> Shift;
        const TSigned offset = TSigned((nearest << Shift) - scaled);
        const TWhole distance = 2 * TWhole(offset < 0 ? -offset : offset);
        if ((half != 0 && TWhole(offset) == half) || distance == power)
            return TFit::Tie;
        digits = std::uint64_t(nearest);
        return distance < power ? TFit::ReadsBack : TFit::Misses;
    }

    // The fewest places above fewest and up to enough whose nearest decimal reads back (the
    // shortest digits, as the text routines choose them); -1 for a tie. A decimal that reads back
    // does so with more places too, as the nearest decimal only comes closer. Where the spacing
    // of the singles spans a unit of the last place one always does: the search starts there, so
    // a value of all nine digits takes two or three looks and one of few decimals a few more.
    int ShortestPlaces(int fewest, int enough, std::uint64_t& digits) const
    {
        // ceil(shift * log10 2)
        int places = std::clamp(-((-Shift * 78913) >> 18), fewest + 1, enough);
        TFit fit = NearestDecimal(places, digits);
        for (; fit == TFit::Misses && places < enough; fit = NearestDecimal(++places, digits)) {
        }
        if (fit != TFit::ReadsBack)
            return -1;
        for (std::uint64_t shorter = 0; places - 1 > fewest; --places) {
            fit = NearestDecimal(places - 1, shorter);
            if (fit == TFit::Tie)
                return -1;
            if (fit == TFit::Misses)
                break;
            digits = shorter;
        }
        return places;
    }
};

} // namespace

double SingleAsDecimal(float single)
{
    if (!std::isfinite(single) || single == 0)
        return single;
    std::uint32_t bits = 0;
    const float magnitude = std::fabs(single);
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int binaryExponent = int(bits >> 23) - 127;
    // Just below a power of two the singles lie twice as close, so the nearest decimal of a
    // length may miss where a farther one reads back: the text routines decide those too.
    if ((bits & 0x7FFFFFu) == 0 || binaryExponent < SmallestBinaryExponent ||
        binaryExponent >= FirstSpacedBinaryExponent)
        return DecimalThroughText(single);
    const std::uint32_t mantissa = (bits & 0x7FFFFFu) | 0x800000u;
    const int shift = 23 - binaryExponent;
    // floor(e * log10 2): never above the decimal exponent, at most one below it.
    const int decimalExponent = (binaryExponent * 78913) >> 18;
    // A whole number reads back with no places; fewer places could only give that number again.
    const int fewest = std::max(-1, -decimalExponent - 2);
    const int enough = SingleDigits - 1 - decimalExponent;
    if (enough > LargestExactPower)
        return DecimalThroughText(single);
    std::uint64_t digits = 0;
    // From 1 on, single * 10^places * 2^shift stays below 2^24 * 10^8 and fits 64 bits.
    const int places =
        binaryExponent >= 0
            ? TExactSingle<std::uint64_t, std::int64_t>{mantissa, shift}.ShortestPlaces(fewest, enough, digits)
            : TExactSingle<unsigned __int128, __int128>{mantissa, shift}.ShortestPlaces(fewest, enough, digits);
    if (places < 0)
        return DecimalThroughText(single);
    // Whole digits below 2^53 and an exact power of ten: one rounding, as a reader of the text.
    return std::copysign(double(digits) / PowersOfTen[places], double(single));
}

double AsStoredDecimal(double value)
{
    const float single = float(value);
    return double(single) == value ? SingleAsDecimal(single) : value;
}
