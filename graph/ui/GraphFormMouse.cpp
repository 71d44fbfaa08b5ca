// The mouse and the rulers: placing, dragging and stepping rulers, zoom rectangles, legend and axis clicks.

#include "graph/ui/GraphForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/ProgramOptions.h"
#include "graph/draw/GraphDrawOptions.h"
#include "core/base/LangTexts.h"
#include "core/ui/DayDates.h"
#include "graph/ui/CurveToolControl.h"
#include "graph/ui/EditorDialogs.h"
#include "graph/ui/GraphDateField.h"
#include "graph/ui/GraphEditorBox.h"
#include "graph/ui/GraphPaintBox.h"
#include "graph/window/AxisLimits.h"
#include "graph/window/MultiGraphLegend.h"
#include "graph/window/NotePlacement.h"

#include <QMouseEvent>
#include <QTimeEdit>
#include <algorithm>
#include <cmath>

// Turns mouse input on the plot into ruler moves, note drags, zooms and axis edits. A press is
// offered to the curve tool first, then claimed by a ruler, a note, something outside the plot or
// a new zoom rectangle. What it claimed is kept in draggedRuler, draggedNote or zoomAnchor, which
// move and release test in that same order. Rulers sit on records when the value type is above 0
// and there are records, otherwise on points of the curve; MoveRuler chooses between the two, and
// rulerRows remembers the record row that later steps start from.
bool TGraphForm::AggregateMode() const
{
    return ActiveGraph().Settings.ValueType > 0 && ActiveGraph().Records.Count() > 0;
}

// Only the time is clamped to the view; value and flags stay those of the given point. The moved
// event is raised even when no repaint is asked for.
void TGraphForm::PlaceRuler(int ruler, const TRulerPoint& point)
{
    rulers[ruler] = point;
    rulers[ruler].Time = std::clamp(point.Time, view.StartTime, view.EndTime);
    // A live window moves its hidden rulers along with the sliding period on every reading;
    // nothing on its screen shows them.
    if (rulersVisible || !IsOnline())
        paintBox->update();
    RaiseRulerMoved(rulers[ruler].Time);
}

void TGraphForm::MoveRuler(int ruler, double t)
{
    TGraphSensor& g = ActiveGraph();
    if (AggregateMode()) {
        rulerRows[ruler] = RulerRowInView(g.Records, t, view.StartTime, view.EndTime);
        PlaceRuler(ruler, RulerOnRow(g.Records, rulerRows[ruler], g.Settings.SourceType));
        return;
    }
    PlaceRuler(ruler, SnapRuler(CurveSeries(g), t, g.IntervalTenths()));
}

// The two rulers may have crossed, so the index says nothing about their order. With ruler 0 at
// 0.5 and ruler 1 at 0.3, earlier is 1 and a later move goes to ruler 0. At equal times ruler 0
// counts as the earlier.
void TGraphForm::MoveRulerInTimeOrder(bool later, double t)
{
    const int earlier = rulers[0].Time <= rulers[1].Time ? 0 : 1;
    MoveRuler(later ? 1 - earlier : earlier, t);
}

// Writes the rulers directly instead of through PlaceRuler, so it neither repaints nor raises the
// moved event; the caller has to do that if it is wanted.
void TGraphForm::SnapRulersToRecords()
{
    const TGraphSensor& g = ActiveGraph();
    // A ruler being dragged is left out, so that it stays under the mouse; MouseUp snaps it when
    // it is released.
    for (int r = 0; r < 2; ++r)
        if (r != draggedRuler) {
            rulerRows[r] = RulerRowInView(g.Records, rulers[r].Time, view.StartTime, view.EndTime);
            rulers[r] = RulerOnRow(g.Records, rulerRows[r], g.Settings.SourceType);
            rulers[r].Time = std::clamp(rulers[r].Time, view.StartTime, view.EndTime);
        }
}

// The values at the rulers read again where the curve's values changed under them; the rulers
// stay at their times.
void TGraphForm::RereadRulers()
{
    if (AggregateMode()) {
        SnapRulersToRecords();
        return;
    }
    TGraphSensor& g = ActiveGraph();
    // Without records a ruler under drag is read again too. The clamp is needed because snapping
    // may shift the time.
    for (TRulerPoint& ruler : rulers) {
        ruler = SnapRuler(CurveSeries(g), ruler.Time, g.IntervalTenths());
        ruler.Time = std::clamp(ruler.Time, view.StartTime, view.EndTime);
    }
}

