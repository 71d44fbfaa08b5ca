/*
 * Runs small scripts from source text and compares what they print and report, covering operators,
 * statements, calls, objects, exceptions, limits and host functions. RunScript and RunScriptTable
 * give one text per script: the printed output, then each message after a '|'. Host functions are
 * registered before the script that names them is compiled. Tests that call into an open program
 * or watch its destruction hold the run object themselves.
 */
#include "script/engine/runtime/InternalFunctions.h"
#include "script/engine/runtime/ScriptEngine.h"
#include "tests/support/ScriptRunner.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

// Values print without separators, so 175-1 is 1, 7, 5 and -1: the logical operators work bit by
// bit on integers. In the bounds errors Index counts dimensions from 0 and is not the value used:
// a[4] fails in dimension 0, g[1, 2] in dimension 1. Assigning a record copies it, so b.y keeps 5.
TEST(RuntimeTest, DataAndOperators)
{
    RunScriptTable({
        {"Print(7 div 2); Print(' '); Print(7 mod 2); Print(' '); Print(7 / 2); Print(' '); Print(1 + 2.5)",
         "3 1 3.50 3.50"},
        {"var s: String = 'a'; s := s + 'b'; Print(s)", "ab"},
        {"Print(3 and 5); Print(3 or 4); Print(6 xor 3); Print(not 0)", "175-1"},
        {"var a: array [1..3] of Integer; a[3] := 4; Print(a[3])", "4"},
        {"var a: array [1..3] of Integer; var i: Integer = 4; a[i] := 1",
         "|Runtime Error: Upper bound exceeded! Index 0 [line: 1, column: 55, pos: 55]"},
        {"var g: array [1..2, 0..1] of Integer; var j: Integer = 2; g[1, j] := 1",
         "|Runtime Error: Upper bound exceeded! Index 1 [line: 1, column: 64, pos: 64]"},
        {"type R = record x, y: Integer end; var a, b: R; a.y := 5; b := a; a.y := 1; Print(b.y)", "5"},
        {"const c = 2 * 3; Print(c)", "6"},
        {"Print(2 * 3 + 10 div 4 - 1)", "7"},
    });
}

// Results wrap at 2^32: 65537 * 65537 is 4295098369, less 4294967296 leaves 131073; 65537 * 65535
// is 2^32 - 1, which reads as -1 and doubles to -2. The smallest integer has no positive
// counterpart, so negating it or dividing it by -1 gives it back; that division on a C++ int would
// be undefined behaviour.
TEST(RuntimeTest, IntegerArithmeticKeepsTheLow32Bits)
{
    RunScriptTable({
        {"Print(2147483647 + 1)", "-2147483648"},
        {"var i: Integer = 2147483647; i := i + 1; Print(i); Print(' '); Print(i - 1)",
         "-2147483648 2147483647"},
        {"var i: Integer = 65537; Print(i * i); Print(' '); Print(i * 65535 * 2)", "131073 -2"},
        {"var i: Integer = -2147483647; i := i - 1; Print(-i); Print(' '); Print(i div -1)",
         "-2147483648 -2147483648"},
        {"var v: Variant = 2147483647; v := v + 1; Print(v)", "-2147483648"},
    });
}

TEST(RuntimeTest, LongOperatorChainsRunOrEndWithACompileError)
{
    // Chains the parser reads in a loop, and nestings it reads by recursion; each piece is
    // repeated 50,000 times between the head and the tail.
    struct TChain {
        const char* Head;
        const char* Piece;
        const char* Tail;
    };
    const TChain chains[] = {
        {"var x: Integer; x := ", "1 + ", "1"},
        {"var x: Integer; x := ", "1 * ", "1"},
        {"var b: Boolean; b := ", "True and ", "True"},
        {"var b: Boolean; b := ", "True = ", "True"},
        {"var s: String; s := ", "'a' + ", "'a'"},
        {"var x: Integer; x := ", "(", "1"},
        {"var x: Integer; x := ", "-", "1"},
        {"type T = class; type T = class N: T; end; var o: T; o := o", ".N", ""},
        {"var x: Integer; x := ", "(1 + 1 + 1 + 1 + 1 + 1 + 1 + 1) + ", "1"},
    };
    for (const TChain& chain : chains) {
        const QString text = chain.Head + QString::fromLatin1(chain.Piece).repeated(50000) + chain.Tail;
        for (const TCompilerOptions options : {TCompilerOptions(0), TCompilerOptions(coOptimize)}) {
            const std::string messages = RunScript(text, options);
            // Searched for rather than compared whole: the place differs by chain, and the
            // unclosed brackets may bring messages of their own.
            EXPECT_NE(messages.find("Expression nested too deeply"), std::string::npos) << messages;
        }
    }
    // Chains well inside the bound run as before.
    const QString sum = "Print(" + QString("1 + ").repeated(300) + "0)";
    const QString text = "var s: String; s := " + QString("'a' + ").repeated(300) + "''; Print(s)";
    for (const TCompilerOptions options : {TCompilerOptions(0), TCompilerOptions(coOptimize)}) {
        EXPECT_EQ(RunScript(sum, options), "300");
        EXPECT_EQ(RunScript(text, options), std::string(300, 'a'));
    }
}

