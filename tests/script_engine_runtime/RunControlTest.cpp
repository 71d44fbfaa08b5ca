/*
 * Drives compiled scripts from the host side and checks what can be seen there: state, printed
 * result, messages and debugger callbacks. Execute blocks its caller, so the tests that stop or
 * pause a script use a second thread and wait for IsRunning before they interfere. A program whose
 * main block ends normally stays open, which is why its globals can be read and its functions
 * called afterwards.
 */
#include "core/base/Services.h"
#include "script/engine/runtime/InternalFunctions.h"
#include "script/engine/runtime/ScriptEngine.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The lines are joined with '|', so startsWith tests the first message and endsWith the last.
QString Messages(const TProgramRun& run)
{
    return run.Msgs().DisplayLines().join(QLatin1Char('|'));
}

} // namespace

TEST(RunControlTest, TimeOutStopsAnEndlessLoopAndTryExceptCannotCatchIt)
{
    TScriptEngine engine;
    // A stop delivered as an ordinary script exception would land in this handler, print 'caught'
    // and let the loop go on; the empty result text below shows the handler never ran.
    auto run = engine.Compile("var i: Integer; while True do try i := i + 1 except Print('caught') end");
    const auto start = std::chrono::steady_clock::now();
    run->Execute(2);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Not before its time; the endless loop ending at all shows the time-out stopped it.
    EXPECT_GE(seconds, 2.0);
    EXPECT_TRUE(Messages(*run).startsWith("Runtime Error: Script was stopped."))
        << Messages(*run).toStdString();
    EXPECT_EQ(run->Result()->GetText(), "");
    EXPECT_FALSE(run->IsRunning());
}

TEST(RunControlTest, FinallyBlocksRunWhenAStopUnwinds)
{
    TScriptEngine engine;
    auto run = engine.Compile("try while True do ; finally Print('released') end");
    // Execute holds the main thread, so the stop must come from here; waiting for IsRunning keeps
    // Stop from arriving before there is a run to stop.
    std::thread stopper([&] {
        WaitUntil([&] { return run->IsRunning(); });
        run->Stop();
    });
    run->Execute();
    stopper.join();
    EXPECT_EQ(run->Result()->GetText(), "released");
    EXPECT_TRUE(Messages(*run).startsWith("Runtime Error: Script was stopped."));
}

TEST(RunControlTest, PauseWaitsAndStopEndsThePauseAtOnce)
{
    TScriptEngine engine;
    auto run = engine.Compile("var i: Integer; while True do i := i + 1");
    std::atomic<bool> ended{false};
    std::thread runner([&] {
        run->Execute();
        ended = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return run->IsRunning(); }));
    run->SetPaused(true);
    EXPECT_EQ(run->StateText(), "Paused");
    EXPECT_FALSE(WaitUntil([&] { return ended.load(); }, 100)) << "a paused run goes on waiting";
    // Stop comes without SetPaused(false), so the paused thread must notice it by itself.
    run->Stop();
    EXPECT_TRUE(WaitUntil([&] { return ended.load(); })) << "the stop ends the pause";
    runner.join();
    EXPECT_EQ(run->StateText(), "Waiting") << Messages(*run).toStdString();
}

TEST(RunControlTest, TwoScriptsRunInTwoThreadsWithoutTouchingEachOther)
{
    TScriptEngine engineA;
    TScriptEngine engineB;
    // F is recursive Fibonacci: F(10) is 55 and F(12) is 144, printed 20 times without a
    // separator. Frames or loop counters shared between the threads would spoil these texts.
    const QString text = "function F(n: Integer): Integer; begin if n < 2 then Result := n "
                         "else Result := F(n - 1) + F(n - 2) end; var i: Integer; "
                         "for i := 1 to 20 do Print(F(%1)); ";
    auto a = engineA.Compile(text.arg(10));
    auto b = engineB.Compile(text.arg(12));
    std::thread ta([&] { a->Execute(); });
    std::thread tb([&] { b->Execute(); });
    ta.join();
    tb.join();
    EXPECT_EQ(a->Result()->GetText(), QString("55").repeated(20));
    EXPECT_EQ(b->Result()->GetText(), QString("144").repeated(20));
    // Both main blocks have ended, yet the programs are still listed because they stay open.
    EXPECT_GE(TProgramRun::RunningScripts().size(), 2u);
}

TEST(RunControlTest, ProgramStaysOpenAndHostCallsReachItsGlobals)
{
    TScriptEngine engine;
    auto run = engine.Compile(
        "var n: Integer = 5; function Add(x: Integer): Integer; begin n := n + x; Result := n end;");
    // Needed before the host calls: it opens the program and gives n its 5. Add then works on the
    // same n: 5 + 2 = 7, 7 + 3 = 10.
    run->Execute();
    EXPECT_TRUE(run->IsOpen());
    EXPECT_EQ(run->CallFunction("Add", {TVariant(2)}), TVariant(7));
    EXPECT_EQ(run->CallFunction("Add", {TVariant(3)}), TVariant(10));
    EXPECT_EQ(run->ReadVar("N"), TVariant(10));
    run->WriteVar("n", TVariant(1));
    EXPECT_EQ(run->CallFunction("Add", {TVariant(1)}), TVariant(2));
    EXPECT_EQ(run->ReadVar("unknown"), TVariant());
    run->Execute(); // again: the main block runs, its declaration assigns 5 anew
    EXPECT_EQ(run->CallFunction("Add", {TVariant(0)}), TVariant(5));
}

