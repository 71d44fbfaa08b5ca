/*
 * Keeps the list of graph windows, newest last, and passes requests from the rest of the program
 * on to them. The entries are guarded pointers, so a window deleted elsewhere leaves a null entry
 * behind; Windows() filters these out for the refresh, reload and count calls. Opening a sensor or
 * a stored multigraph loads the curve first and only then extends a window or creates one, so a
 * failed load leaves no empty window. Calls that receive a plain QObject cast it and report
 * failure when it is no graph window.
 */
#include "graph/ui/GraphWindowService.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/ui/MultiConfigForm.h"
#include "graph/ui/GraphForm.h"
#include "graph/window/GraphSelectionSource.h"
#include "graph/window/MultiGraphConfig.h"

#include <QApplication>

#include <exception>

bool TGraphWindowService::CloseAllGraphWindows()
{
    // A window may ask its user; one that stays open stays listed.
    const QList<QPointer<TGraphForm>> listed = windows;
    // Rebuilding the list also drops the null entries of windows that are already gone. An empty
    // result means that nothing refused to close.
    QList<QPointer<TGraphForm>> open;
    for (const QPointer<TGraphForm>& w : listed)
        if (w && !w->close())
            open << w;
    windows = open;
    return open.isEmpty();
}

// The raw pointers are meant for use right away: unlike the guarded entries, they do not turn null
// when a window is deleted.
QList<TGraphForm*> TGraphWindowService::Windows() const
{
    QList<TGraphForm*> open;
    for (const QPointer<TGraphForm>& w : windows)
        if (w)
            open << w.data();
    return open;
}

// Windows are appended when opened, so the search from the back finds the last opened one of the
// workspace, which need not be the last one used. Gives null when the workspace has none.
TGraphForm* TGraphWindowService::NewestWindowOf(int workspace) const
{
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if (*it && (*it)->Workspace() == workspace)
            return it->data();
    return nullptr;
}

bool TGraphWindowService::OpenSensorGraph(int workspace, const QString& station, const QString& sensor,
                                          bool addToOpenWindow, bool ownSeries, double start, double end)
{
    QString error;
    auto graph = OpenGraphSensor(workspace, station, sensor, false, error, ownSeries);
    if (!graph) {
        ShowMessage(error);
        return false;
    }
    TGraphForm* open = NewestWindowOf(workspace);
    // A full window would swallow the curve; the sensor then gets a window of its own.
    if (addToOpenWindow && open && open->SensorCount() < MaxGraphSensors) {
        // The window takes over the loaded curve and keeps its own period; start and end have no
        // effect on this path.
        open->AddSensor(std::move(graph));
        QApplication::beep();
        open->raise();
        return true;
    }
    // Zero stands for "no period given". One missing end is enough to replace both, so a start of
    // 45000 with an end of 0 takes the whole period of the newest window. With no window open the
    // values go to the form unchanged.
    if ((start == 0 || end == 0) && open) {
        start = open->View().StartTime;
        end = open->View().EndTime;
    }
    auto* form = new TGraphForm(std::move(graph), start, end);
    windows << form;
    form->show();
    return true;
}

// The first curve creates the window and the later ones join it, so a null form also means that
// the first curve is still due. A later curve that cannot be loaded is reported and skipped.
bool TGraphWindowService::OpenMultiGraph(int workspace, const QString& name)
{
    TMultiGraphRow row;
    if (!ReadMultiGraphRow(WorkspaceFolder(workspace), workspace, name, row) || row.Curves.isEmpty())
        return false;
    TGraphForm* form = nullptr;
    bool incomplete = false;
    for (const TMultiGraphCurve& curve : row.Curves) {
        QString error;
        auto graph = OpenGraphSensor(workspace, curve.Station, curve.Sensor, false, error);
        if (!graph && !form) {
            // Without its first curve the configuration does not open.
            ShowMessage(LangText(8950).replace(QLatin1Char('~'), curve.Station + QLatin1Char('/') + curve.Sensor));
            return false;
        }
        if (!graph) {
            ShowMessage(error);
            incomplete = true;
            continue;
        }
        // Only the stored fields below are taken over, one by one; the other settings stay as
        // loading made them. The colour has to wait until the curve has its place in the window.
        const TCurveSettings stored = CurveSettingsFromRow(curve, graph->IsStatusSensor());
        graph->Settings.ValueType = stored.ValueType;
        graph->Settings.SourceType = stored.SourceType;
        graph->Settings.GraphType = std::clamp(stored.GraphType, 0, 5);
        graph->Settings.TimeOffset = stored.TimeOffset;
        // Equal limits, such as 0 and 0, mean that no range was stored, and the curve keeps the
        // one it was loaded with.
        if (stored.YMin != stored.YMax) {
            graph->Settings.YMin = stored.YMin;
            graph->Settings.YMax = stored.YMax;
        }
        if (!form) {
            // The row's own value range is the first curve's axis as it was shown.
            if (row.YMin != row.YMax) {
                graph->Settings.YMin = row.YMin;
                graph->Settings.YMax = row.YMax;
            }
            form = new TGraphForm(std::move(graph), row.Start, row.End);
            windows << form;
        } else {
            form->AddSensor(std::move(graph));
        }
        // Opening and adding give a curve its place's colour; the stored one wins.
        form->Sensor(form->SensorCount()).Settings.Color = stored.Color;
    }
    if (!form)
        return false;
    // The stored numbers count places from 1 and fit only the full set of curves. If B of A, B, C
    // is missing, C moves from place 3 to 2, so both choices fall back to the first curve. For a
    // full set the clamp catches numbers out of range: with three curves, 0 becomes 1 and 7
    // becomes 3.
    form->SetRightAxisSensor(incomplete ? 1 : std::clamp(row.RightAxis, 1, form->SensorCount()));
    form->SetActiveSensor(incomplete ? 1 : std::clamp(row.Active, 1, form->SensorCount()));
    form->SetMultiGraphName(row.Name);
    // Also with a curve missing: the stored configuration stays as it is unless the user saves.
    form->SetMultiGraphSaved(true);
    form->show();
    return true;
}

