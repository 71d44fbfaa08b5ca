#pragma once

// What every family of the system's script functions shares: a table entry per function, reading
// arguments by name, the run's script context and the two ways of reporting an error.

#include "script/engine/runtime/InternalFunctions.h"
#include "script/env/ScriptContext.h"
#include "script/env/ScriptWindows.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <span>

class TGraphCanvas;

using TFunctionBody = void (*)(TProgramInfo& info);

// One script function: name, parameter name/type pairs, result type (empty for a procedure).
struct TScriptFunctionEntry {
    const char* Name;
    QStringList Params;
    const char* ResultType;
    TFunctionBody Body;
};

void RegisterFunctionTable(std::span<const TScriptFunctionEntry> table);

QString ArgText(const TProgramInfo& info, const char* name);
double ArgFloat(const TProgramInfo& info, const char* name);
int ArgInt(const TProgramInfo& info, const char* name);
bool ArgBool(const TProgramInfo& info, const char* name);
// A colour argument: a colour name, or a number 0x00BBGGRR; anything else black.
QColor ArgColor(const TProgramInfo& info, const char* name);
// Whether the call wrote the parameter at index (counted from 0).
inline bool HasArg(const TProgramInfo& info, int index)
{
    return info.ArgCount() > index;
}

// The context of the run; a run without one (a bare engine) is a host error.
TScriptContext& ContextOf(const TProgramInfo& info);
// The run's drawing state, with the context's y-up setting in force.
TScriptDrawing& DrawingOf(const TProgramInfo& info);

// A run-time error the script goes on after, at the line of the call (without a position when
// host code made the call).
void AddRuntimeError(const TProgramInfo& info, const QString& text);
// A run-time error that ends the run.
[[noreturn]] void RaiseRuntimeError(const TProgramInfo& info, const QString& text);

// Whether nobody watches the run (a web page, a job without a window). Such a run opens and
// changes no window, answers no dialog and draws no page on screen or paper: the one check every
// function family asks before it goes to the desktop.
bool RunIsUnattended(const TProgramInfo& info);

// Runs work on the windows of the desktop (the context's own, graph windows, the desktop's
// programs) in the user-interface thread; a window error raised there reaches the script as a
// run-time error. An unattended run skips work: it opens and changes no window.
void OnWindows(TProgramInfo& info, const std::function<void(TScriptContext&)>& work);

// Paints with a graph painter on the open picture in its logical mapping; the painter's pen,
// brush and font stay as the script set them.
void OnGraphCanvas(TScriptDrawing& drawing, const std::function<void(TGraphCanvas&)>& paint);
