/*
 * Drives a compiled script from the host: calls its functions, reads and writes its variables,
 * records, arrays and objects, and lets the script call a host function in turn. All tests but the
 * last use Open to compile and execute a program, and most then work through Info, which is built
 * on that run. Host mistakes arrive as EInfoError, whose text ErrorOf returns for comparison. The
 * last two tests cover a program that was stopped and one that was never executed.
 */
#include "script/engine/base/ScriptErrors.h"
#include "script/engine/runtime/InternalFunctions.h"
#include "script/engine/runtime/ScriptEngine.h"
#include "script/engine/symbols/ClassSymbols.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// A program that has run its main block and waits for host calls.
class ProgramInfoTest : public testing::Test {
protected:
    // Compiles and executes text, and fails if that leaves any message behind. It returns nothing
    // because ASSERT_TRUE can be used only in a void function.
    void Open(const char* text)
    {
        Run = Engine.Compile(QString::fromUtf8(text));
        Run->Execute();
        ASSERT_TRUE(Run->Msgs().DisplayLines().isEmpty())
            << Run->Msgs().DisplayLines().join('\n').toStdString();
        Info = std::make_unique<TProgramInfo>(*Run);
    }

    // The message of the host error body raises.
    template <class TBody> static std::string ErrorOf(TBody body)
    {
        // Only EInfoError is caught; another exception passes through and fails the test by
        // itself.
        try {
            body();
        } catch (const EInfoError& error) {
            return error.what();
        }
        // A call that wrongly succeeds thus shows up as a readable mismatch in the comparison.
        return "no error";
    }

    // Members are destroyed in reverse order, so Info goes before the run it was built on, and the
    // run before its engine. Keep this order.
    TScriptEngine Engine;
    std::unique_ptr<TProgramRun> Run;
    std::unique_ptr<TProgramInfo> Info;
};

} // namespace

TEST_F(ProgramInfoTest, HostCallsScriptFunctionsByName)
{
    // Names are looked up without regard to case, so "add" finds Add. The number of arguments is
    // checked when the call is made, and the message spells out the whole signature.
    Open("function Add(a, b: Integer): Integer; begin Result := a + b end; "
         "function Three(a, b, c: Integer): Integer; begin Result := a + b + c end; "
         "procedure Twice(var x: Integer); begin x := x * 2 end; "
         "var Calls: Integer; procedure Count; begin Calls := Calls + 1 end;");
    EXPECT_TRUE(Info->FuncExists("add"));
    EXPECT_FALSE(Info->FuncExists("Calls"));
    EXPECT_EQ(Info->GetFuncInfo("Add")->Call({TVariant(2), TVariant(3)})->Value(), TVariant(5));
    EXPECT_EQ(ErrorOf([&] {
                  Info->GetFuncInfo("Three")->Call({TVariant(1), TVariant(2)});
              }),
              "Invalid number of parameters (2 instead of 3) to call function Three(Integer, Integer, "
              "Integer): Integer");

    // The same object must be kept from setting the parameter to reading it back, as it holds the
    // parameter values. X is set to 21, Call without arguments uses it, and the var parameter then
    // reads 42. A procedure has no result, so Call returns null.
    IInfoPtr twice = Info->GetFuncInfo("Twice");
    twice->Parameter("X")->SetValue(TVariant(21));
    EXPECT_EQ(twice->Call(), nullptr);
    EXPECT_EQ(twice->Parameter("x")->Value(), TVariant(42));
    EXPECT_EQ(ErrorOf([&] { twice->Parameter("y"); }),
              "No parameter \"y\" found in function \"Twice(Integer)\"");

    Info->GetFuncInfo("Count")->Call({});
    EXPECT_EQ(Info->ReadVar("Calls"), TVariant(1));
    EXPECT_EQ(ErrorOf([&] { Info->GetFuncInfo("Calls"); }),
              ".Func[] can't handle this symbol: \"Calls: Integer\". Use .Vars[] instead");
    EXPECT_EQ(ErrorOf([&] { Info->GetFuncInfo("Nothing"); }), "Function/Method \"Nothing\" not found");
}

