/*
 * Runs script plug-ins for a graph window and hands them the window's state as named script
 * variables. The caller's context, with its period, curves and rulers, is turned into a variable
 * list that goes to the plug-in run together with the script file. When the context can attach
 * listeners, a program may stay alive after its run and receive the window's events through an
 * object that lives until the window closes. A running script can also ask for the current
 * selection, which is then written into its own context with the same variable names.
 */
#include "script/env/GraphPlugins.h"

#include "core/base/MessageService.h"
#include "graph/window/GraphSelectionSource.h"
#include "script/env/ScriptContext.h"
#include "graph/window/GraphScriptEvents.h"
#include "script/env/ImportScripts.h"
#include "script/env/ScriptEventHandlers.h"

#include <cstdint>

namespace {

// A program left running by a plug-in, hearing its graph window's events until the window closes.
class TGraphEventProgram : public IGraphScriptEvents {
public:
    // The program is held by its number, not by a pointer. An instance must be created with new,
    // because it deletes itself when the window closes.
    explicit TGraphEventProgram(std::uint64_t program) : program(program) {}
    void OnRulerMoved(double time) override { Call("OnRulerMoved", {TVariant::FromDate(time)}); }
    void OnRangeChanged(double yMin, double yMax, double start, double end) override
    {
        // Times arrive as plain doubles and are wrapped with FromDate so that the script gets
        // dates, while the two y limits are passed as numbers.
        Call("OnRangeChanged", {yMin, yMax, TVariant::FromDate(start), TVariant::FromDate(end)});
    }
    void OnGraphTypeChanged(int graphType) override { Call("OnGraphTypeChanged", {std::int32_t(graphType)}); }
    void OnValueTypeChanged(int valueType, int sourceType) override
    {
        Call("OnValueTypeChanged", {std::int32_t(valueType), std::int32_t(sourceType)});
    }
    void OnGraphWindowClosed() override
    {
        Call("OnGraphWindowClosed", {});
        // Comes last, since Call still reads the program number. The window must not use this
        // listener again after the call.
        delete this;
    }

private:
    std::uint64_t program;
    void Call(const char* event, const std::vector<TVariant>& args)
    {
        CallWindowEvent(program, QString::fromLatin1(event), args);
    }
};

} // namespace

namespace {

// The window's period and every curve's station and sensor (one curve: only _STATION1 and
// _SENSOR1).
TScriptVariables SelectionVariables(const TGraphPluginContext& context)
{
    const int count = int(context.Slots.size());
    // With no curves an empty slot stands in, so _STATION1 and _SENSOR1 exist even when
    // _SENSORCOUNT is 0.
    const TGraphPluginSlot first = count > 0 ? context.Slots.front() : TGraphPluginSlot{};
    TScriptVariables variables{{QStringLiteral("_STARTTIME"), TVariant::FromDate(context.Start)},
                               {QStringLiteral("_ENDTIME"), TVariant::FromDate(context.End)},
                               {QStringLiteral("_SENSORCOUNT"), std::int32_t(count)},
                               {QStringLiteral("_WORKSPACE"), QString::number(context.Workspace)},
                               {QStringLiteral("_STATION1"), first.Station},
                               {QStringLiteral("_SENSOR1"), first.Sensor}};
    // The first curve is already in the list, so counting starts at 2; script names count from 1
    // and slots from 0. Three curves add _STATION2, _SENSOR2, _STATION3 and _SENSOR3.
    for (int i = 2; i <= count; ++i) {
        const TGraphPluginSlot& slot = context.Slots[size_t(i - 1)];
        variables.emplace_back(QStringLiteral("_STATION") + QString::number(i), slot.Station);
        variables.emplace_back(QStringLiteral("_SENSOR") + QString::number(i), slot.Sensor);
    }
    return variables;
}

void AddRulerVariables(TScriptVariables& variables, const TGraphPluginContext& context)
{
    variables.emplace_back(QStringLiteral("_LEFTRULERTIME"), TVariant::FromDate(context.LeftRuler.Time));
    variables.emplace_back(QStringLiteral("_RIGHTRULERTIME"), TVariant::FromDate(context.RightRuler.Time));
    variables.emplace_back(QStringLiteral("_LEFTRULERVALUE"), context.LeftRuler.Value);
    variables.emplace_back(QStringLiteral("_RIGHTRULERVALUE"), context.RightRuler.Value);
    variables.emplace_back(QStringLiteral("_CURRENTRULERTIME"), TVariant::FromDate(context.CurrentRuler.Time));
    variables.emplace_back(QStringLiteral("_CURRENTRULERVALUE"), context.CurrentRuler.Value);
}

} // namespace