TEST(RuntimeTest, TextsCountAgainstTheDataSize)
{
    // Makes the longer text in host code, so the limit must also count a result the script did not
    // build itself.
    RegisterInternalFunction(std::make_shared<TLambdaFunction>([](TProgramInfo& info) {
                                 info.SetResult(info.ReadVar("s").ToString().repeated(2));
                             }),
                             "TestDoubled", {"s", "String"}, "String");
    // 1,000,000 bytes hold 31,250 values of 32 bytes or a text of somewhat less than 500,000 characters.
    const std::string full = "|Error: Maximal data size exceeded (31250 Variants)";
    // %1 is the number of doublings. The same growth comes from one concatenation, a chain of
    // them, a parameter with a result, and a host function; each must stop at the same size.
    const char* texts[] = {
        "var s: String = 'ab'; var i: Integer; for i := 1 to %1 do s := s + s",
        "var s: String = 'ab'; var i: Integer; for i := 1 to %1 do s := s + s + ''",
        "function Twice(t: String): String; begin Result := t + t end; "
        "var s: String = 'ab'; var i: Integer; for i := 1 to %1 do s := Twice(s)",
        "var s: String = 'ab'; var i: Integer; for i := 1 to %1 do s := TestDoubled(s)",
    };
    for (const char* text : texts) {
        for (const TCompilerOptions options : {TCompilerOptions(0), TCompilerOptions(coOptimize)}) {
            // 2 * 2^17 characters fit, 2 * 2^18 do not; doubling 40 times stops at the same point.
            EXPECT_EQ(RunScript(QString(text).arg(17), options, 1000000), "") << text;
            // At two bytes a character, 17 doublings of 'ab' make 524,288 bytes and 18 make
            // 1,048,576, over the limit of 1,000,000. With 40 the text would need terabytes, so
            // the check has to come during the loop.
            EXPECT_EQ(RunScript(QString(text).arg(18), options, 1000000), full) << text;
            EXPECT_EQ(RunScript(QString(text).arg(40), options, 1000000), full) << text;
        }
    }
}

// T prints its letter and returns True, so the output lists the operands evaluated. The left side
// settles the first and as well as the or, so a and b are missing; the second and needs its right
// side, and xor needs both.
TEST(RuntimeTest, ShortCircuitEvaluatesTheRightOperandOnlyWhenNeeded)
{
    RunScriptTable({
        {"function T(s: String): Boolean; begin Print(s); Result := True end;"
         "if (1 = 2) and T('a') then; if (1 = 1) or T('b') then; if (1 = 1) and T('c') then; "
         "if T('d') xor T('e') then",
         "cde"},
    });
}

// The date starts at 0, so adding 1.5 prints 1.50. The '|' is printed by the script here and does
// not introduce a message.
TEST(RuntimeTest, DatesAdd)
{
    RunScriptTable({
        {"var d: DateTime; d := d + 1.5; Print(Float(d)); Print('|'); d := d - d; Print(Float(d))", "1.50|0.00"},
    });
}

