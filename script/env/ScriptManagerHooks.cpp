/*
 * Connects the engine's error texts and system function calls to the script manager. One sink
 * pointer switches both hooks: while it is set, the engine asks ScriptErrorSuffix for the end of
 * an error text and reports cursor count changes to TraceCall, which formats a line and hands it
 * to the sink.
 */
#include "script/env/ScriptManagerHooks.h"

#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"
#include "core/series/SensorDataUnit.h"
#include "script/engine/base/Msgs.h"
#include "script/engine/runtime/InternalFunctions.h"
#include "script/engine/runtime/ProgramRun.h"
#include "script/env/ScriptContext.h"

#include <atomic>

namespace {

// Atomic because scripts in other threads may read it while the manager sets or clears it.
std::atomic<TScriptTraceSink> TraceSink{nullptr};

int OpenSensorCursors() { return OpenBinSensorDataCount.load(); }

void TraceCall(const TProgramRun& caller, const QString& function, int before, int after, int line)
{
    // Loaded once, so the pointer tested is the pointer called even when another thread clears it
    // in between.
    if (const TScriptTraceSink sink = TraceSink.load())
        sink(ScriptTraceLine(QDateTime::currentDateTime(), caller.ProgramName, function, before, after, line));
}

// Lives as long as the process, since the engine is given its address.
const TInternalCallWatch CursorWatch{&OpenSensorCursors, &TraceCall};

}  // namespace

void SetScriptManagerHooks(TScriptTraceSink sink)
{
    // The sink is stored before the watch is installed, so the first watched call finds it.
    TraceSink.store(sink);
    SetErrorSuffixHook(sink != nullptr ? &ScriptErrorSuffix : nullptr);
    SetInternalCallWatch(sink != nullptr ? &CursorWatch : nullptr);
}

QString ScriptErrorSuffix(const TProgram* program)
{
    // The cast gives null both for a program without a context and for one with another kind of
    // context.
    const auto* context = program != nullptr ? dynamic_cast<const TScriptContext*>(program->GetContext()) : nullptr;
    if (context == nullptr)
        return {};
    return QStringLiteral(" [") + context->CurrentStation + QLatin1Char('/') + context->CurrentSensor +
           QLatin1Char(']');
}

QString ScriptTraceLine(const QDateTime& now, const QString& programName, const QString& function, int before,
                        int after, int line)
{
    return QStringLiteral("%1: %2/%3: Open DBs: %4 --> %5 Line: %6")
        .arg(FormatSettings().Locale.toString(now, DisplayDateFormat() + QLatin1Char(' ') +
                                                       LongTimeFormatWithoutZone(FormatSettings().Locale)),
             programName, function)
        .arg(before)
        .arg(after)
        .arg(line);
}
