/*
 * Compiles short scripts and checks the messages, the symbols and the expression trees that
 * result; no script is executed here. The message tests compare the full list of display lines, so
 * a missing error, an extra one or a shifted position fails them. The tree tests first make sure
 * that there are no messages and then cast nodes to the expected classes. Programs are compiled
 * with a plain or an optimising configuration, and both are shared by all tests. The limits test
 * feeds generated text of extreme depth or size, which must end in a message instead of exhausting
 * the stack or memory.
 */
#include "script/engine/compiler/Compiler.h"

#include "script/engine/symbols/ClassSymbols.h"
#include "script/engine/tree/CallExpr.h"
#include "script/engine/tree/OperatorExpr.h"
#include "script/engine/tree/StatementExpr.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Programs refer to their configuration's system table, so the configurations outlive them.
std::unique_ptr<TProgram> CompileText(const QString& text, TCompilerOptions options = 0)
{
    static TConfiguration plain;
    static TConfiguration optimizing;
    // Runs at each call and sets the same value again, so the configuration doesn't depend on
    // which test comes first.
    optimizing.CompilerOptions = coOptimize;
    TvsCompiler compiler;
    // The optimising configuration is chosen for exactly coOptimize. Any other value of options
    // compiles with the plain one and is otherwise ignored.
    return compiler.Compile(text, options == coOptimize ? optimizing : plain);
}

// The display lines of the compilation's messages, one per line.
std::string MessagesOf(const QString& text)
{
    // Compiles without optimisation. The program is a temporary that lives to the end of this
    // statement, long enough for its messages to be turned into a string.
    return CompileText(text)->Msgs().DisplayLines().join("\n").toStdString();
}

std::string Lines(const QStringList& lines)
{
    // An empty list gives an empty string, which is how the tables express that a script compiles
    // without messages.
    return lines.join("\n").toStdString();
}

// Builds the display line of an error in the main module, hence without a file part. Columns and
// positions count from 1, so for scripts of a single line the two are equal.
QString SyntaxError(const QString& text, int line, int col, int pos)
{
    return QStringLiteral("Syntax Error: %1 [line: %2, column: %3, pos: %4]")
        .arg(text)
        .arg(line)
        .arg(col)
        .arg(pos);
}

} // namespace

TEST(CompilerTest, ValidScriptsCompileWithoutMessages)
{
    // The scripts pin down the lenient parts of the grammar: the text may be empty, the last
    // semicolon may be missing, and declarations may stand between statements and inside blocks,
    // even a nested function after begin. A function may be called as a statement with its result
    // dropped. An Integer can go into a Float, a number or string into a Variant, and a number can
    // be added to a DateTime. A class may be declared forward and completed later.
    const QString scripts[] = {
        "",
        "var x: Integer; x := 1",
        "var x, y: Integer; x := 1; y := x + 2 * 3;",
        "var s: String = 'x'; s := s + 'y'",
        "const c = 2 * 3; var a: array [1..c] of Float; a[1] := 1.5",
        "type TGrid = array [1..3, 0..1] of Integer; var g: TGrid; g[1, 0] := 4",
        "type TRec = record x, y: Integer; s: String end; var r: TRec; r.x := 1; r.s := 'a'",
        "var f: Float; f := 1; f := Float(2) / 3",
        "var b: Boolean; var i: Integer; b := (i = 1) and not b or (i <> 2); if b then i := 1 else i := 2",
        "var i, x: Integer; case i of 1, 3..5: x := 1; 2: x := 2 else x := 0; i := 1 end",
        "var x: Integer; repeat x := x + 1 until x > 5",
        "var i: Integer; for i := 10 downto 1 do begin var t: Integer; t := i end",
        "var i: Integer; while i < 3 do begin i := i + 1; if i = 2 then break else continue end",
        "procedure P; forward; procedure P; begin end; P",
        "function F(a: Integer; var b: Float): Integer; begin b := a; Result := a * 2 end; var z: Float; "
        "F(1, z)",
        "function Outer(a: Integer): Integer; var l: Integer; begin function Inner: Integer; begin "
        "Result := a + l end; l := 1; Result := Inner end",
        "type TA = class x: Integer; procedure M; virtual; function Get: Integer; property P: Integer read x "
        "write x; end; procedure TA.M; begin x := 1 end; function TA.Get: Integer; begin Result := x end; "
        "type TB = class(TA) procedure M; override; end; procedure TB.M; begin inherited; inherited M end; "
        "var a: TA; a := TB.Create; a.M; a.P := 3; var b: TB; if a is TB then TB(a).M; b := a as TB; a.Free",
        "try raise Exception.Create('x') except on E: Exception do E.Message := 'y' end",
        "try exit finally ParamCount end",
        "var s: String; s := ParamStr(0) + 'x'",
        "type TA = class; type TA = class(TObject) end; var a: TA",
        "var d: DateTime; d := d + 1; d := DateTime(2.5)",
        "var x: Variant; x := 1; x := 'a'",
        "var s, n: String; var x: Integer; forsensors s, n of 12 do x := 1",
        "var s: String; forstations s do ; forregions s do begin end",
    };
    for (const QString& script : scripts) {
        EXPECT_EQ(MessagesOf(script), "") << script.toStdString();
    }
}