TEST(RunControlTest, ProgramWithCompileErrorsDoesNotRun)
{
    TScriptEngine engine;
    const int before = static_cast<int>(TProgramRun::RunningScripts().size());
    // Compile returns a run even for broken text; Execute then adds its refusal as the last
    // message.
    auto run = engine.Compile("Print(");
    run->Execute();
    EXPECT_TRUE(Messages(*run).endsWith("Error: Script compiled with errors. Can't execute!"));
    EXPECT_EQ(static_cast<int>(TProgramRun::RunningScripts().size()), before);
}

TEST(InternalFunctionTest, RegisteredFunctionsAreCalledWithVarParametersAndHostErrorsBecomeScriptExceptions)
{
    // The '@' marks x as a var parameter, so WriteVar changes the caller's a from 4 to 8. ArgCount
    // counts the arguments given, 1 here although two parameters are declared, hence the output
    // 18.
    RegisterInternalFunction(std::make_shared<TLambdaFunction>([](TProgramInfo& info) {
                                 info.WriteVar("x", info.ReadVar("x").ToInt() * 2);
                                 info.SetResult(info.ArgCount());
                             }),
                             "TestTwice", {"@x", "Integer", "unused", "String"}, "Integer");
    RegisterInternalFunction(std::make_shared<TLambdaFunction>([](TProgramInfo& info) {
                                 info.WriteVar("Result", info.ReadVar("s").ToInt());
                             }),
                             "TestToInt", {"s", "Variant"}, "Integer");
    EXPECT_TRUE(InternalFunctionSignatures().contains("TestTwice=( @x Integer, unused String):Integer"));

    TScriptEngine engine;
    // The first TestToInt fails inside try and is caught; the second is uncaught and ends the run.
    // 129 characters precede it, so its message names column 130.
    auto run = engine.Compile("var a: Integer = 4; Print(TestTwice(a)); Print(a); "
                              "try TestToInt('x') except on E: EHostException do Print(' ' + E.Message) end; "
                              "TestToInt('y')");
    run->Execute();
    EXPECT_EQ(run->Result()->GetText().left(3), "18 ");
    EXPECT_TRUE(Messages(*run).startsWith("Runtime Error: ")) << Messages(*run).toStdString();
    EXPECT_TRUE(Messages(*run).contains("[line: 1, column: 130")) << Messages(*run).toStdString();
}

TEST(InternalFunctionTest, SignatureListIgnoresCaseInItsOrderAndItsNames)
{
    const auto nothing = [] { return std::make_shared<TLambdaFunction>([](TProgramInfo&) {}); };
    // The fourth name differs from the first only in case, so it adds no line and the first
    // spelling stays. Ordering by character code would put CASEORDERC first.
    for (const char* name : {"CaseOrderB", "CASEORDERC", "caseorderA", "CaseOrderb"}) {
        RegisterInternalFunction(nothing(), name, {}, {});
    }
    QStringList listed;
    for (const QString& line : InternalFunctionSignatures()) {
        if (line.startsWith("CaseOrder", Qt::CaseInsensitive)) {
            listed << line;
        }
    }
    EXPECT_EQ(listed.join(' ').toStdString(), "caseorderA=() CaseOrderB=() CASEORDERC=()");
}

namespace {

// Turns each callback into a short text, so that one joined string shows both which callbacks came
// and in which order.
class TRecordingDebugger : public IDebugger {
public:
    void DebugStart(TProgram*) override { Events << "start"; }
    void Debug(TProgram*, TExpr* expr) override { Events << QString("line %1").arg(expr->Pos.Line); }
    void DebugStop(TProgram*) override { Events << "stop"; }
    void EnterFunc(TProgram*, TExpr*) override { Events << "enter"; }
    void LeaveFunc(TProgram*, TExpr*) override { Events << "leave"; }
    QStringList Events;
};

} // namespace

TEST(RunControlTest, DebuggerHearsOfStatementsAndCalls)
{
    TScriptEngine engine;
    // Declared outside the block, so it outlives the run that holds a pointer to it.
    TRecordingDebugger debugger;
    {
        auto run = engine.Compile("procedure P;\nbegin\nPrint(1)\nend;\nP;\nPrint(2)");
        run->Program().SetDebugger(&debugger);
        run->Execute();
        EXPECT_EQ(run->StateText(), "Debugging") << "the debugger stays attached to the open program";
        run->FinishRun();
        EXPECT_EQ(run->StateText(), "Waiting");
    }
    EXPECT_EQ(debugger.Events.join(", ").toStdString(),
              "start, line 5, enter, line 3, enter, leave, leave, line 6, enter, leave, stop");
}

TEST(RunControlTest, ScriptRunningIsSetWhileTheMainBlockRuns)
{
    // Static, so the lambda needs no capture and the flag is still there if the registered
    // function outlives this test.
    static std::atomic<bool> seen{false};
    RegisterInternalFunction(
        std::make_shared<TLambdaFunction>([](TProgramInfo&) { seen = ScriptRunning.load(); }),
        "RunControlSeeRunning", {}, {});
    TScriptEngine engine;
    auto run = engine.Compile("RunControlSeeRunning");
    run->Execute();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(ScriptRunning);
}
