#include "shell/search/WildcardMatch.h"

namespace {

QString UpperAsciiLetters(QString text)
{
    for (QChar& c : text)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return text;
}

} // namespace

bool WildcardMatch(const QString& text, const QString& pattern)
{
    // Greedy with one back-track point: the latest "*" takes one more character whenever the
    // rest fails, which finds a match whenever one exists, in linear steps per "*".
    qsizetype t = 0, p = 0;
    qsizetype starPattern = -1, starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starPattern = p++;
            starText = t;
        } else if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (starPattern >= 0) {
            p = starPattern + 1;
            t = ++starText;
        } else
            return false;
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

bool MatchPattern(const QString& pattern, const QString& value, bool caseSensitive)
{
    const QString p = pattern.left(MaxPatternLength);
    const QString v = value.left(MaxPatternLength);
    return caseSensitive ? WildcardMatch(v, p) : WildcardMatch(UpperAsciiLetters(v), UpperAsciiLetters(p));
}