// A for variable ends one step past its bound: after 1 to 3 it prints 4, behind the sum 6. After
// break it keeps its value, and a loop with an empty range does not even assign it. The bound is
// read once, so setting n to 5 inside adds no passes. A stray break in the main block gives only
// an Info message; inside a procedure it is a runtime error.
TEST(RuntimeTest, Statements)
{
    RunScriptTable({
        {"var i, x: Integer; for i := 1 to 3 do x := x + i; Print(x); Print(i)", "64"},
        {"var i: Integer; for i := 3 downto 1 do Print(i); Print(i)", "3210"},
        {"var i, n: Integer; n := 2; for i := 1 to n do begin n := 5; Print(i) end", "12"},
        {"var i: Integer; for i := 1 to 5 do begin if i = 3 then break; Print(i) end; Print(i)", "123"},
        {"var i: Integer; for i := 1 to 4 do begin if i mod 2 = 0 then continue; Print(i) end", "13"},
        {"var i: Integer; while i < 3 do i := i + 1; Print(i); repeat i := i - 1 until i = 0; Print(i)",
         "30"},
        {"var i: Integer; for i := 1 to 6 do case i of 1: Print('a'); 2, 3: Print('b'); 4..5: Print('c') "
         "else Print('-') end",
         "abbcc-"},
        {"Print(1); exit; Print(2)", "1"},
        {"Print(1); break", "1|Info: break without for/while/repeat or case"},
        {"var i: Integer; for i := 5 to 1 do Print(i); Print(i)", "0"},
    });
}

// Outer hands its own var parameter on, so Inner must reach a itself: 4 becomes 40. A value
// argument left out prints as nothing, and exit leaves only its procedure, so 3 still follows.
// Endless recursion ends in a runtime error placed at the inner call of D.
TEST(RuntimeTest, Calls)
{
    RunScriptTable({
        {"function Fib(n: Integer): Integer; begin if n < 2 then Result := n else Result := Fib(n - 1) + "
         "Fib(n - 2) "
         "end; Print(Fib(15))",
         "610"},
        {"procedure Inc2(var x: Integer); begin x := x + 2 end; var a: Integer = 1; Inc2(a); Print(a)", "3"},
        {"procedure Inner(var y: Integer); begin y := y * 10 end; "
         "procedure Outer(var x: Integer); begin Inner(x) end; var a: Integer = 4; Outer(a); Print(a)",
         "40"},
        {"procedure P(a: Integer; b: Integer); begin Print(a); Print(b) end; P(1)", "1"},
        {"procedure P; begin Print(1); exit; Print(2) end; P; Print(3)", "13"},
        {"procedure P; begin break end; P",
         "|Runtime Error: break without for/while/repeat or case [line: 1, column: 31, pos: 31]"},
        {"function D(n: Integer): Integer; begin Result := D(n + 1) end; Print(D(1))",
         "|Runtime Error: Too many nested calls (more than 1000) [line: 1, column: 50, pos: 50]"},
        {"var g: Integer; procedure SetG; begin g := 9 end; SetG; Print(g)", "9"},
    });
}

// A var parameter writes through the address its argument gives: anything that is no variable
// is refused where it is written, so no value is ever taken for an address.
TEST(RuntimeTest, AVarArgumentThatIsNoVariableIsACompileError)
{
    RegisterInternalFunction(std::make_shared<TLambdaFunction>([](TProgramInfo& info) {
                                 info.WriteVar("v", info.ReadVar("v").ToInt() + 1);
                             }),
                             "TestBumpVar", {"@v", "Integer"}, QString());
    // This text is 73 characters long, so what follows begins at column 74. In Bump(g + 1) the
    // name g stands at 79 and the plus at 81: an operation is reported at its operator, a plain
    // name at its own start.
    const char* bump = "procedure Bump(var x: Integer); begin x := x + 1 end; var g, h: Integer; ";
    const std::pair<const char*, const char*> refused[] = {
        {"Bump(g + 100000000)", "[line: 1, column: 81, pos: 81]"},
        {"Bump(g + 1)", "[line: 1, column: 81, pos: 81]"},
        {"Bump(-1)", "[line: 1, column: 79, pos: 79]"},
        {"const c = 3; Bump(c)", "[line: 1, column: 92, pos: 92]"},
        {"function F: Integer; begin Result := 1 end; Bump(F)", "[line: 1, column: 123, pos: 123]"},
        {"TestBumpVar(g * 2)", "[line: 1, column: 88, pos: 88]"},
    };
    for (const auto& [call, place] : refused) {
        EXPECT_EQ(RunScript(QString::fromLatin1(bump) + call),
                  std::string("|Syntax Error: Variable expected ") + place +
                      "|Error: Script compiled with errors. Can't execute!")
            << call;
    }
    // A global, an array element, a record field and a host function's argument are accepted. The
    // neighbours h, a[1] and q.x stay 0, so the write hits only the slot it was given.
    RunScriptTable({
        {"procedure Bump(var x: Integer); begin x := x + 1 end; var g, h: Integer; Bump(g); Bump(g); "
         "Print(g); Print(h)",
         "20"},
        {"procedure Bump(var x: Integer); begin x := x + 1 end; var a: array [1..2] of Integer; Bump(a[2]); "
         "Print(a[1]); Print(a[2])",
         "01"},
        {"type R = record x, y: Integer end; procedure Bump(var x: Integer); begin x := x + 1 end; var q: R; "
         "Bump(q.y); Print(q.x); Print(q.y)",
         "01"},
        {"var g: Integer = 4; TestBumpVar(g); Print(g)", "5"},
    });
}

