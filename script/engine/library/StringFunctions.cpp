/*
 * Implements the string functions of the script language: conversion between text and numbers,
 * character access, cutting and joining, case, trimming, comparison and quoting. Arguments arrive
 * as variants and are turned into text by Text; positions are 1-based in scripts and are brought
 * to Qt's 0-based ones in each body. Positions outside the text lead to an empty or zero result,
 * an unchanged text or the nearest valid position, not to a fault. Functions that alter a text
 * work on a copy and write it back through WriteVar. RegisterAll ties each body to its script name
 * and parameter names.
 */
#include "script/engine/library/StringFunctions.h"

#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "script/engine/library/LibraryFunctions.h"
#include "script/engine/runtime/ScriptFormats.h"

#include <QCollator>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <mutex>

namespace {

// Character codes are those of the system's ANSI code page.
const char* const AnsiCodePage = "windows-1252";

// The hexadecimal text of IntToHex is padded to at most this many digits, so a script cannot
// ask for a text of any size.
constexpr int MaxHexDigits = 32;

QString Text(const TVariant& value)
{
    return value.ToString();
}

// Reduces an order of any size to -1, 0 or 1.
int Sign(int order)
{
    return (order > 0) - (order < 0);
}

// ---- numbers

int DigitValue(QChar c, int base)
{
    // 99 stands for no digit and lies above both bases, so the one comparison below rejects
    // strangers as well as letters in a decimal number: "A" is 10, which is not below 10.
    const int digit = c >= u'0' && c <= u'9'   ? c.unicode() - u'0'
                      : c >= u'A' && c <= u'F' ? c.unicode() - u'A' + 10
                      : c >= u'a' && c <= u'f' ? c.unicode() - u'a' + 10
                                               : 99;
    return digit < base ? digit : -1;
}

// Leading blanks, an optional sign, then decimal digits, or hexadecimal ones after "$", "x" or
// "0x". A hexadecimal number may use all 32 bits (FFFFFFFF is -1, as IntToHex writes it).
bool TryScriptStrToInt(const QString& text, std::int32_t& value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Only the space is skipped, not tabs, and only in front; a blank after the number is no digit
    // and makes the text invalid.
    while (i < n && text[i] == u' ') {
        ++i;
    }
    const bool negative = i < n && text[i] == u'-';
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        ++i;
    }
    int base = 10;
    // The sign has been read already, so it stands before the prefix: "-$10" is -16. A lone "0"
    // passes both prefix tests and is read as a decimal digit.
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Refuses the empty text and one that ends after its sign or prefix, such as "-" or "$".
    if (i >= n) {
        return false;
    }
    // A negative decimal number may reach one further than a positive one, so "-2147483648" is
    // valid and "2147483648" is not.
    const std::uint64_t limit = base == 16 ? 0xFFFFFFFFULL : negative ? 2147483648ULL : 2147483647ULL;
    std::uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const int digit = DigitValue(text[i], base);
        if (digit < 0) {
            return false;
        }
        magnitude = magnitude * std::uint64_t(base) + std::uint64_t(digit);
        // Testing after every digit keeps magnitude within 32 bits before the next multiplication,
        // so the 64-bit value cannot overflow however long the text is.
        if (magnitude > limit) {
            return false;
        }
    }
    const auto bits = static_cast<std::uint32_t>(magnitude);
    // The sign is applied in unsigned arithmetic, where wrapping is defined. For "-2147483648" the
    // signed negation of the magnitude would not fit, while 0 - 0x80000000 leaves the right bits.
    value = static_cast<std::int32_t>(negative ? 0U - bits : bits);
    return true;
}

TVariant IntToStrValue(const TVariant& i)
{
    return QString::number(i.ToInt());
}

TVariant StrToIntValue(const TVariant& str)
{
    std::int32_t value = 0;
    if (!TryScriptStrToInt(Text(str), value)) {
        throw EVariantError(NotAnIntegerText(Text(str)).toStdString());
    }
    return value;
}

void StrToIntDefBody(TProgramInfo& info)
{
    std::int32_t value = 0;
    // The default is read only when the text is no number. Text beyond the Integer range counts as
    // no number too.
    info.SetResult(TryScriptStrToInt(Text(info.ReadVar("str")), value)
                       ? TVariant(value)
                       : TVariant(info.ReadVar("def").ToInt()));
}

