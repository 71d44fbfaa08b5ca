#pragma once

#include "script/engine/runtime/RunNodes.h"
#include "script/engine/tree/Debugging.h"
#include "script/engine/tree/Program.h"

#include <QDateTime>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class TScriptObj;
class TClassSymbol;
class TFuncSymbol;
class TProcedure;
class TTerminatorThread;
struct TGraphicPages;

// Marks a script as running for its lifetime: ScriptRunning stays set while any main block or host
// call into a script runs, in any thread, and is cleared when the last one ends.
class TScriptRunningScope {
public:
    TScriptRunningScope();
    ~TScriptRunningScope();
    TScriptRunningScope(const TScriptRunningScope&) = delete;
    TScriptRunningScope& operator=(const TScriptRunningScope&) = delete;
};

// A compiled program with its run state: the lowered code of its blocks and routines, its script
// objects, its result and the run control (stop, time-out, pause). The program stays open after
// Execute, so host code can call its functions later; OnQuit runs once when it is destroyed.
// One run belongs to one thread at a time; Stop and SetPaused may be called from any thread.
// What changed in the list of running programs, for whoever shows it.
enum class TRunListChange { Programs, State };
using TRunListObserver = std::function<void(TRunListChange)>;

class TProgramRun {
public:
    explicit TProgramRun(std::unique_ptr<TProgram> program);
    ~TProgramRun();
    TProgramRun(const TProgramRun&) = delete;
    TProgramRun& operator=(const TProgramRun&) = delete;

    // Runs the main block; a time-out above 0 (else the program's Timeout) stops it after so many
    // seconds. Errors end up in the message list, never with the caller.
    void Execute(int timeoutSeconds = 0) { ExecuteWithin(std::chrono::seconds(timeoutSeconds)); }
    // The same with a time-out of any length (0: the program's Timeout).
    void ExecuteWithin(std::chrono::milliseconds timeout);
    // Calls a script function or procedure by name with the given arguments; its result, or
    // Unassigned for a procedure. Errors go to the message list and give Unassigned.
    TVariant CallFunction(const QString& name, const std::vector<TVariant>& args = {});
    bool FuncExists(const QString& name) const;
    // A global variable of one slot by name, for host code such as the editor's watch list;
    // ReadVar gives Unassigned and WriteVar does nothing for an unknown name or a closed program.
    TVariant ReadVar(const QString& name) const;
    // Whether name is such a variable of the open program.
    bool VarExists(const QString& name) const { return GlobalSlot(name) >= 0; }
    void WriteVar(const QString& name, const TVariant& value);
    void FinishRun();

    // Also stops the runs this one started (ExecScript), however deep: a time-out that ends a page
    // or a job ends what it is waiting for; and the runs that began above it on its thread while
    // it let events through, which it could not return through.
    void Stop();
    void SetPaused(bool paused);
    // Waits so long, or less when a stop is requested meanwhile: a time-out or a stop ends a
    // sleeping script at once, as it would at its next statement. Inside a finally block that a
    // stop unwinds it sleeps, but not past the finally blocks' time.
    void Sleep(std::chrono::milliseconds duration);
    // How long finally blocks may still run once a stop unwinds the run; then the stop ends them
    // too, so a run ends within this time after its stop whatever its finally blocks do.
    static constexpr std::chrono::milliseconds FinallyTimeAfterStop{2000};
    // How long OnQuit may run when the program has no time-out of its own.
    static constexpr std::chrono::milliseconds OnQuitTimeLimit{10000};
    // The run this thread executes now (its main block or a host call into it, the innermost
    // one); none outside runs.
    static TProgramRun* OfThisThread();
    // While set, a stop of this run also calls waker (in the stopping thread), so that a wait of
    // the run's host code outside the engine ends at once; none to stop. Once the call returns,
    // the waker it replaced is no longer being called.
    void SetStopWaker(std::function<void()> waker);
    // Ends the run as its next statement would when a stop was requested (host code that gave up
    // a wait on the stop).
    void EndIfStopped() { HandleStepRequest(NullPos); }
    // Whether a stop was requested for the last run (a time-out, the script manager, a caller).
    bool WasStopped() const { return StopRequested.load(std::memory_order_relaxed); }
    bool IsPaused() const { return Paused.load(std::memory_order_relaxed); }
    bool IsRunning() const { return Running.load(std::memory_order_relaxed); }
    bool IsOpen() const { return Open; }
    // Marks a host call into the program as running (or ends that); the previous state.
    bool ExchangeRunning(bool running);
    // "Paused", "Debugging", "Running" or "Waiting", as the script manager shows it.
    QString StateText() const;