// Left out, a var parameter refers to a slot of its own, Unassigned, that no variable shares.
TEST(RuntimeTest, AnOmittedVarArgumentHasASlotOfItsOwn)
{
    // Reads v before writing it, because afterwards the slot would no longer be Unassigned.
    RegisterInternalFunction(std::make_shared<TLambdaFunction>([](TProgramInfo& info) {
                                 info.SetResult(info.ReadVar("v").IsUnassigned());
                                 info.WriteVar("v", 42);
                             }),
                             "TestSetVarProbe", {"@v", "Integer"}, "Boolean");
    // The global g shows whether a write went astray. In P(1), x becomes 1 and y 2; their sum 3
    // proves two slots, as a shared one would give 4. An omitted record needs room for its fields:
    // r.b takes 5 while g.b stays 0.
    RunScriptTable({
        {"var g: Integer; procedure P(var x: Integer); begin x := 5 end; g := 1; P; Print(g)", "1"},
        {"var g: Integer = 7; procedure P(var x: Integer); begin Print('<'); Print(x); Print('>') end; P",
         "<>"},
        {"var g: Integer = 7; procedure P(a: Integer; var x, y: Integer); begin x := a; y := a + 1; "
         "Print(x + y) end; P(1); Print(g)",
         "37"},
        {"type R = record a, b: Integer end; var g: R; procedure P(var r: R); begin r.b := 5; Print(r.b) end; "
         "P; Print(g.b)",
         "50"},
        {"type TC = class procedure M(var x: Integer); virtual; end; procedure TC.M(var x: Integer); "
         "begin x := 9 end; var g: Integer = 1; var c: TC; c := TC.Create; c.M; Print(g)",
         "1"},
        {"var g: Integer = 3; Print(TestSetVarProbe); Print(g)", "True3"},
    });
}

// A host asking for a routine with a var parameter hands it a value: the routine works on a copy.
TEST(RuntimeTest, AHostCallHandsAVarParameterACopy)
{
    TScriptEngine engine;
    auto run = engine.Compile("var g, h: Integer; procedure P(var x: Integer); begin x := x + 1; Print(x) end; "
                              "g := 7; h := 8");
    run->Execute();
    // If a value were taken for an address, 0 and 1 could fall on g or h and the large ones
    // outside the data. As a copy, each prints one more than it was: 1, 2, 100000001, -99999999.
    for (const int value : {0, 1, 100000000, -100000000}) {
        run->CallFunction("P", {TVariant(value)});
    }
    EXPECT_EQ(run->Result()->GetText(), "12100000001-99999999");
    EXPECT_EQ(run->ReadVar("g").ToInt(), 7);
    EXPECT_EQ(run->ReadVar("h").ToInt(), 8);
    EXPECT_TRUE(run->Msgs().DisplayLines().isEmpty());
}

// The system's runs hand no parameters to a program.
TEST(RuntimeTest, ProgramParametersAreNoneAndAnyIndexIsOutOfRange)
{
    // An index outside the parameters is no error: ParamStr gives an empty text, even for -1. In
    // the second script v starts as 1, so True shows that Param(3) really replaced it.
    RunScriptTable({
        {"Print(ParamCount); Print('<' + ParamStr(0) + ParamStr(1) + ParamStr(-1) + '>'); Print(Param(0))",
         "0<>"},
        {"var v: Variant = 1; v := Param(3); Print(v = Param(0))", "True"},
    });
}

