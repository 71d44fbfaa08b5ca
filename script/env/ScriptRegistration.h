#pragma once

// The system's script functions are registered once per process, before the first script is
// compiled: first the engine's own libraries, then every family of system functions that has
// added itself. Registration is guarded, so the first compiles of the user-interface thread and
// of web or job threads register exactly once.

// A family registers its functions with RegisterInternalFunction.
using TScriptFunctionFamily = void (*)();

// Adds a family (at start-up, before scripts run). A family added after the registration is
// registered at once, so none is lost.
void AddScriptFunctionFamily(TScriptFunctionFamily family);

// Registers the libraries and families unless that was done; safe from any thread.
void RegisterScriptFunctions();
bool ScriptFunctionsRegistered();
