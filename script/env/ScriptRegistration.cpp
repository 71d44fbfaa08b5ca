/*
 * Collects registration functions and runs them once per process, engine libraries first. A single
 * state object holds the list, the done flag and the mutex guarding both, so a family is run
 * either by RegisterScriptFunctions or, when it comes later, by the call that adds it.
 */
#include "script/env/ScriptRegistration.h"

#include "script/engine/hostlib/HostLibrary.h"
#include "script/engine/library/EngineLibraries.h"

#include <mutex>
#include <vector>

namespace {

// The engine's own libraries, registered before the system's families.
const TScriptFunctionFamily EngineLibraries[] = {RegisterEngineLibraries, RegisterHostLibraryFunctions};

struct TRegistrationState {
    std::mutex Mutex;
    std::vector<TScriptFunctionFamily> Families;
    bool Registered = false;
};

TRegistrationState& State()
{
    // Created on first use, so families can add themselves during static initialization of other
    // sources, whatever the order.
    static TRegistrationState state;
    return state;
}

} // namespace

void AddScriptFunctionFamily(TScriptFunctionFamily family)
{
    TRegistrationState& state = State();
    const std::lock_guard lock(state.Mutex);
    state.Families.push_back(family);
    if (state.Registered) {
        // Runs with the mutex held, and the mutex is not recursive: a family must not call back
        // into the functions here.
        family();
    }
}

void RegisterScriptFunctions()
{
    TRegistrationState& state = State();
    const std::lock_guard lock(state.Mutex);
    if (state.Registered) {
        return;
    }
    for (TScriptFunctionFamily library : EngineLibraries) {
        library();
    }
    for (TScriptFunctionFamily family : state.Families) {
        family();
    }
    // Set last and under the lock, so a thread that sees true can rely on every family having run.
    state.Registered = true;
}

bool ScriptFunctionsRegistered()
{
    TRegistrationState& state = State();
    const std::lock_guard lock(state.Mutex);
    return state.Registered;
}
