// Whole-value matching with "*" and "?", with and without case sensitivity.

#include "shell/search/WildcardMatch.h"

#include <gtest/gtest.h>

// The table fixes the edge cases: "*" also stands for no characters, "?" needs exactly one, and an
// empty pattern matches an empty value. Ignoring case covers a to z but not umlauts, so "ö*" does
// not match "Öl".
TEST(WildcardMatchTest, PatternsMatchWholeValues)
{
    struct TCase {
        const char* pattern;
        const char* value;
        bool caseSensitive;
        bool expected;
    };
    const TCase cases[] = {
        {"12*", "1234", false, true},
        {"12*", "12", false, true},
        {"12*", "312", false, false},
        {"*see*", "Bodensee", false, true},
        {"*see*", "seeufer", false, true},
        {"*see*", "Bodense", false, false},
        {"ab*", "AB12", false, true},
        {"ab*", "abc", false, true},
        {"ab*", "AB12", true, false},
        {"ab*", "abc", true, true},
        {"ab", "abc", false, false},
        {"a?c", "abc", false, true},
        {"a?c", "abbc", false, false},
        {"a?c", "ac", false, false},
        {"*", "", false, true},
        {"*", "x", false, true},
        {"", "", false, true},
        {"?", "", false, false},
        {"a*b*c", "aXbYbZc", true, true},
        {"a*b*c", "aXbYbZ", true, false},
        {"ö*", "Öl", false, false},
        {"Ö*", "Öl", false, true},
        {"*ü", "MÜ", false, false},
        {"**a", "a", true, true},
    };
    // The literals hold UTF-8 bytes, so both are decoded before matching; otherwise an umlaut
    // would count as two characters.
    for (const TCase& c : cases)
        EXPECT_EQ(MatchPattern(QString::fromUtf8(c.pattern), QString::fromUtf8(c.value), c.caseSensitive),
                  c.expected)
            << c.pattern << " / " << c.value << (c.caseSensitive ? " (case sensitive)" : "");
}

TEST(WildcardMatchTest, LongPatternsDoNotExplode)
{
    const QString value = QString(250, QLatin1Char('a'));
    // WildcardMatch takes the value first, MatchPattern the pattern. No "b" occurs in the value,
    // so a matcher that tried every way of sharing 250 characters among 100 stars would
    // practically never return.
    EXPECT_FALSE(WildcardMatch(value, QString(100, QLatin1Char('*')) + QLatin1Char('b')));
    EXPECT_TRUE(WildcardMatch(value, QStringLiteral("*a*a*a*a*a*a*a*a*")));
}
