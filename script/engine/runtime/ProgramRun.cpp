#include "script/engine/runtime/ProgramRun.h"

#include "core/base/HeldTurn.h"
#include "core/base/Services.h"
#include "script/engine/base/ScriptErrors.h"
#include "script/engine/runtime/CallNode.h"
#include "script/engine/runtime/DataNodes.h"
#include "script/engine/runtime/GraphicPages.h"
#include "script/engine/runtime/Lowering.h"
#include "script/engine/runtime/ProgramInfo.h"
#include "script/engine/runtime/StatementNodes.h"
#include "script/engine/symbols/ClassSymbols.h"
#include "script/engine/tree/Expr.h"
#include "script/engine/tree/StatementExpr.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <thread>
#include <utility>

namespace {

// Recursive: a visit of the running programs may stop one, which walks the list again.
std::recursive_mutex RunningMutex;
// Guarded by RunningMutex, so the count and the flag change together.
int ScriptsRunning = 0;
std::vector<TProgramRun*> RunningList;
std::atomic<int> Programs{0};
std::atomic<std::uint64_t> LastSerial{0};
std::mutex ObserverMutex;
TRunListObserver RunListObserver;
std::atomic<TProgramRun::TDestroyHook> DestroyHook{nullptr};

thread_local TProgramRun* ThisThreadRun = nullptr;

// Makes a run the thread's current one while it executes.
class TThisThreadRunScope {
public:
    explicit TThisThreadRunScope(TProgramRun* run) : outer(std::exchange(ThisThreadRun, run)) {}
    ~TThisThreadRunScope() { ThisThreadRun = outer; }
    TThisThreadRunScope(const TThisThreadRunScope&) = delete;
    TThisThreadRunScope& operator=(const TThisThreadRunScope&) = delete;

private:
    TProgramRun* outer;
};

} // namespace

// Stops its program after the time-out unless it is ended first; waits on a condition variable,
// so it costs nothing while the script runs and ends at once when the run does.
class TTerminatorThread {
public:
    TTerminatorThread(TProgramRun& run, std::int64_t milliseconds)
        : Thread([this, &run, milliseconds] {
              std::unique_lock lock(Mutex);
              if (!Ended.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                  [this] { return IsEnded; })) {
                  run.Stop();
              }
          })
    {
    }
    ~TTerminatorThread()
    {
        {
            const std::lock_guard lock(Mutex);
            IsEnded = true;
        }
        Ended.notify_all();
        Thread.join();
    }
    TTerminatorThread(const TTerminatorThread&) = delete;
    TTerminatorThread& operator=(const TTerminatorThread&) = delete;

private:
    std::mutex Mutex;
    std::condition_variable Ended;
    bool IsEnded = false;
    std::thread Thread;
};

TProgramRun::TProgramRun(std::unique_ptr<TProgram> program)
    : Serial(++LastSerial), Prog(std::move(program)), DataStack(&Prog->Stack())
{
    ++Programs;
}

TProgramRun::~TProgramRun()
{
    if (const TDestroyHook hook = DestroyHook.load()) {
        hook(*this);
    }
    if (Open) {
        CallOnQuit();
    }
    FinishRun();
    LeaveRunList();
    // Code refers to the program's symbols; objects' destroy events may still need the program.
    RoutineCode.clear();
    MainCode.reset();
    InitCode.reset();
    FreeScriptObjs();
    --Programs;
}

TScriptRunningScope::TScriptRunningScope()
{
    const std::lock_guard lock(RunningMutex);
    ++ScriptsRunning;
    ScriptRunning = true;
}

TScriptRunningScope::~TScriptRunningScope()
{
    const std::lock_guard lock(RunningMutex);
    if (--ScriptsRunning == 0) {
        ScriptRunning = false;
    }
}

int TProgramRun::ProgramCount()
{
    return Programs.load();
}

std::vector<TProgramRun*> TProgramRun::RunningScripts()
{
    const std::lock_guard lock(RunningMutex);
    return RunningList;
}

void TProgramRun::ForEachRunningScript(const std::function<void(TProgramRun&)>& visit)
{
    const std::lock_guard lock(RunningMutex);
    for (TProgramRun* run : RunningList) {
        visit(*run);
    }
}

void TProgramRun::LeaveRunList()
{
    {
        const std::lock_guard lock(RunningMutex);
        RunningList.erase(std::remove(RunningList.begin(), RunningList.end(), this), RunningList.end());
    }
    NotifyRunList(TRunListChange::Programs);
}