TEST_F(ProgramInfoTest, VariablesRecordsAndArrays)
{
    // A constant such as Limit can be read like a variable. A record or array is one flat list of
    // values: fields in the order declared, and elements with the last index running fastest, so
    // m[2, 1] is the last of four strings.
    Open("type R = record x, y: Integer end; const Limit = 9; "
         "var rec: R; var a: array [1..5] of Integer; var m: array [1..2, 0..1] of String; var n: Integer;");
    Info->WriteVar("n", TVariant(4));
    EXPECT_EQ(Run->ReadVar("n"), TVariant(4));
    EXPECT_TRUE(Info->VarExists("N"));
    EXPECT_EQ(Info->ReadVar("Limit"), TVariant(9));
    EXPECT_EQ(ErrorOf([&] { Info->ReadVar("nope"); }), "Variable \"nope\" not found");

    IInfoPtr record = Info->GetVarInfo("rec");
    EXPECT_EQ(ErrorOf([&] { record->Value(); }),
              "To read a value of complex type \"record Integer, Integer end\" use .Data!");
    record->Member("Y")->SetValue(TVariant(7));
    EXPECT_EQ(Info->ReadData("rec"), (TData{TVariant(0), TVariant(7)}));
    // The size is checked before anything is copied, so the refused write leaves 0 and 7 in place,
    // as the next check shows.
    EXPECT_EQ(ErrorOf([&] { record->SetData({TVariant(1)}); }), "Input data of invalid size: 1 instead of 2");
    EXPECT_EQ(record->Data(), (TData{TVariant(0), TVariant(7)}));
    EXPECT_EQ(ErrorOf([&] { record->Member("z"); }),
              "No member \"z\" found in record \"record Integer, Integer end\"");

    IInfoPtr array = Info->GetVarInfo("a");
    array->Element({5})->SetValue(TVariant(11));
    EXPECT_EQ(array->Data().back(), TVariant(11));
    // The first number in the message is the dimension, counted from 0, not the index asked for.
    // For m the faulty second index is therefore reported as Index 1.
    EXPECT_EQ(ErrorOf([&] { array->Element({6}); }), "Index 0 out of bounds (value: 6 range: 1..5)");
    Info->GetVarInfo("m")->Element({2, 1})->SetValue(TVariant("last"));
    EXPECT_EQ(Info->ReadData("m").back(), TVariant("last"));
    EXPECT_EQ(ErrorOf([&] {
                  Info->GetVarInfo("m")->Element({1, 2});
              }),
              "Index 1 out of bounds (value: 2 range: 0..1)");
    EXPECT_EQ(ErrorOf([&] { Info->GetVarInfo("n")->Element({1}); }),
              "Operation \"IInfo.Element\" not possible on a symbol of type \"Integer\"!");
}

TEST_F(ProgramInfoTest, ObjectsFieldsPropertiesAndConstructors)
{
    // Access to the property goes through the script's own methods: with X = 3 it reads 6, and
    // writing 10 runs SetHalf, which stores 10 div 2 = 5 in X.
    Open("type TPoint = class X: Integer; function GetDouble: Integer; procedure SetHalf(v: Integer); "
         "property Double: Integer read GetDouble write SetHalf; constructor Make(ax: Integer); end; "
         "function TPoint.GetDouble: Integer; begin Result := X * 2 end; "
         "procedure TPoint.SetHalf(v: Integer); begin X := v div 2 end; "
         "constructor TPoint.Make(ax: Integer); begin X := ax end; "
         "var p: TPoint; begin p := TPoint.Make(3) end");
    IInfoPtr point = Info->GetVarInfo("p");
    EXPECT_EQ(point->Member("x")->Value(), TVariant(3));
    EXPECT_EQ(point->Member("Double")->Value(), TVariant(6));
    point->Member("Double")->SetValue(TVariant(10));
    EXPECT_EQ(point->Member("X")->Value(), TVariant(5));
    EXPECT_EQ(point->Method("GetDouble")->Call({})->Value(), TVariant(10));
    EXPECT_EQ(ErrorOf([&] { point->Member("Y"); }), "\"Y\" isn't a member of class \"TPoint\"");
    EXPECT_EQ(ErrorOf([&] { point->Method("Nope"); }), "Method \"Nope\" not found in class \"TPoint\"");

    // Only the address matters; the new script object must carry it as its ExternalObject.
    int hostObject = 0;
    // The class name itself serves as the starting point here, since a constructor needs no
    // existing object.
    IInfoPtr made = Info->GetVarInfo("TPoint")->GetConstructor("Make", &hostObject)->Call({TVariant(8)});
    ASSERT_NE(made->Obj(), nullptr);
    EXPECT_EQ(made->Obj()->ExternalObject, &hostObject);
    EXPECT_EQ(made->Member("X")->Value(), TVariant(8));
}

