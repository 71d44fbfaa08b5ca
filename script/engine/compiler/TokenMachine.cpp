/*
 * Builds the transition table that drives the tokenizer, with one state per TStateId. A state
 * tries its transitions in order and takes the first whose set holds the character, else its
 * fallback, which is either an error or a transition that accepts whatever comes. Characters are
 * collected along the way; the transition that completes a token carries an action, which turns
 * the buffer into a value, and a flag that ends the token. Where another token may follow
 * directly, the closing transition is a Check, so the character after the token is still there to
 * start the next one.
 */
#include "script/engine/compiler/TokenMachine.h"

#include <initializer_list>

namespace {

using C = TTransitionClass;
using A = TTokenAction;
using S = TStateId;

// Bits for the flags argument of T; a token of a single character sets both on one transition.
constexpr std::uint8_t StartFlag = 1;
constexpr std::uint8_t EndFlag = 2;

TCharSet Chars(std::initializer_list<char> chars)
{
    TCharSet set;
    for (char c : chars) {
        // Without the cast a negative char would become an index far beyond the 256 bits, and set
        // would throw.
        set.set(static_cast<unsigned char>(c));
    }
    return set;
}

TCharSet Range(char from, char to)
{
    TCharSet set;
    // The counter is an int because an unsigned char cannot pass 255, so a range ending there
    // would loop for ever.
    for (int c = static_cast<unsigned char>(from); c <= static_cast<unsigned char>(to); ++c) {
        set.set(static_cast<size_t>(c));
    }
    return set;
}

// '\0' is in the set because the tokenizer puts one at the end of its text, where it is skipped
// like a blank. Some sets below are combined from earlier ones, so their order matters.
const TCharSet WhiteSpace = Chars({'\0', '\t', '\n', '\r', ' '});
const TCharSet Letters = Range('A', 'Z') | Range('a', 'z') | Chars({'_'});
const TCharSet Digits = Range('0', '9');
const TCharSet NameChars = Letters | Digits;
const TCharSet HexDigits = Digits | Range('A', 'F') | Range('a', 'f');
// What may stand directly after a name, a number or a string. Letters are not in it, so 12ab is an
// error and not two tokens.
const TCharSet Delimiters =
    WhiteSpace | Chars({'%', '(', ')', '*', '+', ',', '-', '.', '/', ':', ';', '<', '=', '>', '[', ']', '}'});
// An operator may touch its operand, so letters, digits, a quote, '#' and '$' are accepted here as
// well, as in a<'b' or a>$FF.
const TCharSet OperatorFollowers = WhiteSpace | Digits | Range('A', 'Z') | Range('a', 'z') |
                                   Chars({'#', '$', '%', '\'', '(', ')', '*', '+', ',', '-', '.',
                                          '/', ':', ';', '<',  '=', '>', '[', ']', '_', '}'});
// Line breaks are left out, so a string that is not closed on its line runs into the error of the
// String state. Bytes above 127 are in.
const TCharSet StringChars = ~Chars({'\n', '\r', '\''});
const TCharSet Quote = Chars({'\''});

// A state's fallback is taken without looking at its set, so transitions built for that place pass
// an empty one.
TTransition T(C cls, const TCharSet& chars, S next, std::uint8_t flags = 0, A action = A::None)
{
    TTransition t;
    t.Chars = chars;
    t.Next = next;
    t.StartsToken = (flags & StartFlag) != 0;
    t.EndsToken = (flags & EndFlag) != 0;
    t.Action = action;
    t.Class = cls;
    return t;
}

// Has neither characters nor a next state: it serves as a fallback, and scanning stops there with
// the message.
TTransition Error(const char* message)
{
    TTransition t;
    t.Class = C::Error;
    t.Message = QString::fromLatin1(message);
    return t;
}

// A single-character symbol: taken, and the token ends with it.
TTransition Symbol(const TCharSet& chars)
{
    return T(C::Consume, chars, S::Start, StartFlag | EndFlag, A::Word);
}

std::vector<TState> Build()
{
    // A state added to the enum without an entry below would have no transitions and an error with
    // an empty message as its fallback.
    std::vector<TState> m(static_cast<size_t>(S::Count));
    auto at = [&m](S s) -> TState& { return m[static_cast<size_t>(s)]; };

    // A quote, '#' and '{' are passed over without entering the buffer. '$' is consumed, and the
    // tokenizer strips it when it converts the digits.
    at(S::Start) = {{T(C::Seek, WhiteSpace, S::Start), T(C::Consume, Letters, S::Name, StartFlag),
                     T(C::Consume, Digits, S::Integer, StartFlag), T(C::Seek, Quote, S::String, StartFlag),
                     T(C::Seek, Chars({'#'}), S::CharCode, StartFlag),
                     T(C::Consume, Chars({':'}), S::Colon, StartFlag), Symbol(Chars({'*', '+', '-', '='})),
                     Symbol(Chars({']'})), Symbol(Chars({'(', ')', ',', ';', '[', ']', '}'})),
                     T(C::Consume, Chars({'/'}), S::AfterSlash, StartFlag),
                     T(C::Consume, Chars({'<'}), S::Less, StartFlag),
                     T(C::Consume, Chars({'>'}), S::Greater, StartFlag),
                     T(C::Consume, Chars({'.'}), S::Dot, StartFlag), T(C::Seek, Chars({'{'}), S::AfterBrace),
                     T(C::Consume, Chars({'$'}), S::HexStart, StartFlag)},
                    Error("Invalid character")};
    // A '$' makes a switch only directly after the brace. '}' has to be tested here too, or the
    // empty comment {} would swallow its own end.
    at(S::AfterBrace) = {
        {T(C::Seek, Chars({'}'}), S::Start, 0, A::Reset), T(C::Seek, Chars({'$'}), S::SwitchStart)},
        T(C::Seek, {}, S::BraceComment)};
    // The fallback takes line breaks and the final '\0' as well, so an unclosed comment runs to
    // the end of the text and yields no token.
    at(S::BraceComment) = {{T(C::Seek, Chars({'}'}), S::Start, 0, A::Reset)},
                           T(C::Seek, {}, S::BraceComment)};
    at(S::SwitchStart) = {{T(C::Consume, Letters, S::SwitchName, StartFlag)},
                          Error("Name of compiler switch expected")};
    // The delimiter stays in the text: in {$X} the '}' becomes a token of its own, which the
    // tokenizer waits for when it skips a switch.
    at(S::SwitchName) = {
        {T(C::Consume, NameChars, S::SwitchName), T(C::Check, Delimiters, S::Start, EndFlag, A::Switch)},
        Error("Invalid character")};
    // The first '/' is already in the buffer and has set the token's position. If a second one
    // follows, the Reset at the end of the comment discards both; otherwise the '/' alone is the
    // word.
    at(S::AfterSlash) = {{T(C::Seek, Chars({'/'}), S::LineComment)},
                         T(C::Check, {}, S::Start, EndFlag, A::Word)};
    at(S::LineComment) = {{T(C::Seek, Chars({'\0', '\n'}), S::Start, 0, A::Reset)},
                          T(C::Seek, {}, S::LineComment)};
    at(S::CharCode) = {{T(C::Consume, Digits, S::CharDecimal), T(C::Consume, Chars({'$'}), S::CharHexStart)},
                       Error("Number expected")};
    // A quote or '#' stores the character but leaves the token open, so #13#10'ab' becomes one
    // string of four characters. A delimiter ends it.
    at(S::CharDecimal) = {{T(C::Consume, Digits, S::CharDecimal),
                           T(C::Check, Quote, S::Start, 0, A::DecCharCode),
                           T(C::Check, Chars({'#'}), S::Start, 0, A::DecCharCode),
                           T(C::Check, Delimiters, S::Start, EndFlag, A::DecCharCode)},
                          Error("Invalid character")};
    at(S::CharHexStart) = {{T(C::Consume, HexDigits, S::CharHex)}, Error("Hexadecimal digit expected")};
    at(S::CharHex) = {{T(C::Consume, HexDigits, S::CharHex), T(C::Check, Quote, S::Start, 0, A::HexCharCode),
                       T(C::Check, Chars({'#'}), S::Start, 0, A::HexCharCode),
                       T(C::Check, Delimiters, S::Start, EndFlag, A::HexCharCode)},
                      Error("Hexadecimal digit expected")};
    at(S::Name) = {{T(C::Consume, NameChars, S::Name), T(C::Check, Delimiters, S::Start, EndFlag, A::Word)},
                   Error("Invalid character")};
    // An exponent may follow without a fraction, so 1E5 is a float.
    at(S::Integer) = {{T(C::Consume, Digits, S::Integer), T(C::Consume, Chars({'.'}), S::IntegerDot),
                       T(C::Consume, Chars({'E', 'e'}), S::Exponent),
                       T(C::Check, Delimiters, S::Start, EndFlag, A::IntNumber)},
                      Error("Number, point or exponent expected")};
    // In 1..5 the first '.' is consumed before it is known to belong to a range. The second one
    // ends the integer here and scanning resumes in Dot, which needs just that second '.' to form
    // the range.
    at(S::IntegerDot) = {
        {T(C::Check, Chars({'.'}), S::Dot, EndFlag, A::IntNumber), T(C::Consume, Digits, S::Fraction)},
        Error("Number expected")};
    at(S::Fraction) = {{T(C::Consume, Digits, S::Fraction), T(C::Consume, Chars({'E', 'e'}), S::Exponent),
                        T(C::Check, Delimiters, S::Start, EndFlag, A::FloatNumber)},
                       Error("Number or exponent expected")};
    // The sign is optional, the digits are not: 1E5 and 1E+5 pass, 1E and 1E+ are errors.
    at(S::Exponent) = {
        {T(C::Consume, Chars({'+', '-'}), S::ExponentSign), T(C::Consume, Digits, S::ExponentDigits)},
        Error("Number or minus expected")};
    at(S::ExponentSign) = {{T(C::Consume, Digits, S::ExponentDigits)}, Error("Number expected")};
    at(S::ExponentDigits) = {{T(C::Consume, Digits, S::ExponentDigits),
                              T(C::Check, Delimiters, S::Start, EndFlag, A::FloatNumber)},
                             Error("Number expected")};
    at(S::HexStart) = {{T(C::Consume, HexDigits, S::Hex)}, Error("Hexadecimal digit expected")};
    at(S::Hex) = {
        {T(C::Consume, HexDigits, S::Hex), T(C::Check, Delimiters, S::Start, EndFlag, A::HexNumber)},
        Error("Hexadecimal digit expected")};
    at(S::String) = {{T(C::Consume, StringChars, S::String), T(C::Seek, Quote, S::StringQuote)},
                     Error("End of string constant not found")};
    // The quote just read may have closed the string. A second one is consumed as a character and
    // the string goes on, so 'it''s' gives it's; '#' stores the part and keeps the token open.
    at(S::StringQuote) = {{T(C::Consume, Quote, S::String),
                           T(C::Check, Chars({'#'}), S::Start, 0, A::StringPart),
                           T(C::Check, Delimiters, S::Start, EndFlag, A::StringPart)},
                          Error("Invalid character")};
    // An '=' joins the token to form :=, while other followers are only looked at, so ':' stands
    // alone.
    at(S::Colon) = {{T(C::Consume, Chars({'='}), S::Start, EndFlag, A::Word),
                     T(C::Check, OperatorFollowers, S::Start, EndFlag, A::Word)},
                    Error("\"=\" expected.")};
    at(S::Greater) = {{T(C::Consume, Chars({'='}), S::Start, EndFlag, A::Word),
                       T(C::Check, OperatorFollowers, S::Start, EndFlag, A::Word)},
                      Error("\"=\" expected.")};
    at(S::Less) = {{T(C::Consume, Chars({'='}), S::Start, EndFlag, A::Word),
                    T(C::Consume, Chars({'>'}), S::Start, EndFlag, A::Word),
                    T(C::Check, OperatorFollowers, S::Start, EndFlag, A::Word)},
                   Error("\">\" or \"=\" expected")};
    // ".." after an integer arrives here without passing Start, so these may start the token too.
    at(S::Dot) = {{T(C::Consume, Chars({'.'}), S::Start, StartFlag | EndFlag, A::Range),
                   T(C::Check, Letters, S::Start, StartFlag | EndFlag, A::Word)},
                  Error("\".\" expected")};
    return m;
}

} // namespace

const std::vector<TState>& TokenMachine()
{
    // The language runs this initialiser once even when several threads make the first call
    // together.
    static const std::vector<TState> machine = Build();
    return machine;
}