void TProgramRun::SetRunListObserver(TRunListObserver observer)
{
    const std::lock_guard lock(ObserverMutex);
    RunListObserver = std::move(observer);
}

void TProgramRun::SetDestroyHook(TDestroyHook hook)
{
    DestroyHook.store(hook);
}

void TProgramRun::NotifyRunList(TRunListChange change)
{
    const std::lock_guard lock(ObserverMutex);
    if (RunListObserver) {
        RunListObserver(change);
    }
}

bool TProgramRun::ExchangeRunning(bool running)
{
    const bool was = Running.exchange(running);
    if (was != running) {
        NotifyRunList(TRunListChange::State);
    }
    return was;
}

QString TProgramRun::StateText() const
{
    if (IsPaused()) {
        return QStringLiteral("Paused");
    }
    if (Debugged.load(std::memory_order_relaxed)) {
        return QStringLiteral("Debugging");
    }
    return IsRunning() ? QStringLiteral("Running") : QStringLiteral("Waiting");
}

void TProgramRun::Stop()
{
    const std::lock_guard lock(RunningMutex);
    // Callers are compared, never followed: a run kept for its windows may outlive its caller.
    // A run that began above a stopped one on its thread (another editor's, started while this
    // one let events through) goes too: the stopped run gets control back only once it returns.
    std::vector<TProgramRun*> stopped{this};
    for (std::size_t next = 0; next < stopped.size(); ++next) {
        for (TProgramRun* run : RunningList) {
            if ((run->ParentProgram == stopped[next] || run->BelowOnThread == stopped[next]) &&
                std::find(stopped.begin(), stopped.end(), run) == stopped.end()) {
                stopped.push_back(run);
            }
        }
    }
    for (TProgramRun* run : stopped) {
        run->RequestStop();
        run->WakePause();
        const std::lock_guard wakerLock(run->StopWakerMutex);
        if (run->StopWaker) {
            run->StopWaker();
        }
    }
}

TProgramRun* TProgramRun::OfThisThread()
{
    return ThisThreadRun;
}

void TProgramRun::SetStopWaker(std::function<void()> waker)
{
    const std::lock_guard lock(StopWakerMutex);
    StopWaker = std::move(waker);
}

void TProgramRun::SetPaused(bool paused)
{
    Paused.store(paused, std::memory_order_relaxed);
    WakePause();
}

namespace {

std::int64_t SteadyNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void TProgramRun::RequestStop()
{
    std::int64_t none = 0;
    StopRequestedAtMs.compare_exchange_strong(none, SteadyNowMs());
    StopRequested.store(true);
}

std::chrono::steady_clock::time_point TProgramRun::FinallyTimeEnd() const
{
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(StopRequestedAtMs.load())) +
           FinallyTimeAfterStop;
}

bool TProgramRun::StopEndsRun() const
{
    return StopRequested.load() && (StopSuspended == 0 || std::chrono::steady_clock::now() >= FinallyTimeEnd());
}

void TProgramRun::WakePause()
{
    const std::lock_guard lock(PauseMutex);
    PauseChanged.notify_all();
}

std::atomic<int> TProgramRun::EventPumpHolders{0};

namespace {

bool InUserInterfaceThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

// Often enough for buttons to answer at once, rarely enough for a long loop to keep its speed.
constexpr auto EventPumpInterval = std::chrono::milliseconds(20);

} // namespace

void TProgramRun::HoldEventPumping()
{
    EventPumpHolders.fetch_add(1, std::memory_order_relaxed);
}

void TProgramRun::ReleaseEventPumping()
{
    EventPumpHolders.fetch_sub(1, std::memory_order_relaxed);
}

void TProgramRun::PumpEvents(const TScriptPos& pos)
{
    // Only the user-interface thread reaches the time of the last pumping.
    static std::chrono::steady_clock::time_point lastPumped;
    if (!InUserInterfaceThread()) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPumped < EventPumpInterval) {
        return;
    }
    lastPumped = now;
    QCoreApplication::processEvents();
    if (StopRequested.load(std::memory_order_relaxed) || Paused.load(std::memory_order_relaxed)) {
        HandleStepRequest(pos);
    }
}

