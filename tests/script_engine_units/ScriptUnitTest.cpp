/*
 * Checks units that a host fills with functions, types, classes and variables and then attaches to
 * a script engine. Declarations refer to types by name, and the tests look at the outcome by
 * compiling and running small scripts. RunWith does this in one go: it attaches the unit,
 * compiles, executes, detaches, and returns output and messages as one string. Host code runs
 * through callbacks that read arguments and set results through a TProgramInfo, while methods also
 * share a pointer to the object's external data.
 */
#include "script/engine/units/ScriptUnit.h"

#include <gtest/gtest.h>

namespace {

// Output and messages (after "|") of text compiled and run with unit attached.
std::string RunWith(TvsUnit& unit, const char* text)
{
    TScriptEngine engine;
    // Attaching comes before compiling so that the script can use the unit's names.
    unit.SetScript(&engine);
    auto run = engine.Compile(QString::fromUtf8(text));
    run->Execute();
    // Detaches the unit while the local engine still exists. The result and the messages are read
    // from the run, which is still held.
    unit.SetScript(nullptr);
    QString out = run->Result()->GetText();
    // Errors end up in the returned text rather than in an exception: a failed compilation gives
    // no output but "|Error: ..." for each message line, which the declaration tests compare in
    // full.
    for (const QString& line : run->Msgs().DisplayLines()) {
        out += QLatin1Char('|') + line;
    }
    return out.toStdString();
}

TvsParameter& AddParam(TvsRoutine& routine, const char* name, const char* type, bool isVar = false)
{
    TvsParameter& param = routine.Parameters.Add(QString::fromLatin1(name));
    param.DataType = QString::fromLatin1(type);
    param.IsVarParam = isVar;
    return param;
}

// Each test starts with a new, unattached unit named "Host", the name that the dependency test
// refers to.
class ScriptUnitTest : public testing::Test {
protected:
    ScriptUnitTest() { Unit.SetUnitName("Host"); }
    TvsUnit Unit;
};

} // namespace

TEST_F(ScriptUnitTest, FunctionsSeeTypesDeclaredLater)
{
    TvsFunction& sum = Unit.Functions.Add("SumOf");
    AddParam(sum, "P", "TPair");
    sum.SetResultType("Integer");
    // A record argument arrives as a list of slots in member order, so pair[0] is A and pair[1] is
    // B.
    sum.OnEval = [](TProgramInfo& info) {
        const TData pair = info.ReadData("P");
        info.SetResult(pair[0].ToInt() + pair[1].ToInt());
    };
    // Added after the function that takes it. The function stores just the name "TPair", so the
    // order of the host's calls does not matter as long as the type is there when the script is
    // compiled.
    TvsRecord& pair = Unit.Records.Add("TPair");
    for (const char* name : {"A", "B"}) {
        pair.Members.Add(QString::fromLatin1(name)).DataType = "Integer";
    }
    TvsConstant& limit = Unit.Constants.Add("Limit");
    limit.DataType = "Integer";
    limit.Value = TVariant(40);
    // p.B takes the constant's 40 and p.A is 2, so SumOf gives 42.
    EXPECT_EQ(RunWith(Unit, "var p: TPair; begin p.A := 2; p.B := Limit; Print(SumOf(p)) end"), "42");
}

