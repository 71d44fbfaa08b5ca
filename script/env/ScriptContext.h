#pragma once

// The context of one script run: the workspace it works in, the graph window it belongs to (if
// any), the folder its include directives are resolved against, its script variables and format
// settings. Programs hold it through a shared reference (TProgram::SetContext), so it lives as
// long as the last program or caller that uses it.

#include "script/engine/base/Variant.h"
#include "script/engine/library/ScriptFormats.h"
#include "script/engine/tree/ProgramContext.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <utility>
#include <vector>

class TProgramRun;

class TScriptContext : public TProgramContext {
public:
    // scriptFolder gets a closing "/" when it has none.
    TScriptContext(int workspaceNumber, const QString& workspacePath, QObject* graphWindow,
                   const QString& scriptFolder);

    // The context attached to a run's program, or null.
    static TScriptContext* Of(const TProgramRun& run);

    int WorkspaceNumber;
    QString WorkspacePath;
    QPointer<QObject> GraphWindow;
    QString ScriptFolder;
    // Nobody can answer dialogs in this run (web requests, jobs without a window).
    bool Unattended = false;

    // Format settings of the conversion functions ("_DECIMALSEPARATOR", "_VALUEFORMAT",
    // "_DATEFORMAT", "_TIMEFORMAT"): the system's at creation, "0.00" for values.
    TScriptFormats Formats = TScriptFormats::Initial();

    // Script variables, stored under their upper-cased names in the order first set.
    void SetVariable(const QString& name, const TVariant& value);
    TVariant GetVariable(const QString& name) const;  // Unassigned when there is none
    int IndexOfVariable(const QString& name) const;   // -1 when there is none
    TVariant GetVariableByIndex(int index) const;
    void DeleteVariable(const QString& name);
    void ClearVariables() { Variables.clear(); }

private:
    std::vector<std::pair<QString, TVariant>> Variables;
};
