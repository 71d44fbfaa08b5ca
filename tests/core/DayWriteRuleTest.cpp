// The day writer's rule for writing a day and keeping the stored block as its original.

#include "core/series/DayWriteRule.h"

#include <gtest/gtest.h>

namespace {

// Expected flags are compared one by one with the decision DecideDayWrite returns, Write first and
// KeepOriginal second.
struct TRuleCase {
    const char* name;
    TDayWriteCase day;
    TDayWriteDecision expected;
};

// Length of the stored block in every readable case. The new length is measured against it, so
// Stored + 12 is a longer day (112) and Stored - 12 a shorter one (88).
constexpr std::int64_t Stored = 100;

// A readable block not marked as computed. With originalKept set, no case expects KeepOriginal
// again, so an original already kept is not replaced.
TStoredDayBlock ByHand(bool originalKept = false)
{
    return {true, false, originalKept, Stored};
}

// Differs from ByHand() only in the computed flag: a computed day may overwrite this block but
// must leave a hand-made one alone.
TStoredDayBlock ComputedBlock()
{
    return {true, true, false, Stored};
}

} // namespace

// std::nullopt means no block is stored, while a default TStoredDayBlock is one that cannot be
// read. An unchanged day is still written when its length differs, except that a longer one is
// skipped in a virtual store or once an original is kept.
TEST(DayWriteRuleTest, WritesAndKeepsOriginalsAsTheStoreAndTheSaveAllow)
{
    // Fields: changed, stored, new length, computed, virtual sensor, no original.
    const TRuleCase cases[] = {
        {"new day unchanged", {false, std::nullopt, Stored, false, false, false}, {false, false}},
        {"new day changed", {true, std::nullopt, Stored, false, false, false}, {true, false}},
        {"changed keeps the original", {true, ByHand(), Stored, false, false, false}, {true, true}},
        {"changed without originals", {true, ByHand(), Stored, false, false, true}, {true, false}},
        {"changed, original already kept", {true, ByHand(true), Stored, false, false, false}, {true, false}},
        {"computed over a hand-made day", {true, ByHand(), Stored, true, true, false}, {false, false}},
        {"computed over a computed day", {true, ComputedBlock(), Stored, true, true, false}, {true, false}},
        {"computed over an unreadable day", {true, TStoredDayBlock{}, Stored, true, true, false}, {true, false}},
        {"hand edit in a virtual store", {true, ByHand(), Stored, false, true, false}, {true, false}},
        {"unchanged, same length", {false, ByHand(), Stored, false, false, false}, {false, false}},
        {"unchanged, longer", {false, ByHand(), Stored + 12, false, false, false}, {true, true}},
        {"unchanged, shorter", {false, ByHand(), Stored - 12, false, false, false}, {true, true}},
        {"unchanged, unreadable block", {false, TStoredDayBlock{}, Stored, false, false, false}, {true, true}},
        {"unchanged, longer, original kept", {false, ByHand(true), Stored + 12, false, false, false}, {false, false}},
        {"unchanged, shorter, original kept", {false, ByHand(true), Stored - 12, false, false, false}, {true, false}},
        {"unchanged, longer, virtual", {false, ComputedBlock(), Stored + 12, false, true, false}, {false, false}},
        {"unchanged, shorter, virtual", {false, ComputedBlock(), Stored - 12, false, true, false}, {true, false}},
    };
    for (const TRuleCase& c : cases) {
        // Both checks serve all rows, so only the case name tells which row failed.
        SCOPED_TRACE(c.name);
        const TDayWriteDecision d = DecideDayWrite(c.day);
        EXPECT_EQ(d.Write, c.expected.Write);
        EXPECT_EQ(d.KeepOriginal, c.expected.KeepOriginal);
    }
}