TEST_F(ScriptUnitTest, DeclarationErrorsNameTheUnitAndTheItem)
{
    const struct {
        std::function<void(TvsUnit&)> Declare;
        const char* Expected;
    } cases[] = {
        {[](TvsUnit& u) {
             // Resolving A needs B for its member b, and B in turn needs A, which is still
             // unfinished. The error therefore names B and its member a, the place where the
             // circle closes.
             u.Records.Add("A").Members.Add("b").DataType = "B";
             u.Records.Add("B").Members.Add("a").DataType = "A";
         },
         "|Error: TvsUnit: \"Host\" -- TvsRecord: \"B\" -- TvsMember: \"a\" -- Circular reference to symbol "
         "\"A\""},
        {[](TvsUnit& u) {
             TvsArray& array = u.Arrays.Add("TBad");
             array.DataType = "Integer";
             // HighBound keeps its default, which is below 2, so this one assignment is enough to
             // turn the bounds around.
             array.LowBound = 2;
         },
         "|Error: TvsUnit: \"Host\" -- TvsArray: \"TBad\" -- LowBound is higher than HighBound"},
        {[](TvsUnit& u) { u.Classes.Add("TX").Ancestor = "TMissing"; },
         "|Error: TvsUnit: \"Host\" -- TvsClass: \"TX\" -- Superclass \"TMissing\" not found"},
        {[](TvsUnit& u) {
             TvsFunction& f = u.Functions.Add("F");
             AddParam(f, "x", "Integer");
             // Parameter names are compared without regard to case, so "X" repeats "x" even though
             // the types differ.
             AddParam(f, "X", "String");
         },
         "|Error: TvsUnit: \"Host\" -- TvsFunction: \"F\" -- Parameter name \"X\" already exists"},
        {[](TvsUnit& u) { u.Variables.Add("V").DataType = "Nothing"; },
         "|Error: TvsUnit: \"Host\" -- TvsGlobal: \"V\" -- DataType \"Nothing\" not found"},
        {[](TvsUnit& u) { u.Classes.Add("TObject"); },
         "|Error: TvsUnit: \"Host\" -- TvsClass: \"TObject\" -- Class already defined"},
    };
    for (const auto& item : cases) {
        // A new unit for each case keeps the faulty declarations of one from showing up in the
        // messages of the next.
        TvsUnit unit;
        unit.SetUnitName("Host");
        item.Declare(unit);
        // The script itself is correct, so the first error comes from the unit alone. Print(1)
        // leaves no output because the program is not executed, and that attempt adds the second
        // error.
        EXPECT_EQ(RunWith(unit, "Print(1)"),
                  std::string(item.Expected) + "|Error: Script compiled with errors. Can't execute!");
    }
}

TEST_F(ScriptUnitTest, ClassesWithForwardsMethodsAndProperties)
{
    // The forward and the full class share one name, and the class completes the forward instead
    // of counting as a second definition.
    Unit.Forwards.Add("TCounter");
    TvsClass& counter = Unit.Classes.Add("TCounter");
    TvsMethod& create = counter.Methods.Add("Create");
    create.Kind = TMethodKind::mkConstructor;
    // ext is a reference to the object's external pointer, so the constructor can store a counter
    // there that the other methods of the same object receive.
    create.OnEval = [](TProgramInfo&, void*& ext) { ext = new int(10); };
    TvsMethod& next = counter.Methods.Add("Next");
    next.SetResultType("Integer");
    // Setting a result type changed the kind from procedure to function; further down the same
    // happens to a class procedure.
    EXPECT_EQ(next.Kind, TMethodKind::mkFunction);
    next.OnEval = [](TProgramInfo& info, void*& ext) { info.SetResult(++*static_cast<int*>(ext)); };
    TvsMethod& make = counter.Methods.Add("Clone");
    make.SetResultType("TCounter");
    make.OnEval = [](TProgramInfo& info, void*& ext) {
        // Calls the script-visible constructor from host code, which runs the handler above and
        // gives the clone a counter of its own. That counter is then overwritten with a hundred
        // times the caller's value.
        IInfoPtr clone = info.GetVarInfo("TCounter")->GetConstructor("Create", nullptr)->Call();
        *static_cast<int*>(clone->Obj()->ExternalObject) = *static_cast<int*>(ext) * 100;
        // A result of a class type is passed back as the object's Id, not as a pointer.
        info.SetResult(clone->Obj()->Id);
    };
    TvsMethod& kind = counter.Methods.Add("Kind");
    kind.Kind = TMethodKind::mkClassProcedure;
    kind.SetResultType("String");
    EXPECT_EQ(kind.Kind, TMethodKind::mkClassFunction);
    // Called on the class there is no object, so ext is null. A class method must not dereference
    // it unchecked.
    kind.OnEval = [](TProgramInfo& info, void*& ext) { info.SetResult(ext == nullptr ? "class" : "object"); };
    TvsProperty& current = counter.Properties.Add("Current");
    current.DataType = "Integer";
    // Reading the property calls Next, so each read also advances the counter.
    current.ReadAccess = "Next";
    // Frees the int that the constructor handler allocated; the cast must name the same type as
    // the new expression there.
    counter.OnCleanUp = [](TScriptObj*, void* ext) { delete static_cast<int*>(ext); };
    // The counter starts at 10: Next prints 11, Current prints 12, the clone gets 12 * 100 = 1200
    // and its Next prints 1201, followed by "class" and "True" without separators.
    EXPECT_EQ(RunWith(Unit,
                      "var c, d: TCounter; begin c := TCounter.Create; Print(c.Next); Print(c.Current); "
                      "d := c.Clone; Print(d.Next); Print(TCounter.Kind); Print(c is TObject) end"),
              "11121201classTrue");
    // No ancestor was given, so the class descends from TObject.
    EXPECT_EQ(counter.Ancestor, "TObject");
}

