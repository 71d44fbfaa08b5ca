#pragma once

// The evaluation windows a graph window opens on its sensor (numeric table, reports,
// correlation, depth diagrams, trend polynomial) belong to the evaluation subsystem above the
// graph; it registers this service at start-up. While the slot is empty the graph window keeps
// those menu items disabled.

#include "core/base/ServiceRegistry.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TGraphCanvas;
struct TGraphView;

enum class TGraphEvaluation {
    NumericTable,
    MainTableReport,
    DurationTable,
    YearbookPage,
    LongTermReport,
    CustomerPage,
    Correlation,
    DepthDiagram,
    TrendPolynomial,
};

// One curve of the window, as an evaluation reads it.
struct TGraphEvaluationSensor {
    QString StationDir;
    QString Station;
    QString Sensor;
    double YMin = 0; // the curve's value range
    double YMax = 0;
    double TimeOffset = 0; // days, against the first curve
};

// What the graph window shows when the command is given.
struct TGraphEvaluationContext {
    int Workspace = 0;
    QString StationDir;
    QString Station;
    QString Sensor; // the active curve's sensor; a depth diagram's depth sensor
    int ValueType = 0; // 0 single values, 1 daily, 2 monthly, 3 yearly
    int SourceType = 0; // 0 mean, 1 time-weighted mean, 2 total
    int ActiveSlot = 0; // index of the active curve in Sensors
    double RangeStart = 0;
    double RangeEnd = 0;
    double RulerA = 0;
    double RulerB = 0;
    std::vector<TGraphEvaluationSensor> Sensors; // every curve, in slot order
    QWidget* Parent = nullptr; // the graph window
};

// The trend polynomial of a graph window with its degree dialog: while active, the window feeds
// it the active curve's aggregated values on every paint and has it drawn over them.
class IGraphTrend {
public:
    virtual ~IGraphTrend() = default;
    virtual bool Active() const = 0;
    // Shows or hides the dialog; hiding the dialog switches the trend off as well.
    virtual void SetActive(bool active) = 0;
    virtual bool FromSmoothedValues() const = 0;
    virtual void Clear() = 0;
    virtual void AddPoint(double value, double time) = 0;
    // Solves and draws over from..to in the canvas's current mapping.
    virtual void Draw(const TGraphView& view, TGraphCanvas& canvas, double from, double to) = 0;
};

class IGraphEvaluationService {
public:
    virtual ~IGraphEvaluationService() = default;
    virtual bool Available(TGraphEvaluation evaluation) = 0;
    virtual void Open(TGraphEvaluation evaluation, const TGraphEvaluationContext& context) = 0;
    // Whether a sensor number is a depth parameter of the chosen sonde unit system: the depth
    // diagram items list only such sensors.
    virtual bool IsDepthParameter(int sensorNumber)
    {
        (void)sensorNumber;
        return false;
    }
    // The trend of a graph window; changed runs whenever the dialog changes what is drawn or
    // switches the trend off. Null when the service has none.
    virtual std::unique_ptr<IGraphTrend> CreateTrend(QWidget* graphWindow, std::function<void()> changed)
    {
        (void)graphWindow;
        (void)changed;
        return nullptr;
    }
};
using GraphEvaluationService = TService<IGraphEvaluationService>;

inline constexpr TGraphEvaluation AllGraphEvaluations[] = {
    TGraphEvaluation::NumericTable, TGraphEvaluation::MainTableReport, TGraphEvaluation::DurationTable,
    TGraphEvaluation::YearbookPage, TGraphEvaluation::LongTermReport,  TGraphEvaluation::CustomerPage,
    TGraphEvaluation::Correlation,  TGraphEvaluation::DepthDiagram,    TGraphEvaluation::TrendPolynomial};
