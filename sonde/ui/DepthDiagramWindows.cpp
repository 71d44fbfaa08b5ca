/*
 * Opens depth diagrams from a stored configuration or from a graph window, and hooks both ways
 * into the services the program already asks for such windows. Each path builds a form, hands it
 * sensors and ranges, gathers the sensors that could not be opened and names them in one message,
 * so a diagram appears even when incomplete. A graph window gets a live diagram while a monitoring
 * run feeds it, otherwise one over stored series. The two wrappers pass on whatever is not a depth
 * diagram to the services they found at registration.
 */
#include "sonde/ui/DepthDiagramWindows.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "core/ui/MultiConfigForm.h"
#include "graph/ui/GraphForm.h"
#include "graph/window/GraphEvaluationService.h"
#include "sonde/protocol/SondeEncodings.h"
#include "sonde/ui/DepthGraphForm.h"
#include "sonde/ui/OnlineGraphView.h"
#include "sonde/window/OnlineMonitoringManager.h"

#include <exception>

namespace {
void TellMissing(const QStringList& missing)
{
    if (!missing.isEmpty())
        ShowMessage(LangText(8950).replace(QLatin1Char('~'), missing.join(QStringLiteral(", "))));
}

// Passes all sensor numbers in slot order; the form itself stops at its limit. AddView here is
// matched by RemoveView in the form's destructor.
TDepthGraphForm* OpenLiveGraphDiagram(TGraphForm& graph, TOnlineMonitoringManager& manager, const QString& depthSensor)
{
    QStringList names;
    for (int slot = 1; slot <= graph.SensorCount(); ++slot)
        names << graph.Sensor(slot).Settings.SensorNr;
    auto* diagram = new TDepthGraphForm(&graph, manager, names, depthSensor);
    manager.AddView(diagram);
    return diagram;
}

TDepthGraphForm* OpenStoredGraphDiagram(TGraphForm& graph, const QString& depthSensor)
{
    // Slots count from 1, so the graph must hold at least one curve. The last curve's station also
    // names the diagram's station and the one the depth sensor is looked up in.
    const TGraphSensor& last = graph.Sensor(graph.SensorCount());
    auto* diagram = new TDepthGraphForm(&graph, graph.Workspace(), last.Settings.StationNr);
    diagram->SetTimeRange(graph.View().StartTime, graph.View().EndTime);
    QStringList missing;
    // An exception ends the filling but not the opening: curves added before it stay, and the
    // depth sensor, set after the loop, is then left out.
    try {
        const bool single = graph.SensorCount() == 1;
        // Stopping at the limit keeps the result of AddParameterSensor clear: it also returns
        // false when the diagram is full, and extra curves would be reported as missing.
        for (int slot = 1; slot <= std::min(graph.SensorCount(), MaxDepthParameters); ++slot) {
            const TGraphSensor& curve = graph.Sensor(slot);
            // A single curve's range is the one the graph shows; a multigraph's curves keep their own.
            const double min = single ? graph.View().YMin : curve.Settings.YMin;
            const double max = single ? graph.View().YMax : curve.Settings.YMax;
            if (!diagram->AddParameterSensor(curve.Settings.StationNr, curve.Settings.SensorNr, curve.Settings.Color, min, max))
                missing << curve.Settings.StationNr + QLatin1Char('/') + curve.Settings.SensorNr;
        }
        if (!diagram->SetDepthSensor(last.Settings.StationNr, depthSensor))
            missing << last.Settings.StationNr + QLatin1Char('/') + depthSensor;
    } catch (const std::exception& e) {
        ShowMessage(QString::fromLocal8Bit(e.what()));
    }
    TellMissing(missing);
    return diagram;
}

// The multigraph picker's opener, with rows that mark a depth diagram opened as one.
class TDepthConfigOpener : public IMultiGraphOpener {
public:
    explicit TDepthConfigOpener(IMultiGraphOpener* graphs) : graphs(graphs) {}
    void OpenMultiGraph(int workspace, const QString& name) override
    {
        // The stored row decides: one that reads as a depth configuration opens here, any other
        // goes to the wrapped opener, or nowhere when there is none.
        if (const std::optional<TDepthConfig> config = ReadDepthConfig(WorkspaceFolder(workspace), workspace, name))
            OpenStoredDepthDiagram(nullptr, workspace, *config);
        else if (graphs)
            graphs->OpenMultiGraph(workspace, name);
    }

private:
    IMultiGraphOpener* graphs;
};

// The graph windows' evaluations, with the depth diagram added.
class TDepthDiagramEvaluations : public IGraphEvaluationService {
public:
    explicit TDepthDiagramEvaluations(IGraphEvaluationService* others) : others(others) {}
    bool Available(TGraphEvaluation evaluation) override
    {
        return evaluation == TGraphEvaluation::DepthDiagram || (others && others->Available(evaluation));
    }
    void Open(TGraphEvaluation evaluation, const TGraphEvaluationContext& context) override
    {
        if (evaluation != TGraphEvaluation::DepthDiagram) {
            // A depth request whose parent is not a graph window does nothing, since the curves
            // and the period are taken from that window.
            if (others)
                others->Open(evaluation, context);
        } else if (auto* graph = qobject_cast<TGraphForm*>(context.Parent)) {
            OpenGraphDepthDiagram(*graph, context.Sensor);
        }
    }
    bool IsDepthParameter(int sensorNumber) override { return IsParameterOfUnitSystem(sensorNumber, ProgramOptions.DepthUnit); }
    std::unique_ptr<IGraphTrend> CreateTrend(QWidget* graphWindow, std::function<void()> changed) override
    {
        return others ? others->CreateTrend(graphWindow, std::move(changed)) : nullptr;
    }

private:
    IGraphEvaluationService* others;
};
} // namespace

