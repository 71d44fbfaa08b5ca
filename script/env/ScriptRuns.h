#pragma once

// Every script of the system reaches the engine through these routines: the system's functions
// are registered once, include directives expanded, a text containing "<%" compiled as an HTML
// template, a TScriptContext attached to the program, the program executed with its time-out,
// and compile and run-time messages handed back as display lines in the caller's list.
//
// A run belongs to the thread that calls these routines; several threads may run scripts at once.

#include "core/base/ServiceRegistry.h"
#include "script/engine/runtime/ScriptEngine.h"
#include "script/env/ScriptContext.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

// Where a script runs: the workspace and the graph window it belongs to (none for most runs).
struct TScriptSite {
    int Workspace = 0;
    QString WorkspacePath;
    QObject* GraphWindow = nullptr;
};

// Ends the drawing output a run left pending (a page, an image destination); registered by the
// drawing functions.
class IScriptOutputService {
public:
    virtual ~IScriptOutputService() = default;
    virtual void EndPendingOutput(TScriptContext& context) = 0;
};
using ScriptOutputService = TService<IScriptOutputService>;

// An engine with the units every run of the system has.
std::unique_ptr<TScriptEngine> CreateScriptEngine();

// The compiled program with context attached (the given one, else a new one for the site), also
// when it has errors; with errors of syntax every message of the compile is added to messages.
// None when an include directive failed (its error line is added). The include base is
// scriptFolder when given, else the context's script folder.
std::unique_ptr<TProgramRun> CompileScript(const TScriptSite& site, const QString& source, QStringList* messages,
                                           TScriptEngine& engine, std::shared_ptr<TScriptContext> context = {},
                                           const QString& scriptFolder = {});

// The script editor's syntax check: messages is its outcome.
void CheckScriptSyntax(const TScriptSite& site, const QString& source, QStringList& messages,
                       const QString& scriptFolder);

// Runs the program's main block (timeoutSeconds 0: the engine configuration's time-out). The
// result text is what the script produced, also when it failed; every message of a failed run is
// added to messages. True when the run ended without errors.
bool ExecuteScriptProgram(TProgramRun& program, QStringList* messages, bool keepOutputOpen,
                          std::chrono::milliseconds timeout, QString& resultText);
inline bool ExecuteScriptProgram(TProgramRun& program, QStringList* messages, bool keepOutputOpen,
                                 int timeoutSeconds, QString& resultText)
{
    return ExecuteScriptProgram(program, messages, keepOutputOpen, std::chrono::seconds(timeoutSeconds),
                                resultText);
}

// What a text run may be given beyond its site.
struct TScriptRunOptions {
    std::shared_ptr<TScriptContext> Context; // none: a new one for the site
    bool KeepOutputOpen = false;
    QString FileName;                        // the file the text came from, for the script manager
    TProgramRun* CallingProgram = nullptr;
    std::chrono::milliseconds Timeout{0}; // 0: the engine configuration's time-out
    QString CurrentFolder;                // relative file names start here (empty: the process's folder)
};

struct TScriptRunResult {
    QString Text;
    QString ContentType;
    bool Stopped = false; // a stop (its time-out, the script manager) ended the run
};

// Compiles and, when the list is empty after compiling, runs a text. True only when it compiled
// and ran without errors; every failure leaves its message in messages.
bool RunScriptText(const TScriptSite& site, const QString& source, QStringList& messages, TScriptRunResult& result,
                   const TScriptRunOptions& options = {});

// RunScriptText on a file's lines. A file that cannot be read is a failure with its message.
bool RunScriptFile(const TScriptSite& site, const QString& fileName, QStringList& messages,
                   TScriptRunResult& result, const TScriptRunOptions& options = {});
