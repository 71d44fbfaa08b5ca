// What the window opens on its data: evaluations, trend, recomputing, gaps, day and info data, original days.

#include "graph/ui/GraphForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/ServiceRegistry.h"
#include "core/db/WorkspaceRows.h"
#include "core/series/SensorDataUnit.h"
#include "graph/editor/CurveTools.h"
#include "graph/ui/DayInfoForm.h"
#include "graph/ui/EditorDialogs.h"
#include "graph/ui/GraphDateField.h"
#include "graph/ui/GraphEditorBox.h"
#include "graph/ui/GraphNavBar.h"
#include "graph/ui/GraphPaintBox.h"
#include "graph/ui/InfoMarker.h"
#include "graph/window/GraphScriptEvents.h"
#include "graph/window/InfoMarkers.h"
#include "graph/ui/SearchGapForm.h"
#include "graph/window/DayOverview.h"
#include "graph/window/GapSearch.h"
#include "graph/window/GraphRecompute.h"

#include <QDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QPointer>
#include <cmath>

// Opens what the window offers on its data, from the day overview and info entries to evaluations,
// trend, recomputing and gap search. Much of the work lies in services that may be absent, so
// their pointers are tested before use. Info entries and their markers are two parallel lists,
// filled by LoadInfoData, placed by PlaceInfoMarkers and emptied together by ClearInfoEntries.
// Work that ends later reports back through a callback holding a QPointer, or through the
// destroyed signal in the case of the numeric table.
void TGraphForm::ShowDayOverview()
{
    if (SensorCount() != 1)
        return;
    TGraphSensor& g = ActiveGraph();
    TSensorData& data = g.Series();
    const int source = SyncSourceType(0, g.Params.Average, g.Params.Summate, g.IsPeriodic());
    TIntervalRecords days;
    days.Update(data, g.Params, 1, source, data.FirstTime, data.LastTime, 0);
    navBar->SetDayOverview(DayOverview(days, source, data.FirstTime, data.LastTime, view.YMin, view.YMax));
}

// Returns null when the date dialog is cancelled, when no date is asked for and the rulers are
// hidden, or when the form cannot show the day.
TDayInfoForm* TGraphForm::ShowDayInfo(bool askDate)
{
    double t = view.StartTime;
    if (askDate) {
        if (!AskDateDialog(mapToGlobal(QPoint(100, 100)), LangText(143), t))
            return nullptr;
        // Moves a whole date such as 45000.0 slightly past the start of its day, so that it does
        // not sit on the boundary between two days.
        t += 1.0 / TenthsPerDay;
    } else if (rulersVisible) {
        t = rulers[activeRuler].Time;
    } else {
        return nullptr;
    }
    auto* info = new TDayInfoForm(*this);
    if (!info->ShowDay(t)) {
        // The caller gets null and could not remove the form, so it is destroyed here.
        delete info;
        return nullptr;
    }
    info->show();
    return info;
}

// An empty sensor number makes this the station's source. The series is passed as a bare pointer
// to the active curve's data in both cases, so the result must not outlive that series.
TGraphInfoSource TGraphForm::InfoSource(bool station)
{
    TGraphSensor& g = ActiveGraph();
    return {g.Workspace, g.StationDir, station ? QString() : g.Settings.SensorNr.trimmed(), &CurveSeries(g),
            g.Params.Decimals};
}

std::optional<TGraphInfoSource> TGraphForm::ShownInfoSource()
{
    if (!showInfoData)
        return std::nullopt;
    return InfoSource(infoOfStation);
}

// Replaces whatever entries were loaded before with those of the view's current time range, and
// remembers that range in infoFrom and infoTo. Without a service the lists simply stay empty.
void TGraphForm::LoadInfoData(bool station)
{
    showInfoData = true;
    infoOfStation = station;
    ClearInfoEntries();
    infoFrom = view.StartTime;
    infoTo = view.EndTime;
    if (IGraphInfoService* service = TService<IGraphInfoService>::Get())
        service->LoadEntries(InfoSource(station), infoFrom, infoTo, infoEntries);
    const int decimals = ActiveGraph().Params.Decimals;
    for (const TGraphInfoEntry& entry : infoEntries) {
        auto* marker = new TInfoMarker(entry.Kind, InfoEntryHint(entry, decimals), paintBox);
        // The time is copied into the handler because entry refers into infoEntries, which the
        // next load clears.
        marker->OnDoubleClick = [this, time = entry.Time] { EditInfoEntry(time); };
        infoMarkers.push_back(marker);
    }
    PlaceInfoMarkers();
}