void IntToHexBody(TProgramInfo& info)
{
    // Seen as unsigned, a negative number gives its 32-bit pattern, so -1 becomes FFFFFFFF instead
    // of a text with a minus sign.
    const auto bits = static_cast<std::uint32_t>(info.ReadVar("v").ToInt());
    const int digits = std::clamp(info.ReadVar("digits").ToInt(), 0, MaxHexDigits);
    // Padding only lengthens: 255 with 4 digits gives 00FF, and 70000 with 2 digits stays 11170.
    info.SetResult(QString::number(bits, 16).toUpper().rightJustified(digits, u'0'));
}

// The text depends on the running program's formats, so this function is wrapped in TRunFunc and
// is not folded at compile time.
TVariant FloatToStrValue(TProgramRun& run, const TVariant& f)
{
    return FormatScriptFloat(QString(), ScriptFormatsOf(run), f.ToFloat());
}

// Either decimal separator: the first "," or "." is brought to the system's one.
TVariant StrToFloatValue(const TVariant& str)
{
    double value = 0;
    // The fault quotes the text with its separator normalised, which may differ from what the
    // script passed.
    if (!TryStrToFloatLocal(Text(str), value)) {
        throw EVariantError(QStringLiteral("'%1' is not a valid floating point value")
                                .arg(NormalizeDecimalSeparator(Text(str)))
                                .toStdString());
    }
    return value;
}

void StrToFloatDefBody(TProgramInfo& info)
{
    double value = 0;
    info.SetResult(TryStrToFloatLocal(Text(info.ReadVar("str")), value) ? value
                                                                        : info.ReadVar("def").ToFloat());
}

// ---- characters

TVariant ChrValue(const TVariant& x)
{
    QStringDecoder decoder(AnsiCodePage);
    // Only the low byte counts: 321 & 255 is 65, which gives "A".
    return QString(decoder(QByteArray(1, static_cast<char>(x.ToInt() & 0xFF))));
}

// The code of the first character; 0 for the empty text, which has none.
TVariant OrdValue(const TVariant& s)
{
    const QString text = Text(s);
    if (text.isEmpty()) {
        return 0;
    }
    QStringEncoder encoder(AnsiCodePage);
    const QByteArray bytes = encoder(text.left(1));
    // The cast to unsigned char keeps codes above 127 positive; the euro sign gives 128. A
    // character that does not encode to exactly one byte counts as "?", code 63.
    return bytes.size() == 1 ? std::int32_t(static_cast<unsigned char>(bytes.front())) : std::int32_t('?');
}

// Whether a 1-based position lies inside the text.
bool Inside(const QString& text, int position)
{
    return position >= 1 && position <= text.size();
}

// A position outside the text gives the empty text.
void CharAtBody(TProgramInfo& info)
{
    const QString s = Text(info.ReadVar("s"));
    const int x = info.ReadVar("x").ToInt();
    info.SetResult(Inside(s, x) ? QString(s.at(x - 1)) : QString());
}

void SetCharAtBody(TProgramInfo& info)
{
    QString s = Text(info.ReadVar("s"));
    const int x = info.ReadVar("x").ToInt();
    const QString c = Text(info.ReadVar("c"));
    // Only the first character of c is used, so the length of s never changes. With a bad position
    // or an empty c the variable is not written at all.
    if (Inside(s, x) && !c.isEmpty()) {
        s[x - 1] = c.front();
        info.WriteVar("s", s);
    }
}

// ---- pieces

void DeleteBody(TProgramInfo& info)
{
    QString s = Text(info.ReadVar("S"));
    const int index = info.ReadVar("Index").ToInt();
    const int length = info.ReadVar("Len").ToInt();
    if (Inside(s, index) && length > 0) {
        // The length is cut to what remains from index on: for "abcdef", index 5 and length 10,
        // min(10, 6 - 5 + 1) is 2 and "abcd" is left.
        s.remove(index - 1, std::min<qsizetype>(length, s.size() - index + 1));
        info.WriteVar("S", s);
    }
}

