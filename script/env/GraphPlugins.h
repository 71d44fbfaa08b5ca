#pragma once

// The graph window's plug-in scripts: graph and export plug-ins run with the window's context
// variables; import plug-ins convert a chosen file. A graph or export plug-in that leaves a script
// window or timer running stays attached to the window and hears its events. Failures and a
// non-empty result are shown to the user.

#include "graph/window/PluginMenus.h"
#include "script/env/PluginRuns.h"

class TScriptContext;

class TGraphPluginService : public IGraphPluginService {
public:
    void RunPlugin(TPluginKind kind, const QString& scriptFile, const TGraphPluginContext& context) override;
    QString RunImportPlugin(const QString& scriptFile, const QString& importFile, int workspace,
                            const QString& sensor) override;
};

// The variables a graph (pkGraph) or export (pkExport) plug-in gets from its window:
// _STARTTIME, _ENDTIME, _SENSORCOUNT, _WORKSPACE, _STATION1, _SENSOR1, in a multigraph _STATIONi
// and _SENSORi of every curve; graph plug-ins also the y range and the rulers (in a multigraph
// every curve's colour and y range and _CURRENTSENSOR); export plug-ins the chosen _EXPORTFILE or
// _EXPORTPATH.
TScriptVariables GraphPluginVariables(TPluginKind kind, const TGraphPluginContext& context);

// The selection of the context's graph window written into its variables as a graph plug-in gets
// them: period, _SENSORCOUNT, every curve's _STATIONi and _SENSORi, and the rulers. The script
// editor does this before a run; nothing without a graph window.
void ExportGraphSelection(TScriptContext& context);
