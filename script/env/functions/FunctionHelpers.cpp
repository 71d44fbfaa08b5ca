/*
 * Gives the script function families their common ground: registering a table of functions,
 * reading arguments by parameter name, reaching the run's context and reporting errors. It also
 * carries work over to the user-interface thread and lends the script's painter to graph code.
 * Errors either are added, and the script goes on, or are raised and end the run.
 */
#include "script/env/functions/FunctionHelpers.h"

#include "graph/draw/PainterCanvas.h"
#include "script/engine/runtime/ProgramRun.h"

#include <exception>
#include <memory>
#include <stdexcept>

void RegisterFunctionTable(std::span<const TScriptFunctionEntry> table)
{
    for (const TScriptFunctionEntry& entry : table) {
        // Each body, a plain function pointer, gets a function object of its own; an empty result
        // type makes it a procedure.
        RegisterInternalFunction(std::make_shared<TPlainFunction>(entry.Body),
                                 QString::fromLatin1(entry.Name), entry.Params,
                                 QString::fromLatin1(entry.ResultType));
    }
}

QString ArgText(const TProgramInfo& info, const char* name)
{
    return info.ReadVar(QString::fromLatin1(name)).ToString();
}

double ArgFloat(const TProgramInfo& info, const char* name)
{
    return info.ReadVar(QString::fromLatin1(name)).ToFloat();
}

int ArgInt(const TProgramInfo& info, const char* name)
{
    return info.ReadVar(QString::fromLatin1(name)).ToInt();
}

bool ArgBool(const TProgramInfo& info, const char* name)
{
    return info.ReadVar(QString::fromLatin1(name)).ToBool();
}

QColor ArgColor(const TProgramInfo& info, const char* name)
{
    const TVariant value = info.ReadVar(QString::fromLatin1(name));
    // The kind is tested before the number, so the text "255" is looked up as a colour name, while
    // the number 255 (0x0000FF) is red.
    if (value.Kind() == TVarKind::String) {
        return ScriptColorFromName(value.ToString());
    }
    if (value.IsNumeric()) {
        return ScriptColorFromNumber(static_cast<long long>(value.ToFloat()));
    }
    return ScriptColorFromNumber(0);
}

TScriptContext& ContextOf(const TProgramInfo& info)
{
    TScriptContext* context = TScriptContext::Of(info.Run());
    if (context == nullptr) {
        throw std::runtime_error("The script runs without a script context");
    }
    return *context;
}

TScriptDrawing& DrawingOf(const TProgramInfo& info)
{
    TScriptContext& context = ContextOf(info);
    // Copied at each call, so a change of the setting takes effect with the next drawing function.
    context.Drawing.YUp = context.Curves.YUp;
    return context.Drawing;
}

void AddRuntimeError(const TProgramInfo& info, const QString& text)
{
    if (!info.CallPos().IsNull()) {
        info.Run().Msgs().AddRuntimeError(info.CallPos(), text);
    } else {
        info.Run().Msgs().AddError(text);
    }
}

void RaiseRuntimeError(const TProgramInfo& info, const QString& text)
{
    // The function is declared noreturn, so both raising calls have to leave by an exception.
    if (!info.CallPos().IsNull()) {
        info.Run().Msgs().RaiseRuntimeError(info.CallPos(), text);
    }
    info.Run().Msgs().RaiseError(text);
}

bool RunIsUnattended(const TProgramInfo& info)
{
    // Asks for the context without ContextOf, so a run that has none gets an answer here instead
    // of an exception.
    const TScriptContext* context = TScriptContext::Of(info.Run());
    return info.Run().Unattended || (context != nullptr && context->Unattended);
}

void OnWindows(TProgramInfo& info, const std::function<void(TScriptContext&)>& work)
{
    if (RunIsUnattended(info)) {
        return;
    }
    TScriptContext& context = ContextOf(info);
    // Has to be called before the switch below, while still on the thread that runs the script.
    context.Windows.NoteScriptThread();
    // An exception from work is caught in the user-interface thread, kept here and thrown again on
    // the calling side. The lambda holds references to locals, so the call must have finished
    // before error is tested.
    std::exception_ptr error;
    InUserInterfaceThread([&] {
        try {
            work(context);
        } catch (...) {
            error = std::current_exception();
        }
    });
    if (!error) {
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const EScriptMenuError& menuError) {
        // Only menu errors become script errors with a position; any other exception passes on
        // unchanged to the caller.
        RaiseRuntimeError(info, QString::fromStdString(menuError.what()));
    }
}

void OnGraphCanvas(TScriptDrawing& drawing, const std::function<void(TGraphCanvas&)>& paint)
{
    QPainter& painter = drawing.Painter();
    painter.save();
    // The canvas brings its own mapping, so a transformation left on the painter would be applied
    // on top of it.
    painter.resetTransform();
    {
        // The inner block ends the canvas before restore puts the script's painter state back.
        TPainterCanvas canvas(painter, TTargetKind::Bitmap, TGraphDrawOptions());
        canvas.SetMapping(drawing.Mapping());
        paint(canvas);
    }
    painter.restore();
}