    // The step hook of every statement: ends the run when a stop was requested, waits while
    // paused (without spinning).
    void CheckStep(const TRunNode& statement)
    {
        if (Debugger != nullptr) {
            DebugStep(statement);
        }
        if (StopRequested.load(std::memory_order_relaxed) || Paused.load(std::memory_order_relaxed)) {
            HandleStepRequest(statement.Pos);
        } else if (EventPumpHolders.load(std::memory_order_relaxed) > 0) {
            PumpEvents(statement.Pos);
        }
    }
    // While at least one holder asks for it (the script manager window while it is open, the
    // script editor while it runs a script or keeps a script's windows), a run in the
    // user-interface thread lets that thread handle its pending events every few statements and
    // while it is paused, so the windows stay alive and Pause and Stop reach the run. Called in
    // the user-interface thread.
    static void HoldEventPumping();
    static void ReleaseEventPumping();
    // The debugger of the root program while a run is debugged, else none.
    IDebugger* Debugger = nullptr;

    TProgram& Program() const { return *Prog; }
    TStack& Stack() const { return *DataStack; }
    TMsgs& Msgs() const { return Prog->Msgs(); }
    TResult* Result() const { return RunResult.get(); }
    void SetResult(std::unique_ptr<TResult> result) { RunResult = std::move(result); }
    // The text a run appended to a TStringResult, for print functions.
    void AppendOutput(const QString& text);

    // Script objects by id; id 0 is nil.
    std::int32_t AddScriptObj(std::shared_ptr<TScriptObj> obj);
    TScriptObj* FindScriptObj(std::int32_t id) const;
    // The object kept alive for host code that holds on to it; none for an unknown id.
    std::shared_ptr<TScriptObj> ScriptObjRef(std::int32_t id) const;
    void FreeScriptObj(std::int32_t id);
    void FreeScriptObjs();
    // A new object of a system or script class, entered in the table; its id.
    std::int32_t CreateObject(TClassSymbol* cls);
    // An EHostException object for a host error caught inside a call, made by its constructor.
    std::int32_t CreateHostException(const QString& className, const QString& message);
    // The Message field of an exception object, empty when it has none.
    QString ExceptionMessage(std::int32_t id) const;

    // The lowered body of a routine, made on first use.
    TRunNode& CodeOf(TProcedure* proc);
    // Bounds the nesting of script calls so deep recursion is a script error, not a crash.
    void EnterCall(const TScriptPos& pos)
    {
        if (CallDepth >= MaxCallDepth) {
            RaiseTooDeep(pos);
        }
        ++CallDepth;
    }
    void LeaveCall() { --CallDepth; }

    // While above 0 a requested stop waits: finally blocks run while a stop unwinds, for at most
    // FinallyTimeAfterStop.
    int StopSuspended = 0;
    // The script exception being handled by the innermost except block, for a bare raise.
    std::int32_t HandledException = 0;
    QDateTime StartTime;
    // The workspace the system's station loops list, from the script's context.
    QString WorkspacePath;
    int WorkspaceNumber = 0;
    // The graphic pages of the script context, when the host attached one.
    TGraphicPages* GraphicPages = nullptr;
    // The run's own current folder for the file functions (empty: the process's folder), so a
    // script's ChDir never moves another script or the program.
    QString CurrentFolder;
    // Set by hosts without a user (web requests, jobs without a window): dialogs give their
    // default answer instead of asking.
    bool Unattended = false;
    // The run's identity for the script manager.
    QString ProgramName;
    QString ProgramFile;
    QString ProgramKind;
    QString ProgramKindInfo;
    TProgramRun* ParentProgram = nullptr;

