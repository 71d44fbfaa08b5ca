/*
 * Turns a graph window's context into a report run, a numeric table window or a page in the shared
 * yearbook window, with OpenEvaluationWindow choosing between them. The two table reports go
 * through RunReport, which opens the sensor, reads its station record and passes both to the run,
 * along with a host that reports back to the graph window. A report's sensor is released when its
 * run returns, whereas the numeric table window takes its sensor over.
 */
#include "evaluation/ui/EvaluationWindows.h"

#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationTree.h"
#include "core/ui/PrintDialog.h"
#include "evaluation/reports/ReportRuns.h"
#include "evaluation/ui/JahrbuchForm.h"
#include "evaluation/ui/NumForm.h"
#include "evaluation/ui/EvaluationWindowParts.h"
#include "graph/window/GraphSensor.h"
#include "platform/report/ReportOutput.h"

#include <QPointer>
#include <QWidget>

TReportRunHost GraphWindowHost(QWidget* parent)
{
    // The callbacks hold a QPointer, which turns null when the window is destroyed, so a callback
    // outliving the window skips the caption and the repaint. The caption is read here, before any
    // progress text can replace it.
    QPointer<QWidget> window = parent ? parent->window() : nullptr;
    const QString caption = window ? window->windowTitle() : QString();
    TReportRunHost host;
    host.AskText = [window](const QString& boxCaption, const QString& prompt, QString& text) {
        return InputBoxOver(window)(boxCaption, prompt, text);
    };
    host.ShowProgress = [window, caption](const QString& text) {
        // An empty text ends the progress display and puts the original caption back.
        if (window)
            window->setWindowTitle(text.isEmpty() ? caption : text);
    };
    host.Repaint = [window] {
        if (window)
            window->repaint();
    };
    host.ShowReport = [window](TReportDefinition& report) { PreviewReport(report, window, PrintShowingFailure); };
    return host;
}

std::unique_ptr<TGraphSensor> OpenContextSensor(const TEvaluationContext& context)
{
    QString error;
    std::unique_ptr<TGraphSensor> sensor =
        OpenGraphSensor(context.Workspace, context.Station, context.Sensor, true, error, false);
    if (!sensor)
        ShowMessage(error);
    return sensor;
}

TMsParameter ReadContextStation(const TEvaluationContext& context, const QString& stationNr)
{
    TMsParameter station;
    // The record is initialised first, then the stored values are read into it.
    InitStationParams(stationNr, station);
    ReadStationParams(nullptr, WorkspaceFolder(context.Workspace), stationNr, context.Workspace, station);
    return station;
}

namespace {

// True means only that the sensor was opened; the outcome of run, such as a cancelled input box,
// is not passed on. The sensor is owned here, so run has to be finished with its data when it
// returns.
template <class Run>
bool RunReport(const TEvaluationContext& context, Run run)
{
    std::unique_ptr<TGraphSensor> sensor = OpenContextSensor(context);
    if (!sensor)
        return false;
    const TMsParameter station = ReadContextStation(context, sensor->Settings.StationNr);
    const TReportSensor reportSensor{*sensor->Data, station, sensor->Params,
                                     StationAreaOf(context.Workspace, context.Station).Number};
    run(reportSensor, GraphWindowHost(context.Parent));
    return true;
}

} // namespace

bool OpenMainTableReport(const TEvaluationContext& context)
{
    return RunReport(context, [](const TReportSensor& sensor, const TReportRunHost& host) {
        RunMainTable(sensor, host, false, 0, false);
    });
}

bool OpenDurationTableReport(const TEvaluationContext& context)
{
    return RunReport(context, [](const TReportSensor& sensor, const TReportRunHost& host) {
        RunDurationTable(sensor, host, 0, false);
    });
}

TNumForm* OpenNumericTableWindow(const TEvaluationContext& context)
{
    // Checked before the sensor is opened: a table already open is raised as it stands and does
    // not take over the new context.
    if (auto* open = RaiseOpenWindow<TNumForm>(context.Parent))
        return open;
    std::unique_ptr<TGraphSensor> sensor = OpenContextSensor(context);
    if (!sensor)
        return nullptr;
    auto* form = new TNumForm(context, std::move(sensor));
    form->show();
    return form;
}

bool OpenEvaluationWindow(TEvaluationWindow which, const TEvaluationContext& context)
{
    switch (which) {
    case TEvaluationWindow::MainTableReport:
        return OpenMainTableReport(context);
    case TEvaluationWindow::DurationTable:
        return OpenDurationTableReport(context);
    case TEvaluationWindow::NumericTable:
        return OpenNumericTableWindow(context) != nullptr;
    case TEvaluationWindow::YearbookPage:
        return YearbookWindow()->ShowYearbookPage(context, ylYearbook);
    case TEvaluationWindow::LongTermReport:
        return YearbookWindow()->ShowYearbookPage(context, ylLongTerm);
    case TEvaluationWindow::CustomerPage:
        return YearbookWindow()->ShowYearbookPage(context, ylCustomer);
    }
    return false;
}
