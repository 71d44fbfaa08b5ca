/*
 * Keeps one process-wide list of script registrations for finished jobs, new values and window
 * events, and calls the matching script functions. Each entry ties a program to its serial number
 * and registering thread. Callers hold serials or indexes, and CallHandler looks the program up
 * again under the lock just before running it. The first registration installs a destroy hook that
 * removes a program's entries when it goes, so the list holds no pointer to a destroyed program.
 */
#include "script/env/ScriptEventHandlers.h"

#include "script/engine/runtime/ProgramRun.h"
#include "script/env/ScriptContext.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <thread>

namespace {

enum class TEventKind { JobDone, NewValue, Window };

// Program is for calling and for removal; Serial is what leaves this list, since a number can be
// kept after the program is gone while a pointer could not be followed. Key stays empty for window
// entries.
struct THandler {
    TEventKind Kind;
    QString Key;
    TProgramRun* Program;
    std::uint64_t Serial;
    std::thread::id Thread;
};

// Recursive: a handler's call may start and end nested programs that register or leave.
std::recursive_mutex HandlersMutex;
std::vector<THandler> Handlers;

void ForgetProgram(TProgramRun& program)
{
    const std::lock_guard lock(HandlersMutex);
    std::erase_if(Handlers, [&](const THandler& handler) { return handler.Program == &program; });
}

std::uint64_t Add(TEventKind kind, TProgramRun& program, const QString& key)
{
    static std::once_flag hooked;
    // The hook is in place before the first entry is added, so no entry can outlive its program
    // unnoticed. Further calls skip this.
    std::call_once(hooked, [] { TProgramRun::SetDestroyHook(&ForgetProgram); });
    const std::lock_guard lock(HandlersMutex);
    Handlers.push_back({kind, key, &program, program.Serial, std::this_thread::get_id()});
    return program.Serial;
}

// The caller must hold HandlersMutex. The pointers lead into the vector and become invalid once an
// entry is added or erased, so callers copy what they need before running a script.
std::vector<const THandler*> OfKind(TEventKind kind)
{
    std::vector<const THandler*> found;
    for (const THandler& handler : Handlers)
        if (handler.Kind == kind)
            found.push_back(&handler);
    return found;
}

// Calls function of the registered program, still there and of this thread, when it declares it.
// The lock is held meanwhile, so a program of another thread is not destroyed during the call.
void CallHandler(std::uint64_t serial, const QString& function, const std::vector<TVariant>& args,
                 bool closeMarkedWindows = false)
{
    const std::lock_guard lock(HandlersMutex);
    // A program with several entries is found by its first one, and that entry's thread decides
    // whether the call takes place.
    const auto handler = std::find_if(Handlers.begin(), Handlers.end(),
                                      [&](const THandler& h) { return h.Serial == serial; });
    if (handler == Handlers.end() || handler->Thread != std::this_thread::get_id())
        return;
    // The pointer is copied out because the call may register or remove programs, which would
    // invalidate the iterator.
    TProgramRun* program = handler->Program;
    if (!program->FuncExists(function))
        return;
    program->CallFunction(function, args);
    // Closing waits until the function has returned, so windows it marked are included and none
    // disappears while it runs.
    if (TScriptContext* context = closeMarkedWindows ? TScriptContext::Of(*program) : nullptr)
        context->Windows.CloseMarked();
}

class TNewValueHandlers : public INewValueScriptService {
public:
    std::vector<TNewValueRegistration> NewValueHandlers() override { return NewValueRegistrations(); }
};

}  // namespace

void AddJobDoneHandler(TProgramRun& program, const QString& key)
{
    Add(TEventKind::JobDone, program, key);
}

void AddNewValueHandler(TProgramRun& program, const QString& key)
{
    Add(TEventKind::NewValue, program, key);
}

std::uint64_t AddWindowEventProgram(TProgramRun& program)
{
    return Add(TEventKind::Window, program, {});
}

void CallWindowEvent(std::uint64_t program, const QString& function, const std::vector<TVariant>& args)
{
    CallHandler(program, function, args, true);
}

QStringList JobDoneHandlerKeys()
{
    const std::lock_guard lock(HandlersMutex);
    QStringList keys;
    for (const THandler* handler : OfKind(TEventKind::JobDone))
        keys.append(handler->Key);
    return keys;
}

void CallJobDoneHandler(int index, const QString& kind, const QString& name)
{
    std::uint64_t serial = 0;
    {
        const std::lock_guard lock(HandlersMutex);
        const std::vector<const THandler*> handlers = OfKind(TEventKind::JobDone);
        if (index < 0 || index >= int(handlers.size()))
            return;
        // The index counts entries of this kind only: with entries JobDone, NewValue, JobDone,
        // index 1 means the third. Only the serial leaves the locked block, and CallHandler checks
        // it again.
        serial = handlers[size_t(index)]->Serial;
    }
    CallHandler(serial, QStringLiteral("OnJobDone"), {kind, name});
}

std::vector<TNewValueRegistration> NewValueRegistrations()
{
    const std::lock_guard lock(HandlersMutex);
    std::vector<TNewValueRegistration> registrations;
    for (const THandler* handler : OfKind(TEventKind::NewValue)) {
        const std::uint64_t serial = handler->Serial;
        // The callback captures the serial, not the program, so it may be kept after the program
        // ends and then does nothing.
        registrations.push_back(
            {handler->Key, [serial](const QString& station, const QString& sensor, double value, double time, int kind) {
                 CallHandler(serial, QStringLiteral("OnNewValue"),
                             {station, sensor, value, TVariant::FromDate(time), std::int32_t(kind)});
             }});
    }
    return registrations;
}

void RegisterNewValueHandlers(bool on)
{
    // Static, because the service is given its address and may use it long after this function
    // returns.
    static TNewValueHandlers handlers;
    TService<INewValueScriptService>::Register(on ? &handlers : nullptr);
}
