// The editor's signature hints and completion lists, as tables of text and caret ("|" marks the
// caret in each text).

#include "script/env/ScriptCompletion.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The function list the tests pass in. The name ends at "=", a blank follows the opening bracket,
// and an entry without ":" after the closing bracket returns nothing. The tests below depend on
// these forms and on the order of the entries.
const QStringList Signatures{"GetGlobalVar=( name String):Variant", "LastValue=( station String, sensor String):Float",
                             "LastValueTime=( station String, sensor String):DateTime", "PenColor=( color String)",
                             "SetGlobalVar=( name String, value Variant)"};

// The text without its "|" and the caret's position.
std::pair<QString, int> AtCaret(const char* marked)
{
    QString text = QString::fromUtf8(marked);
    // Caret positions count from 1 and name the character behind the caret: in "x := Last|" the
    // marker has index 9, so the caret is 10. Each text needs its marker, or the caret would be 0,
    // which is no position.
    const int caret = int(text.indexOf(QLatin1Char('|'))) + 1;
    text.remove(caret - 1, 1);
    return {text, caret};
}

} // namespace

TEST(ScriptCompletionTest, WordBeforeCaretSkipsOneBlank)
{
    struct TCase {
        const char* Text;
        const char* Word;
        int Start;
    };
    // One blank between word and caret is skipped, a second one ends the search with an empty
    // word. Start counts from 1, so "Last" behind "x := " starts at 6.
    const TCase cases[] = {{"x := Last|", "Last", 6}, {"x := Last |", "Last", 6}, {"x := Last  |", "", 12},
                           {"|", "", 0},          {"a_1|", "a_1", 1},        {"(|", "", 2}};
    for (const TCase& c : cases) {
        const auto [text, caret] = AtCaret(c.Text);
        const TWordBefore word = WordBeforeCaret(text, caret);
        EXPECT_EQ(word.Word, QString::fromLatin1(c.Word)) << c.Text;
        // For an empty word Start is not compared, so the 12, 0 and 2 in the table promise
        // nothing.
        if (!word.Word.isEmpty()) {
            EXPECT_EQ(word.Start, c.Start) << c.Text;
        }
    }
}

TEST(ScriptCompletionTest, FindDeclaredTypeTakesTheFirstDeclarationInSearchOrder)
{
    struct TCase {
        const char* Text;
        const char* Name;
        const char* Type;
    };
    // The name is matched without regard to case and the type comes back in capitals. In "a, b :
    // Float" the search for "a" passes over the rest of the name list, while the ":" of an
    // assignment declares nothing and gives an empty type.
    const TCase cases[] = {
        {"var\r\n  x : TStringList;\r\nbegin", "x", "TSTRINGLIST"},
        {"var x: Integer;", "X", "INTEGER"},
        {"var a, b : Float;", "a", "FLOAT"},
        {"var MAX: TList;", "x", "TLIST"}, // the end of a longer name matches too
        {"x := 1;\r\nvar y: Integer;", "x", ""},
        {"var s : String", "s", "STRIN"}, // no ";": up to the last character but one
        {"PrintLn(1);", "x", ""},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(FindDeclaredType(QString::fromLatin1(c.Text), QString::fromLatin1(c.Name)), QString::fromLatin1(c.Type))
            << c.Text;
    }
}

TEST(ScriptCompletionTest, SignatureHintAndCtrlSpace)
{
    // The hint keeps the name as typed, here in small letters, and takes the rest of the signature
    // from behind its "=". An unknown function gives its bare name, and without an open bracket
    // there is no hint.
    const auto [text, caret] = AtCaret("x := lastvalue(|");
    const QString hint = SignatureHint(text, caret, Signatures);
    EXPECT_EQ(hint, QStringLiteral("lastvalue( station String, sensor String):Float"));
    // The parameter list starts behind the bracket and its blank and ends with the closing
    // bracket, so the return type is cut off. A hint without brackets, such as a status text,
    // gives an empty list.
    EXPECT_EQ(ParameterListOfHint(hint), QStringLiteral("station String, sensor String)"));
    const auto [unknown, at] = AtCaret("Foo(|");
    EXPECT_EQ(SignatureHint(unknown, at, Signatures), QStringLiteral("Foo"));
    const auto [plain, after] = AtCaret("Foo|");
    EXPECT_EQ(SignatureHint(plain, after, Signatures), QString());
    EXPECT_EQ(ParameterListOfHint(QStringLiteral("Script Paused !!")), QString());
}