TEST_F(ScriptUnitTest, GlobalsKeepValuesCallHandlersOrMakeObjects)
{
    Unit.Variables.Add("Plain").DataType = "Integer";
    TVariant stored = TVariant(5);
    TvsGlobal& handled = Unit.Variables.Add("Handled");
    handled.DataType = "Integer";
    // The handlers capture a local by reference, so stored has to outlive the run. The script
    // reads 5, doubles it and writes 10 back, which is checked both in the output and in stored.
    handled.OnReadVar = [&stored](TVariant& value) { value = stored; };
    handled.OnWriteVar = [&stored](const TVariant& value) { stored = value; };
    Unit.Classes.Add("TThing");
    TvsGlobal& thing = Unit.Variables.Add("Thing");
    thing.DataType = "TThing";
    // The script never constructs Thing, yet finds an object in it. Three reads of the variable
    // lead to one instantiation, as the counter shows.
    thing.AutoInstantiate = true;
    thing.AutoDestroyExternalObject = true;
    int instantiated = 0;
    thing.OnInstantiate = [&instantiated](void*& ext) {
        ++instantiated;
        ext = new TExternalObject;
    };
    EXPECT_EQ(RunWith(Unit,
                      "Plain := 3; Plain := Plain + 1; Print(Plain); Handled := Handled * 2; Print(Handled); "
                      "Print(Thing = Thing); Print(Thing <> nil)"),
              "410TrueTrue");
    EXPECT_EQ(stored, TVariant(10));
    EXPECT_EQ(instantiated, 1);
}

TEST_F(ScriptUnitTest, AttachmentFollowsTheEngine)
{
    Unit.Functions.Add("Hello").OnEval = [](TProgramInfo& info) { info.Run().AppendOutput("hi"); };
    {
        // The engine is destroyed at the end of this block with the unit still attached; its
        // destruction has to clear the unit's pointer to it.
        TScriptEngine engine;
        Unit.SetScript(&engine);
        // The name is locked while an engine is attached and can be changed again once the engine
        // is gone.
        EXPECT_THROW(Unit.SetUnitName("Other"), EGenerationError);
        auto run = engine.Compile("Hello");
        run->Execute();
        EXPECT_EQ(run->Result()->GetText(), "hi");
    }
    EXPECT_EQ(Unit.Script(), nullptr);
    Unit.SetUnitName("Other");
    EXPECT_EQ(Unit.GetUnitName(), "Other");
}

TEST_F(ScriptUnitTest, UnitsUseTheirDependencies)
{
    Unit.Classes.Add("TBase");
    TvsUnit derived;
    derived.SetUnitName("Derived");
    // Dependencies are given by unit name. Through this one TDerived can find its ancestor TBase
    // in the other unit.
    derived.SetDependencies({"Host"});
    derived.Classes.Add("TDerived").Ancestor = "TBase";
    TScriptEngine engine;
    // The dependent unit is attached before the unit it needs, which works because both are in
    // place when Compile runs.
    derived.SetScript(&engine);
    Unit.SetScript(&engine);
    auto run = engine.Compile("var d: TDerived; begin d := TDerived.Create; Print(d is TBase) end");
    run->Execute();
    EXPECT_EQ(run->Result()->GetText(), "True");
}
