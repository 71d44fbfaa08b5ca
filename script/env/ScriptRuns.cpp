#include "script/env/ScriptRuns.h"

#include "core/base/ProgramOptionsLock.h"
#include "script/engine/adapter/HtmlAdapter.h"
#include "script/engine/classes/ClassesLib.h"
#include "script/engine/hostlib/HostPaths.h"
#include "script/engine/runtime/InternalFunctions.h"
#include "script/env/ScriptIncludes.h"
#include "script/env/ScriptRegistration.h"
#include "script/env/ScriptScrambler.h"

#include <QFileInfo>

namespace {

// The template adapter with its output procedures bound: Send appends the text of its argument
// to the running program's result, SendLn the same and CR LF.
class TScriptHtmlAdapter : public TvsHtmlAdapter {
public:
    std::unique_ptr<TSymbolTable> GetUnitTable(TSymbolTable* systemTable, TSymbolTable* unitTable) override
    {
        auto table = TvsHtmlAdapter::GetUnitTable(systemTable, unitTable);
        const std::pair<const char*, IExecutable*> procedures[] = {{"Send", &Send}, {"SendLn", &SendLn}};
        for (const auto& [name, executable] : procedures) {
            if (auto* procedure = dynamic_cast<TFuncSymbol*>(table->FindLocal(QString::fromLatin1(name)))) {
                procedure->Executable = executable;
            }
        }
        return table;
    }

private:
    static void Append(TProgramInfo& info, const QString& end)
    {
        info.Run().AppendOutput(info.ReadVar(QStringLiteral("s")).ToString() + end);
    }
    TLambdaFunction Send{[](TProgramInfo& info) { Append(info, {}); }};
    TLambdaFunction SendLn{[](TProgramInfo& info) { Append(info, QStringLiteral("\r\n")); }};
};

// The one template adapter of the process. It keeps no state of a compilation, so engines of
// several threads may use it at the same time.
TvsHtmlAdapter& ScriptHtmlAdapter()
{
    static TScriptHtmlAdapter adapter;
    return adapter;
}

// An engine with the units every system script may use: the class library "Classes".
class TSystemScriptEngine : public TScriptEngine {
public:
    TSystemScriptEngine() : Classes(AttachClassesLib(*this)) {}

private:
    std::unique_ptr<TvsClassesLib> Classes;
};

// A text with "<%" anywhere is a template page; the engine's adapter follows each text. A
// template page writes through Send and SendLn only: with the adapter, "StdOut" and its Print
// are not loaded.
void ChooseAdapter(TScriptEngine& engine, const QString& text)
{
    TvsHtmlAdapter& adapter = ScriptHtmlAdapter();
    if (text.contains(QLatin1String("<%"))) {
        engine.AddUnit(&adapter);
        engine.SetAdapter(&adapter);
    } else {
        engine.RemoveUnit(&adapter);
        if (engine.Adapter() != nullptr) {
            engine.SetAdapter(nullptr);
        }
    }
}

QString WithClosingSlash(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))) {
        return folder;
    }
    return folder + QLatin1Char('/');
}

bool Failed(const TMsgs& msgs)
{
    return msgs.HasErrors() || msgs.HasSyntaxErrors() || msgs.HasRuntimeErrors();
}

void EndPendingOutput(TProgramRun& program)
{
    TScriptContext* context = TScriptContext::Of(program);
    if (context != nullptr) {
        // A page or picture the script did not end is still printed or saved (or its bytes dropped)
        // with the run.
        EndScriptPage(*context);
        const QString pageError = context->Drawing.TakeDeviceError();
        QString pictureError;
        context->Drawing.EndPicture(pictureError);
        for (const QString& error : {pageError, pictureError}) {
            if (!error.isEmpty()) {
                program.Msgs().AddError(error);
            }
        }
    }
    if (IScriptOutputService* output = ScriptOutputService::Get(); output != nullptr && context != nullptr) {
        output->EndPendingOutput(*context);
    }
}

} // namespace

std::unique_ptr<TScriptEngine> CreateScriptEngine()
{
    return std::make_unique<TSystemScriptEngine>();
}

