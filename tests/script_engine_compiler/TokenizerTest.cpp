/*
 * Turns short texts into tokens and compares them, or the lexical error that stops them, with
 * tables of expected results. Tokenize drives the tokenizer through HasMore, Current and Advance,
 * has Describe write each token as a short text, and keeps the last message when an EScriptError
 * ends the scan. The token and error tables both go through it; the look-ahead test drives a
 * tokenizer directly, because it checks what peeking, accepting and dropping do to the current
 * token and its position.
 */
#include "script/engine/compiler/Tokenizer.h"

#include "script/engine/base/Msgs.h"
#include "script/engine/base/ScriptErrors.h"

#include <QLocale>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

using T = TTokenType;

// The tokens of a text as short texts: names and strings as N:text and S:text, numbers as I:n and
// F:x, switches as $NAME, everything else by its kind number.
QString Describe(const TToken& t)
{
    switch (t.Kind) {
    case T::ttName:
        return "N:" + t.Text;
    case T::ttStrVal:
        return "S:" + t.Text;
    case T::ttIntVal:
        return "I:" + QString::number(t.IntValue);
    case T::ttFloatVal:
        return "F:" + QString::number(t.FloatValue);
    case T::ttSwitch:
        return "$" + t.Text;
    default:
        return QString::number(static_cast<int>(t.Kind));
    }
}

QString Kind(TTokenType kind)
{
    return QString::number(static_cast<int>(kind));
}

struct Scan {
    QStringList Tokens;
    QString Error; // the display line of a lexical error
};

// Tokens read before an error stay in the result. The tokenizer is built outside the try, so an
// error in the very first token has to be raised by a call in the loop and not by the constructor.
Scan Tokenize(const QString& text, bool acceptSwitches = true)
{
    TMsgs msgs;
    TTokenizer tokenizer(text, msgs, MainModuleName);
    tokenizer.OnSwitch = [acceptSwitches](const QString&) { return acceptSwitches; };
    Scan scan;
    try {
        while (tokenizer.HasMore()) {
            scan.Tokens << Describe(*tokenizer.Current());
            tokenizer.Advance();
        }
    } catch (const EScriptError&) {
        scan.Error = msgs.GetMsg(msgs.Count() - 1)->AsInfo();
    }
    return scan;
}

} // namespace

TEST(TokenizerTest, TokenStreams)
{
    // Some rows fix a choice between two readings. In "a:=1..5" the point after 1 starts the range
    // sign, not a fraction. $FFFFFFFF fills 32 bits and so comes out as -1. Neighbouring char
    // constants and strings join, as #13#10'x' does, and a comment that is never closed simply
    // ends the text.
    const struct {
        QString Text;
        QStringList Tokens;
    } cases[] = {
        {"a:=1..5", {"N:a", Kind(T::ttASSIGN), "I:1", Kind(T::ttDOTDOT), "I:5"}},
        {"x.y", {"N:x", Kind(T::ttDOT), "N:y"}},
        {"1.5e-3 2E3", {"F:0.0015", "F:2000"}},
        {"$FF $FFFFFFFF", {"I:255", "I:-1"}},
        {"2147483647", {"I:2147483647"}},
        {"#65#66", {"S:AB"}},
        {"'it''s'", {"S:it's"}},
        {"#13#10'x'", {"S:\r\nx"}},
        {"Begin BEGIN begin MyName", {Kind(T::ttBEGIN), Kind(T::ttBEGIN), Kind(T::ttBEGIN), "N:MyName"}},
        {"a {comment} b", {"N:a", "N:b"}},
        {"a // to the end", {"N:a"}},
        {"a {never closed", {"N:a"}},
        {"{}x", {"N:x"}},
        {"{$I 'lib.inc'}", {"$I", "S:lib.inc", Kind(T::ttCRIGHT)}},
        {"p<>q<=r>=s<t>u",
         {"N:p", Kind(T::ttNOTEQ), "N:q", Kind(T::ttLESSEQ), "N:r", Kind(T::ttGTREQ), "N:s", Kind(T::ttLESS),
          "N:t", Kind(T::ttGTR), "N:u"}},
        {"f(a,b);[1]",
         {"N:f", Kind(T::ttBLEFT), "N:a", Kind(T::ttCOMMA), "N:b", Kind(T::ttBRIGHT), Kind(T::ttSEMI),
          Kind(T::ttALEFT), "I:1", Kind(T::ttARIGHT)}},
        {"x/y", {"N:x", Kind(T::ttDIVIDE), "N:y"}},
        {"in cdecl", {Kind(T::ttIN), Kind(T::ttCDECL)}},
    };
    for (const auto& c : cases) {
        const Scan scan = Tokenize(c.Text);
        EXPECT_EQ(scan.Error, "") << c.Text.toStdString();
        EXPECT_EQ(scan.Tokens, c.Tokens) << c.Text.toStdString();
    }
}

TEST(TokenizerTest, LiteralsWithManyLeadingZerosKeepTheirValue)
{
    // Leading zeros must not count towards a length limit: #0000000000000000000065 is still 65,
    // "A", and #$00000000000000000042 is hexadecimal 42, "B".
    const Scan scan = Tokenize("$0000000000000000FF 00000000000000000000001 #0000000000000000000065#$00000000000000000042");
    EXPECT_EQ(scan.Error, "");
    EXPECT_EQ(scan.Tokens, QStringList({"I:255", "I:1", "S:AB"}));
    // Behind its zeros this is $100000000, one more than 32 bits hold, so padding must not hide
    // the overflow.
    EXPECT_NE(Tokenize("$000000000100000000").Error, "");
}

