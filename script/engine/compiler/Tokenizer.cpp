/*
 * Turns script text into tokens on demand. Check, HasMore and Advance supply the current token,
 * from the look-ahead if PeekNext has filled it, else by running ScanToken. ScanToken follows the
 * state machine character by character, collects text in Buffer and leaves the conversion to
 * RunAction; ScanPos and NextStart carry the place and the state over to the next call. A compiler
 * switch is offered to OnSwitch while it is being scanned, and a refused one makes the scan skip
 * to its closing brace. The end of the text shows as a null token.
 */
#include "script/engine/compiler/Tokenizer.h"

#include "script/engine/base/Msgs.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// A decimal text of digits, point and exponent as a double, whatever the locale. Overflow gives
// false; a value too small for a double becomes 0.
bool ParseFloat(const QString& text, double& value)
{
    const QByteArray bytes = text.toLatin1();
    const auto result = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
    if (result.ec == std::errc()) {
        return std::isfinite(value);
    }
    if (result.ec != std::errc::result_out_of_range) {
        return false;
    }
    // Out of range: huge when the decimal exponent of the leading digit is positive.
    const int ePos = static_cast<int>(bytes.toUpper().indexOf('E'));
    const QByteArray mantissa = ePos >= 0 ? bytes.left(ePos) : bytes;
    const long long exponent = ePos >= 0 ? bytes.mid(ePos + 1).toLongLong() : 0;
    const int point = static_cast<int>(mantissa.indexOf('.'));
    const QByteArray whole = point >= 0 ? mantissa.left(point) : mantissa;
    int leading = 0;
    // Stops before the last digit, so a whole part of 0 still counts as one digit.
    while (leading < whole.size() - 1 && whole[leading] == '0') {
        ++leading;
    }
    // The power of ten of the leading digit: 1000E-400 gives 4 - 0 - 1 - 400 = -397 and so the
    // value 0, while 1E400 gives 400 and fails.
    const long long magnitude = static_cast<long long>(whole.size() - leading) - 1 + exponent;
    if (magnitude > 0) {
        return false;
    }
    value = 0;
    return true;
}

// The character the scanner stopped at, for its message: a visible one quoted, the others in words
// (a raw line break would break the message's line).
QString FoundCharacterText(QChar c)
{
    switch (c.unicode()) {
    case '\n':
    case '\r':
        return QStringLiteral("end of line");
    case '\t':
        return QStringLiteral("tab");
    case '\0':
        return QStringLiteral("end of text");
    default:
        // Other control characters would be invisible between quotes, so their code is shown.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("character #%1").arg(c.unicode());
        return QStringLiteral("\"%1\"").arg(c);
    }
}

// The value of a literal's digits in a base; leading zeros do not count towards the length, so a
// long run of them still gives the small value it spells. False when the value is too large.
bool DigitsValue(QStringView digits, int base, qulonglong& value)
{
    // The last digit stays, so 000 becomes 0 and not an empty text, which would not convert.
    while (digits.size() > 1 && digits.front() == QLatin1Char('0')) {
        digits = digits.mid(1);
    }
    bool ok = false;
    // Sixteen digits fit into 64 bits in base 10 as in base 16, so the conversion cannot overflow;
    // a longer text leaves ok false.
    value = digits.size() <= 16 ? digits.toULongLong(&ok, base) : 0;
    return ok;
}
} // namespace

// The added line break lets a token or line comment at the very end finish like any other, without
// a special case in the states. The message list gets the text without the addition.
TTokenizer::TTokenizer(const QString& text, TMsgs& msgs, const QString& sourceName)
    : Text(text + QStringLiteral("\r\n") + QChar(0)), Msgs(msgs),
      Source(msgs.RegisterSourceFile(sourceName, text))
{
    ResetPos.SourceFile = Source;
    ErrorPos = ResetPos;
    ScanPos = TScriptPos{1, 1, 1, Source};
}

// Scans only when there is no current token, so checks for several kinds in a row look at the same
// one. At the end of the text ErrorPos keeps its earlier value.
bool TTokenizer::Check(TTokenType kind)
{
    if (!CurrentToken) {
        Advance();
    }
    if (!CurrentToken) {
        return false;
    }
    ErrorPos = CurrentToken->Pos;
    return CurrentToken->Kind == kind;
}

// Taking just clears the current token; the next one is scanned when it is asked for.
bool TTokenizer::Accept(TTokenType kind)
{
    if (Check(kind)) {
        CurrentToken.reset();
        return true;
    }
    return false;
}

// Does not load the current token, so call it after Check or HasMore; otherwise the token it looks
// at is the one that becomes current next. Its scan moves ScanPos and may run OnSwitch before the
// switch is current.
bool TTokenizer::PeekNext(TTokenType kind)
{
    if (!NextToken) {
        NextToken = ScanToken();
    }
    return NextToken && NextToken->Kind == kind;
}

bool TTokenizer::HasMore()
{
    if (!CurrentToken) {
        Advance();
    }
    return CurrentToken != nullptr;
}

void TTokenizer::Advance()
{
    // Cleared first, so an error raised during the scan leaves no old token behind.
    CurrentToken.reset();
    CurrentToken = NextToken ? std::move(NextToken) : ScanToken();
}

void TTokenizer::LexicalError(const QString& text)
{
    // Reports the scan position, which for an invalid constant lies behind its digits and not at
    // its start.
    Msgs.RaiseSyntaxError(ScanPos, text);
}