TEST(CompilerTest, MessagesOfDeclarationsStatementsAndExpressions)
{
    // A missing token is reported at the token found in its place: in the first case the equals
    // sign is at column 19, since an initial value is allowed for a single name but not for a
    // list. When the text ends too early, the last character is named, as in "1 +" with column 24
    // of 24. Errors about operand or assignment types point at the operator, not at the operand.
    // The record case has two messages, so a duplicate field name doesn't stop the compilation.
    const struct {
        QString Script;
        QStringList Messages;
    } cases[] = {
        {"var a, b: Integer = 1;", {SyntaxError("\";\" expected.", 1, 19, 19)}},
        {"const a = 1; b = 2;", {SyntaxError("Unknown name \"b\"", 1, 14, 14)}},
        {"function F: Integer; begin end; const d = F();",
         {SyntaxError("Constant value expected", 1, 46, 46)}},
        {"type T = array [3..1] of Integer;",
         {SyntaxError("Lower bound is bigger than upper bound!", 1, 21, 21)}},
        {"var x: Integer; type T = array [1..x] of Integer;",
         {SyntaxError("Bound isn't a constant expression", 1, 36, 36)}},
        {"type T = array [1..2.5] of Integer;", {SyntaxError("Bound isn't of type integer", 1, 20, 20)}},
        {"type R = record x: Integer; x: String end; var v: Nothing;",
         {SyntaxError("Name \"x\" already exists", 1, 29, 29),
          SyntaxError("Type \"Nothing\" not found", 1, 51, 51)}},
        {"{$X} var i: Integer", {SyntaxError("Compilerswitch \"X\" unknown", 1, 3, 3)}},
        {"var x: Integer; var x: Float;", {SyntaxError("Name \"x\" already exists", 1, 24, 24)}},
        {"var x: Integer; x",
         {SyntaxError("Invalid Instruction - function or assignment expected", 1, 17, 17)}},
        {"const c = 1; c := 2", {SyntaxError("Can't assign a value to the left-side argument!", 1, 16, 16)}},
        {"1;", {SyntaxError("\";\" expected.", 1, 1, 1)}},
        {"var i: Integer; for i = 1 to 5 do", {SyntaxError("\":=\" expected", 1, 23, 23)}},
        {"var s: String; forsensors s do", {SyntaxError("OF expected", 1, 29, 29)}},
        {"var s: String; forsensors s, s of 1 do", {SyntaxError("Same Variables not allowed", 1, 32, 32)}},
        {"var s: String; s[1] := 'a'", {SyntaxError("Not an array!", 1, 17, 17)}},
        {"var x: Integer; x := Integer(2)", {SyntaxError("Unknown type \"Integer\"", 1, 22, 22)}},
        {"var e: Exception; raise e", {SyntaxError("Constructor expected", 1, 25, 25)}},
        {"inherited", {SyntaxError("Inherited only in methods allowed", 1, 1, 1)}},
        {"var x: Integer; if x then x := 1", {SyntaxError("Boolean expected", 1, 20, 20)}},
        {"var s: String; s := 'a' + 1", {SyntaxError("Incompatible operands", 1, 25, 25)}},
        {"var b: Boolean; b := b and 1", {SyntaxError("Invalid Operands", 1, 24, 24)}},
        {"var x: Integer; x := 1 +", {SyntaxError("Expression expected", 1, 24, 24)}},
        {"var x: Integer; x := (1 + 2", {SyntaxError("\")\" expected.", 1, 27, 27)}},
        {"var x: Integer; x := 'a'",
         {SyntaxError("Incompatible types: Cannot assign \"String\" to \"Integer\"", 1, 19, 19)}},
        {"procedure P; begin end; var x: Integer; x := P",
         {SyntaxError("Assignment's right-side-argument has no returntype!", 1, 43, 43)}},
        {"var x: Integer; x := y", {SyntaxError("Unknown name \"y\"", 1, 22, 22)}},
        {"begin var x: Integer", {SyntaxError("End of block expected", 1, 14, 14)}},
        {"var i: Integer; while i < 2 i := 1", {SyntaxError("DO expected", 1, 29, 29)}},
        {"var i: Integer; if i = 1 i := 1", {SyntaxError("Then expected", 1, 26, 26)}},
        {"var i: Integer; for i := 1 at 5 do", {SyntaxError("TO or DOWNTO expected", 1, 28, 28)}},
        {"var i: Integer; case i 1: ;", {SyntaxError("OF expected", 1, 24, 24)}},
        {"var i: Integer; i := Param(1, 2)", {SyntaxError("Too many arguments!", 1, 22, 22)}},
        {"var i: Integer; i := Param('x')",
         {SyntaxError("Argument 0 expects type \"Integer\" instead of \"String\"", 1, 28, 28)}},
        {"try except on E: Nothing do ; end", {SyntaxError("Class \"Nothing\" not found", 1, 18, 18)}},
        {"var r: Integer; r.x := 1", {SyntaxError("Neither a record nor an object!", 1, 19, 19)}},
    };
    for (const auto& c : cases) {
        // Comparing the whole list also catches follow-up errors that a first mistake might set
        // off.
        EXPECT_EQ(MessagesOf(c.Script), Lines(c.Messages)) << c.Script.toStdString();
    }
}