// A routine's locals share one push with its parameters: each call gets its own, starting empty,
// and the caller's frame is whole again however a call ends.
TEST(RuntimeTest, CallFramesKeepLocalsApart)
{
    // F(3) adds the t of each level, 0 + 2 + 4 + 6 = 12, which fails if an inner call overwrites
    // the outer t. The second call of P prints x, not xx, as s starts empty again. A record
    // parameter is a copy: 9 + 2 prints 11 and a.x is still 1. The raise in D(3) leaves four
    // frames at once, and keep must still be 7.
    RunScriptTable({
        {"function F(n: Integer): Integer; var t: Integer; begin t := n * 2; if n > 0 then Result := F(n - 1) "
         "+ t else Result := t end; Print(F(3))",
         "12"},
        {"procedure P; var s: String; begin s := s + 'x'; Print(s) end; P; P", "xx"},
        {"type R = record x, y: Integer end; procedure P(r: R); begin r.x := 9; Print(r.x + r.y) end; "
         "var a: R; a.x := 1; a.y := 2; P(a); Print(a.x)",
         "111"},
        {"procedure D(n: Integer); var l: Integer; begin l := n; if n = 0 then raise Exception.Create('b'); "
         "D(n - 1); Print(l) end; "
         "procedure Top; var keep: Integer; begin keep := 7; try D(3) except Print(keep) end; Print(keep) "
         "end; Top",
         "77"},
        {"procedure D(n: Integer); var l: String; begin l := 'x'; if n = 0 then Print(1 div n); D(n - 1) end; "
         "D(2)",
         "|Runtime Error: Division by zero [line: 1, column: 87, pos: 87]"},
    });
}

// The method is chosen by the object's class: o is declared as TA yet prints B. After Free,
// reading F is reported as an invalid reference, while 5 and bye stay printed. n was never
// assigned, so n is TA is False. A failed as raises a runtime error instead of giving nil.
TEST(RuntimeTest, ObjectsAndVirtualDispatch)
{
    RunScriptTable({
        {"type TA = class function Name: String; virtual; end; type TB = class(TA) function Name: String; "
         "override; end;"
         "function TA.Name: String; begin Result := 'A' end; function TB.Name: String; begin Result := 'B' "
         "end;"
         "var o: TA; o := TB.Create; Print(o.Name); o := TA.Create; Print(o.Name)",
         "BA"},
        {"type TC = class F: Integer; constructor Make(v: Integer); destructor Destroy; override; end;"
         "constructor TC.Make(v: Integer); begin F := v end; destructor TC.Destroy; begin Print('bye') end;"
         "var c: TC; c := TC.Make(5); Print(c.F); c.Free; Print(c.F)",
         "5bye|Runtime Error: Invalid object reference [line: 1, column: 246, pos: 246]"},
        {"type TC = class F: Integer; end; procedure Bump(var x: Integer); begin x := x + 1 end;"
         "var c: TC; c := TC.Create; Bump(c.F); Bump(c.F); Print(c.F)",
         "2"},
        {"type TA = class end; type TB = class(TA) end; var a, n: TA; a := TB.Create; Print(a is TB); "
         "Print(n is TA);"
         "var b: TB; b := a as TB; Print(b is TA)",
         "TrueFalseTrue"},
        {"type TA = class end; type TB = class end; var a: TA; var b: TB; a := TA.Create; b := TB(a as TB)",
         "|Runtime Error: Can't cast instance of type \"TA\" to class \"TB\" [line: 1, column: 91, pos: 91]"},
    });
}

// Only the first matching on clause runs, so my is printed without any. A finally block also runs
// when exit, break or an exception leaves its try: the loop prints 1, then 2 on its way out, and
// fin is f followed by the message in. An uncaught raise is reported with a fixed text, without
// the 'x' given to Create.
TEST(RuntimeTest, Exceptions)
{
    RunScriptTable({
        {"try raise Exception.Create('x') except on E: Exception do Print(E.Message) end", "x"},
        {"type EMy = class(Exception) end; try raise EMy.Create('m') except on E: EMy do Print('my'); "
         "on E: Exception do Print('any') end",
         "my"},
        {"try raise Exception.Create('x') except Print('caught') end; Print('!')", "caught!"},
        {"try Print(1) finally Print(2) end", "12"},
        {"procedure P; begin try exit finally Print('f') end; Print('no') end; P", "f"},
        {"var i: Integer; for i := 1 to 3 do try if i = 2 then break finally Print(i) end", "12"},
        {"try try raise Exception.Create('in') finally Print('f') end except on E: Exception do "
         "Print(E.Message) end",
         "fin"},
        {"raise Exception.Create('x')",
         "|Runtime Error: User defined exception! [line: 1, column: 1, pos: 1]"},
    });
}