TEST(TokenizerTest, LexicalErrorTexts)
{
    // An unexpected character is reported where it stands, as the x of "1x" in column 2. A value
    // out of range is reported just behind its literal: "2147483648" has ten characters, so the
    // error is in column 11. A line break counts as one position, which puts the "?" of the
    // seventh row at position 6 though its column is 5.
    const struct {
        QString Text;
        QString Error;
    } cases[] = {
        {"1. ", "Syntax Error: Number expected (\" \") [line: 1, column: 3, pos: 3]"},
        {"$100000000",
         "Syntax Error: Invalid hexadezimal constant \"$100000000\" [line: 1, column: 11, pos: 11]"},
        {"2147483648",
         "Syntax Error: Invalid integer constant \"2147483648\" [line: 1, column: 11, pos: 11]"},
        {"#256", "Syntax Error: Invalid char constant \"256\" [line: 1, column: 5, pos: 5]"},
        {"x := 'open\ny",
         "Syntax Error: End of string constant not found (end of line) [line: 1, column: 11, pos: 11]"},
        {"a{c}", "Syntax Error: Invalid character (\"{\") [line: 1, column: 2, pos: 2]"},
        {"\n  a ? b", "Syntax Error: Invalid character (\"?\") [line: 2, column: 5, pos: 6]"},
        {"1e400", "Syntax Error: Invalid floating point constant \"1e400\" [line: 1, column: 6, pos: 6]"},
        {"{$ x}", "Syntax Error: Name of compiler switch expected (\" \") [line: 1, column: 3, pos: 3]"},
        {"a.5", "Syntax Error: \".\" expected (\"5\") [line: 1, column: 3, pos: 3]"},
        // A closing "end." in the middle of a text: the line break after it is named in words.
        {"end.\nx", "Syntax Error: \".\" expected (end of line) [line: 1, column: 5, pos: 5]"},
        {"a.\tb", "Syntax Error: \".\" expected (tab) [line: 1, column: 3, pos: 3]"},
        {"1x", "Syntax Error: Number, point or exponent expected (\"x\") [line: 1, column: 2, pos: 2]"},
        {"#$G", "Syntax Error: Hexadecimal digit expected (\"G\") [line: 1, column: 3, pos: 3]"},
        {"1e+x", "Syntax Error: Number expected (\"x\") [line: 1, column: 4, pos: 4]"},
        {"1ex", "Syntax Error: Number or minus expected (\"x\") [line: 1, column: 3, pos: 3]"},
        {"1.5x", "Syntax Error: Number or exponent expected (\"x\") [line: 1, column: 4, pos: 4]"},
        {"a:!", "Syntax Error: \"=\" expected. (\"!\") [line: 1, column: 3, pos: 3]"},
        {"a<!", "Syntax Error: \">\" or \"=\" expected (\"!\") [line: 1, column: 3, pos: 3]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tokenize(c.Text).Error, c.Error) << c.Text.toStdString();
    }
}

TEST(TokenizerTest, TinyFloatsBecomeZeroAndLocaleIsIgnored)
{
    const QLocale previous;
    // German writes a decimal comma, so 0.5 would be misread if the tokenizer converted numbers by
    // the default locale.
    QLocale::setDefault(QLocale(QLocale::German));
    const Scan scan = Tokenize("1e-400 0.5");
    // The default locale belongs to the whole process, so it is put back for the tests that
    // follow.
    QLocale::setDefault(previous);
    // 1e-400 is too small for a double and becomes 0, while 1e400 in the error table is refused.
    EXPECT_EQ(scan.Tokens, QStringList({"F:0", "F:0.5"}));
}

TEST(TokenizerTest, DroppedSwitchSkipsToItsBrace)
{
    // The brace inside the quotes does not end the switch; skipping goes on to the one after c,
    // which leaves d.
    EXPECT_EQ(Tokenize("{$X 'a}b' c} d", false).Tokens, QStringList({"N:d"}));
    EXPECT_EQ(Tokenize("{$X never closed", false).Tokens, QStringList());
}

TEST(TokenizerTest, LookAheadAndPositions)
{
    TMsgs msgs;
    TTokenizer tokenizer("a\n  := b", msgs, MainModuleName);
    ASSERT_TRUE(tokenizer.Check(T::ttName));
    // Peeking looks at the token after the current one without moving, so the next line can still
    // accept the name.
    EXPECT_TRUE(tokenizer.PeekNext(T::ttASSIGN));
    EXPECT_TRUE(tokenizer.Accept(T::ttName));
    ASSERT_TRUE(tokenizer.Check(T::ttASSIGN));
    EXPECT_EQ(tokenizer.ErrorPos.Line, 2);
    EXPECT_EQ(tokenizer.ErrorPos.Col, 3);
    EXPECT_EQ(tokenizer.ErrorPos.Pos, 5);
    tokenizer.Drop();
    EXPECT_TRUE(tokenizer.Accept(T::ttName));
    EXPECT_FALSE(tokenizer.HasMore());
}
