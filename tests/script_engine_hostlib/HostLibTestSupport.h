#pragma once

#include "script/engine/hostlib/HostLibrary.h"
#include "script/engine/runtime/ScriptEngine.h"

#include <QString>
#include <mutex>

// The host library registered once for the whole test program, as the program does at start.
inline void EnsureHostLibrary()
{
    static std::once_flag once;
    std::call_once(once, RegisterHostLibraryFunctions);
}

struct TScriptOutcome {
    QString Output;
    QString Messages;
};

// Compiles and runs text with the run's current folder set to folder.
inline TScriptOutcome RunScript(const QString& text, const QString& folder = {}, bool unattended = false)
{
    EnsureHostLibrary();
    TScriptEngine engine;
    auto run = engine.Compile(text);
    run->CurrentFolder = folder;
    run->Unattended = unattended;
    run->Execute();
    return {run->Result() != nullptr ? run->Result()->GetText() : QString(),
            run->Msgs().DisplayLines().join(QLatin1Char('|'))};
}
