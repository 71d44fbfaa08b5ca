#include "core/base/SingleDecimal.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The decimal the shortest digits of the single read back as.
double ThroughText(float single)
{
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, single, std::chars_format::scientific);
    double decimal = 0;
    std::from_chars(text, written.ptr, decimal);
    return decimal;
}

float FromBits(std::uint32_t bits)
{
    float single = 0;
    std::memcpy(&single, &bits, sizeof single);
    return single;
}

} // namespace

TEST(SingleDecimal, EverySingleGivesTheDecimalItsShortestDigitsReadBackAs)
{
    int compared = 0;
    // Singles across the whole range, powers of two among them, in both signs.
    for (std::uint64_t bits = 0; bits < 0x100000000ull; bits += 4099) {
        const float single = FromBits(std::uint32_t(bits));
        if (!std::isfinite(single))
            continue;
        ASSERT_EQ(SingleAsDecimal(single), ThroughText(single)) << bits;
        ++compared;
    }
    for (int e = -149; e <= 127; ++e)
        for (float sign : {1.0f, -1.0f}) {
            const float single = sign * std::ldexp(1.0f, e);
            ASSERT_EQ(SingleAsDecimal(single), ThroughText(single)) << e;
        }
    // Readings as loggers give them: up to three decimals.
    for (int n = -200000; n <= 2000000; ++n) {
        const float single = float(n / 1000.0);
        ASSERT_EQ(SingleAsDecimal(single), ThroughText(single)) << n;
    }
    EXPECT_GT(compared, 1000000);
}

TEST(SingleDecimal, TypedDecimalsEqualTheirStoredSinglesAndOtherValuesAreKept)
{
    for (double typed : {4.9, 0.3, 12.7, 518910.3, 123.45, 0.1, -7.05, 1e-5, 3e20, 33584490.0})
        EXPECT_EQ(AsStoredDecimal(float(typed)), typed) << typed;
    // A value between two singles (an interpolated one) and the specials are kept as they are.
    for (double kept : {4.95000001, 0.0, -0.0, HUGE_VAL, std::nan("")}) {
        const double back = AsStoredDecimal(kept);
        EXPECT_TRUE(back == kept || (std::isnan(back) && std::isnan(kept))) << kept;
        EXPECT_EQ(std::signbit(back), std::signbit(kept)) << kept;
    }
}
