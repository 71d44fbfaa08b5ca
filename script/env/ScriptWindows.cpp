/*
 * Ties a script's program to the windows it opens: carries calls into the user-interface thread,
 * keeps the list of windows and holds finished programs until they can be freed. After a run,
 * KeepProgramWithWindows closes the marked windows and, if some are left, hands the program to the
 * list. Once the list is empty, ReleaseProgramIfIdle passes the kept programs to FreeKeptProgram,
 * which frees them from the event loop. Small helpers translate values, key codes and shift
 * states.
 */
#include "script/env/ScriptWindows.h"

#include "core/base/HeldTurn.h"
#include "core/base/MessageService.h"
#include "script/engine/runtime/ProgramRun.h"
#include "script/engine/runtime/ScriptEngine.h"
#include "script/env/ScriptContext.h"
#include "script/env/ScriptPreview.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

namespace {

// How often a closed window's program is looked at again while one of its handlers still runs.
constexpr int KeptProgramRecheckMs = 50;

// The program is deleted before its engine, and released, which may be empty, is called only when
// both are gone.
void FreeNow(TProgramRun* program, TScriptEngine* engine, const std::function<void()>& released)
{
    delete program;
    delete engine;
    if (released) {
        released();
    }
}

// Frees a program its windows kept alive, with its engine, once control is back in the event loop
// and no handler of the program runs below: its window may close from the events such a handler
// lets through (a nested script, a long loop), and the program must outlive that call.
void FreeKeptProgram(TProgramRun* program, TScriptEngine* engine, std::function<void()> released)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr) {
        // Even a delay of 0 waits for the event loop, so the caller returns first. With app as the
        // context object, the function runs in the application's thread.
        QTimer::singleShot(program->IsRunning() ? KeptProgramRecheckMs : 0, app,
                           [program, engine, released = std::move(released)] {
                               if (program->IsRunning()) {
                                   FreeKeptProgram(program, engine, released);
                               } else {
                                   FreeNow(program, engine, released);
                               }
                           });
        return;
    }
    FreeNow(program, engine, released);
}

} // namespace

// program may already be freed, so it is not dereferenced here: only the serial number is compared
// with those of the running scripts. Null when none has it.
TProgramRun* LiveProgram(TProgramRun* program, std::uint64_t serial)
{
    bool alive = false;
    TProgramRun::ForEachRunningScript([&](TProgramRun& run) { alive = alive || run.Serial == serial; });
    return alive ? program : nullptr;
}

std::optional<bool> DoubleBufferedSetting(const TScriptContext& context)
{
    const TVariant value = context.GetVariable(QStringLiteral("_DOUBLEBUFFERED"));
    if (value.Kind() == TVarKind::Unassigned) {
        return std::nullopt;
    }
    // Text that TruthValue rejects counts as no setting, just like an unassigned variable.
    try {
        return TruthValue(value.ToString());
    } catch (const EDesignError&) {
        return std::nullopt;
    }
}

QVariant QtPropertyValue(const TVariant& value)
{
    switch (value.Kind()) {
    case TVarKind::Integer:
        return value.ToInt();
    case TVarKind::String:
        return value.ToString();
    case TVarKind::Boolean:
        return value.ToBool();
    case TVarKind::Float:
        return value.ToFloat();
    default:
        return {};
    }
}

