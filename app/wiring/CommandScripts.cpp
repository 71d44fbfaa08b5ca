/*
 * Runs scripts for the command interface. A remote request's text goes through RunScriptText and
 * hands its result text and messages back to the caller; an alive script runs from its file with
 * named variables, and a failed run leaves a line in the program log.
 */
#include "app/wiring/CommandScripts.h"

#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "script/env/PluginRuns.h"
#include "script/env/ScriptRuns.h"

namespace {

TVariant ScriptValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::Int)
        return TVariant(std::int32_t(value.toInt()));
    return TVariant(value.toString());
}

}  // namespace

void TCommandScripts::RunRemoteScript(const QString& text, QString& result, QStringList& messages)
{
    TScriptRunResult run;
    RunScriptText({1, WorkspacePaths[1], nullptr}, text, messages, run);
    result = run.Text;
}

void TCommandScripts::RunAliveScript(const QString& file, const TScriptVariableList& variables)
{
    TPluginScript script{file, QStringLiteral("Alive"), 0, {}, true};
    for (const auto& [name, value] : variables)
        script.Variables.emplace_back(name, ScriptValue(value));
    QStringList messages;
    QString result;
    if (!RunPluginScript(script, messages, result))
        LogProgramLine(QStringLiteral("%1: %2").arg(file, messages.join(QStringLiteral("; "))));
}

void RegisterCommandScripts(bool on)
{
    static TCommandScripts scripts;
    TService<ICommandScriptService>::Register(on ? &scripts : nullptr);
}