void TGraphForm::StepActiveRuler(int n)
{
    if (!rulersVisible)
        return;
    TGraphSensor& g = ActiveGraph();
    const int r = activeRuler;
    if (AggregateMode()) {
        // Counts from the remembered row, not from the ruler's time, so rulerRows has to be
        // current before a step.
        rulerRows[r] = StepRow(g.Records, rulerRows[r], n, view.StartTime, view.EndTime);
        PlaceRuler(r, RulerOnRow(g.Records, rulerRows[r], g.Settings.SourceType));
        return;
    }
    const TRulerStep step = StepRuler(CurveSeries(g), rulers[r].Time, n, g.IntervalTenths(), view.StartTime, view.EndTime);
    if (!step.Moved)
        return;
    // The period has to change before the ruler is placed: PlaceRuler clamps to the view, and with
    // the old view the ruler would stop at its edge.
    if (step.PeriodStep > 0)
        NextPeriod();
    else if (step.PeriodStep < 0)
        PreviousPeriod();
    PlaceRuler(r, step.Point);
}

// Rulers already between start and end are not touched; one outside is moved to the nearer end.
void TGraphForm::KeepRulersInRange(double start, double end)
{
    if (!rulersVisible)
        SetRulersVisible(true);
    TGraphSensor& g = ActiveGraph();
    for (int r = 0; r < 2; ++r) {
        if (TimeBefore(rulers[r].Time, start)) {
            MoveRuler(r, start);
        } else if (TimeAfter(rulers[r].Time, end)) {
            MoveRuler(r, end);
            // Snapping to the end can land on a point just past it. If the end is 12:05 and the
            // snap gives 12:10, one step back brings the ruler inside, but it is taken only when
            // it stays in the shown period.
            if (TimeAfter(rulers[r].Time, end)) {
                const TRulerStep back =
                    StepRuler(CurveSeries(g), rulers[r].Time, -1, g.IntervalTenths(), view.StartTime, view.EndTime);
                if (back.Moved && back.PeriodStep == 0)
                    PlaceRuler(r, back.Point);
            }
        }
    }
}

int TGraphForm::RulerAtHandle(QPoint device) const
{
    if (!rulersVisible)
        return -1;
    // The active ruler is tested first, so it wins where the two handles overlap.
    for (int r : {activeRuler, 1 - activeRuler}) {
        // The position is clamped to the plot, so the handle of a ruler beyond the edge can still
        // be grabbed there.
        const QPoint top = ToDevice({std::clamp(view.TimeToX(rulers[r].Time), PlotX0, PlotX1), PlotY1});
        if (RulerHandleRect(top, ProgramOptions.Ctrl_Size, paintBox->width()).adjusted(-2, -2, 2, 2).contains(device))
            return r;
    }
    return -1;
}

void TGraphForm::MouseDown(QMouseEvent* event)
{
    if (editorBox->CurveTool().MouseDown(event))
        return;
    const QPoint device = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        ShowContextMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Set on every left press that gets this far, to -1 on a miss, so no earlier drag carries
    // over.
    draggedRuler = RulerAtHandle(device);
    if (draggedRuler >= 0) {
        activeRuler = draggedRuler;
        paintBox->setFocus(); // the arrow keys step the ruler
        paintBox->update();
        return;
    }
    draggedNote = NoteAt(device);
    selectedNote = draggedNote;
    if (draggedNote >= 0) {
        // The distance from the note's corner to the mouse, kept so the note does not jump.
        // Grabbed at (110, 60) with its corner at (100, 50), it keeps (10, 10), and a move to
        // (130, 80) puts the corner at (120, 70).
        noteGrab = device - NoteSquare(notes[size_t(draggedNote)]).topLeft();
        paintBox->setFocus(); // Delete removes the note
        return;
    }
    const QPoint logical = ToLogical(device);
    // Shift is remembered from the press, because MouseUp uses it to choose the ruler even if the
    // key has been let go.
    shiftAtDown = event->modifiers() & Qt::ShiftModifier;
    // Outside the plot the legend is tried first, then the axis limits, then the ends of the time
    // axis. This branch always returns, so no zoom starts here.
    if (logical.x() < PlotX0 || logical.x() > PlotX1 || logical.y() < PlotY0 || logical.y() > PlotY1) {
        if (const int slot = MultiGraphLegendSlotAt(Description(), logical)) {
            SetActiveSensor(slot);
            return;
        }
        // Half the font height, taken as at least 150: a font of 100 gives 75, one of 240 gives
        // 120.
        const int halfFont = std::max(150, TGraphDrawOptions::FromProgramOptions().GraphicsFontHeight) / 2;
        bool upper = false;
        const int slot = ClickedAxisSlot(logical.x(), SensorCount(), showAllAxes, ActiveSensor(), rightAxisSensor);
        if (slot > 0 && IsAxisLimitClick(logical.y(), halfFont, upper)) {
            EditAxisLimit(upper, SensorCount() == 1 || shiftAtDown, slot);
            return;
        }
        const TTimeAxisEnd end = ClickedTimeAxisEnd(logical.x(), logical.y(), page == ppRange);
        if (end != TTimeAxisEnd::None)
            EditRangeEnd(end == TTimeAxisEnd::End, event->globalPosition().toPoint());
        return;
    }
    // Both corners start at the same point, so a release without a move yields two equal times.
    zoomAnchor = logical;
    zoomCorner = logical;
}

