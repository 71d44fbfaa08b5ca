#include "script/env/ScriptContext.h"

#include "script/engine/runtime/ProgramRun.h"

TScriptContext::TScriptContext(int workspaceNumber, const QString& workspacePath, QObject* graphWindow,
                               const QString& scriptFolder)
    : WorkspaceNumber(workspaceNumber), WorkspacePath(workspacePath), GraphWindow(graphWindow),
      ScriptFolder(scriptFolder)
{
    if (!ScriptFolder.isEmpty() && !ScriptFolder.endsWith(QLatin1Char('/')) &&
        !ScriptFolder.endsWith(QLatin1Char('\\'))) {
        ScriptFolder += QLatin1Char('/');
    }
}

TScriptContext* TScriptContext::Of(const TProgramRun& run)
{
    return dynamic_cast<TScriptContext*>(run.Program().GetContext());
}

void TScriptContext::SetVariable(const QString& name, const TVariant& value)
{
    if (const int index = IndexOfVariable(name); index >= 0) {
        Variables[size_t(index)].second = value;
    } else {
        Variables.emplace_back(name.toUpper(), value);
    }
}

TVariant TScriptContext::GetVariable(const QString& name) const
{
    return GetVariableByIndex(IndexOfVariable(name));
}

int TScriptContext::IndexOfVariable(const QString& name) const
{
    const QString key = name.toUpper();
    for (size_t i = 0; i < Variables.size(); ++i) {
        if (Variables[i].first == key) {
            return int(i);
        }
    }
    return -1;
}

TVariant TScriptContext::GetVariableByIndex(int index) const
{
    return index >= 0 && size_t(index) < Variables.size() ? Variables[size_t(index)].second : TVariant();
}

void TScriptContext::DeleteVariable(const QString& name)
{
    if (const int index = IndexOfVariable(name); index >= 0) {
        Variables.erase(Variables.begin() + index);
    }
}