TEST(ScriptCompletionTest, CtrlTChoosesItsCaseFromTheTextBeforeTheCaret)
{
    struct TCase {
        const char* Text;
        TCompletionKind Kind;
        int Start;
        QStringList Choices;
    };
    // Start is where the replacement begins, and it decides whether the choices carry a quote. For
    // variable names it stands behind a typed quote: in "GetGlobalVar('_GraphF" the quote is
    // character 14, Start is 15 and the choices have no quote. For argument values it stands on
    // the quote: in "PenColor('Gr" Start is 10 and the choices bring their own.
    const TCase cases[] = {
        {"SetGlobalVar( _GraphF|", TCompletionKind::GlobalVarName, 15, {"'_GraphFill", "'_GraphFillColor"}},
        {"GetGlobalVar('_GraphF|", TCompletionKind::GlobalVarName, 15, {"_GraphFill", "_GraphFillColor"}},
        {"x := GetGlobalVar( '_YMi|", TCompletionKind::GlobalVarName, 21, {"_YMin", "_YMinAuto"}},
        {"SetGlobalVar('_GraphType',|", TCompletionKind::GlobalVarValue, 27, {"'Polygon'", "'Steps'", "'Bars'"}},
        {"SetGlobalVar('_GraphFill',|", TCompletionKind::GlobalVarValue, 27, {"True", "False"}},
        {"PenColor(|", TCompletionKind::ArgumentValue, 10,
         {"'Black'", "'Blue'", "'Green'", "'Grey'", "'Red'", "'White'"}},
        {"PenColor('Gr|", TCompletionKind::ArgumentValue, 10, {"'Green'", "'Grey'"}},
        {"GetSensorConfig ( 'Plaus|", TCompletionKind::ArgumentValue, 19,
         {"'PlausibilityCheck'", "'PlausibilityGradient'", "'PlausibilityMax'", "'PlausibilityMin'"}},
        {"x := lastv|", TCompletionKind::Function, 6, {"LastValue", "LastValueTime"}},
        {"begin\r\n |", TCompletionKind::Function, 9, Signatures},
    };
    // With no word typed, the function case offers the whole list by name. The table marks that
    // case with Signatures itself, and the comparison below puts these names in its place.
    QStringList names;
    for (const QString& line : Signatures) {
        names << line.left(line.indexOf('='));
    }
    for (const TCase& c : cases) {
        const auto [text, caret] = AtCaret(c.Text);
        const TCompletion completion = CompletionAt(text, caret, Signatures, {});
        EXPECT_EQ(int(completion.Kind), int(c.Kind)) << c.Text;
        EXPECT_EQ(completion.Start, c.Start) << c.Text;
        EXPECT_EQ(completion.Choices, c.Choices == Signatures ? names : c.Choices) << c.Text;
    }
    const auto [open, after] = AtCaret("SetGlobalVar(|");
    const TCompletion every = CompletionAt(open, after, Signatures, {});
    // With nothing typed behind the bracket every known variable name is offered, each with an
    // opening quote because the text has none. Adding or removing a known name changes the 42.
    EXPECT_EQ(every.Start, 14);
    EXPECT_EQ(every.Choices.size(), 42);
    EXPECT_EQ(every.Choices.filter(QRegularExpression("^'_")).size(), 42);
    // With a blank after the comma the value case does not apply.
    const auto [blank, at] = AtCaret("SetGlobalVar('_GraphType', |");
    EXPECT_EQ(int(CompletionAt(blank, at, Signatures, {}).Kind), int(TCompletionKind::Function));
}

TEST(ScriptCompletionTest, MembersComeFromTheClassAndItsAncestors)
{
    const TClassMethods methods = ScriptClassMethods();
    // The type of "list" is looked up in the text before the caret, and "Ad" then narrows the
    // methods of that class. The methods must be passed in, since the other tests give an empty
    // table.
    const auto [text, caret] = AtCaret("var\r\n  list : TStringList;\r\nbegin\r\n  list.Ad|");
    const TCompletion completion = CompletionAt(text, caret, Signatures, methods);
    EXPECT_EQ(int(completion.Kind), int(TCompletionKind::Member));
    EXPECT_EQ(completion.TypeName, QStringLiteral("TSTRINGLIST"));
    EXPECT_TRUE(completion.Choices.contains("Add")) << completion.Choices.join(',').toStdString();
    // The inserted call drops the return type, so no ":" may be left in it.
    const TCompletionEdit edit = InsertCompletion(completion, "Add", caret, Signatures, methods);
    EXPECT_TRUE(edit.Text.startsWith("Add( ")) << edit.Text.toStdString();
    EXPECT_FALSE(edit.Text.contains(':'));
    // An object without a declared type shows nothing and tries no other case.
    const auto [unknown, at] = AtCaret("other.|");
    const TCompletion none = CompletionAt(unknown, at, Signatures, methods);
    EXPECT_EQ(int(none.Kind), int(TCompletionKind::Member));
    EXPECT_TRUE(none.Choices.isEmpty());
}

TEST(ScriptCompletionTest, InsertingAChoiceSelectsTheParametersOrStandsBehindTheValue)
{
    // The edit replaces the half-typed word, from 6 up to but not including the caret at 11, and
    // leaves out ":Float".
    const auto [text, caret] = AtCaret("x := lastv|");
    const TCompletion function = CompletionAt(text, caret, Signatures, {});
    const TCompletionEdit edit = InsertCompletion(function, "LastValue", caret, Signatures, {});
    EXPECT_EQ(edit.ReplaceStart, 6);
    EXPECT_EQ(edit.ReplaceEnd, caret);
    EXPECT_EQ(edit.Text, QStringLiteral("LastValue( station String, sensor String)"));
    // The line is rebuilt as the editor would show it. The selection counts from 1, mid from 0,
    // hence the minus 1. With "LastValue(" on characters 6 to 15 the selection starts at 16, on
    // the blank behind the bracket, and ends before the closing one, so typing overwrites all
    // parameters.
    const QString after = text.left(5) + edit.Text;
    EXPECT_EQ(after.mid(edit.SelectionStart - 1, edit.SelectionEnd - edit.SelectionStart),
              QStringLiteral(" station String, sensor String"));

    const auto [named, at] = AtCaret("SetGlobalVar(|");
    const TCompletionEdit quoted =
        InsertCompletion(CompletionAt(named, at, Signatures, {}), "'_GraphType", at, Signatures, {});
    // The choice carries only its opening quote, and inserting it adds the closing one. The
    // finished text has 12 characters and starts at 14, so the caret lands on 26 with nothing
    // selected.
    EXPECT_EQ(quoted.Text, QStringLiteral("'_GraphType'"));
    EXPECT_EQ(quoted.SelectionStart, 14 + 12);
    EXPECT_EQ(quoted.SelectionEnd, quoted.SelectionStart);
}