std::unique_ptr<TProgramRun> CompileScript(const TScriptSite& site, const QString& source, QStringList* messages,
                                           TScriptEngine& engine, std::shared_ptr<TScriptContext> context,
                                           const QString& scriptFolder)
{
    const QString base = WithClosingSlash(!scriptFolder.isEmpty() ? scriptFolder
                                          : context            ? context->ScriptFolder
                                                               : QString());
    RegisterScriptFunctions();
    QString text = source;
    if (QString error; !ExpandScriptIncludes(text, base, error)) {
        if (messages != nullptr) {
            messages->append(error);
        }
        return nullptr;
    }
    ChooseAdapter(engine, text);
    std::unique_ptr<TProgramRun> program = engine.Compile(text);
    if (!context) {
        context = std::make_shared<TScriptContext>(site.Workspace, site.WorkspacePath, site.GraphWindow, base);
    }
    program->WorkspaceNumber = context->WorkspaceNumber;
    program->WorkspacePath = context->WorkspacePath;
    program->Unattended = context->Unattended;
    program->GraphicPages = &context->Pages;
    program->Program().SetContext(std::move(context));
    if (messages != nullptr && program->Msgs().HasSyntaxErrors()) {
        messages->append(program->Msgs().DisplayLines());
    }
    return program;
}

void CheckScriptSyntax(const TScriptSite& site, const QString& source, QStringList& messages,
                       const QString& scriptFolder)
{
    const std::unique_ptr<TScriptEngine> engine = CreateScriptEngine();
    auto context = std::make_shared<TScriptContext>(site.Workspace, site.WorkspacePath, site.GraphWindow, scriptFolder);
    const std::unique_ptr<TProgramRun> program =
        CompileScript({site.Workspace, site.WorkspacePath, nullptr}, source, &messages, *engine, std::move(context));
    // The check's only outcome is its messages: a compile without errors shows its warnings,
    // which a run passes over.
    if (program && !program->Msgs().HasSyntaxErrors()) {
        messages.append(program->Msgs().DisplayLines());
    }
}

bool ExecuteScriptProgram(TProgramRun& program, QStringList* messages, bool keepOutputOpen,
                          std::chrono::milliseconds timeout, QString& resultText)
{
    // A page or a job runs its script in its own thread: the whole run reads one state of the options.
    const TOperationOptions options;
    program.ExecuteWithin(timeout);
    resultText = program.Result() != nullptr ? program.Result()->GetText() : QString();
    if (!keepOutputOpen) {
        EndPendingOutput(program);
    }
    const TMsgs& msgs = program.Msgs();
    if (messages != nullptr && (msgs.HasRuntimeErrors() || msgs.HasErrors())) {
        messages->append(msgs.DisplayLines());
    }
    return !Failed(msgs);
}

bool RunScriptText(const TScriptSite& site, const QString& source, QStringList& messages, TScriptRunResult& result,
                   const TScriptRunOptions& options)
{
    std::unique_ptr<TScriptEngine> engine = CreateScriptEngine();
    std::unique_ptr<TProgramRun> program;
    try {
        auto context = options.Context ? options.Context
                                       : std::make_shared<TScriptContext>(site.Workspace, site.WorkspacePath,
                                                                          site.GraphWindow, QString());
        program = CompileScript(site, PlainScriptText(source), &messages, *engine, std::move(context));
        if (!program || !messages.isEmpty()) {
            return false;
        }
        if (!options.FileName.isEmpty()) {
            program->ProgramName = ExtractFileName(options.FileName);
            program->ProgramFile = ExtractFilePath(options.FileName);
            program->ProgramKind = QStringLiteral("ExecScript");
        }
        program->ParentProgram = options.CallingProgram;
        program->CurrentFolder = options.CurrentFolder;
        const bool succeeded =
            ExecuteScriptProgram(*program, &messages, options.KeepOutputOpen, options.Timeout, result.Text);
        if (auto* text = dynamic_cast<TStringResult*>(program->Result())) {
            result.ContentType = text->ContentType;
        }
        result.Stopped = program->WasStopped();
        KeepProgramWithWindows(program, engine);
        return succeeded;
    } catch (const std::exception& error) {
        messages.append(QString::fromStdString(error.what()));
        return false;
    }
}

bool RunScriptFile(const TScriptSite& site, const QString& fileName, QStringList& messages,
                   TScriptRunResult& result, const TScriptRunOptions& options)
{
    QString text;
    if (!ReadScriptLines(LocalFilePath(fileName, {}), text)) {
        messages.append(QStringLiteral("Cannot open file %1").arg(fileName));
        return false;
    }
    return RunScriptText(site, text, messages, result, options);
}
