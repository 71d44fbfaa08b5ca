// View commands: zoom, value axis limits, scaling, grid lines, rulers shown, statistics lines, options.

#include "graph/ui/GraphForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "graph/ui/AvgDlg.h"
#include "graph/ui/GraphEditorBox.h"
#include "graph/ui/GraphPaintBox.h"
#include "graph/window/AxisLimits.h"
#include "graph/window/GraphCache.h"
#include "graph/window/MultiGraphScaling.h"

#include <QCheckBox>
#include <algorithm>
#include <cmath>

// Changes what part of the data the window shows and how: value limits, zoom steps, scaling, grid
// lines and the options copied from the program. The active curve's limits exist twice, in view
// and in its own Settings, so the two have to be kept in step by whatever changes a range. The
// zoom stack holds whole views, while baseYMin and baseYMax keep the value range that ReZoom
// returns to once the stack is empty. EditAxisLimit takes slots counted from 1, SetSlotValueRange
// takes them from 0.
void TGraphForm::EditAxisLimit(bool upper, bool common, int slot)
{
    if (slot < 1 || slot > SensorCount())
        return;
    TGraphSensor& g = *sensors[size_t(slot - 1)];
    if (g.IsStatusSensor() || !AskAxisLimit)
        return;
    // The active curve is drawn with the view's limits, so these are copied to its settings first;
    // the dialog then starts from what is on screen.
    if (slot - 1 == active) {
        g.Settings.YMin = view.YMin;
        g.Settings.YMax = view.YMax;
    }
    double yMin = g.Settings.YMin;
    double yMax = g.Settings.YMax;
    // A Decimals value outside 0 to 10 is pulled in, so 12 shows ten places and -1 shows none.
    QString answer = QString::number(upper ? yMax : yMin, 'f', std::clamp(g.Params.Decimals, 0, 10));
    const bool confirmed = AskAxisLimit(LangText(55) + QStringLiteral(" - ") + CurveName(g), LangText(upper ? 56 : 57), answer);
    // Cancelling a curve's own limit ends here, but on the common axis the method still goes on to
    // RaiseRangeChanged.
    if (!confirmed && !common)
        return;
    if (confirmed && ApplyAxisLimit(answer, upper, yMin, yMax)) {
        if (common) {
            SetSlotValueRange(slot - 1, yMin, yMax);
        } else {
            g.Settings.YMin = yMin;
            g.Settings.YMax = yMax;
            // Read back from the active curve and not from g, because the edited slot may belong
            // to another curve.
            view.YMin = ActiveGraph().Settings.YMin;
            view.YMax = ActiveGraph().Settings.YMax;
        }
        if (!common)
            TakeBaseRange(); // a curve's own limits are its base
        if (SensorCount() > 1)
            ShowSlotInPanel();
        RedrawGraph();
    }
    RaiseRangeChanged();
}

// Only the value range is kept; ReZoom takes the base time range from the period or the editor.
void TGraphForm::TakeBaseRange()
{
    baseYMin = view.YMin;
    baseYMax = view.YMax;
}

// Works on a copy of all ranges, so that MoveSharedAxis can see every curve and change the others
// along with the given slot.
void TGraphForm::SetSlotValueRange(int slot, double yMin, double yMax)
{
    std::vector<TValueRange> ranges;
    for (const auto& s : sensors)
        ranges.push_back({s->Settings.YMin, s->Settings.YMax});
    ranges[size_t(active)] = {view.YMin, view.YMax}; // the active curve shows the view's range
    MoveSharedAxis(ranges, size_t(slot), {yMin, yMax});
    // A status sensor keeps its range when another curve's axis moves; it takes the new one only
    // if it is itself the slot.
    for (size_t i = 0; i < ranges.size(); ++i)
        if (int(i) == slot || !sensors[i]->IsStatusSensor()) {
            sensors[i]->Settings.YMin = ranges[i].Min;
            sensors[i]->Settings.YMax = ranges[i].Max;
        }
    view.YMin = ActiveGraph().Settings.YMin;
    view.YMax = ActiveGraph().Settings.YMax;
}

void TGraphForm::ReturnToValueRange(double yMin, double yMax)
{
    if (!ActiveGraph().IsStatusSensor())
        SetSlotValueRange(active, yMin, yMax);
}

// Has to run before the view is changed, since it stores the view as it stands.
void TGraphForm::PushZoom()
{
    // The first step remembers the unzoomed y range, which the base view returns to.
    if (!zoom.CanPop())
        TakeBaseRange();
    zoom.Push(view);
}