void InsertBody(TProgramInfo& info)
{
    const QString src = Text(info.ReadVar("src"));
    QString s = Text(info.ReadVar("S"));
    // An index below 1 inserts in front and one past the end appends: for "abc", index 99 becomes
    // 4, which is Qt position 3.
    const qsizetype index = std::clamp<qsizetype>(info.ReadVar("Index").ToInt(), 1, s.size() + 1);
    if (!src.isEmpty()) {
        s.insert(index - 1, src);
        info.WriteVar("S", s);
    }
}

void CopyBody(TProgramInfo& info)
{
    const QString str = Text(info.ReadVar("str"));
    const qsizetype start = std::max(info.ReadVar("start").ToInt(), 1);
    const int count = info.ReadVar("count").ToInt();
    // A negative count needs its own case because mid would take it as everything up to the end. A
    // count that is too large is cut by mid: "abcdef" from 5 with count 10 gives "ef". A start
    // below 1 is raised to 1 without shortening count.
    info.SetResult(start > str.size() || count < 0 ? QString() : str.mid(start - 1, count));
}

void PosBody(TProgramInfo& info)
{
    const QString sub = Text(info.ReadVar("subStr"));
    // indexOf gives -1 for no match, so adding 1 yields both the 1-based position and 0 for not
    // found. An empty subStr is handled apart, since indexOf would find it at 0 and the result
    // would be 1.
    info.SetResult(sub.isEmpty() ? 0 : std::int32_t(Text(info.ReadVar("str")).indexOf(sub) + 1));
}

// Counts UTF-16 units, so a character outside the basic plane counts as two.
TVariant LengthValue(const TVariant& str)
{
    return std::int32_t(Text(str).size());
}

// ---- case

QChar AsciiUpper(QChar c)
{
    // Changes the letters a to z alone, whose codes lie 32 above the capitals; an "ä" stays as it
    // is. The Ansi functions use the locale instead.
    return c >= u'a' && c <= u'z' ? QChar(c.unicode() - 32) : c;
}

QChar AsciiLower(QChar c)
{
    return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c;
}

TVariant LowerCaseValue(const TVariant& str)
{
    QString text = Text(str);
    std::transform(text.begin(), text.end(), text.begin(), AsciiLower);
    return text;
}

TVariant UpperCaseValue(const TVariant& str)
{
    QString text = Text(str);
    std::transform(text.begin(), text.end(), text.begin(), AsciiUpper);
    return text;
}

TVariant AnsiLowerCaseValue(const TVariant& str)
{
    return FormatSettings().Locale.toLower(Text(str));
}

TVariant AnsiUpperCaseValue(const TVariant& str)
{
    return FormatSettings().Locale.toUpper(Text(str));
}

// ---- trimming: characters of code 32 or less

bool IsBlank(QChar c)
{
    return c.unicode() <= 32;
}

TVariant TrimLeftValue(const TVariant& str)
{
    const QString s = Text(str);
    const auto first = std::find_if_not(s.begin(), s.end(), IsBlank);
    // For a text of blanks alone, first is the end and mid returns the empty text.
    return s.mid(first - s.begin());
}

TVariant TrimRightValue(const TVariant& str)
{
    QString s = Text(str);
    while (!s.isEmpty() && IsBlank(s.back())) {
        s.chop(1);
    }
    return s;
}

TVariant TrimValue(const TVariant& str)
{
    // The right end is cut first, so TrimLeftValue copies no trailing blanks; the order does not
    // affect the result.
    return TrimLeftValue(TrimRightValue(str));
}

// ---- comparison

// Character codes in order, a text that is the start of the other first; with foldCase the
// letters a to z count as A to Z.
int CompareCodes(const QString& a, const QString& b, bool foldCase)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        // Folding goes to capitals, which matters for the characters between Z and a: "_" (95)
        // sorts after "a" when folded to 65, but before it as plain code 97.
        const QChar x = foldCase ? AsciiUpper(a[i]) : a[i];
        const QChar y = foldCase ? AsciiUpper(b[i]) : b[i];
        if (x != y) {
            return x.unicode() - y.unicode();
        }
    }
    // Reached when the common part is equal: "ab" against "abcd" gives -2. As with differing
    // characters, the size of the result is a difference, so callers may rely on its sign only.
    return int(a.size() - b.size());
}

void CompareTextBody(TProgramInfo& info)
{
    info.SetResult(CompareCodes(Text(info.ReadVar("str1")), Text(info.ReadVar("str2")), true));
}

