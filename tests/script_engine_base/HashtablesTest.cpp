/*
 * Exercises the two string and integer tables of vsHashtables and the separate template table of
 * vsIntegerHashtable. Entries go in through Put, which adds rather than replaces, and come back
 * through Get and RemoveKey, which pick the newest of several equal keys. Growth is checked for
 * keeping both the entries and that order. Each test builds its own table, so none depends on
 * another.
 */
#include "script/engine/base/Hashtables.h"

#include "script/engine/base/IntegerHashtable.h"

#include <gtest/gtest.h>
#include <set>

using vsHashtables::TStringHashItem;

TEST(HashtablesTest, ThresholdDoublesCapacityPastTheLimit)
{
    // The expected limits match whole-number division of the capacity by 100 before the load is
    // applied: 256 gives 2 * 75 = 150, and 512 gives 5 * 75 = 375.
    vsHashtables::TIntegerHashTable table(256, 75);
    EXPECT_EQ(table.Threshold(), 150);
    for (int i = 0; i < 150; ++i) {
        table.Put(i, i * 2);
    }
    EXPECT_EQ(table.Capacity(), 256);
    // Entry 151 is the first past the limit of 150. Entry 150 still fitted without growth.
    table.Put(150, 300);
    EXPECT_EQ(table.Capacity(), 512);
    EXPECT_EQ(table.Threshold(), 375);
    for (int i = 0; i <= 150; ++i) {
        ASSERT_EQ(table.Get(i), i * 2);
    }
}

TEST(HashtablesTest, CreationArgumentsAreChecked)
{
    // Returns the exception text, or an empty string when construction succeeds.
    auto message = [](int capacity, int load) {
        try {
            vsHashtables::TStringHashTable t(capacity, load);
        } catch (const std::invalid_argument& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(message(0, 75), "Invalid InitCapacity: 0");
    EXPECT_EQ(message(536870911, 75), "Invalid InitCapacity: 536870911");
    EXPECT_EQ(message(256, 101), "Invalid LoadFactor: 101");
    EXPECT_EQ(message(256, -1), "Invalid LoadFactor: -1");
    EXPECT_EQ(message(1, 0), "");
}

TEST(HashtablesTest, StringKeysIgnoreCaseAndNewerKeyWins)
{
    vsHashtables::TStringHashTable table(256, 75);
    table.Put("Alpha", 1);
    table.Put("ALPHA", 2);
    EXPECT_EQ(table.Count(), 2);
    EXPECT_EQ(table.Get("alpha"), 2);
    // Removal takes out the newer entry alone, so the older value 1 shows again.
    EXPECT_EQ(table.RemoveKey("aLpHa"), 2);
    EXPECT_EQ(table.Get("alpha"), 1);
    EXPECT_FALSE(table.HasKey("beta"));
    EXPECT_EQ(table.Get("beta"), 0);

    TStringHashItem a, b, empty;
    a.Key = "abcdef";
    b.Key = "ABCxyz";
    EXPECT_EQ(a.HashCode(), b.HashCode()); // only the first three characters count
    EXPECT_EQ(empty.HashCode(), 1u);
}

TEST(HashtablesTest, NegativeIntegerKeys)
{
    vsHashtables::TIntegerHashTable table(4, 75);
    table.Put(-7, 70);
    table.Put(-1, 10);
    EXPECT_EQ(table.Get(-7), 70);
    EXPECT_TRUE(table.HasKey(-1));
    EXPECT_EQ(table.RemoveKey(-1), 10);
    EXPECT_FALSE(table.HasKey(-1));
}

TEST(HashtablesTest, RemovingTheEnumeratedEntrySkipsNothing)
{
    vsIntegerHashtable::TIntegerHashTable<int> table(4, 75);
    for (int key : {0, 4, 8, 1, 5, 2}) { // chains of three, two and one in four buckets
        table.Put(key, key + 100);
    }
    std::set<int> seen;
    auto e = table.GetEnumeration();
    while (e->Next()) {
        seen.insert(e->Key());
        // The enumerated entry goes away before the next call to Next, so the enumeration must not
        // depend on it to move on.
        table.Remove(e->Key());
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 4, 5, 8}));
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.Get(4), 0);
}

TEST(HashtablesTest, GrowingKeepsTheNewerOfEqualKeysFirst)
{
    vsHashtables::TIntegerHashTable table(4, 75);
    table.Put(1, 10);
    table.Put(1, 11);
    for (int i = 2; i < 40; ++i) {
        // Keys 9, 13 up to 157 leave the remainder 1 when divided by 4, as key 1 does.
        table.Put(i * 4 + 1, i);
    }
    ASSERT_GT(table.Capacity(), 4);
    EXPECT_EQ(table.Get(1), 11);
    EXPECT_EQ(table.RemoveKey(1), 11);
    EXPECT_EQ(table.Get(1), 10);
}