void TGraphForm::ZoomToRulers()
{
    if (!CanZoomToRulers(rulersVisible, std::abs(rulers[1].Time - rulers[0].Time)))
        return;
    PushZoom();
    // The rulers may stand in either order: with ruler 0 at 45010 and ruler 1 at 45003 the zoom
    // runs from 45003 to 45010, a span of 7.
    const double start = std::min(rulers[0].Time, rulers[1].Time);
    const double end = std::max(rulers[0].Time, rulers[1].Time);
    InvalidateCachesForZoom(end - start);
    SetTimeRange(true, start, end);
}

void TGraphForm::InvalidateCachesForZoom(double span)
{
    // The caches survive a zoom only for a single curve whose cache covers the span, and only
    // while none of the three statistics boxes is ticked.
    if (SensorCount() > 1 || !ActiveGraph().Cache->KeepsZoom(span) || extremaCheck->isChecked() ||
        mittelCheck->isChecked() || summeCheck->isChecked())
        InvalidateCaches();
}

void TGraphForm::ReZoom()
{
    TGraphView back = view;
    if (zoom.CanPop()) {
        back = zoom.Pop();
    } else {
        // In the editor the base view is every copied day.
        const bool editing = editorBox->Active();
        back.StartTime = editing ? editorBox->EditStart() : period.Start;
        back.EndTime = editing ? editorBox->EditEnd() : period.End;
        back.YMin = baseYMin;
        back.YMax = baseYMax;
    }
    InvalidateCaches();
    ReturnToValueRange(back.YMin, back.YMax);
    SetTimeRange(true, back.StartTime, back.EndTime);
    RaiseRangeChanged();
}

// Emptying the stack first sends ReZoom into its base branch, so all zoom steps are undone at
// once.
void TGraphForm::ZoomToBase()
{
    zoom.Clear();
    ReZoom();
}

void TGraphForm::SetRulersVisible(bool on)
{
    rulersVisible = on;
    paintBox->update();
}

void TGraphForm::SetGridLines(bool alongValues, bool alongTimes)
{
    xRaster = alongValues;
    yRaster = alongTimes;
    RedrawGraph();
}

void TGraphForm::AutoScale(bool stacked)
{
    // A single curve leaves the base range alone, so ReZoom can still return to the earlier
    // limits; with several curves the scaled range becomes the new base.
    if (SensorCount() == 1) {
        if (const auto painted = PaintedRange(ActiveGraph().Stats)) {
            const TValueRange range = AutoScaleRange(*painted);
            view.YMin = ActiveGraph().Settings.YMin = range.Min;
            view.YMax = ActiveGraph().Settings.YMax = range.Max;
        }
        RedrawGraph();
        return;
    }
    std::vector<std::optional<TValueRange>> painted;
    std::vector<TValueRange> current;
    for (const auto& s : sensors) {
        painted.push_back(PaintedRange(s->Stats));
        current.push_back({s->Settings.YMin, s->Settings.YMax});
    }
    // Starting from the current ranges lets a curve with nothing painted keep its limits.
    std::vector<TValueRange> ranges = current;
    if (stacked)
        ranges = StackedRanges(painted, current);
    else
        for (size_t i = 0; i < painted.size(); ++i)
            if (painted[i])
                ranges[i] = AutoScaleRange(*painted[i]);
    for (size_t i = 0; i < ranges.size(); ++i) {
        sensors[i]->Settings.YMin = ranges[i].Min;
        sensors[i]->Settings.YMax = ranges[i].Max;
    }
    view.YMin = baseYMin = ActiveGraph().Settings.YMin;
    view.YMax = baseYMax = ActiveGraph().Settings.YMax;
    RedrawGraph();
}

void TGraphForm::EditProgramOptions()
{
    TShellWindowRequest request;
    request.Workspace = Workspace();
    OpenShellWindow(TShellWindow::OptionsDialog, request);
    // The window works on its own copies of these options, so they are read again once the dialog
    // call returns.
    xRaster = ProgramOptions.XRaster;
    yRaster = ProgramOptions.YRaster;
    showAllAxes = ProgramOptions.Multi_All_Axes;
    dynamicAxes = ProgramOptions.Multi_Dynamic_Axes;
    InvalidateCaches();
    UpdateControls();
    RedrawGraph();
}

void TGraphForm::ShowNewestData()
{
    const TSsParameter& p = ActiveGraph().Params;
    SetPeriodPage(ppRange);
    ShowPeriod(NewestDataRange(p.DataTo, p.DataNew, NowDateTime()));
}

void TGraphForm::ClickMinMax(int step)
{
    ClickMinMaxItem(aggregateLines.MinMaxShown, aggregateLines.MinMaxMode, step);
    RedrawGraph();
}

void TGraphForm::ClickSumLine(int mode)
{
    sumLineMode = ClickSumLineItem(sumLineMode, mode);
    RedrawGraph();
}

void TGraphForm::SetMovingAverage(bool on)
{
    aggregateLines.FilterShown = on;
    RedrawGraph();
    avgDlg->setVisible(on);
}