void CompareStrBody(TProgramInfo& info)
{
    info.SetResult(CompareCodes(Text(info.ReadVar("str1")), Text(info.ReadVar("str2")), false));
}

// Orders by the rules of the locale rather than by character codes. Sign limits the result to -1,
// 0 or 1, unlike CompareText and CompareStr.
int LocaleCompare(TProgramInfo& info, Qt::CaseSensitivity sensitivity)
{
    QCollator collator(FormatSettings().Locale);
    collator.setCaseSensitivity(sensitivity);
    return Sign(collator.compare(Text(info.ReadVar("str1")), Text(info.ReadVar("str2"))));
}

void AnsiCompareTextBody(TProgramInfo& info)
{
    info.SetResult(LocaleCompare(info, Qt::CaseInsensitive));
}

void AnsiCompareStrBody(TProgramInfo& info)
{
    info.SetResult(LocaleCompare(info, Qt::CaseSensitive));
}

// ---- delimiters and quotes

void IsDelimiterBody(TProgramInfo& info)
{
    const QString s = Text(info.ReadVar("s"));
    const int index = info.ReadVar("index").ToInt();
    // The position test must stay in front, as it keeps at() from reading outside the text.
    info.SetResult(Inside(s, index) && Text(info.ReadVar("delims")).contains(s.at(index - 1)));
}

void LastDelimiterBody(TProgramInfo& info)
{
    const QString delims = Text(info.ReadVar("delims"));
    const QString s = Text(info.ReadVar("s"));
    // i is the 1-based position of the character under test, so it can be returned directly, and
    // it ends at 0 when no delimiter is found. For "a.b.c" and "." the walk stops at 4.
    qsizetype i = s.size();
    while (i > 0 && !delims.contains(s.at(i - 1))) {
        --i;
    }
    info.SetResult(std::int32_t(i));
}