TEST(CompilerTest, MessagesOfRoutinesAndClasses)
{
    // Headers of implementations are checked against their declaration by parameter name, type,
    // kind of routine and the word class. Methods without a body and classes without a definition
    // can be known only once the text has ended, so those messages are errors without a position.
    // Redeclaring a virtual method without override is a mere warning. A field after a method is
    // refused, unless a word such as public opens a new section. A property's write method takes
    // just the value, so S with two parameters has one too many.
    const struct {
        QString Script;
        QStringList Messages;
    } cases[] = {
        {"function F(a: Integer): Integer; forward; function F(b: Integer): Integer; begin end;",
         {SyntaxError("Parameter 0 - Name \"a\" expected", 1, 67, 67)}},
        {"constructor Create;", {SyntaxError("Class name expected", 1, 13, 13)}},
        {"type TA = class; type TA = class;",
         {SyntaxError("There is already a forward declaration of this class!", 1, 33, 33)}},
        {"type TA = class procedure M; virtual; end; type TB = class(TA) procedure M; end; procedure TA.M; "
         "begin end; procedure TB.M; begin end;",
         {"Warning: Method \"M\" overlaps a virtual method [line: 1, column: 74, pos: 74]"}},
        {"type TA = class procedure M; end; type TB = class(TA) procedure M; override; end;",
         {SyntaxError("Inherited method \"M\" isn't virtual. \"override\" not applicable", 1, 65, 65)}},
        {"type TA = class procedure M; virtual; abstract; end; procedure TA.M; begin end;",
         {SyntaxError("\"TA.M\" is declared abstract. No implementation allowed!", 1, 67, 67)}},
        {"type TA = class x: Integer; property P: Integer; end;",
         {SyntaxError("Neither READ nor WRITE directive found", 1, 48, 48)}},
        {"type TA = class procedure S(a, b: Integer); property P: Integer write S; end;",
         {SyntaxError("Method \"S\" has a wrong number of arguments", 1, 71, 71)}},
        {"type TA = class procedure M; x: Integer; end;",
         {SyntaxError("Method or property declaration Expected", 1, 30, 30)}},
        {"type TA = class procedure M; public x: Integer; end; procedure TA.M; begin end;", {}},
        {"type TA = class procedure M; end; procedure TA.M; begin inherited; end;",
         {SyntaxError("Name expected after INHERITED!", 1, 66, 66)}},
        {"type TA = class procedure M; end;", {"Error: Method \"M\" of class \"TA\" not implemented"}},
        {"type TA = class; var a: TA;", {"Error: Class \"TA\" isn't defined completely"}},
        {"type TA = class procedure M(a: Integer); end; procedure TA.M(a: String); begin end;",
         {SyntaxError("Parameter 0 - Type \"Integer\" expected (instead of \"String\")", 1, 72, 72)}},
        {"type TA = class function F: Integer; end; procedure TA.F; begin end;",
         {SyntaxError("Declaration should be FUNCTION!", 1, 57, 57)}},
        {"type TA = class class procedure C; end; procedure TA.C; begin end;",
         {SyntaxError("Declaration should start with CLASS!", 1, 54, 54)}},
        {"type TA = class x: Integer; end; var a: TA; a := TA.x;",
         {SyntaxError("Classmethod or constructor expected", 1, 53, 53)}},
        {"type TA = class x: Integer; end; var a: TA; a.y := 1;",
         {SyntaxError("There's no member with name \"y\"!", 1, 47, 47)}},
        {"type TA = class x: Integer; x: String; end;",
         {SyntaxError("Name \"x\" already exists", 1, 32, 32)}},
        {"type TA = class(TB) end;", {SyntaxError("\"TB\" is not a class", 1, 17, 17)}},
        {"type TA = class of Integer;", {SyntaxError("\"Integer\" is not a class", 1, 20, 20)}},
        {"procedure P(a: Integer); begin var a: Integer; end;",
         {SyntaxError("Name \"a\" already exists", 1, 39, 39)}},
        {"procedure P; var x: Integer begin end;", {SyntaxError("\";\" expected.", 1, 29, 29)}},
        {"function F(a: Integer) begin end;", {SyntaxError("Function type expected", 1, 24, 24)}},
        {"procedure TObject.Free; begin end;",
         {SyntaxError("Methods of class \"TObject\" are implemented by the system", 1, 11, 11)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessagesOf(c.Script), Lines(c.Messages)) << c.Script.toStdString();
    }
}

TEST(CompilerTest, TreesAreCompleteForTheRuntime)
{
    auto program = CompileText("var x, y: Integer; x := 1; y := x + 2 * 3; if x = 1 then y := -2 * 3");
    ASSERT_EQ(program->Msgs().Count(), 0);
    // The declarations yield statements of their own, one per variable, kept apart from the main
    // block so that its indexes count the script's statements alone.
    ASSERT_EQ(program->InitBlock->Statements.size(), 2u); // defaults of x and y
    // Index 0 is the assignment to x, 1 the one to y and 2 the if statement.
    const auto& statements = program->MainBlock->Statements;
    ASSERT_EQ(statements.size(), 3u);
    auto* assign = dynamic_cast<TAssignExpr*>(statements[1].get());
    ASSERT_NE(assign, nullptr);
    auto* add = dynamic_cast<TAddExpr*>(assign->Right.get());
    ASSERT_NE(add, nullptr);
    EXPECT_NE(dynamic_cast<TMultExpr*>(add->Right.get()), nullptr); // 2 * 3 binds first
    auto* ifExpr = dynamic_cast<TIfExpr*>(statements[2].get());
    ASSERT_NE(ifExpr, nullptr);
    // The static cast relies on the then branch being an assignment, which the script text
    // guarantees.
    auto* mult = dynamic_cast<TMultExpr*>(static_cast<TAssignExpr*>(ifExpr->ThenExpr.get())->Right.get());
    ASSERT_NE(mult, nullptr);
    EXPECT_NE(dynamic_cast<TNegExpr*>(mult->Left.get()), nullptr); // (-2) * 3
    EXPECT_EQ(ifExpr->ElseExpr, nullptr);

    auto optimized = CompileText("var y: Integer; y := y + 2 * 3", coOptimize);
    // With optimisation, adding to the variable being assigned becomes an increment node. Its
    // right side is the constant 6, folded from 2 * 3, and the read of y on the right disappears.
    auto* incr = dynamic_cast<TIncrExpr*>(optimized->MainBlock->Statements[0].get());
    ASSERT_NE(incr, nullptr);
    ASSERT_NE(AsConst(incr->Right.get()), nullptr);
    EXPECT_EQ(AsConst(incr->Right.get())->Data.front(), TVariant(6));
}

TEST(CompilerTest, DeclarationsLayOutSymbols)
{
    auto program =
        CompileText("const c = 2 * 3; type T = array [1..3, 0..1] of Integer; var a, b: Integer; var g: T;"
                    "function F(p: Integer): Float; begin Result := p end;");
    ASSERT_EQ(Lines(program->Msgs().DisplayLines()), "");
    TSymbolTable& table = *program->Table;
    // Constant declarations are evaluated during compilation even without optimisation, since
    // array bounds and the like need their value.
    EXPECT_EQ(static_cast<TConstSymbol*>(table.FindSymbol("c"))->Data.front(), TVariant(6));
    auto* t = dynamic_cast<TAliasSymbol*>(table.FindSymbol("T"));
    ASSERT_EQ(t, nullptr) << "an array declaration names the array itself";
    auto* arr = dynamic_cast<TArraySymbol*>(table.FindSymbol("T"));
    ASSERT_NE(arr, nullptr);
    // The count is that of the outer dimension, 3, while Size covers all elements: 3 * 2 = 6. In
    // the caption the bounds 0..1 appear as [1], so a lower bound of 0 is left out.
    EXPECT_EQ(arr->ElementCount, 3);
    EXPECT_EQ(arr->Size, 6);
    EXPECT_EQ(arr->GetCaption(), "array [1..3] of array [1] of Integer");
    // Addresses follow the order of declaration and advance by the size of each variable: a and b
    // take one slot each, so g starts at 2 and fills the slots up to 7.
    EXPECT_EQ(static_cast<TDataSymbol*>(table.FindSymbol("a"))->StackAddr, 0);
    EXPECT_EQ(static_cast<TDataSymbol*>(table.FindSymbol("b"))->StackAddr, 1);
    EXPECT_EQ(static_cast<TDataSymbol*>(table.FindSymbol("g"))->StackAddr, 2);
    auto* f = dynamic_cast<TFuncSymbol*>(table.FindSymbol("F"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetDescription(), "function F(p: Integer): Float");
    // The body was attached to the symbol; a function that is merely declared would have nothing
    // to run.
    EXPECT_NE(f->Executable, nullptr);
}

TEST(CompilerTest, ScopesOfBlocksAndHandlers)
{
    // A variable declared in a block ends with the block, so the use at column 35 is unknown.
    EXPECT_EQ(MessagesOf("begin var t: Integer; t := 1 end; t := 2"),
              Lines({SyntaxError("Unknown name \"t\"", 1, 35, 35)}));
    // The exception variable is visible in its handler alone. The first use of E compiles, the one
    // after the end doesn't.
    EXPECT_EQ(MessagesOf("try except on E: Exception do E.Message := 'x' end; E.Message := 'y'"),
              Lines({SyntaxError("Unknown name \"E\"", 1, 53, 53)}));
    // The local x hides the global one inside P and no longer after it. Were the scopes mixed up,
    // one of the two assignments would fail on its type, as one needs a String and the other an
    // Integer.
    EXPECT_EQ(MessagesOf("var x: Integer; procedure P; var x: String; begin x := 'local' end; x := 1"), "");
}

TEST(CompilerTest, BranchesBindAsInPascal)
{
    auto program = CompileText("var a, b: Boolean; var x, y: Integer; if a then if b then x := 1 else x := 2;"
                               "case x of 1: y := 1 else x := 0; y := 1 end");
    ASSERT_EQ(Lines(program->Msgs().DisplayLines()), "");
    auto* outer = dynamic_cast<TIfExpr*>(program->MainBlock->Statements[0].get());
    ASSERT_NE(outer, nullptr);
    // Nothing is left for the outer if once the inner one has taken the else.
    EXPECT_EQ(outer->ElseExpr, nullptr);
    auto* inner = dynamic_cast<TIfExpr*>(outer->ThenExpr.get());
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(inner->ElseExpr, nullptr); // the else belongs to the inner if
    auto* caseExpr = dynamic_cast<TCaseExpr*>(program->MainBlock->Statements[1].get());
    ASSERT_NE(caseExpr, nullptr);
    // The else part of a case runs up to its end, so it holds both x := 0 and y := 1.
    EXPECT_EQ(static_cast<TBlockExpr*>(caseExpr->ElseExpr.get())->Statements.size(), 2u);
}

TEST(CompilerTest, OptimisingFoldsConstantsAndDropsEmptyStatements)
{
    auto program = CompileText("var f: Float; ; ; f := 2 * 1.5 + Float(1);", coOptimize);
    ASSERT_EQ(Lines(program->Msgs().DisplayLines()), "");
    // The two lone semicolons leave no statement behind, so the assignment is the whole block.
    ASSERT_EQ(program->MainBlock->Statements.size(), 1u);
    auto* assign = dynamic_cast<TAssignExpr*>(program->MainBlock->Statements[0].get());
    ASSERT_NE(assign, nullptr);
    ASSERT_NE(AsConst(assign->Right.get()), nullptr);
    // The whole right side folds, conversion included: 2 * 1.5 is 3.0, plus Float(1) makes 4.0.
    // The value must stay a float, and the node's type has to be the program's own Float symbol.
    EXPECT_EQ(AsConst(assign->Right.get())->Data.front(), TVariant(4.0));
    EXPECT_EQ(assign->Right->Typ, program->TypFloat);
}

TEST(CompilerTest, DeepNestingAndHugeTypesAreRefused)
{
    const std::string parens = MessagesOf("var x: Integer; x := " + QString(5000, '(') + "1");
    // Searches for a part of the text, because the position and any further messages are of no
    // interest here. The parentheses are never closed, so the limit has to strike while the parser
    // is still descending.
    EXPECT_NE(parens.find("Expression nested too deeply"), std::string::npos) << parens;
    const std::string blocks = MessagesOf(QStringLiteral("begin ").repeated(5000));
    EXPECT_NE(blocks.find("Statements nested too deeply"), std::string::npos) << blocks;
    const std::string ifs = MessagesOf(QStringLiteral("if True then ").repeated(5000));
    // The shorter text accepts the limit on statements as well as the one on expressions.
    EXPECT_NE(ifs.find("nested too deeply"), std::string::npos) << ifs;
    // Types nest by dimensions and by records as deep as the text goes.
    const QString deepTypes[] = {
        "var a: array [" + QStringLiteral("1..1, ").repeated(50000) +
            "1..1] of Integer; var x: Integer; x := a;",
        "var r: " + QStringLiteral("record a: ").repeated(50000) + "Integer" +
            QStringLiteral(" end").repeated(50000),
    };
    // 50001 dimensions and 50000 nested records go far beyond what recursion over a type could
    // bear. Refusing the type at its declaration also protects later steps that walk through it,
    // such as the assignment in the first script.
    for (const QString& text : deepTypes) {
        const std::string types = MessagesOf(text);
        EXPECT_NE(types.find("Type nested too deeply"), std::string::npos) << types;
    }
    // A record without fields has size 0, so the product stays 0 however many elements the arrays
    // have. The limit is on the data size, not on the element count.
    EXPECT_EQ(MessagesOf("type E = record end; var a: array [0..50000000] of array [0..50000000] of E;"),
              "");
    // The inner array alone has 2000000001 elements of one slot each, above the limit of 67108863.
    // The error stands at its element type, column 58, and the outer array must not add a second
    // one.
    EXPECT_EQ(MessagesOf("var a: array [0..2000000000] of array [0..2000000000] of Integer;"),
              Lines({SyntaxError("Maximal data size exceeded (67108863 Variants)", 1, 58, 58)}));
}

TEST(CompilerTest, CallNodesFollowTheMethodKinds)
{
    auto program = CompileText(
        "type TA = class F: Integer; procedure V; virtual; procedure S; class function C: Integer; "
        "function GetP: Integer; procedure SetP(v: Integer); property P: Integer read GetP write SetP; end;"
        "procedure TA.V; begin end; procedure TA.S; begin end; class function TA.C: Integer; begin Result := "
        "1 end;"
        "function TA.GetP: Integer; begin Result := F end; procedure TA.SetP(v: Integer); begin F := v end;"
        "var a: TA; var i: Integer; a := TA.Create; a.V; a.S; i := TA.C; i := a.P; a.P := 2; a.Free");
    ASSERT_EQ(Lines(program->Msgs().DisplayLines()), "");
    const auto& s = program->MainBlock->Statements;
    // In order: the creation, the calls of V and S, the class function, the property read, the
    // property write and Free.
    ASSERT_EQ(s.size(), 7u);
    // Valid for the statements that are assignments, here 0, 3 and 4. The static cast doesn't
    // check this, so another index would be undefined behaviour.
    auto rightOf = [&s](size_t i) { return static_cast<TAssignExpr*>(s[i].get())->Right.get(); };
    auto* create = dynamic_cast<TConstructorStaticExpr*>(rightOf(0));
    ASSERT_NE(create, nullptr);
    // The new object has the class named in the script, although TA declares no constructor
    // itself.
    EXPECT_EQ(create->Typ, program->Table->FindSymbol("TA"));
    EXPECT_NE(dynamic_cast<TMethodVirtualExpr*>(s[1].get()), nullptr);
    // A call that stands as a statement is marked, since nobody takes its result.
    EXPECT_TRUE(static_cast<TFuncExpr*>(s[1].get())->IsInstruction);
    // Compares the exact class, whereas a dynamic cast would also accept a node class derived from
    // the static call.
    EXPECT_EQ(typeid(*s[2]), typeid(TMethodStaticExpr));
    EXPECT_NE(dynamic_cast<TClassMethodStaticExpr*>(rightOf(3)), nullptr);
    // Reading the property becomes a call of its getter, with no trace of the property left in the
    // tree.
    EXPECT_EQ(static_cast<TFuncExpr*>(rightOf(4))->Func->Name, "GetP");
    // Writing the property turns the assignment into a call of the setter, with the assigned value
    // as its single argument. The statement is therefore a function node and not an assignment.
    auto* write = dynamic_cast<TFuncExpr*>(s[5].get());
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(write->Func->Name, "SetP");
    EXPECT_EQ(write->Args.size(), 1u);
}