// Every kind gets the selection, and the rest depends on kind. Two curves in a graph plug-in add
// _GRAPHCOLOR, _YMIN and _YMAX with the endings 1 and 2, then _CURRENTSENSOR; a single curve gets
// just the plain _YMIN and _YMAX. Rulers go to graph plug-ins alone.
TScriptVariables GraphPluginVariables(TPluginKind kind, const TGraphPluginContext& context)
{
    TScriptVariables variables = SelectionVariables(context);
    auto add = [&variables](const QString& name, TVariant value) { variables.emplace_back(name, std::move(value)); };
    const int count = int(context.Slots.size());
    const bool multigraph = count > 1;
    if (kind == pkGraph) {
        for (int i = 1; multigraph && i <= count; ++i) {
            const TGraphPluginSlot& slot = context.Slots[size_t(i - 1)];
            const QString n = QString::number(i);
            add(QStringLiteral("_GRAPHCOLOR") + n, std::int32_t(slot.Color));
            add(QStringLiteral("_YMIN") + n, slot.YMin);
            add(QStringLiteral("_YMAX") + n, slot.YMax);
        }
        if (multigraph)
            add(QStringLiteral("_CURRENTSENSOR"), std::int32_t(context.ActiveSensor));
        add(QStringLiteral("_YMIN"), context.YMin);
        add(QStringLiteral("_YMAX"), context.YMax);
        AddRulerVariables(variables, context);
    }
    // An empty file or path leaves its variable out altogether instead of setting it to an empty
    // text.
    if (kind == pkExport && !context.ExportFile.isEmpty())
        add(QStringLiteral("_EXPORTFILE"), context.ExportFile);
    if (kind == pkExport && !context.ExportPath.isEmpty())
        add(QStringLiteral("_EXPORTPATH"), context.ExportPath);
    return variables;
}

void TGraphPluginService::RunPlugin(TPluginKind kind, const QString& scriptFile, const TGraphPluginContext& context)
{
    // Export plug-ins run as graph plug-ins, but only a graph plug-in is handed to a debugging editor.
    TPluginScript plugin{scriptFile, QStringLiteral("Graph"), context.Workspace, GraphPluginVariables(kind, context)};
    plugin.Debuggable = kind == pkGraph;
    plugin.GraphSurface = context.Surface;
    plugin.GraphWindow = context.Window;
    // Without AttachEvents no callback is set. The callback holds its own copy of the function, so
    // it does not depend on context still existing when it is called; it registers the program and
    // gives its number to a new listener.
    if (context.AttachEvents)
        plugin.KeptAlive = [attach = context.AttachEvents](TProgramRun& program) {
            attach(new TGraphEventProgram(AddWindowEventProgram(program)));
        };
    QStringList messages;
    QString text;
    RunPluginScript(plugin, messages, text);
    // Messages take precedence: the script's text is shown only when there are none, and a run
    // that yields neither shows nothing.
    if (!messages.isEmpty()) {
        ShowMessage(messages.join(QLatin1Char('\n')));
    } else if (!text.isEmpty()) {
        ShowMessage(text);
    }
}

QString TGraphPluginService::RunImportPlugin(const QString& scriptFile, const QString& importFile, int workspace,
                                             const QString& sensor)
{
    QString result;
    // The import file comes before the script file here, the reverse of this method's own
    // parameters; both are strings, so the compiler would not notice a mix-up.
    TImportScriptService().RunImportScript(importFile, scriptFile, workspace, false, sensor, result);
    return result;
}

void ExportGraphSelection(TScriptContext& context)
{
    IGraphSelectionSource* graphs = GraphSelectionSource::Get();
    // The source and the window are both tested before SelectionOf is called. If either is missing
    // or there is no selection, the script's variables stay as they were.
    const std::optional<TGraphPluginContext> shown =
        graphs != nullptr && context.GraphWindow ? graphs->SelectionOf(context.GraphWindow) : std::nullopt;
    if (!shown)
        return;
    // Gives the period, curves and rulers, but not the colours, y limits or export names that
    // GraphPluginVariables can add.
    TScriptVariables variables = SelectionVariables(*shown);
    AddRulerVariables(variables, *shown);
    for (const auto& [name, value] : variables)
        context.SetVariable(name, value);
}
