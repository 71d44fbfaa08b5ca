// The graph window's core: construction, the shown curve, period, value and graph type, redraws, closing.

#include "graph/ui/GraphForm.h"

#include "core/ui/EnterMovesFocus.h"
#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/db/WorkspaceRows.h"
#include "core/series/SensorDataUnit.h"
#include "core/ui/EnterMovesFocus.h"
#include "core/ui/QuestionBox.h"
#include "core/ui/ScreenFit.h"
#include "core/ui/TextInputBox.h"
#include "graph/ui/AvgDlg.h"
#include "graph/ui/GraphEditorBox.h"
#include "graph/ui/GraphNavBar.h"
#include "graph/ui/GraphPaintBox.h"
#include "graph/ui/StationTreeDock.h"
#include "graph/window/GraphScriptEvents.h"
#include "graph/window/MultiGraphScaling.h"
#include "graph/window/OnlineView.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <algorithm>
#include <array>
#include <cmath>

TGraphForm::TGraphForm(std::unique_ptr<TGraphSensor> sensor, double start, double end, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("GraphForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    AskAxisLimit = [this](const QString& caption, const QString& prompt, QString& answer) {
        bool ok = false;
        answer = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, answer, &ok);
        return ok;
    };
    AskColor = [this](const QColor& current) { return QColorDialog::getColor(current, this); };
    FreeScreenArea = [this] { return screen() ? screen()->availableGeometry() : QRect(); };
    AskMultiGraphName = [this](QString& name) {
        return AskTextWithin(this, LangText(86).remove(QLatin1Char('&')), LangText(124), name, MultiGraphNameWidth);
    };
    SaveMultiGraph = [this] { return WriteMultiGraph(); };
    AskExportPluginTarget = [this](TExportPluginTarget target) {
        if (target == TExportPluginTarget::Folder)
            return QFileDialog::getExistingDirectory(this, LangText(180));
        return QFileDialog::getSaveFileName(this, LangText(180));
    };
    AskSaveMultiGraph = [this](const QString& text) {
        switch (QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No)) {
        case QMessageBox::Yes:
            return TSaveAnswer::Yes;
        case QMessageBox::No:
            return TSaveAnswer::No;
        default:
            return TSaveAnswer::Cancel;
        }
    };
    sensor->Settings.Color = Qt::black;
    sensors.push_back(std::move(sensor));
    view.YMin = baseYMin = ActiveGraph().Settings.YMin;
    view.YMax = baseYMax = ActiveGraph().Settings.YMax;
    xRaster = ProgramOptions.XRaster;
    yRaster = ProgramOptions.YRaster;
    showAllAxes = ProgramOptions.Multi_All_Axes;
    dynamicAxes = ProgramOptions.Multi_Dynamic_Axes;
    BuildControls();
    // Enter that no control used moves on to the next control, as in the system's forms.
    MoveFocusOnEnterIn(this);
    avgDlg = new TAvgDlg(this, aggregateLines, [this] { RedrawGraph(); }, [this] {
        if (aggregateLines.FilterShown)
            SetMovingAverage(false);
    });
    const TSsParameter& p = ActiveGraph().Params;
    if (start != 0 && end != 0)
        period = {start, end};
    else
        period = InitialRange(p.DataTo != 0 ? p.DataTo : 0, NowDateTime(), ProgramOptions.Last_N_Days);
    SetTimeRange(false, period.Start, period.End);
    // Both rulers start at the end of the range, on the value stored there.
    for (int r = 0; r < 2; ++r)
        MoveRuler(r, view.EndTime);
    UpdateControls();
    resize(900, 700);
}

TGraphForm::~TGraphForm()
{
    // The dialog is a child, deleted after this window's members are gone.
    avgDlg->Detach();
    if (numTable)
        numTable->disconnect(this); // the table goes with the window's children, after its members
    StationTreeDock::Release(*this);
}

void TGraphForm::ShowPeriod(TTimeRange shown)
{
    period = shown;
    InvalidateCaches();
    SetTimeRange(true, period.Start, period.End);
}

void TGraphForm::UpdateCaption()
{
    const TGraphSensor& g = ActiveGraph();
    QString caption =
        (editorBox && editorBox->Active() ? editorBox->Caption() : LangText(723))
        + QStringLiteral(" - ") + CurveName(g) + QStringLiteral(" (") + CurveNumbers(g) + QLatin1Char(')');
    if (navigatedDay != 0)
        caption += QStringLiteral(" - ") + DisplayDateText(navigatedDay);
    if (corruptDay != 0)
        caption += QStringLiteral(" - ") + LangText(244) + QLatin1Char(' ') + DisplayDateText(corruptDay);
    setWindowTitle(caption);
}

