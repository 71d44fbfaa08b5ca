/*
 * Connects the graph window's evaluation commands to the windows and reports that carry them out.
 * Most kinds are mapped by WindowOf to an evaluation window and opened with a context converted by
 * EvaluationContextOf. Correlation takes the graph's own context unconverted, and the trend is
 * created as an object through CreateTrend.
 */
#include "evaluation/ui/GraphEvaluations.h"

#include "evaluation/ui/CorrelGraphForm.h"
#include "evaluation/ui/EvaluationWindows.h"
#include "evaluation/ui/TrendDialog.h"
#include "graph/window/GraphEvaluationService.h"

#include <optional>

namespace {

std::optional<TEvaluationWindow> WindowOf(TGraphEvaluation evaluation)
{
    switch (evaluation) {
    case TGraphEvaluation::NumericTable:
        return TEvaluationWindow::NumericTable;
    case TGraphEvaluation::MainTableReport:
        return TEvaluationWindow::MainTableReport;
    case TGraphEvaluation::DurationTable:
        return TEvaluationWindow::DurationTable;
    case TGraphEvaluation::YearbookPage:
        return TEvaluationWindow::YearbookPage;
    case TGraphEvaluation::LongTermReport:
        return TEvaluationWindow::LongTermReport;
    case TGraphEvaluation::CustomerPage:
        return TEvaluationWindow::CustomerPage;
    // Kinds handled outside this mapping end here; a new kind stays unavailable until it is added
    // here or named in Available.
    default:
        return std::nullopt;
    }
}

TEvaluationContext EvaluationContextOf(const TGraphEvaluationContext& graph)
{
    TEvaluationContext context;
    context.Workspace = graph.Workspace;
    context.StationFolder = graph.StationDir;
    context.Station = graph.Station;
    context.Sensor = graph.Sensor;
    context.ValueType = graph.ValueType;
    context.RangeStart = graph.RangeStart;
    context.RangeEnd = graph.RangeEnd;
    // RulerA takes index 0, the place the context reserves for the active ruler.
    context.RulerTimes = {graph.RulerA, graph.RulerB};
    for (const TGraphEvaluationSensor& sensor : graph.Sensors)
        context.Sensors << sensor.Station + QLatin1Char('/') + sensor.Sensor;
    context.Parent = graph.Parent;
    return context;
}

class TGraphEvaluations : public IGraphEvaluationService {
public:
    bool Available(TGraphEvaluation evaluation) override
    {
        return evaluation == TGraphEvaluation::TrendPolynomial || evaluation == TGraphEvaluation::Correlation ||
               WindowOf(evaluation).has_value();
    }
    // A kind without a window, the trend polynomial among them, falls through both branches and
    // does nothing here.
    void Open(TGraphEvaluation evaluation, const TGraphEvaluationContext& context) override
    {
        if (evaluation == TGraphEvaluation::Correlation)
            OpenCorrelationWindow(context);
        else if (const std::optional<TEvaluationWindow> window = WindowOf(evaluation))
            OpenEvaluationWindow(*window, EvaluationContextOf(context));
    }
    std::unique_ptr<IGraphTrend> CreateTrend(QWidget* graphWindow, std::function<void()> changed) override
    {
        return std::make_unique<TGraphTrend>(std::move(changed), graphWindow);
    }
};

} // namespace

void RegisterGraphEvaluations(bool registering)
{
    // Static because the slot is given its address: the object has to outlast the registration.
    // Registering null empties the slot.
    static TGraphEvaluations service;
    GraphEvaluationService::Register(registering ? &service : nullptr);
}