    static int ProgramCount();
    // The programs run since they were created and not yet destroyed.
    static std::vector<TProgramRun*> RunningScripts();
    // Visits the running programs while holding the list's lock, so none of them is destroyed
    // meanwhile; visit must not start or destroy a program.
    static void ForEachRunningScript(const std::function<void(TProgramRun&)>& visit);
    // Takes an ended program off the running list before it is destroyed, for a holder that keeps
    // it only for itself (nothing of it can run again unless it is run again).
    void LeaveRunList();
    // Told (in the thread of the change) when a program starts, ends, is destroyed, or runs for a
    // host call; none to stop telling.
    static void SetRunListObserver(TRunListObserver observer);
    // Told first when a program is destroyed (in its thread), so host lists that name the program
    // forget it; none to stop telling.
    using TDestroyHook = void (*)(TProgramRun& program);
    static void SetDestroyHook(TDestroyHook hook);
    // Unique for the process's lifetime, unlike the program's address.
    const std::uint64_t Serial;

private:
    // Deep enough for real recursion, shallow enough for the evaluation to fit the smallest thread
    // stack a script runs on.
    static constexpr int MaxCallDepth = 1000;
    [[noreturn]] void RaiseTooDeep(const TScriptPos& pos);
    void StartRun();
    void HandleStepRequest(const TScriptPos& pos);
    void PumpEvents(const TScriptPos& pos);
    static std::atomic<int> EventPumpHolders;
    void RequestStop();
    // Whether a requested stop ends the run now: outside finally blocks, or once their time is over.
    bool StopEndsRun() const;
    std::chrono::steady_clock::time_point FinallyTimeEnd() const;
    void DebugStep(const TRunNode& statement);
    void DetachDebugger();
    void WakePause();
    void RunMain();
    static void NotifyRunList(TRunListChange change);
    // Runs body; whatever error ends it goes to the message list.
    void RunReported(const std::function<void()>& body);
    void ReportEnd(TFlow flow);
    void CallOnQuit();
    // The stack slot of a global of the open program, or -1.
    int GlobalSlot(const QString& name) const;

    std::unique_ptr<TProgram> Prog;
    TStack* DataStack;
    std::unique_ptr<TResult> RunResult;
    // While the main block runs: the run this thread was executing when it began (compared,
    // never followed; guarded by the running list's lock).
    TProgramRun* BelowOnThread = nullptr;
    std::atomic<bool> StopRequested{false};
    // When the stop was first requested (steady clock, ms); 0 while none was.
    std::atomic<std::int64_t> StopRequestedAtMs{0};
    std::atomic<bool> Paused{false};
    std::atomic<bool> Running{false};
    // Whether Debugger is set, for other threads asking for the state.
    std::atomic<bool> Debugged{false};
    bool Open = false;
    int CallDepth = 0;
    std::mutex PauseMutex;
    std::mutex StopWakerMutex;
    std::function<void()> StopWaker;
    std::condition_variable PauseChanged;
    std::unordered_map<std::int32_t, std::shared_ptr<TScriptObj>> Objects;
    std::int32_t LastObjectId = 0;
    TRunNodePtr InitCode;
    TRunNodePtr MainCode;
    std::unordered_map<TProcedure*, TRunNodePtr> RoutineCode;
};

// Holds the event pumping of runs in the user-interface thread for a scope.
class TEventPumpingScope {
public:
    TEventPumpingScope() { TProgramRun::HoldEventPumping(); }
    ~TEventPumpingScope() { TProgramRun::ReleaseEventPumping(); }
    TEventPumpingScope(const TEventPumpingScope&) = delete;
    TEventPumpingScope& operator=(const TEventPumpingScope&) = delete;
};
