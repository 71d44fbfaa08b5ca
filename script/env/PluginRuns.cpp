/*
 * Runs one plug-in script from file to result, and supplies the variables for plug-ins started
 * from the tree. RunPluginScript reads the text, prepares a context, compiles, labels the program
 * and executes it. Afterwards the program ends in one of three ways: the debugger is told and it
 * is freed, its open windows keep it alive, or it is freed on return. Messages collect in the
 * caller's list along the way.
 */
#include "script/env/PluginRuns.h"

#include "core/base/ProgramState.h"
#include "core/stations/StationTree.h"
#include "script/engine/hostlib/HostPaths.h"
#include "script/env/ScriptIncludes.h"
#include "script/env/ScriptRuns.h"
#include "script/env/ScriptScrambler.h"

bool RunPluginScript(const TPluginScript& plugin, QStringList& messages, QString& resultText)
{
    QString text;
    if (!ReadScriptLines(plugin.File, text)) {
        messages.append(QStringLiteral("Cannot open file %1").arg(plugin.File));
        return false;
    }
    // The check guards the array index; a plug-in without a valid workspace runs with an empty
    // workspace path.
    const QString workspacePath = ValidWorkspace(plugin.Workspace) ? WorkspacePaths[size_t(plugin.Workspace)]
                                                                           : QString();
    auto context = std::make_shared<TScriptContext>(plugin.Workspace, workspacePath, plugin.GraphWindow,
                                                    ExtractFilePath(plugin.File));
    // From here to the compile the context is filled in: it is moved into CompileScript, so
    // variables, page and current sensor must be set before that call.
    context->Unattended = plugin.Unattended;
    if (plugin.GraphSurface) {
        context->PageOutput.GraphSurface = plugin.GraphSurface;
        context->Drawing.UseGraphWindowPage();
    }
    for (const auto& [name, value] : plugin.Variables) {
        context->SetVariable(name, value);
    }
    if (!plugin.Station.isEmpty() && !plugin.Sensor.isEmpty()) {
        QString ignored; // a sensor that cannot be opened leaves no current sensor, as SetSensor would
        context->SelectSensor(plugin.Station, plugin.Sensor, -1, ignored);
    }
    // Declared before program, so that on return the program is destroyed first and its engine
    // after it.
    std::unique_ptr<TScriptEngine> engine = CreateScriptEngine();
    std::unique_ptr<TProgramRun> program;
    try {
        program = CompileScript({plugin.Workspace, workspacePath, nullptr}, PlainScriptText(text), &messages, *engine,
                                std::move(context));
    } catch (const std::exception& error) {
        messages.append(QString::fromStdString(error.what()));
    }
    // Any message stops the plug-in here, even when a program was produced, so the list has to be
    // empty when this function is called.
    if (!program || !messages.isEmpty()) {
        return false;
    }
    program->ProgramName = ExtractFileName(plugin.File);
    program->ProgramFile = ExtractFilePath(plugin.File);
    program->ProgramKind = QStringLiteral("Plugin");
    program->ProgramKindInfo = plugin.KindInfo;
    IPluginDebugService* debugger = plugin.Debuggable ? PluginDebugService::Get() : nullptr;
    // Must come before the run starts. The answer is remembered, because a run the debugger took
    // has to be reported back as ended and is not offered to the windows.
    const bool debugged = debugger != nullptr && debugger->AttachPluginRun(plugin.File, *program);
    const bool succeeded = ExecuteScriptProgram(*program, &messages, false, 0, resultText);
    if (debugged) {
        debugger->PluginRunEnded(*program);
    } else {
        // The reference is taken first because KeepProgramWithWindows may empty program; an empty
        // pointer afterwards means the run lives on, and KeptAlive then gets it through this
        // reference.
        TProgramRun& run = *program;
        KeepProgramWithWindows(program, engine);
        if (!program && plugin.KeptAlive)
            plugin.KeptAlive(run);
    }
    return succeeded;
}

QString TreePluginKind(int level)
{
    static const char* const kinds[] = {"Workspace", "Region", "Station", "Sensor"};
    return level >= 0 && level < 4 ? QString::fromLatin1(kinds[level]) : QString();
}

TScriptVariables TreePluginVariables(int workspace, const QString& workspaceName, const TTreeNode* node, int level)
{
    TScriptVariables variables{{QStringLiteral("_WORKSPACE"), QString::number(workspace)},
                               {QStringLiteral("_WORKSPACENAME"), workspaceName}};
    // The node of each level from the workspace down: [1] region, [2] station, [3] sensor.
    const TTreeNode* path[4] = {};
    // Climbs from the node to the root: for a sensor at level 3, path[3] is the node, path[2] its
    // station and path[1] its region. Level must be at most 3, the last index of path; a null node
    // leaves the path empty.
    for (const TTreeNode* n = node; n != nullptr && level >= 0; n = n->Parent(), --level) {
        path[level] = n;
    }
    // A node without data gives an empty text, so its variable still exists for the script.
    auto number = [](const TTreeNode* n) { return n != nullptr && n->Data() ? n->Data()->Number : QString(); };
    auto name = [](const TTreeNode* n) { return n != nullptr && n->Data() ? n->Data()->Name : QString(); };
    if (path[1] != nullptr) {
        variables.emplace_back(QStringLiteral("_REGION"), number(path[1]));
        variables.emplace_back(QStringLiteral("_REGIONNAME"), name(path[1]));
    }
    if (path[2] != nullptr) {
        variables.emplace_back(QStringLiteral("_STATION1"), number(path[2]));
    }
    if (path[3] != nullptr) {
        variables.emplace_back(QStringLiteral("_SENSOR1"), number(path[3]));
    }
    return variables;
}