void TGraphForm::ClearInfoEntries()
{
    infoEntries.clear();
    // A marker may be the one whose double click led here.
    for (TInfoMarker* marker : infoMarkers) {
        // Hiding takes the marker off the picture at once; deleteLater frees it only when control
        // is back in the event loop.
        marker->hide();
        marker->deleteLater();
    }
    infoMarkers.clear();
}

void TGraphForm::PlaceInfoMarkers()
{
    for (size_t i = 0; i < infoMarkers.size(); ++i) {
        TInfoMarker* marker = infoMarkers[i];
        // Marker i belongs to entry i, so both lists must keep the same order. An entry without a
        // position in the view gets no point and its marker is hidden.
        const std::optional<QPoint> at =
            InfoMarkerTopLeft(infoEntries[i], view, mapping, marker->size(), paintBox->width());
        if (at)
            marker->move(*at);
        marker->setVisible(at.has_value());
    }
}

void TGraphForm::EditInfoEntry(double time)
{
    // The callback may arrive after the window was closed; the QPointer is null by then and the
    // call is skipped.
    if (IGraphInfoService* service = TService<IGraphInfoService>::Get())
        service->EditInfo(this, InfoSource(infoOfStation), time, [window = QPointer<TGraphForm>(this)] {
            if (window)
                window->InfoEntriesChanged();
        });
}

void TGraphForm::InfoEntriesChanged()
{
    if (showInfoData)
        LoadInfoData(infoOfStation);
    paintBox->update();
    // Loops over a copy, so a program may take itself out of scriptPrograms while it is being
    // told.
    for (IGraphScriptEvents* program : std::vector(scriptPrograms))
        program->OnInfoEntriesChanged();
}

void TGraphForm::AdjustToObserverValues()
{
    std::vector<TCurvePoint> observations;
    for (const TGraphInfoEntry& entry : infoEntries)
        observations.push_back({entry.Time, entry.Value});
    editorBox->AdjustToObservations(observations);
}

void TGraphForm::RestoreOriginalData()
{
    if (editorBox->Active())
        return;
    if (!editorBox->MayEditData()) {
        ShowMessage(LangText(629));
        return;
    }
    if (!AskUser({.Text = LangText(246), .Buttons = TQuestionButtons::YesNoCancel, .NoByDefault = true}))
        return;
    TGraphSensor& g = ActiveGraph();
    // A failure is shown but does not end the command: marking, reloading and redrawing follow in
    // any case, so the window shows what is stored afterwards.
    try {
        g.Data->RestoreOriginalDays(view.StartTime, view.EndTime);
    } catch (const std::exception& error) {
        ShowMessage(QString::fromLocal8Bit(error.what()));
    }
    MarkVirtualSensorsInvalid(WorkspaceFolder(g.Workspace), CurveNumbers(g), view.StartTime, view.EndTime);
    g.Reload();
    RereadRulers();
    InvalidateCaches();
    RedrawGraph();
}

TGraphEvaluationContext TGraphForm::EvaluationContext() const
{
    const TGraphSensor& g = ActiveGraph();
    TGraphEvaluationContext c;
    c.Workspace = g.Workspace;
    c.StationDir = g.StationDir;
    c.Station = g.Settings.StationNr;
    c.Sensor = g.Settings.SensorNr;
    c.ValueType = valueType;
    c.SourceType = sourceType;
    c.ActiveSlot = active;
    c.RangeStart = view.StartTime;
    c.RangeEnd = view.EndTime;
    c.RulerA = rulers[0].Time;
    c.RulerB = rulers[1].Time;
    for (const auto& s : sensors)
        c.Sensors.push_back({s->StationDir, s->Settings.StationNr, s->Settings.SensorNr, s->Settings.YMin,
                             s->Settings.YMax, s->Settings.TimeOffset});
    // The method is const, but a parent for dialogs has to be a non-const pointer, hence the cast.
    c.Parent = const_cast<TGraphForm*>(this);
    return c;
}