void TProgramRun::Sleep(std::chrono::milliseconds duration)
{
    // In the user-interface thread while events are pumped, its windows and the button that
    // stops the run go on working during the sleep.
    const bool pumping = EventPumpHolders.load(std::memory_order_relaxed) > 0 && InUserInterfaceThread();
    {
        const TOutsideWait outside;
        std::unique_lock lock(PauseMutex);
        const auto end = std::chrono::steady_clock::now() + duration;
        while (!StopEndsRun()) {
            auto until = StopRequested.load() ? std::min(end, FinallyTimeEnd()) : end;
            const auto now = std::chrono::steady_clock::now();
            if (now >= until)
                break;
            if (pumping)
                until = std::min(until, now + EventPumpInterval);
            PauseChanged.wait_until(lock, until);
            if (pumping) {
                lock.unlock();
                QCoreApplication::processEvents(QEventLoop::AllEvents, int(EventPumpInterval.count()));
                lock.lock();
            }
        }
    }
    // The stop ends the run here, also when the sleep is its last statement.
    HandleStepRequest(NullPos);
}

void TProgramRun::HandleStepRequest(const TScriptPos& pos)
{
    const auto pauseEnds = [this] {
        return !Paused.load(std::memory_order_relaxed) || StopRequested.load(std::memory_order_relaxed);
    };
    if (!pauseEnds() && EventPumpHolders.load(std::memory_order_relaxed) > 0 && InUserInterfaceThread()) {
        // Paused in the user-interface thread: its windows, and the buttons that end the pause,
        // go on working.
        while (!pauseEnds()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, int(EventPumpInterval.count()));
            std::this_thread::sleep_for(EventPumpInterval / 2);
        }
    }
    if (!pauseEnds()) {
        std::unique_lock lock(PauseMutex);
        PauseChanged.wait(lock, pauseEnds);
    }
    if (StopEndsRun()) {
        Msgs().RaiseRuntimeError(pos, QStringLiteral("Script was stopped."));
    }
}

void TProgramRun::DebugStep(const TRunNode& statement)
{
    if (statement.Source != nullptr) {
        Debugger->Debug(statement.Source->Prog, statement.Source);
    }
}

void TProgramRun::AppendOutput(const QString& text)
{
    if (auto* result = dynamic_cast<TStringResult*>(RunResult.get())) {
        result->AddString(text);
    }
}

std::int32_t TProgramRun::AddScriptObj(std::shared_ptr<TScriptObj> obj)
{
    obj->Id = ++LastObjectId;
    Objects.emplace(obj->Id, std::move(obj));
    return LastObjectId;
}

TScriptObj* TProgramRun::FindScriptObj(std::int32_t id) const
{
    const auto found = Objects.find(id);
    return found != Objects.end() ? found->second.get() : nullptr;
}

std::shared_ptr<TScriptObj> TProgramRun::ScriptObjRef(std::int32_t id) const
{
    const auto found = Objects.find(id);
    return found != Objects.end() ? found->second : nullptr;
}

void TProgramRun::FreeScriptObj(std::int32_t id)
{
    // Moved out first: a destroy event may look at the table.
    std::shared_ptr<TScriptObj> obj;
    if (const auto found = Objects.find(id); found != Objects.end()) {
        obj = std::move(found->second);
        Objects.erase(found);
    }
}

void TProgramRun::FreeScriptObjs()
{
    auto objects = std::move(Objects);
    Objects.clear();
    objects.clear();
    LastObjectId = 0;
}

std::int32_t TProgramRun::CreateObject(TClassSymbol* cls)
{
    return AddScriptObj(std::make_shared<TScriptObj>(cls));
}

std::int32_t TProgramRun::CreateHostException(const QString& className, const QString& message)
{
    // Through the constructor, as a script would create it, so Create fills the object.
    TProgramInfo info(*this);
    return info.GetVarInfo(QStringLiteral("EHostException"))
        ->GetConstructor(QStringLiteral("Create"), nullptr)
        ->Call({TVariant(className), TVariant(message)})
        ->Value()
        .ToInt();
}

QString TProgramRun::ExceptionMessage(std::int32_t id) const
{
    TScriptObj* obj = FindScriptObj(id);
    if (obj == nullptr) {
        return {};
    }
    auto* field = dynamic_cast<TFieldSymbol*>(obj->ClassSym->Members.FindSymbol(QStringLiteral("Message")));
    return field != nullptr ? obj->Data[size_t(field->Offset)].ToString() : QString();
}