TEST(RuntimeTest, HostErrorsReachScriptsWithTheirClassNameAndMessage)
{
    RegisterInternalFunction(std::make_shared<TLambdaFunction>([](TProgramInfo& info) {
                                 // The kinds are a variant error thrown directly, an unknown name
                                 // given to ReadVar, and a standard library exception. Here a
                                 // missing variable raises EInfoError, whereas the run object's
                                 // ReadVar returns an empty variant.
                                 switch (info.ReadVar("kind").ToInt()) {
                                 case 0:
                                     throw EVariantError("bad value");
                                 case 1:
                                     info.ReadVar("Missing");
                                     break;
                                 default:
                                     throw std::out_of_range("no such index");
                                 }
                             }),
                             "TestFail", {"kind", "Integer"}, {});
    // The third case goes through P, so the error has to cross a script procedure before the
    // handler sees it.
    const std::pair<const char*, const char*> cases[] = {
        {"TestFail(0)", "EVariantError: bad value"},
        {"TestFail(1)", "EInfoError: Variable \"Missing\" not found"},
        {"P", "std::out_of_range: no such index"},
    };
    for (const auto& [call, expected] : cases) {
        EXPECT_EQ(
            RunScript(QString("procedure P; begin TestFail(2) end; try %1 except on E: EHostException do "
                              "Print(E.ExceptionClass + ': ' + E.Message) end")
                          .arg(call)),
            expected);
    }
}

TEST(RuntimeTest, OnQuitRunsOnceWhenAnOpenedProgramIsDestroyed)
{
    static std::atomic<int> quits{0};
    RegisterInternalFunction(std::make_shared<TLambdaFunction>([](TProgramInfo&) { ++quits; }),
                             "TestQuitSeen", {}, QString());
    TScriptEngine engine;
    // Nothing in the script calls OnQuit; it is found by its name when the opened program is
    // destroyed.
    const QString text = "procedure OnQuit; begin TestQuitSeen end; Print('main')";
    auto run = engine.Compile(text);
    run->Execute();
    run->Execute(); // the program stays open: one result for both runs
    EXPECT_EQ(run->Result()->GetText(), "mainmain");
    EXPECT_EQ(quits, 0);
    run.reset();
    EXPECT_EQ(quits, 1);
    engine.Compile(text).reset(); // never executed: OnQuit does not run
    EXPECT_EQ(quits, 1);
}

TEST(RuntimeTest, AnOnQuitThatNeverEndsIsStoppedWhenItsProgramIsDestroyed)
{
    TScriptEngine engine;
    // OnQuit runs during destruction, so no Execute argument can bound it; the time-out configured
    // here has to end its loop.
    engine.Config().Timeout = 1;
    auto run = engine.Compile("procedure OnQuit; begin while True do ; end; Print('main')");
    run->Execute();
    // Destroyed in a thread of its own, so that a handler that is never stopped fails the test
    // instead of holding it.
    auto destroyed = std::make_shared<std::atomic<bool>>(false);
    // The run is moved in, so this thread destroys it; mutable is needed because reset changes the
    // captured object. The flag is a shared pointer held by value, since a detached thread may
    // outlive this function.
    std::thread([program = std::move(run), destroyed]() mutable {
        program.reset();
        *destroyed = true;
    }).detach();
    EXPECT_TRUE(WaitUntil([&] { return destroyed->load(); }));
}

TEST(RuntimeTest, AHostCallThatGivesOneValueToARecordParameterIsRefused)
{
    TScriptEngine engine;
    auto run = engine.Compile("type R = record a, b: Integer; end; var g: Integer;\n"
                              "procedure Handler(x: R); begin g := 1; Print('ran') end;");
    run->Execute();
    // One text cannot fill a record of two fields. The call is refused before the body starts, so
    // 'ran' is not printed.
    run->CallFunction("Handler", {TVariant(QStringLiteral("Ok"))});
    EXPECT_EQ(run->Result()->GetText(), QString());
    EXPECT_EQ(run->Msgs().DisplayLines().join('|').toStdString(),
              "Error: Use 'Parameter' property to set paramter \"x: record Integer, Integer end\" of Function "
              "\"Handler(record Integer, Integer end)\"");
}
