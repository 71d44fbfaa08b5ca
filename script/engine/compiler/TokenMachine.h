#pragma once

#include <QString>
#include <bitset>
#include <cstdint>
#include <vector>

// The tokenizer's state machine, built once per process and only read afterwards, so tokenizers
// in any thread share it without a lock.

// Error: a lexical error with its message. Check looks at the character and leaves it for the next
// state; Seek also advances past it; Consume advances and appends it to the token buffer.
enum class TTransitionClass : std::uint8_t { Error, Check, Seek, Consume };

enum class TTokenAction : std::uint8_t {
    None,
    Reset,
    Word,
    HexNumber,
    IntNumber,
    FloatNumber,
    DecCharCode,
    HexCharCode,
    StringPart,
    Switch,
    Range
};

enum class TStateId : std::uint8_t {
    Start,
    AfterBrace,
    BraceComment,
    SwitchStart,
    SwitchName,
    AfterSlash,
    LineComment,
    CharCode,
    CharDecimal,
    CharHexStart,
    CharHex,
    Name,
    Integer,
    IntegerDot,
    Fraction,
    Exponent,
    ExponentSign,
    ExponentDigits,
    HexStart,
    Hex,
    String,
    StringQuote,
    Colon,
    Greater,
    Less,
    Dot,
    Count
};

using TCharSet = std::bitset<256>;

struct TTransition {
    TCharSet Chars;
    TStateId Next = TStateId::Start;
    bool StartsToken = false;
    bool EndsToken = false;
    TTokenAction Action = TTokenAction::None;
    TTransitionClass Class = TTransitionClass::Error;
    QString Message; // of an error transition

    bool Advances() const { return Class == TTransitionClass::Seek || Class == TTransitionClass::Consume; }
};

struct TState {
    std::vector<TTransition> Transitions;
    TTransition Else;
    // The first transition whose set holds c, else the else transition.
    const TTransition& TransitionFor(unsigned char c) const
    {
        for (const TTransition& t : Transitions) {
            if (t.Chars.test(c)) {
                return t;
            }
        }
        return Else;
    }
};

// The shared machine; index it by TStateId.
const std::vector<TState>& TokenMachine();

// The byte value a character is classified by: characters beyond Latin-1 count as a byte above
// 127, which only strings and comments accept.
inline unsigned char CharClassOf(char16_t c)
{
    return c < 256 ? static_cast<unsigned char>(c) : static_cast<unsigned char>(0x80);
}