void TGraphWindowService::RefreshAfterNewData()
{
    for (TGraphForm* form : Windows())
        if (form->AutoRepaint()) {
            // The try is inside the loop so that a window that throws is logged and the remaining
            // ones still get their refresh.
            try {
                form->RefreshAfterNewData();
            } catch (const std::exception& e) {
                LogProgramLine(QStringLiteral("Graph window refresh: ") + QString::fromLocal8Bit(e.what()));
            }
        }
}

// Unlike new data, a changed series goes to every open window, whatever its AutoRepaint setting.
void TGraphWindowService::SensorSeriesChanged(const QString& stationFolder, const QString& sensor)
{
    for (TGraphForm* form : Windows())
        form->ReloadSensor(stationFolder, sensor);
}

// Counts through Windows(), because the raw list may still hold null entries.
int TGraphWindowService::GraphWindowCount()
{
    return int(Windows().size());
}

std::optional<IGraphWindowService::TGraphWindowView>
TGraphWindowService::GraphWindowView(const QObject* window)
{
    const auto* form = qobject_cast<const TGraphForm*>(window);
    if (!form)
        return std::nullopt;
    const TGraphPluginContext shown = form->PluginContext();
    auto reading = [](const TGraphPluginRuler& r) { return TRulerReading{r.Time, r.Value}; };
    return TGraphWindowView{shown.Start,
                            shown.End,
                            shown.YMin,
                            shown.YMax,
                            reading(shown.LeftRuler),
                            reading(shown.RightRuler),
                            reading(shown.CurrentRuler)};
}

// True means that the window received the request, not that the ruler stands exactly at time; the
// form applies its own order rule.
bool TGraphWindowService::MoveGraphRuler(QObject* window, bool right, double time)
{
    auto* form = qobject_cast<TGraphForm*>(window);
    if (!form)
        return false;
    form->MoveRulerInTimeOrder(right, time);
    return true;
}

namespace {

// The configuration picker's "Multiple Graphics" reopens a stored multigraph here.
class TMultiGraphOpener : public IMultiGraphOpener {
public:
    explicit TMultiGraphOpener(IGraphWindowService& graphs) : graphs(graphs) {}
    void OpenMultiGraph(int workspace, const QString& name) override { graphs.OpenMultiGraph(workspace, name); }

private:
    IGraphWindowService& graphs;
};

class TGraphSelections : public IGraphSelectionSource {
public:
    std::optional<TGraphPluginContext> SelectionOf(const QObject* window) override
    {
        const auto* form = qobject_cast<const TGraphForm*>(window);
        return form ? std::optional(form->PluginContext()) : std::nullopt;
    }
};

}  // namespace

// The addresses are handed out, so the objects must be static and not locals of this call. The
// service comes before the opener that holds a reference to it and is therefore destroyed after
// it.
void RegisterGraphWindowService()
{
    static TGraphWindowService service;
    static TMultiGraphOpener multiGraphs(service);
    TService<IGraphWindowService>::Register(&service);
    TService<IMultiGraphOpener>::Register(&multiGraphs);
    static TGraphSelections selections;
    GraphSelectionSource::Register(&selections);
}