void TGraphForm::MouseMove(QMouseEvent* event)
{
    if (editorBox->CurveTool().MouseMove(event))
        return;
    const QPoint device = event->position().toPoint();
    const QPoint logical = ToLogical(device);
    if (draggedRuler >= 0) {
        TRulerPoint& ruler = rulers[draggedRuler];
        // Clamped to the plot, so a drag past its edge holds the ruler at the edge.
        const double t = view.XToTime(std::clamp(logical.x(), PlotX0, PlotX1));
        TGraphSensor& g = ActiveGraph();
        if (AggregateMode()) {
            ruler = DraggedRulerOnRecords(g.Records, t, g.Settings.SourceType, ruler);
        } else {
            // While dragged, the ruler follows the mouse freely with an interpolated value; it
            // snaps to a point only on release.
            ruler.Time = t;
            ruler.Value = CurveSeries(g).InterpolatedValue(t, ruler.Flags);
        }
        paintBox->update();
        RaiseRulerMoved(ruler.Time);
    } else if (draggedNote >= 0) {
        const QPoint topLeft = ClampNotePanel(device - noteGrab, {5, 5}, paintBox->size());
        notes[size_t(draggedNote)].Anchor = ToLogical(topLeft);
        paintBox->update();
    } else if (zoomAnchor) {
        zoomCorner = QPoint(std::clamp(logical.x(), PlotX0, PlotX1), std::clamp(logical.y(), PlotY0, PlotY1));
        paintBox->update();
    }
}

void TGraphForm::MouseUp(QMouseEvent* event)
{
    if (editorBox->CurveTool().MouseUp(event))
        return;
    if (event->button() != Qt::LeftButton)
        return;
    if (draggedRuler >= 0) {
        const int ruler = draggedRuler;
        // Cleared before the move, so SnapRulersToRecords no longer skips this ruler if the move
        // leads there. MoveRuler also brings rulerRows up to date, which dragging does not do.
        draggedRuler = -1;
        MoveRuler(ruler, rulers[ruler].Time);
        return;
    }
    if (draggedNote >= 0) {
        draggedNote = -1;
        return;
    }
    if (!zoomAnchor)
        return;
    // Copied out first, since the reset ends the zoom drag on every path below.
    const QPoint anchor = *zoomAnchor;
    zoomAnchor.reset();
    const double a = view.XToTime(anchor.x());
    const double b = view.XToTime(zoomCorner.x());
    // A drag too small to zoom counts as a click: it moves the active ruler, or the other one if
    // Shift was down at the press.
    if (IsZoomClick(a, b)) {
        if (rulersVisible) {
            MoveRuler(shiftAtDown ? 1 - activeRuler : activeRuler, std::min(a, b));
            paintBox->setFocus();
        }
        paintBox->update();
        return;
    }
    TGraphView zoomed;
    if (!ZoomedView(view, a, b, view.YToValue(anchor.y()), view.YToValue(zoomCorner.y()), axisStep * 0.1,
                    valueType, ActiveGraph().IsStatusSensor(), zoomed)) {
        paintBox->update();
        return;
    }
    // Comes before the calls that change the value and time ranges, while the view still holds the
    // old ones.
    PushZoom();
    InvalidateCachesForZoom(zoomed.Span());
    SetSlotValueRange(active, zoomed.YMin, zoomed.YMax);
    SetTimeRange(true, zoomed.StartTime, zoomed.EndTime);
    RaiseRangeChanged();
}

void TGraphForm::DoubleClick(QMouseEvent* event)
{
    // Qt sends the second press of a quick pair as a double-click instead of a press, so it has to
    // be passed on to MouseDown or it would be lost.
    const int note = event->button() == Qt::LeftButton ? NoteAt(event->position().toPoint()) : -1;
    if (note >= 0)
        EditNote(note);
    else
        MouseDown(event); // a second click anywhere else is a click like the first
}

void TGraphForm::EditRangeEnd(bool end, QPoint global)
{
    double t = end ? view.EndTime : view.StartTime;
    // The end's dialog stands left of the click, its right edge there.
    if (!AskDateTimeDialog(global, LangText(end ? 52 : 51), t, end))
        return;
    // A new end must lie after the start. A new start is checked against the end only on the
    // ppRange page.
    if (end ? !TimeAfter(t, view.StartTime) : page == ppRange && !TimeBefore(t, view.EndTime))
        return;
    TGraphDateField* dateBox = end ? endDateBox : startDateBox;
    QTimeEdit* timeBox = end ? endTimeBox : startTimeBox;
    // The whole part of t is the day and the fraction the time of day, so a fraction of 0.25 is
    // 06:00. The period is then read back from the pickers, so they must be filled before
    // PeriodFromPickers.
    dateBox->SetDate(std::floor(t));
    timeBox->setTime(TimeOfDayFraction(t));
    ShowPeriod(PeriodFromPickers());
    RaiseRangeChanged();
}