TDepthGraphForm* OpenStoredDepthDiagram(QWidget* owner, int workspace, const TDepthConfig& config)
{
    auto* diagram = new TDepthGraphForm(owner, workspace, config.Station);
    diagram->SetTimeRange(config.Start, config.End);
    QStringList missing;
    try {
        if (!diagram->SetDepthSensor(config.Station, config.DepthSensor))
            missing << config.Station + QLatin1Char('/') + config.DepthSensor;
        // Must follow SetDepthSensor, which sets the range from the sensor's own record and would
        // overwrite the stored one.
        diagram->SetDepthRange(config.DepthMin, config.DepthMax);
        for (const TDepthConfigParameter& parameter : config.Parameters.mid(0, MaxDepthParameters))
            if (!diagram->AddParameterSensor(config.Station, parameter.Sensor, parameter.Color, parameter.Min, parameter.Max))
                missing << config.Station + QLatin1Char('/') + parameter.Sensor;
    } catch (const std::exception& e) {
        ShowMessage(QString::fromLocal8Bit(e.what()));
    }
    TellMissing(missing);
    // The message gives the full number of parameters: with a limit of six and two more in the
    // configuration it says 8.
    if (config.MoreParameters > 0)
        ShowMessage(LangText1(9281, QString::number(MaxDepthParameters + config.MoreParameters)));
    diagram->show();
    return diagram;
}

TDepthGraphForm* OpenGraphDepthDiagram(TGraphForm& graph, const QString& depthSensor)
{
    // Finds a hidden diagram as well, hence the show. The existing one is returned as it is, even
    // when another depth sensor is asked for.
    if (auto* open = graph.findChild<TDepthGraphForm*>(QString(), Qt::FindDirectChildrenOnly)) {
        open->show();
        open->raise();
        open->activateWindow();
        return open;
    }
    const QString depth = TOnlineMonitoringManager::SensorNumber(depthSensor.trimmed());
    const TOnlineGraphView* run = graph.findChild<TOnlineGraphView*>(QString(), Qt::FindDirectChildrenOnly);
    TDepthGraphForm* diagram = run && run->Manager() ? OpenLiveGraphDiagram(graph, *run->Manager(), depth)
                                                     : OpenStoredGraphDiagram(graph, depth);
    // From here on SaveConfig takes the period from the graph window instead of the diagram's own
    // range.
    diagram->SetGraphWindow(&graph);
    diagram->show();
    return diagram;
}

void RegisterDepthDiagramOpeners()
{
    // Both wrapped services are fetched before the wrappers are registered, or a wrapper would
    // find itself and call itself without end. They are static because the services keep pointers
    // to them.
    static TDepthConfigOpener configs(TService<IMultiGraphOpener>::Get());
    static TDepthDiagramEvaluations evaluations(GraphEvaluationService::Get());
    TService<IMultiGraphOpener>::Register(&configs);
    GraphEvaluationService::Register(&evaluations);
}