TSensorData& TGraphForm::CurveSeries(const TGraphSensor& g)
{
    return editorBox && editorBox->Active() && &g == &Sensor(editorBox->EditedSlot()) ? editorBox->Buffer() : g.Series();
}

void TGraphForm::SeriesEdited()
{
    InvalidateCaches();
    RedrawGraph();
    for (int r = 0; r < 2; ++r)
        MoveRuler(r, rulers[r].Time);
}

void TGraphForm::ShowEditor(bool editing)
{
    if (editing) {
        SetValueType(0);
        SetGraphType(0);
    }
    const bool changing = editorBox->isHidden() == editing;
    const std::array<QWidget*, 4> viewControls = {valuePanel, sourcePanel, graphTypeComboBox, editorButton};
    // Hidden before the others are shown, so the two sets never widen the window together.
    if (changing && editing) {
        placeBeforeEditor = geometry();
        for (QWidget* w : viewControls)
            w->hide();
        editorBox->show();
        // The control panel lets itself be cut so that arranged windows fit; the editor's buttons
        // are read whole, so the window widens for them as far as its screen allows.
        if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            setGeometry(WidenedContents(geometry(), sizeHint().width(), PlatformFrame(*this), FreeScreenArea()));
        placeWithEditor = geometry();
    } else if (changing) {
        editorBox->hide();
        for (QWidget* w : viewControls)
            w->show();
        if (size() == placeWithEditor.size()) {
            if (geometry().topLeft() == placeWithEditor.topLeft())
                setGeometry(placeBeforeEditor);
            else
                resize(placeBeforeEditor.size());
        }
    }
    if (changing && !editing)
        RereadRulers(); // they showed the edited values
    UpdateCaption();
    SeriesEdited();
    if (changing)
        RaiseShownCurveChanged();
}

void TGraphForm::InvalidateCaches()
{
    for (auto& s : sensors)
        s->Cache->Valid = false;
}

bool TGraphForm::SetActiveSensor(int slot)
{
    if (slot < 1 || slot > SensorCount())
        return false;
    // Limits typed but not yet taken count for the curve they were typed for; one that is no
    // number keeps that curve active. Until the switch is done the tabs show the curve that is
    // active, also under a message about a typed limit.
    {
        const QSignalBlocker block(multiGraphPageControl);
        multiGraphPageControl->setCurrentIndex(active);
    }
    if (SensorCount() > 1 && !(TakeTypedLimit(true) && TakeTypedLimit(false)))
        return false;
    const double shift = sensors[size_t(slot - 1)]->Settings.TimeOffset - ActiveGraph().Settings.TimeOffset;
    view.StartTime += shift;
    view.EndTime += shift;
    period.Start += shift;
    period.End += shift;
    ShowPeriodInPickers();
    const TValueRange before{view.YMin, view.YMax};
    active = slot - 1;
    const TGraphSensor& g = ActiveGraph();
    view.YMin = g.Settings.YMin;
    view.YMax = g.Settings.YMax;
    // The unzoomed and the remembered ranges are taken into the new curve's units.
    const TAxisMap map = AxisMapBetween(before, {view.YMin, view.YMax});
    baseYMin = map(baseYMin);
    baseYMax = map(baseYMax);
    zoom.MapValues(map);
    valueType = g.Settings.ValueType;
    sourceType = g.Settings.SourceType;
    const QSignalBlocker block(multiGraphPageControl);
    multiGraphPageControl->setCurrentIndex(active);
    UpdateControls();
    RedrawGraph();
    // The rulers keep their place over the curves: they move with the range into the new curve's
    // time and take that curve's values.
    for (int r = 0; r < 2; ++r)
        MoveRuler(r, rulers[r].Time + shift);
    RaiseShownCurveChanged();
    return true;
}

void TGraphForm::SetTimeRange(bool redraw, double start, double end)
{
    // The caption names a day clicked on the navigation bar until the range moves again.
    if (navigatedDay != 0) {
        navigatedDay = 0;
        UpdateCaption();
    }
    view.StartTime = RoundToMilliseconds(start);
    view.EndTime = RoundToMilliseconds(end);
    ShowPeriodInPickers();
    const TSensorData& data = ActiveGraph().Series();
    navBar->SetExtent(data.FirstTime, data.LastTime, view.StartTime, view.EndTime);
    // Rulers left outside the new range come back to its nearer end, so that their texts speak
    // of what is shown. Over aggregated values the painting snaps them onto the new records.
    if (!AggregateMode())
        for (int r = 0; r < 2; ++r)
            if (TimeBefore(rulers[r].Time, view.StartTime) || TimeAfter(rulers[r].Time, view.EndTime))
                MoveRuler(r, std::clamp(rulers[r].Time, view.StartTime, view.EndTime));
    if (redraw)
        RedrawGraph();
    RaiseTimeExtentChanged();
}

