#pragma once

// Matching of the search window's criteria: whole values against patterns with "*" (any run,
// also none) and "?" (any one character).

#include <QString>

// Patterns and values are matched as texts of at most this many characters.
constexpr int MaxPatternLength = 255;

// Whether pattern matches all of text, characters compared exactly.
bool WildcardMatch(const QString& text, const QString& pattern);

// WildcardMatch(value, pattern); unless caseSensitive, the letters a to z of both are compared
// in upper case (other letters, umlauts among them, as they are).
bool MatchPattern(const QString& pattern, const QString& value, bool caseSensitive);
