/*
 * Checks how a raw number becomes a stored value with flags, and how a value is judged against
 * plausibility limits. The first test runs a table of rule sets through ApplyValueRules; the
 * second calls CheckPlausibility for both range limits and for the step from the previous value.
 */
#include "intake/raw/RawValueRules.h"

#include "core/series/SensorDataStore.h"

#include <gtest/gtest.h>

TEST(RawValueRules, ValuesAndFlags)
{
    TValueRules decimals2;
    decimals2.Scale = 100;
    TValueRules reference = decimals2;
    reference.AddReference = true;
    reference.ReferenceOffset = 3.5;
    TValueRules status;
    status.StatusSensor = true;
    TValueRules converted;
    converted.RawConversion = true;
    converted.Factor = 2;
    converted.Offset = -1;
    TValueRules huge = converted;
    // 30000 times 3e38 exceeds the float range, so the conversion must report failure.
    huge.Factor = 3e38f;
    TValueRules withStatus;
    withStatus.StatusIncluded = true;
    // Copied from withStatus, so StatusIncluded stays set. Status 0xA1 then gives 0x0A00 from its
    // upper four bits and 0x2000 from bit 0.
    TValueRules type022 = withStatus;
    type022.StatusInQualityBits = true;
    type022.StatusBit0NotForStatistics = true;

    struct {
        const char* name;
        const TValueRules& rules;
        int raw, status;
        bool ok;
        float value;
        int flags;
    } cases[] = {
        {"scaled", decimals2, 1234, 0, true, 12.34f, 0},
        {"reference offset", reference, 100, 0, true, 4.5f, 0},
        {"logger error", decimals2, 65525, 0, true, 0, 0x3005},
        {"status sensor keeps large values", status, 65525, 0, true, 65525, 0},
        {"status sensor no value", status, 65530, 0, true, 65530, 0x3000},
        {"raw conversion", converted, 10, 0, true, 19, 0},
        {"conversion out of range", huge, 30000, 0, false, 0, 0},
        {"status byte", withStatus, 5, 0x2A, true, 5, 0x2A},
        {"022 status bits", type022, 5, 0xA1, true, 5, 0x0A00 | 0x2000},
        {"022 without bit 0", type022, 5, 0xA0, true, 5, 0x0A00},
    };
    for (const auto& c : cases) {
        TRuledValue v;
        EXPECT_EQ(ApplyValueRules(c.rules, c.raw, c.status, v), c.ok) << c.name;
        // After a failed conversion the value and flags are not compared.
        if (!c.ok)
            continue;
        EXPECT_FLOAT_EQ(v.Value, c.value) << c.name;
        EXPECT_EQ(v.Flags, c.flags) << c.name;
    }
}

TEST(RawValueRules, Plausibility)
{
    const TPlausibilityLimits limits{10, -10, 3};
    const float previous = 5;
    double excess = 0, limit = 0;
    std::uint16_t flags = 0;
    // The step from 5 to 11 also exceeds 3, but the range violation is the one returned.
    EXPECT_EQ(CheckPlausibility(limits, 11, &previous, flags, excess, limit), 1227);
    EXPECT_EQ(flags, 0x200B);
    EXPECT_EQ(limit, 10);
    // Cleared before each call so that the expectation sees the bits of that call alone.
    flags = 0;
    EXPECT_EQ(CheckPlausibility(limits, -11, nullptr, flags, excess, limit), 1228);
    EXPECT_EQ(flags, 0x200B);
    flags = 0;
    EXPECT_EQ(CheckPlausibility(limits, 9, &previous, flags, excess, limit), 1229);
    EXPECT_EQ(flags, 0x000B);
    // The excess is the whole step, 9 - 5 = 4, not the part above the limit of 3.
    EXPECT_EQ(excess, 4);
    flags = 0;
    EXPECT_EQ(CheckPlausibility(limits, 9, nullptr, flags, excess, limit), 0); // no step without a value before
    EXPECT_EQ(flags, 0);
}