void TGraphForm::OpenEvaluation(TGraphEvaluation evaluation, const QString& sensor)
{
    IGraphEvaluationService* service = GraphEvaluationService::Get();
    if (!service || !service->Available(evaluation))
        return;
    TGraphEvaluationContext context = EvaluationContext();
    // A given number replaces the active curve's own one; the depth plot menu uses this to open
    // another sensor of the same station.
    if (!sensor.isEmpty())
        context.Sensor = sensor;
    service->Open(evaluation, context);
}

void TGraphForm::OpenNumTable()
{
    // Only one table exists for each window, so a second call brings the open one to the front.
    if (numTable) {
        numTable->raise();
        numTable->activateWindow();
        return;
    }
    if (!rulersVisible)
        SetRulersVisible(true);
    OpenEvaluation(TGraphEvaluation::NumericTable);
    // The table is the window's own child; its end hands the button back.
    numTable = findChild<QDialog*>(QStringLiteral("NumForm"), Qt::FindDirectChildrenOnly);
    if (!numTable)
        return;
    numerik1Button->setEnabled(false);
    // Without this the button would stay disabled, and the menus would go on reporting an open
    // table after it has closed.
    connect(numTable, &QObject::destroyed, this, &TGraphForm::ReleaseNumTable);
}

void TGraphForm::ReleaseNumTable()
{
    numTable = nullptr;
    numerik1Button->setEnabled(true);
}

// The trend is created at the first call and kept; later calls only switch it on or off. When it
// cannot be created, nothing changes.
void TGraphForm::SwitchTrend()
{
    if (!trend) {
        IGraphEvaluationService* service = GraphEvaluationService::Get();
        if (!service)
            return;
        trend = service->CreateTrend(this, [this] {
            UpdateControls();
            RedrawGraph();
        });
        if (!trend)
            return;
    }
    trend->SetActive(!trend->Active());
    UpdateControls();
    RedrawGraph();
}

void TGraphForm::RecomputeVirtualSensor()
{
    IGraphRecomputeService* service = GraphRecomputeService::Get();
    const TGraphSensor& g = ActiveGraph();
    if (!service || SensorCount() != 1 || g.Params.VirtualType <= 0 || editorBox->Active())
        return;
    // Sensor number 0003 is looked up as Tdb0003.db directly after StationDir; if that file
    // exists, the recompute is refused with a message.
    if (QFileInfo::exists(g.StationDir + QStringLiteral("Tdb") + g.Settings.SensorNr + QStringLiteral(".db"))) {
        ShowMessage(LangText(245));
        return;
    }
    TGraphRecomputeRequest request{g.Workspace, g.StationDir, g.Settings.StationNr, g.Settings.SensorNr,
                                   std::floor(startDateBox->Date()), std::floor(endDateBox->Date()), this};
    // Locked before the start, so that a callback arriving while StartRecompute still runs finds
    // the state it has to undo. If the start is refused no callback is relied on, and the lock is
    // released below.
    setEnabled(false);
    QPointer<TGraphForm> window(this);
    if (!service->StartRecompute(request, [window] {
            if (!window)
                return;
            window->setEnabled(true);
            // The command runs only with a single sensor, so slot 1 is the one recomputed.
            window->Sensor(1).Reload();
            window->RedrawGraph();
        }))
        setEnabled(true);
}

void TGraphForm::ShowGapSearch()
{
    auto* form = new TSearchGapForm(this);
    form->show();
}

void TGraphForm::ShowGap(double b, double e)
{
    // The gap's stretch becomes the period, so the pickers, Evaluate and the period steps work from it.
    ShowPeriod(GapViewRange(b, e));
    // Hidden rulers are left where they are; visible ones mark the gap's beginning and end.
    if (rulersVisible) {
        MoveRuler(0, b);
        MoveRuler(1, e);
    }
    activateWindow();
}
