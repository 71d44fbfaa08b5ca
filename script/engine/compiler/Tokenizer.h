#pragma once

#include "script/engine/base/ScriptPos.h"
#include "script/engine/compiler/TokenKinds.h"
#include "script/engine/compiler/TokenMachine.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class TMsgs;

struct TToken {
    TTokenType Kind = TTokenType::ttNone;
    TScriptPos Pos;
    QString Text; // a name as written, a switch's upper-cased name, a string's value
    double FloatValue = 0;
    std::int32_t IntValue = 0;
};

// Walks one script text through the shared state machine and hands the compiler its tokens with
// one token of look-ahead. Lexical errors are syntax errors that stop the compilation.
class TTokenizer {
public:
    // Registers the text with the message list under sourceName ("*MainModule*" for the main text).
    TTokenizer(const QString& text, TMsgs& msgs, const QString& sourceName);

    // Whether the current token has that kind; ErrorPos becomes its position.
    bool Check(TTokenType kind);
    // Check, and on true the token is taken.
    bool Accept(TTokenType kind);
    // Whether the token after the current one has that kind.
    bool PeekNext(TTokenType kind);
    bool HasMore();
    TToken* Current() { return CurrentToken.get(); }
    void Drop() { CurrentToken.reset(); }
    void Advance();

    // Called with the upper-cased name of a compiler switch: true makes it a switch token; false
    // drops it, and the tokens up to and including its closing "}" are skipped.
    std::function<bool(const QString& name)> OnSwitch;
    TScriptPos ErrorPos;
    TScriptPos ScanPos;
    const TSourceFile* SourceFile() const { return Source; }

private:
    std::unique_ptr<TToken> ScanToken();
    void RunAction(TTokenAction action, TToken& token, bool& dropToken);
    [[noreturn]] void LexicalError(const QString& text);

    QString Text;
    TMsgs& Msgs;
    const TSourceFile* Source;
    TScriptPos ResetPos;
    TStateId NextStart = TStateId::Start;
    QString Buffer;
    bool SkippingSwitch = false;
    std::unique_ptr<TToken> CurrentToken;
    std::unique_ptr<TToken> NextToken;
};