bool IsUserInterfaceThread()
{
    QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

namespace {

// One call handed to the user-interface thread by a script's thread, which may give it up.
struct TUserInterfaceCall {
    // Lock guards Stage. A call goes from Waiting to Running to Done, or from Waiting to GivenUp;
    // once Running, it can no longer be given up.
    enum class TStage { Waiting, Running, Done, GivenUp };
    std::mutex Lock;
    std::condition_variable Changed;
    TStage Stage = TStage::Waiting;
};

// Runs work in the user-interface thread and waits for it to the end: for the windows' own
// bookkeeping, which must happen even for a stopped run.
void InUserInterfaceThreadToTheEnd(const std::function<void()>& work)
{
    QCoreApplication* application = QCoreApplication::instance();
    // A blocking queued call to the thread's own event loop would deadlock, so there work is
    // called directly.
    if (application == nullptr || QThread::currentThread() == application->thread())
        work();
    else {
        const TOutsideWait outside;
        QMetaObject::invokeMethod(application, work, Qt::BlockingQueuedConnection);
    }
}

} // namespace

void InUserInterfaceThread(const std::function<void()>& work)
{
    QCoreApplication* application = QCoreApplication::instance();
    TProgramRun* run = TProgramRun::OfThisThread();
    if (application == nullptr || QThread::currentThread() == application->thread() || run == nullptr) {
        InUserInterfaceThreadToTheEnd(work);
        return;
    }
    using TStage = TUserInterfaceCall::TStage;
    // Shared, since the queued function may come up only after the caller has given up and left.
    auto call = std::make_shared<TUserInterfaceCall>();
    run->SetStopWaker([call] {
        // Taking the lock keeps the wake-up from falling between the waiter's test and its sleep,
        // where it would be lost.
        const std::lock_guard lock(call->Lock);
        call->Changed.notify_all();
    });
    // work is the caller's: it is run only while the caller still waits for it.
    QMetaObject::invokeMethod(
        application,
        [call, &work] {
            {
                const std::lock_guard lock(call->Lock);
                // After GivenUp the reference to work may dangle, so the function leaves without
                // touching it.
                if (call->Stage != TStage::Waiting)
                    return;
                call->Stage = TStage::Running;
            }
            try {
                work();
            } catch (...) {
                // The failure is logged and not passed on to the script's thread; Done is still
                // set below, which ends that thread's wait.
                LogProgramLine(QStringLiteral("A script's call in the user-interface thread failed"));
            }
            const std::lock_guard lock(call->Lock);
            call->Stage = TStage::Done;
            call->Changed.notify_all();
        },
        Qt::QueuedConnection);
    {
        const TOutsideWait outside;
        std::unique_lock lock(call->Lock);
        // A stop ends the wait only while the call is still queued. Once work is running, the wait
        // lasts until Done, because work belongs to the caller.
        call->Changed.wait(lock, [&] {
            return call->Stage == TStage::Done || (call->Stage == TStage::Waiting && run->WasStopped());
        });
        if (call->Stage == TStage::Waiting)
            call->Stage = TStage::GivenUp;
    }
    run->SetStopWaker({});
    if (call->Stage == TStage::GivenUp)
        run->EndIfStopped();
}

bool IsValidWindowName(const QString& name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(name).hasMatch();
}

TScriptWindows::TScriptWindows() = default;

TScriptWindows::~TScriptWindows()
{
    CloseAll();
}

QThread* TScriptWindows::MainThread()
{
    QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr ? application->thread() : QThread::currentThread();
}

// The list holds plain pointers and does not own the windows, so a window must be removed before
// it is freed.
void TScriptWindows::Add(IScriptWindow* window)
{
    Windows.push_back(window);
}

void TScriptWindows::Remove(IScriptWindow* window)
{
    std::erase(Windows, window);
}

IScriptWindow* TScriptWindows::Find(const QString& name) const
{
    // Only the wanted name is upper-cased here: WindowName must give upper case for a match.
    const QString upper = name.toUpper();
    const auto found = std::find_if(Windows.begin(), Windows.end(),
                                    [&](IScriptWindow* window) { return window->WindowName() == upper; });
    return found != Windows.end() ? *found : nullptr;
}

// Windows are asked in the order they were added, and the first that accepts the timer ends the
// search; when none does, nothing happens.
void TScriptWindows::SetTimerInterval(const QString& timer, int interval)
{
    for (IScriptWindow* window : Windows) {
        if (window->SetTimerInterval(timer, interval)) {
            return;
        }
    }
}

void TScriptWindows::CloseMarked()
{
    // Runs without windows (most, and all of other threads) never wait for the user interface.
    if (Windows.empty()) {
        return;
    }
    InUserInterfaceThreadToTheEnd([this] {
        // Collected first, since closing a window changes the list and would upset a loop over it.
        std::vector<IScriptWindow*> marked;
        std::copy_if(Windows.begin(), Windows.end(), std::back_inserter(marked),
                     [](IScriptWindow* window) { return window->CloseRequested(); });
        for (IScriptWindow* window : marked) {
            window->CloseWindow(false);
        }
    });
}

void TScriptWindows::CloseAll()
{
    if (IsEmpty()) {
        return;
    }
    InUserInterfaceThreadToTheEnd([this] {
        // Each window leaves the list as it closes.
        const std::vector<IScriptWindow*> open = Windows;
        for (IScriptWindow* window : open) {
            window->CloseWindow(true);
        }
        Windows.clear();
        // The member is null before the preview closes, so a call that comes back here meanwhile
        // does not close it twice.
        if (IScriptPreview* preview = std::exchange(Preview, nullptr)) {
            preview->ClosePreview();
        }
    });
    ReleaseProgramIfIdle();
}

void TScriptWindows::KeepProgram(std::unique_ptr<TProgramRun> program, std::unique_ptr<TScriptEngine> engine,
                                 std::function<void()> released)
{
    // Must be worked out before program is moved from. A program that built none of the open
    // windows is kept only as the first entry; otherwise it is freed, with its engine, on return.
    const bool builtAWindow = std::any_of(Windows.begin(), Windows.end(), [&](const IScriptWindow* window) {
        return window->OwnerProgram() == program.get();
    });
    if (Kept.empty() || builtAWindow) {
        Kept.push_back({std::move(program), std::move(engine), std::move(released)});
    }
}

void TScriptWindows::ReleaseProgramIfIdle()
{
    if (!IsEmpty()) {
        return;
    }
    // The program holds the context this list belongs to: it goes after the caller has returned.
    // Nested runs go before the runs that called them.
    std::vector<TKeptProgram> kept = std::exchange(Kept, {});
    for (auto entry = kept.rbegin(); entry != kept.rend(); ++entry) {
        // Ownership passes on as plain pointers, which FreeNow deletes in the end.
        FreeKeptProgram(entry->Program.release(), entry->Engine.release(), std::move(entry->Released));
    }
}


// The pointers are taken by reference: they are emptied only when the program is handed over,
// otherwise the caller still owns both. Results must therefore be read before this call.
void KeepProgramWithWindows(std::unique_ptr<TProgramRun>& program, std::unique_ptr<TScriptEngine>& engine,
                            std::function<void()> released)
{
    TScriptContext* context = program ? TScriptContext::Of(*program) : nullptr;
    if (context == nullptr) {
        return;
    }
    // Marked windows go first, so that they do not keep the program alive.
    context->Windows.CloseMarked();
    if (!context->Windows.IsEmpty() && IsUserInterfaceThread()) {
        context->Windows.KeepProgram(std::move(program), std::move(engine), std::move(released));
    }
}

int VirtualKeyCode(int qtKey)
{
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) {
        return qtKey; // the same character codes
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        // F1 gives 112, F5 gives 116 and F24 gives 135.
        return 112 + (qtKey - Qt::Key_F1);
    }
    static const std::pair<int, int> codes[] = {
        {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},      {Qt::Key_Return, 13},   {Qt::Key_Enter, 13},
        {Qt::Key_Shift, 16},    {Qt::Key_Control, 17}, {Qt::Key_Alt, 18},      {Qt::Key_Pause, 19},
        {Qt::Key_CapsLock, 20}, {Qt::Key_Escape, 27},  {Qt::Key_Space, 32},    {Qt::Key_PageUp, 33},
        {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},     {Qt::Key_Home, 36},     {Qt::Key_Left, 37},
        {Qt::Key_Up, 38},       {Qt::Key_Right, 39},   {Qt::Key_Down, 40},     {Qt::Key_Print, 44},
        {Qt::Key_Insert, 45},   {Qt::Key_Delete, 46},  {Qt::Key_NumLock, 144}, {Qt::Key_ScrollLock, 145},
    };
    const auto* found = std::find_if(std::begin(codes), std::end(codes), [&](auto pair) { return pair.first == qtKey; });
    return found != std::end(codes) ? found->second : 0;
}

// The names are joined without a separator: shift with alt gives SHIFTALT, no key the empty text.
QString KeyShiftText(bool shift, bool ctrl, bool alt)
{
    return QString(shift ? "SHIFT" : "") + (ctrl ? "CTRL" : "") + (alt ? "ALT" : "");
}

// One name at most: ctrl goes before alt and alt before shift, so shift with ctrl gives CTRL.
QString MouseShiftText(bool shift, bool ctrl, bool alt)
{
    return ctrl ? QStringLiteral("CTRL") : alt ? QStringLiteral("ALT") : shift ? QStringLiteral("SHIFT") : QString();
}