void TGraphForm::SetPeriodPage(TPeriodPage newPage)
{
    if (pageControl->currentIndex() != newPage)
        pageControl->setCurrentIndex(newPage); // runs ApplyPeriodPage
}

void TGraphForm::ApplyPeriodPage()
{
    InvalidateCaches();
    period = PeriodFromPickers();
    const int adjusted = ValueTypeForPage(page, valueType);
    SetTimeRange(false, period.Start, period.End);
    if (adjusted != valueType) {
        SetValueType(adjusted); // redraws
        return;
    }
    UpdateControls();
    RedrawGraph();
}

bool TGraphForm::IsZoomed() const
{
    return view.StartTime != period.Start || view.EndTime != period.End;
}

void TGraphForm::NextPeriod()
{
    StepPeriodBy(1);
}

void TGraphForm::PreviousPeriod()
{
    StepPeriodBy(-1);
}

void TGraphForm::StepPeriodBy(int direction)
{
    InvalidateCaches();
    const bool zoomed = IsZoomed();
    const TTimeRange next = StepPeriod(page, period, {view.StartTime, view.EndTime}, zoomed, direction);
    if (!zoomed)
        period = next;
    SetTimeRange(true, next.Start, next.End);
    RaiseRangeChanged();
}

void TGraphForm::SetValueType(int v)
{
    TGraphSensor& g = ActiveGraph();
    valueType = v;
    g.Settings.ValueType = v;
    if (v == 0) {
        if (sourceType == 2)
            DefaultCurveRange(g, 0, 0, view.YMin, view.YMax);
    } else {
        sourceType = SyncSourceType(sourceType, g.Params.Average, g.Params.Summate, g.IsPeriodic());
        g.Settings.SourceType = sourceType;
        if (sourceType == 2)
            DefaultCurveRange(g, v, 2, view.YMin, view.YMax);
        if (v == 1)
            SetTimeRange(false, std::floor(view.StartTime), std::ceil(view.EndTime));
    }
    g.Settings.YMin = view.YMin;
    g.Settings.YMax = view.YMax;
    g.Records.MarkDirty();
    zoom.Clear();
    TakeBaseRange();
    InvalidateCaches();
    UpdateControls();
    if (v == 0)
        for (int r = 0; r < 2; ++r)
            MoveRuler(r, rulers[r].Time);
    RedrawGraph();
    RaiseEvaluationKindChanged();
}

void TGraphForm::ValueGroupClicked(int v)
{
    SetValueType(v);
    for (IGraphScriptEvents* program : std::vector(scriptPrograms))
        program->OnValueTypeChanged(valueType, sourceType);
}

void TGraphForm::SetValueTypeFromMenu(int v, int s)
{
    // A single graph sets its radio groups, whose handlers apply the choice; a multigraph's
    // active curve takes it directly.
    if (SensorCount() > 1) {
        SetValueType(v);
        SetSourceType(s);
        return;
    }
    if (v != valueType)
        ValueGroupClicked(v);
    if (v > 0 && s != sourceType)
        SetSourceType(s);
}

void TGraphForm::SetSourceType(int s)
{
    TGraphSensor& g = ActiveGraph();
    const int previous = sourceType;
    sourceType = s;
    g.Settings.SourceType = s;
    if (s == 2)
        DefaultCurveRange(g, valueType, 2, view.YMin, view.YMax);
    else if (previous == 2)
        DefaultCurveRange(g, 0, 0, view.YMin, view.YMax);
    g.Settings.YMin = view.YMin;
    g.Settings.YMax = view.YMax;
    g.Records.MarkDirty();
    zoom.Clear();
    TakeBaseRange();
    RedrawGraph();
    RaiseEvaluationKindChanged();
}

void TGraphForm::SetGraphType(int graphType)
{
    ActiveGraph().Settings.GraphType = std::clamp(graphType, 0, 5);
    graphTypeComboBox->setCurrentIndex(ActiveGraph().Settings.GraphType);
    RedrawGraph(); // the cache's columns do not depend on the graph type
}

void TGraphForm::GraphTypeChosen(int graphType)
{
    SetGraphType(graphType);
    for (IGraphScriptEvents* program : std::vector(scriptPrograms))
        program->OnGraphTypeChanged(ActiveGraph().Settings.GraphType);
}

