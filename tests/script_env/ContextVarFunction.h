#pragma once

// A test family with one function, ContextVar(name), that reads a variable of the running
// program's script context, so scripts can show what their host set; "#GRAPHWINDOW" tells whether
// the context belongs to a graph window.

#include "script/engine/runtime/InternalFunctions.h"
#include "script/env/ScriptContext.h"
#include "script/env/ScriptRegistration.h"

#include <atomic>
#include <mutex>

inline std::atomic<int> ContextVarFamilyCalls{0};

inline void RegisterContextVarFunction()
{
    ++ContextVarFamilyCalls;
    RegisterInternalFunction(std::make_shared<TLambdaFunction>([](TProgramInfo& info) {
                                 const TScriptContext* context = TScriptContext::Of(info.Run());
                                 const QString name = info.ReadVar("name").ToString();
                                 if (context != nullptr && name == QLatin1String("#GRAPHWINDOW"))
                                     info.SetResult(context->GraphWindow.data() != nullptr);
                                 else
                                     info.SetResult(context != nullptr ? context->GetVariable(name) : TVariant());
                             }),
                             "ContextVar", {"name", "String"}, "Variant");
}

inline void AddContextVarFamily()
{
    static std::once_flag once;
    std::call_once(once, [] { AddScriptFunctionFamily(RegisterContextVarFunction); });
}
