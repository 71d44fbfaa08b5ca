/*
 * Feeds a run's readings into a graph window. Open builds a curve for each monitored name, drawing
 * from the copies member; NewValue then takes the new row into those copies, slides the period,
 * widens a range if needed and repaints on request. Either side may end first: manager is cleared
 * on closing and form is a QPointer, so the handlers test them before use.
 */
#include "sonde/ui/OnlineGraphView.h"

#include "core/base/DateHelpers.h"
#include "graph/ui/GraphForm.h"
#include "sonde/window/MonitoringViewRules.h"

TOnlineGraphView::TOnlineGraphView(TOnlineMonitoringManager& manager, TGraphForm* form)
    : QObject(form), manager(&manager), form(form)
{
}

std::unique_ptr<TGraphSensor> TOnlineGraphView::LiveCurve(const QString& name)
{
    TVirtualTmpSensorData* source = manager->SensorData(name);
    const TSsParameter* record = manager->SensorRecord(name);
    if (!source || !record)
        return nullptr;
    auto curve = std::make_unique<TGraphSensor>();
    curve->Workspace = manager->WorkspaceNo;
    curve->Params = *record;
    curve->Settings.StationNr = manager->StationNo;
    curve->Settings.SensorNr = record->Nr;
    curve->Settings.YMin = record->YMin;
    curve->Settings.YMax = record->YMax;
    curve->Live = copies.CopyOf(source);
    return curve;
}

TOnlineGraphView* TOnlineGraphView::Open(TOnlineMonitoringManager& manager, const QStringList& names, QWidget* owner)
{
    if (names.isEmpty())
        return nullptr;
    if (!manager.SensorData(names.front()) || !manager.SensorRecord(names.front()))
        return nullptr;
    const TDateTime now = NowDateTime();
    // The form takes its first curve at construction; the view that owns the curves' readings is
    // the form's child.
    std::unique_ptr<TOnlineGraphView> owned(new TOnlineGraphView(manager, nullptr));
    // The period starts as the whole current day: a now of 45000.6 gives 45000 to 45001.
    auto* form = new TGraphForm(owned->LiveCurve(names.front()), WholePart(now), WholePart(now + 1), owner);
    owned->setParent(form);
    owned->form = form;
    // The form, as QObject parent, now deletes the view; a pointer still owning it would destroy
    // it on return.
    TOnlineGraphView* view = owned.release();
    form->MakeOnline(view);
    for (const QString& name : names.mid(1))
        if (std::unique_ptr<TGraphSensor> curve = view->LiveCurve(name)) {
            form->AddSensor(std::move(curve));
            // Slots count from 1, so the count is the last curve's slot.
            form->SetActiveSensor(form->SensorCount());
        }
    form->show();
    manager.AddView(view);
    return view;
}

TGraphForm* TOnlineGraphView::Form() const { return form; }

void TOnlineGraphView::TakeIn(int slot, double min, double max, float value)
{
    if (!OutsideRange(value, min, max))
        return;
    // min and max are this call's own copies, so the wider range reaches the graph only through
    // SetCurveRange.
    WidenRange(min, max, value);
    form->SetCurveRange(slot, min, max);
}

void TOnlineGraphView::NewValue(const QString& sensor, bool redraw, float value, TDateTime time, std::uint16_t)
{
    if (!form)
        return;
    // The row at time holds every sensor's pending reading, the one just given included.
    copies.TakeRow(time);
    double start = form->View().StartTime;
    double end = form->View().EndTime;
    if (SlidePeriod(start, end, time))
        form->SetTimeRange(false, start, end);
    // With several curves each range comes from the curve's own settings; a lone curve's range
    // comes from the view.
    if (form->SensorCount() > 1) {
        for (int slot = 1; slot <= form->SensorCount(); ++slot)
            if (form->Sensor(slot).Settings.SensorNr == sensor) {
                const TCurveSettings& curve = form->Sensor(slot).Settings;
                TakeIn(slot, curve.YMin, curve.YMax, value);
                break;
            }
    } else if (form->Sensor(1).Settings.SensorNr == sensor) {
        TakeIn(1, form->View().YMin, form->View().YMax, value);
    }
    if (redraw)
        form->ShowNewReadings();
}

void TOnlineGraphView::Redraw()
{
    if (form)
        form->ShowNewReadings();
}

void TOnlineGraphView::CloseView()
{
    if (form)
        form->close();
    // Cleared only after close(), so that a ViewClosed call arriving during it can still take the
    // view off the run.
    manager = nullptr;
}

void TOnlineGraphView::SpaceKey()
{
    if (manager && manager->Owner())
        manager->Owner()->SpaceKey();
}

void TOnlineGraphView::ViewClosed(QWidget*)
{
    if (manager)
        manager->RemoveView(this);
    manager = nullptr;
}