void TGraphForm::RedrawGraph()
{
    frameValid = false;
    // Zooms and scaling move the active curve's limits: the panel shows them, or a change of the
    // active curve would take the old ones back as if typed.
    if (SensorCount() > 1)
        ShowSlotLimits(false);
    ShowNewReadings();
}

void TGraphForm::ShowNewReadings()
{
    if (IsOnline())
        InvalidateCaches(); // the live series grows between two paintings
    // A live window on screen paints the new readings over its kept frame at once, so that only
    // the part of the plot they change is brought to the screen.
    if (IsOnline() && paintBox->isVisible() && bitmapValid && frameValid && contentArea && !pluginDrawing &&
        OverlaysStandStill() && bitmap.size() == paintBox->size()) {
        const QRect before = *contentArea;
        PaintGraphBitmap();
        paintBox->update(before | contentArea.value_or(paintBox->rect()));
        return;
    }
    bitmapValid = false;
    pluginDrawing.reset(); // a plug-in that listens for the change draws again
    paintBox->update();
}

bool TGraphForm::OverlaysStandStill() const
{
    return !rulersVisible && !zoomAnchor && infoEntries.empty() && !showInfoData && !editorBox->Active();
}

void TGraphForm::AttachScriptEvents(IGraphScriptEvents* program)
{
    scriptPrograms.push_back(program);
}

void TGraphForm::DetachScriptEvents(IGraphScriptEvents* program)
{
    const auto it = std::find(scriptPrograms.begin(), scriptPrograms.end(), program);
    if (it != scriptPrograms.end())
        scriptPrograms.erase(it);
}

void TGraphForm::RaiseRangeChanged()
{
    // A program may detach itself while it handles the event.
    for (IGraphScriptEvents* program : std::vector(scriptPrograms))
        program->OnRangeChanged(view.YMin, view.YMax, view.StartTime, view.EndTime);
}

void TGraphForm::RaiseTimeExtentChanged()
{
    for (IGraphScriptEvents* program : std::vector(scriptPrograms))
        program->OnTimeExtentChanged(view.StartTime, view.EndTime);
}

void TGraphForm::RaiseEvaluationKindChanged()
{
    for (IGraphScriptEvents* program : std::vector(scriptPrograms))
        program->OnEvaluationKindChanged(valueType);
}

std::optional<TRangeStats> TGraphForm::ShownStatistics() const
{
    // Until the curves are painted again the statistics are those of what was shown before.
    if (!bitmapValid || !statisticsShown)
        return std::nullopt;
    return ActiveGraph().Stats;
}

void TGraphForm::RaiseRulerMoved(double time)
{
    for (IGraphScriptEvents* program : std::vector(scriptPrograms))
        program->OnRulerMoved(time);
}

void TGraphForm::RaiseShownCurveChanged()
{
    for (IGraphScriptEvents* program : std::vector(scriptPrograms))
        program->OnShownCurveChanged();
}

bool TGraphForm::MayCloseWindow()
{
    // Saving is only offered where a save command is joined.
    const TGraphCloseInput closing{SensorCount(), !multiGraphName.isEmpty() && SaveMultiGraph, multiGraphSaved,
                                   editorBox->Active() && editorBox->Modified()};
    // Yes here throws the edits away, so the question is the editor's own: OK/Cancel, Cancel first.
    auto askDiscardEdits = [](const QString& text) {
        return AskUser({.Text = text, .Buttons = TQuestionButtons::OkCancel, .NoByDefault = true});
    };
    // The questions open over this window, also when the program's end asks from the main window.
    const TQuestionsOver over(*this);
    switch (GraphCloseStep(closing, AskSaveMultiGraph, askDiscardEdits)) {
    case TGraphCloseStep::KeepOpen:
        return false;
    case TGraphCloseStep::SaveAndClose:
        // A configuration that could not be stored stays open rather than being lost.
        return SaveMultiGraph();
    case TGraphCloseStep::Close:
        return true;
    }
    return true;
}

void TGraphForm::closeEvent(QCloseEvent* event)
{
    if (!ClosingAgreed(this) && !MayCloseWindow()) {
        event->ignore();
        return;
    }
    editorBox->Close(false); // the question above covered its changes
    StationTreeDock::Release(*this);
    if (onlineHost)
        onlineHost->ViewClosed(this);
    const std::vector<IGraphScriptEvents*> programs = std::move(scriptPrograms);
    scriptPrograms.clear();
    for (IGraphScriptEvents* program : programs)
        program->OnGraphWindowClosed();
    event->accept();
}
