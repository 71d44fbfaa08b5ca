#pragma once

// What a graph window opens for the sensor it shows: the numeric table beside it, and the printed
// main table and duration table. The graph's evaluation service forwards its requests to
// OpenEvaluationWindow.

#include "core/stations/StationRecords.h"
#include "evaluation/reports/ReportRun.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QWidget;
class TNumForm;
struct TGraphSensor;

enum class TEvaluationWindow { NumericTable, MainTableReport, DurationTable, YearbookPage, LongTermReport, CustomerPage };

// The graph window's state an evaluation starts from.
struct TEvaluationContext {
    int Workspace = 0;
    QString StationFolder;
    QString Station;
    QString Sensor;
    int ValueType = 0; // the graph's evaluation kind: 0 single values, 1 daily, 2 monthly, 3 yearly
    double RangeStart = 0;
    double RangeEnd = 0;
    std::vector<double> RulerTimes; // the active ruler first
    QStringList Sensors;            // "station/sensor" of every curve of a multigraph
    QWidget* Parent = nullptr;      // the graph window: caption, repaint, owner of what opens
};

// The graph window's side of a report run: input boxes over it, progress in its caption,
// repaints, and the preview of the finished report.
TReportRunHost GraphWindowHost(QWidget* graphWindow);

// The context's sensor opened read-only; null, after a message, when it cannot be opened.
std::unique_ptr<TGraphSensor> OpenContextSensor(const TEvaluationContext& context);
// The stored record of the context's station, read fresh.
TMsParameter ReadContextStation(const TEvaluationContext& context, const QString& stationNr);

// Opens the window or runs the report; false when the sensor cannot be opened (a message says
// why) or the kind is not available.
bool OpenEvaluationWindow(TEvaluationWindow which, const TEvaluationContext& context);

// Opens the numeric table beside the context's graph window, or brings its open one to the front;
// null when the sensor cannot be opened.
TNumForm* OpenNumericTableWindow(const TEvaluationContext& context);

// Asks the year kind and years, computes and previews the main table of the context's sensor.
bool OpenMainTableReport(const TEvaluationContext& context);
// Asks the evaluation year, computes and previews the duration table of the context's sensor.
bool OpenDurationTableReport(const TEvaluationContext& context);