TEST_F(ProgramInfoTest, HostFunctionsReachTheirParametersAndSelf)
{
    // Static so that the lambda can reach it without a capture, and so that it outlives this test
    // along with the registered function. Clearing it keeps a repeated run from seeing old counts.
    static std::vector<int> argCounts;
    argCounts.clear();
    RegisterInternalFunction(
        std::make_shared<TLambdaFunction>([](TProgramInfo& info) {
            argCounts.push_back(info.ArgCount());
            info.WriteVar("Total", info.ReadVar("A").ToInt() + info.ReadVar("B").ToInt());
            info.SetResultValue(info.ReadVar("B").IsUnassigned());
            // The information of a var parameter addresses the caller's variable.
            info.GetVarInfo("Total")->SetValue(info.GetVarInfo("Total")->Value().ToInt() * 10);
            // Fails on purpose, to show that a host error inside a registered function can be
            // caught by the script's own try.
            info.GetVarInfo("Nothing");
        }),
        "InfoTestSum", {"A", "Integer", "B", "Variant", "@Total", "Integer"}, "Boolean");
    // Left out, Total is a slot of the call's own; given, it is t.
    Open("var t: Integer; var ok: Boolean; begin try ok := InfoTestSum(4) except on E: Exception do "
         "Print(E.Message) end; Print(t); try InfoTestSum(4, 1, t) except Print(t) end end");
    // In the first call B is missing and counts as 0, so Total becomes 4 and then 40 in its own
    // slot, and t prints 0. In the second, (4 + 1) * 10 = 50 reaches t before the error, so 50
    // follows.
    EXPECT_EQ(Run->Result()->GetText(), "Variable \"Nothing\" not found050");
    EXPECT_EQ(argCounts, (std::vector<int>{1, 3}));
}

TEST_F(ProgramInfoTest, StoppedProgramStopsHostProcedureCalls)
{
    // After Stop the call throws before P's body runs, so n is still 0. Variables stay readable,
    // and the stop is recorded among the messages.
    Open("var n: Integer; procedure P; begin n := 1 end;");
    Run->Stop();
    EXPECT_THROW(Info->GetFuncInfo("P")->Call({}), EScriptError);
    EXPECT_EQ(Run->ReadVar("n"), TVariant(0));
    EXPECT_TRUE(Run->Msgs().DisplayLines().join('|').contains("Script was stopped."));
}

TEST_F(ProgramInfoTest, ClosedProgramRefusesHostAccess)
{
    // Open is not used, because it would execute the program. Compiling alone does not open it, so
    // both reading a variable and calling a procedure are refused.
    Run = Engine.Compile("var n: Integer; procedure P; begin end;");
    TProgramInfo info(*Run);
    EXPECT_EQ(ErrorOf([&] { info.ReadVar("n"); }), "The program is not open: run it first");
    EXPECT_EQ(ErrorOf([&] { info.GetFuncInfo("P")->Call({}); }), "The program is not open: run it first");
}