std::unique_ptr<TToken> TTokenizer::ScanToken()
{
    const std::vector<TState>& machine = TokenMachine();
    auto token = std::make_unique<TToken>();
    token->Pos = NullPos;
    // Usually Start; it is Dot after the integer of 1..5, whose first '.' has already been read.
    TStateId state = NextStart;
    Buffer.clear();
    while (ScanPos.Pos <= Text.size()) {
        const QChar c = Text[ScanPos.Pos - 1];
        const TTransition& t = machine[static_cast<size_t>(state)].TransitionFor(CharClassOf(c.unicode()));
        if (t.Class == TTransitionClass::Error) {
            LexicalError(QStringLiteral("%1 (%2)").arg(t.Message, FoundCharacterText(c)));
        }
        // The first starting transition wins: in #65'b' the quote is marked as a start too, but
        // the token keeps the position of the '#'.
        if (t.StartsToken && token->Pos.IsNull()) {
            token->Pos = ScanPos;
        }
        if (t.Class == TTransitionClass::Consume) {
            Buffer += c;
        }
        if (t.Advances()) {
            ++ScanPos.Pos;
            ++ScanPos.Col;
            if (c == QLatin1Char('\n')) {
                ++ScanPos.Line;
                ScanPos.Col = 1;
            }
        }
        // The action runs after the character was handled, so the '=' of := is in the buffer by
        // now, while a delimiter that was only checked is not.
        if (t.Action != TTokenAction::None) {
            bool dropToken = false;
            RunAction(t.Action, *token, dropToken);
            // Emptied after each action, so the next part of a joined string does not repeat the
            // previous one.
            Buffer.clear();
            if (dropToken) {
                // A switch the handler dealt with: no token for it, scanning goes on.
                token = std::make_unique<TToken>();
                token->Pos = NullPos;
                state = TStateId::Start;
                continue;
            }
        }
        if (t.EndsToken) {
            NextStart = t.Next;
            if (!SkippingSwitch) {
                return token;
            }
            // Inside a dropped switch: its tokens up to and including "}" are skipped.
            SkippingSwitch = token->Kind != TTokenType::ttCRIGHT;
            token = std::make_unique<TToken>();
            token->Pos = NullPos;
            Buffer.clear();
        }
        state = t.Next;
    }
    // The text is used up, possibly inside an unclosed comment or a skipped switch.
    return nullptr;
}

void TTokenizer::RunAction(TTokenAction action, TToken& token, bool& dropToken)
{
    switch (action) {
    case TTokenAction::None:
        break;
    case TTokenAction::Reset:
        token.Pos = ResetPos;
        break;
    case TTokenAction::Word:
        token.Kind = KindOfWord(Buffer);
        // The other words are told apart by Kind alone, so just names keep their text.
        if (token.Kind == TTokenType::ttName) {
            token.Text = Buffer;
        }
        break;
    case TTokenAction::HexNumber: {
        qulonglong value = 0;
        // The buffer still begins with '$'. $FFFFFFFF is accepted and becomes -1 through the casts
        // below.
        if (!DigitsValue(QStringView(Buffer).mid(1), 16, value) || value > 0xFFFFFFFFull) {
            LexicalError(QStringLiteral("Invalid hexadezimal constant \"%1\"").arg(Buffer));
        }
        token.IntValue = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        token.Kind = TTokenType::ttIntVal;
        break;
    }
    case TTokenAction::IntNumber: {
        // The integer of a range brings a '.' along: the buffer holds "1." for the 1 of 1..5.
        if (Buffer.endsWith(QLatin1Char('.'))) {
            Buffer.chop(1);
        }
        qulonglong value = 0;
        // A minus is a token of its own, so 2147483648 is refused even with one in front.
        if (!DigitsValue(Buffer, 10, value) || value > 2147483647ull) {
            LexicalError(QStringLiteral("Invalid integer constant \"%1\"").arg(Buffer));
        }
        token.IntValue = static_cast<std::int32_t>(value);
        token.Kind = TTokenType::ttIntVal;
        break;
    }
    case TTokenAction::FloatNumber:
        if (!ParseFloat(Buffer, token.FloatValue)) {
            LexicalError(QStringLiteral("Invalid floating point constant \"%1\"").arg(Buffer));
        }
        token.Kind = TTokenType::ttFloatVal;
        break;
    case TTokenAction::DecCharCode:
    case TTokenAction::HexCharCode: {
        qulonglong code = 0;
        const bool ok = action == TTokenAction::DecCharCode
                            ? DigitsValue(Buffer, 10, code)
                            : DigitsValue(QStringView(Buffer).mid(1), 16, code);
        if (!ok || code > 255) {
            LexicalError(QStringLiteral("Invalid char constant \"%1\"").arg(Buffer));
        }
        // Appended and not assigned, because the same literal may have earlier parts, as in
        // 'a'#13.
        token.Text += QChar(static_cast<char16_t>(code));
        token.Kind = TTokenType::ttStrVal;
        break;
    }
    case TTokenAction::StringPart:
        token.Text += Buffer;
        token.Kind = TTokenType::ttStrVal;
        break;
    case TTokenAction::Switch: {
        // Set before the handler runs, so a handler that reads ErrorPos finds the position of the
        // switch's name.
        ErrorPos = token.Pos;
        const QString name = Buffer.toUpper();
        // With no handler set, each switch is dropped.
        if (OnSwitch && OnSwitch(name)) {
            token.Kind = TTokenType::ttSwitch;
            token.Text = name;
            break;
        }
        // The tokens up to and including the switch's "}" are skipped; the text may end first.
        SkippingSwitch = true;
        dropToken = true;
        break;
    }
    case TTokenAction::Range:
        token.Kind = TTokenType::ttDOTDOT;
        break;
    }
}
