/*
 * Shifts each printable character by an amount that depends on its position and two key digits,
 * and takes the same amount off again. Both directions get the amount from ShiftAt, so they must
 * count positions alike: from 1 after the header, with an escaped character taking two.
 */
#include "script/env/ScriptScrambler.h"

#include <stdexcept>

namespace {

constexpr char16_t FirstShifted = u' ';
constexpr char16_t LastPrintable = u'~';
constexpr int CycleLength = 7;
constexpr int MaxShift = 18;
// Everything from here to EscapeCode would be changed by unscrambling: carried behind the escape.
constexpr char16_t LastShifted = LastPrintable + MaxShift;
constexpr char16_t CarriageReturnCode = 0xB0;
constexpr char16_t LineFeedCode = 0xB1;
constexpr char16_t EscapeCode = 0xB2;
// Five marker characters, two key digits, CR and LF; the body starts at this index.
constexpr int HeaderLength = 9;

struct TKey {
    int Digit1;
    int Digit2;
};

// The shift of the body character at position p (from 1); never above MaxShift.
int ShiftAt(int p, TKey key)
{
    // With the digits 3 and 5, an A at position 1 moves by 5 to F, at position 2 by 8 to I, and at
    // position 7 by 3 to D.
    const int k = p % CycleLength;
    switch (k) {
    case 0: return key.Digit1;
    case 1: return key.Digit2;
    case 2: return key.Digit1 + key.Digit2;
    case 3: return (key.Digit1 * 3 + k) % 11;
    case 4: return (key.Digit2 + 5) % 13;
    case 5: return k + 1;
    default: return 2;
    }
}

bool NeedsEscape(char16_t c) { return c > LastPrintable && c <= EscapeCode; }

int KeyDigit(QChar c)
{
    // isDigit also accepts the digits of other alphabets, which lie above '9'; the second test
    // keeps the result within 0 to 9.
    if (!c.isDigit() || c.unicode() > u'9')
        throw std::invalid_argument(QStringLiteral("'%1' is not a valid integer value").arg(c).toStdString());
    return c.unicode() - u'0';
}

}  // namespace

QString ScrambleScriptText(const QString& plain, int keyDigit1, int keyDigit2)
{
    // The second remainder brings negative digits into range: -3 becomes 7, and 13 becomes 3.
    const TKey key{((keyDigit1 % 10) + 10) % 10, ((keyDigit2 % 10) + 10) % 10};
    QString result = QString::fromLatin1(ProtectedScriptMarker) + QChar(u'0' + key.Digit1) +
                     QChar(u'0' + key.Digit2) + QStringLiteral("\r\n");
    result.reserve(result.size() + plain.size());
    int p = 0;
    for (const QChar ch : plain) {
        const char16_t c = ch.unicode();
        ++p;
        if (c == u'\r')
            result += QChar(CarriageReturnCode);
        else if (c == u'\n')
            result += QChar(LineFeedCode);
        else if (c >= FirstShifted && c <= LastPrintable)
            result += QChar(char16_t(c + ShiftAt(p, key)));
        else if (NeedsEscape(c)) {
            result += QChar(EscapeCode);
            // The escape code fills a position of its own, so the characters after it get the
            // shift that unscrambling computes from their index.
            ++p;
            result += ch;
        } else
            result += ch;
    }
    return result;
}

QString UnscrambleScriptText(const QString& protectedText)
{
    if (protectedText.size() <= HeaderLength)
        return {};
    const TKey key{KeyDigit(protectedText[5]), KeyDigit(protectedText[6])};
    QString result;
    result.reserve(protectedText.size() - HeaderLength);
    for (qsizetype i = HeaderLength; i < protectedText.size(); ++i) {
        const char16_t c = protectedText[i].unicode();
        // Taken from the index, so the extra step over an escaped character is already counted. An
        // escape code at the very end is copied as it stands.
        const int p = int(i - HeaderLength + 1);
        if (c == CarriageReturnCode)
            result += QChar(u'\r');
        else if (c == LineFeedCode)
            result += QChar(u'\n');
        else if (c == EscapeCode && i + 1 < protectedText.size())
            result += protectedText[++i];
        else if (c >= FirstShifted && c <= LastShifted)
            result += QChar(char16_t(c - ShiftAt(p, key)));
        else
            result += QChar(c);
    }
    return result;
}

bool IsProtectedScriptText(const QString& text) { return text.startsWith(QLatin1String(ProtectedScriptMarker)); }

QString PlainScriptText(const QString& text) { return IsProtectedScriptText(text) ? UnscrambleScriptText(text) : text; }