TRunNode& TProgramRun::CodeOf(TProcedure* proc)
{
    TRunNodePtr& code = RoutineCode[proc];
    if (!code) {
        TRunNodeList parts;
        if (!proc->InitBlock->Statements.empty()) {
            parts.push_back(LowerExpr(proc->InitBlock.get()));
        }
        if (proc->MainBlock) {
            parts.push_back(LowerExpr(proc->MainBlock.get()));
        }
        code = parts.size() == 1 ? std::move(parts.front())
                                 : std::make_unique<TBlockNode>(NullPos, std::move(parts));
    }
    return *code;
}

void TProgramRun::RaiseTooDeep(const TScriptPos& pos)
{
    Msgs().RaiseRuntimeError(pos, QStringLiteral("Too many nested calls (more than %1)").arg(MaxCallDepth));
}

void TProgramRun::StartRun()
{
    RunResult = Prog->Adapter != nullptr ? Prog->Adapter->CreateResult() : std::make_unique<TStringResult>();
    if (Msgs().HasErrors() || Msgs().HasSyntaxErrors()) {
        Msgs().RaiseError(QStringLiteral("Script compiled with errors. Can't execute!"));
    }
    if (IsRunning()) {
        Msgs().RaiseError(QStringLiteral("Script is already running!"));
    }
    Msgs().Clear();
    StopRequested = false;
    StopRequestedAtMs = 0;
    Paused = false;
    Running = true;
    if (!MainCode) {
        InitCode = LowerExpr(Prog->InitBlock.get());
        MainCode = Prog->MainBlock ? LowerExpr(Prog->MainBlock.get())
                                   : std::make_unique<TBlockNode>(NullPos, TRunNodeList());
    }
    TStack& stack = Stack();
    stack.Reset();
    stack.Push(Prog->AddrGenerator.DataSize());
    stack.SetLevelBase(0, stack.BasePointer);
    try {
        InitCode->Exec(*this);
    } catch (...) {
        // Stopped or failed in its initialisation: the run is over, neither running nor paused.
        Running = false;
        Paused = false;
        throw;
    }
    Debugger = Prog->Root->Debugger;
    Debugged = Debugger != nullptr;
    if (Debugger != nullptr) {
        Debugger->DebugStart(Prog.get());
    }
    Open = true;
}

void TProgramRun::ExecuteWithin(std::chrono::milliseconds timeout)
{
    StartTime = QDateTime::currentDateTimeUtc();
    try {
        if (!Open) {
            StartRun();
        } else if (IsRunning()) {
            Msgs().RaiseError(QStringLiteral("Script is already running!"));
        }
    } catch (const EScriptError&) {
        return;
    } catch (const std::exception& error) {
        Running = false;
        Msgs().AddError(QString::fromStdString(error.what()));
        return;
    }
    {
        const std::lock_guard lock(RunningMutex);
        if (std::find(RunningList.begin(), RunningList.end(), this) == RunningList.end()) {
            RunningList.push_back(this);
        }
        BelowOnThread = ThisThreadRun != this ? ThisThreadRun : nullptr;
        // A caller, or a run below on this thread, stopped before this run was listed stops it too.
        for (const TProgramRun* below : {ParentProgram, BelowOnThread}) {
            if (below != nullptr && below->StopRequested.load(std::memory_order_relaxed)) {
                RequestStop();
            }
        }
    }
    NotifyRunList(TRunListChange::Programs);
    const std::int64_t timeoutMs = timeout.count() > 0 ? timeout.count() : std::int64_t(Prog->Timeout) * 1000;
    std::unique_ptr<TTerminatorThread> terminator;
    if (timeoutMs > 0) {
        terminator = std::make_unique<TTerminatorThread>(*this, timeoutMs);
    }
    Running = true;
    {
        const TScriptRunningScope scriptRunning;
        const TThisThreadRunScope thisThread(this);
        RunMain();
    }
    {
        const std::lock_guard lock(RunningMutex);
        BelowOnThread = nullptr;
    }
    terminator.reset();
    Running = false;
    Paused = false;
    if (WasStopped()) {
        // A stopped run is over: nothing of it is debugged any more.
        DetachDebugger();
    }
    NotifyRunList(TRunListChange::State);
    if (GraphicPages != nullptr) {
        GraphicPages->PageCount = GraphicPages->BlockCounter;
        if (GraphicPages->PageCountChanged) {
            GraphicPages->PageCountChanged(GraphicPages->PageCount);
        }
    }
}

void TProgramRun::RunMain()
{
    RunReported([this] { ReportEnd(MainCode->Exec(*this)); });
}