TVariant QuotedStrValue(const TVariant& str)
{
    QString s = Text(str);
    // Quotes inside the text are doubled before the outer ones are added, so it's becomes 'it''s'.
    return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

using TIntToStrFunc = TPureFunc<&IntToStrValue>;
using TStrToIntFunc = TPureFunc<&StrToIntValue>;
using TStrToIntDefFunc = TBodyFunc<&StrToIntDefBody>;
using TIntToHexFunc = TBodyFunc<&IntToHexBody>;
using TFloatToStrFunc = TRunFunc<&FloatToStrValue>;
using TStrToFloatFunc = TPureFunc<&StrToFloatValue>;
using TStrToFloatDefFunc = TBodyFunc<&StrToFloatDefBody>;
using TChrFunc = TValueFunc<&ChrValue>;
using TOrdFunc = TValueFunc<&OrdValue>;
using TCharAtFunc = TBodyFunc<&CharAtBody>;
using TSetCharAtFunc = TBodyFunc<&SetCharAtBody>;
using TDeleteFunc = TBodyFunc<&DeleteBody>;
using TInsertFunc = TBodyFunc<&InsertBody>;
using TLowerCaseFunc = TPureFunc<&LowerCaseValue>;
using TAnsiLowerCaseFunc = TPureFunc<&AnsiLowerCaseValue>;
using TUpperCaseFunc = TPureFunc<&UpperCaseValue>;
using TAnsiUpperCaseFunc = TPureFunc<&AnsiUpperCaseValue>;
using TPosFunc = TBodyFunc<&PosBody>;
using TLengthFunc = TPureFunc<&LengthValue>;
using TTrimLeftFunc = TPureFunc<&TrimLeftValue>;
using TTrimRightFunc = TPureFunc<&TrimRightValue>;
using TTrimFunc = TPureFunc<&TrimValue>;
using TCompareTextFunc = TBodyFunc<&CompareTextBody>;
using TAnsiCompareTextFunc = TBodyFunc<&AnsiCompareTextBody>;
using TCompareStrFunc = TBodyFunc<&CompareStrBody>;
using TAnsiCompareStrFunc = TBodyFunc<&AnsiCompareStrBody>;
using TIsDelimiterFunc = TBodyFunc<&IsDelimiterBody>;
using TLastDelimiterFunc = TBodyFunc<&LastDelimiterBody>;
using TQuotedStrFunc = TPureFunc<&QuotedStrValue>;
using TCopyStrFunc = TBodyFunc<&CopyBody>;

// The "@" marks the parameters that bodies write back with WriteVar; the bodies use the names
// without it, and in the same spelling as here. SetCharAt, Delete and Insert have an empty result
// type because they only change their variable.
void RegisterAll()
{
    const QStringList str = {"str", "String"};
    const QStringList twoTexts = {"str1", "String", "str2", "String"};
    const QString text = QStringLiteral("String");
    const QString integer = QStringLiteral("Integer");
    RegisterLibraryFunction<TIntToStrFunc>("IntToStr", {"i", "Integer"}, text);
    RegisterLibraryFunction<TStrToIntFunc>("StrToInt", str, integer);
    RegisterLibraryFunction<TStrToIntDefFunc>("StrToIntDef", {"str", "String", "def", "Integer"}, integer);
    RegisterLibraryFunction<TIntToHexFunc>("IntToHex", {"v", "Integer", "digits", "Integer"}, text);
    RegisterLibraryFunction<TFloatToStrFunc>("FloatToStr", {"f", "Float"}, text);
    RegisterLibraryFunction<TStrToFloatFunc>("StrToFloat", str, "Float");
    RegisterLibraryFunction<TStrToFloatDefFunc>("StrToFloatDef", {"str", "String", "def", "Float"}, "Float");
    RegisterLibraryFunction<TChrFunc>("Chr", {"x", "Integer"}, text);
    RegisterLibraryFunction<TOrdFunc>("Ord", {"s", "String"}, integer);
    RegisterLibraryFunction<TCharAtFunc>("CharAt", {"s", "String", "x", "Integer"}, text);
    RegisterLibraryFunction<TSetCharAtFunc>("SetCharAt", {"@s", "String", "x", "Integer", "c", "String"}, {});
    RegisterLibraryFunction<TDeleteFunc>("Delete", {"@S", "String", "Index", "Integer", "Len", "Integer"},
                                         {});
    RegisterLibraryFunction<TInsertFunc>("Insert", {"src", "String", "@S", "String", "Index", "Integer"}, {});
    RegisterLibraryFunction<TLowerCaseFunc>("LowerCase", str, text);
    RegisterLibraryFunction<TAnsiLowerCaseFunc>("AnsiLowerCase", str, text);
    RegisterLibraryFunction<TUpperCaseFunc>("UpperCase", str, text);
    RegisterLibraryFunction<TAnsiUpperCaseFunc>("AnsiUpperCase", str, text);
    RegisterLibraryFunction<TPosFunc>("Pos", {"subStr", "String", "str", "String"}, integer);
    RegisterLibraryFunction<TLengthFunc>("Length", str, integer);
    RegisterLibraryFunction<TTrimLeftFunc>("TrimLeft", str, text);
    RegisterLibraryFunction<TTrimRightFunc>("TrimRight", str, text);
    RegisterLibraryFunction<TTrimFunc>("Trim", str, text);
    RegisterLibraryFunction<TCompareTextFunc>("CompareText", twoTexts, integer);
    RegisterLibraryFunction<TAnsiCompareTextFunc>("AnsiCompareText", twoTexts, integer);
    RegisterLibraryFunction<TCompareStrFunc>("CompareStr", twoTexts, integer);
    RegisterLibraryFunction<TAnsiCompareStrFunc>("AnsiCompareStr", twoTexts, integer);
    RegisterLibraryFunction<TIsDelimiterFunc>(
        "IsDelimiter", {"delims", "String", "s", "String", "index", "Integer"}, "Boolean");
    RegisterLibraryFunction<TLastDelimiterFunc>("LastDelimiter", {"delims", "String", "s", "String"},
                                                integer);
    RegisterLibraryFunction<TQuotedStrFunc>("QuotedStr", str, text);
    RegisterLibraryFunction<TCopyStrFunc>("Copy", {"str", "String", "start", "Integer", "count", "Integer"},
                                          text);
}

} // namespace

void RegisterStringFunctions()
{
    // The flag belongs to this family alone, so it can be registered on its own or along with the
    // others.
    static std::once_flag registered;
    std::call_once(registered, RegisterAll);
}