void TProgramRun::RunReported(const std::function<void()>& body)
{
    try {
        body();
    } catch (const EScriptException& exception) {
        Msgs().AddRuntimeError(exception.Pos, QString::fromStdString(exception.what()));
    } catch (const EScriptError& error) {
        // Reported where raised, unless it carries a text of its own (the stack limit).
        if (error.what()[0] != '\0') {
            Msgs().AddError(QString::fromStdString(error.what()));
        }
    } catch (const std::exception& error) {
        Msgs().AddError(QString::fromStdString(error.what()));
    }
}

void TProgramRun::ReportEnd(TFlow flow)
{
    if (flow == TFlow::Break) {
        Msgs().AddInfo(QStringLiteral("break without for/while/repeat or case"));
    } else if (flow == TFlow::Continue) {
        Msgs().AddInfo(QStringLiteral("continue without for/while/repeat or case"));
    }
}

bool TProgramRun::FuncExists(const QString& name) const
{
    return dynamic_cast<TFuncSymbol*>(Prog->Table->FindSymbol(name)) != nullptr;
}

TVariant TProgramRun::CallFunction(const QString& name, const std::vector<TVariant>& args)
{
    auto* func = dynamic_cast<TFuncSymbol*>(Prog->Table->FindSymbol(name));
    if (func == nullptr || !Open) {
        return {};
    }
    // Trailing parameters may be left out; more arguments than parameters have nowhere to go.
    if (static_cast<int>(args.size()) > func->ParamCount()) {
        Msgs().AddError(WrongArgumentCountText(args.size(), *func));
        return {};
    }
    for (size_t i = 0; i < args.size(); ++i) {
        // One value cannot fill a record or an array.
        const TParamSymbol* param = func->Param(static_cast<int>(i));
        if (param->Typ != nullptr && param->Typ->Size > 1) {
            Msgs().AddError(SeveralSlotsParameterText(*param, *func));
            return {};
        }
    }
    // A host call into a waiting program makes it run again for the call's time.
    const bool wasRunning = ExchangeRunning(true);
    std::vector<TArgPass> passes;
    for (size_t i = 0; i < args.size(); ++i) {
        // A var parameter refers to a copy of the value, never to the value as an address.
        const bool byReference = dynamic_cast<TVarParamSymbol*>(func->Param(static_cast<int>(i))) != nullptr;
        passes.push_back({std::make_unique<TConstNode>(NullPos, TData{args[i]}),
                          byReference ? TPassKind::FieldCopy : TPassKind::Value, 1});
    }
    TCallNode call(NullPos, func, TCallKind::Plain, nullptr, nullptr, std::move(passes), true);
    TVariant result;
    {
        const TThisThreadRunScope thisThread(this);
        RunReported([&] { result = call.Eval(*this); });
    }
    ExchangeRunning(wasRunning);
    return result;
}

int TProgramRun::GlobalSlot(const QString& name) const
{
    auto* data = dynamic_cast<TDataSymbol*>(Prog->Table->FindLocal(name));
    if (!Open || data == nullptr || data->Level != 0 || data->Size != 1) {
        return -1;
    }
    return Stack().LevelBase(0) + data->StackAddr;
}

TVariant TProgramRun::ReadVar(const QString& name) const
{
    const int slot = GlobalSlot(name);
    return slot >= 0 ? Stack().Data[size_t(slot)] : TVariant();
}

void TProgramRun::WriteVar(const QString& name, const TVariant& value)
{
    if (const int slot = GlobalSlot(name); slot >= 0) {
        Stack().Data[size_t(slot)] = value;
    }
}

void TProgramRun::CallOnQuit()
{
    if (!FuncExists(QStringLiteral("OnQuit"))) {
        return;
    }
    // The program is going away and nobody can reach it with Stop any more: a handler that does
    // not end would hold its caller (the user interface, too) for ever.
    const std::int64_t boundMs = Prog->Timeout > 0 ? std::int64_t(Prog->Timeout) * 1000 : OnQuitTimeLimit.count();
    const TTerminatorThread terminator(*this, boundMs);
    CallFunction(QStringLiteral("OnQuit"));
}

void TProgramRun::FinishRun()
{
    if (!Open) {
        return;
    }
    Running = false;
    FreeScriptObjs();
    Stack().Pop(Prog->AddrGenerator.DataSize());
    DetachDebugger();
    Open = false;
}

void TProgramRun::DetachDebugger()
{
    if (Debugger != nullptr) {
        Debugger->DebugStop(Prog.get());
        Debugger = nullptr;
        Debugged = false;
    }
}
