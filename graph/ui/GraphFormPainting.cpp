// Painting the graph window: the bitmap of header, axes and curves, and the overlays over it.

#include "graph/ui/GraphForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/ProgramOptions.h"
#include "graph/draw/GraphDrawOptions.h"
#include "graph/draw/GraphHeader.h"
#include "graph/draw/GraphMapping.h"
#include "graph/draw/GraphMarkers.h"
#include "graph/draw/GraphText.h"
#include "graph/draw/PainterCanvas.h"
#include "graph/draw/StatusTraces.h"
#include "graph/draw/TimeAxis.h"
#include "graph/editor/CurveTools.h"
#include "graph/ui/GraphEditorBox.h"
#include "graph/ui/GraphPaintBox.h"
#include "graph/ui/ImageReuse.h"
#include "graph/window/CurveAxes.h"
#include "graph/window/CurveDecorations.h"
#include "graph/window/GraphCache.h"
#include "graph/window/GraphPrinting.h"
#include "graph/window/MultiGraphConfig.h"
#include "graph/window/OnlineView.h"
#include "graph/window/SingleValueCurve.h"
#include "graph/window/SumLine.h"

#include <QCheckBox>
#include <QPainter>
#include <QPicture>
#include <algorithm>
#include <cmath>

namespace {
// In the canvas's logical units, and handed alike to the time axis, the value axes and the sum
// line so that their ticks match.
constexpr int TickLength = 100;
} // namespace

// Paints the curves into the clip set by PaintGraphContent and leaves each curve's figures in its
// Stats, which the extreme markers here and the statistics texts of the caller read afterwards.
// The result tells whether the active curve has statistics to show. With three curves and active =
// 1 the slots are painted in the order 0, 2, 1.
bool TGraphForm::PaintCurves(TGraphCanvas& canvas, int fontHeight, int penWidth)
{
    const bool multigraph = SensorCount() > 1;
    bool anyValues = false;
    TCurveOutcome activeOutcome = TCurveOutcome::NoValues;
    // The active curve is painted last, on top.
    std::vector<int> order;
    for (int i = 0; i < SensorCount(); ++i)
        if (i != active)
            order.push_back(i);
    order.push_back(active);
    int painted = 0;
    for (int i : order) {
        // Counts in painting order, not by slot, and goes to the overlay statistics. With active =
        // 1 of three curves, slot 0 gets 1, slot 2 gets 2 and slot 1 gets 3. A status sensor uses
        // up a number without writing statistics.
        ++painted;
        TGraphSensor& g = *sensors[size_t(i)];
        TGraphView curveView = view;
        // The active curve follows the range now shown, which a zoom may have changed, while the
        // others keep the range of their own settings, so they do not move with it.
        curveView.YMin = i == active ? view.YMin : g.Settings.YMin;
        curveView.YMax = i == active ? view.YMax : g.Settings.YMax;
        // Each curve's window is moved by its offset relative to the active curve, whose own shift
        // is therefore 0. If the active offset is 2 and this curve's is 9, its values are read 7
        // later than the time axis says but drawn over the same width.
        const double shift = g.Settings.TimeOffset - ActiveGraph().Settings.TimeOffset;
        curveView.StartTime += shift;
        curveView.EndTime += shift;
        TCurveOutcome outcome;
        // Status sensors leave the loop body early and never set activeOutcome. When one is
        // active, the outcome stays NoValues, so no trend and no extreme markers are drawn and the
        // method returns false.
        if (g.IsStatusSensor()) {
            // Alone, every bit in its band; in a multigraph the chosen bit in the curve's band.
            const TStatusBand band = multigraph ? StatusChannelBand(curveView.YMin, curveView.YMax)
                                                : TStatusBand{PlotY0, PlotY1};
            PaintStatusTraces(canvas, g.Settings.Color, CurveSeries(g), g.Params,
                              multigraph ? g.ChannelBit() : AllStatusBits, curveView.StartTime, curveView.EndTime,
                              PlotX0, band.Lower, PlotX1, band.Upper);
            // The same clip that PaintGraphContent set, put in place again so that the next curve
            // starts from it whatever the traces used.
            canvas.SetClipRect(PlotX0 - 10, PlotY0 - 10, PlotX1 + 10, PlotY1 + 10);
            canvas.Flush();
            anyValues = true; // the traces show their own gaps
            continue;
        }
        if (g.Settings.ValueType == 0) {
            TSingleCurveRequest request;
            request.GraphType = g.Settings.GraphType;
            request.Tolerance = ProgramOptions.Graph_Tolerance;
            request.Colors = SingleCurveColors(g, multigraph);
            request.LockColor = multigraph ? ActiveGraph().Settings.Color : QColor(Qt::red);
            request.FontHeight = fontHeight;
            request.PenWidth = penWidth;
            outcome = PaintSingleValueCurve(canvas, CurveSeries(g), g.Params, curveView, request, *g.Cache, g.Stats);
            // Keeps the first day reported in painting order: for 0, 45000 and 45003 the result is
            // 45000. This relies on PaintGraphContent having zeroed the field before the pass.
            corruptDay = corruptDay != 0 ? corruptDay : g.Stats.CorruptDay;
        } else {
            // The records must match the window about to be painted, because PaintAggregatedCurve
            // and later SnapRulersToRecords work from them.
            g.Records.Update(g.Series(), g.Params, g.Settings.ValueType, g.Settings.SourceType, curveView.StartTime,
                             curveView.EndTime, ProgramOptions.Year_MonthOffset);
            TAggregateRequest request;
            request.GraphType = g.Settings.GraphType;
            request.Tolerance = ProgramOptions.Graph_Tolerance;
            request.SourceType = g.Settings.SourceType;
            request.FilterSourceType = ActiveGraph().Settings.SourceType;
            request.Curve = g.Settings.Color;
            request.Filter = ColorFromStored(ProgramOptions.Filter_Color);
            request.MinMax = ColorFromStored(ProgramOptions.MinMax_Color);
            request.FontHeight = fontHeight;
            request.PenWidth = penWidth;
            request.Lines = aggregateLines;
            // Only the active curve feeds the trend. It is cleared first, since a repaint would
            // otherwise add the same points a second time.
            if (i == active && TrendFed()) {
                trend->Clear();
                request.TrendFeed = [this](double value, double time) { trend->AddPoint(value, time); };
                request.TrendFromSmoothed = trend->FromSmoothedValues();
            }
            outcome = PaintAggregatedCurve(canvas, g.Records, curveView, request, g.Stats);
        }
        canvas.Flush();
        // Aggregated curves write their own notes. Values that are all void are a curve's own
        // note, in a multigraph too; an empty range is told once for all curves (below).
        anyValues |= outcome != TCurveOutcome::NoValues || g.Settings.ValueType > 0;
        if (i == active)
            activeOutcome = outcome;
        // A curve standing alone passes on whatever outcome it had, Drawn included. In a
        // multigraph only NoValidValues is noted here, so that several empty curves do not write
        // the same note over each other.
        if (g.Settings.ValueType == 0 && (outcome == TCurveOutcome::NoValidValues || !multigraph))
            DrawNoValuesNote(canvas, outcome, fontHeight);
        // Uses the curve's shifted window, so the figures cover the same values that were just
        // drawn.
        if (overlayStatistics) {
            PaintOverlayStatistics(canvas, OverlayStatistics(CurveSeries(g), curveView.StartTime, curveView.EndTime),
                                   curveView, painted, g.Settings.Color);
            canvas.Flush();
        }
    }
    if (multigraph && !anyValues)
        DrawNoValuesNote(canvas, TCurveOutcome::NoValues, fontHeight);
    // Painted after the loop so that the original values lie over the curves.
    if (showOriginalData && valueType == 0)
        PaintOriginalData(canvas, fontHeight);

    // From here on only the active curve counts. Trend and extremes need it to have been drawn;
    // otherwise there would be marks without a curve.
    TGraphSensor& g = ActiveGraph();
    if (activeOutcome == TCurveOutcome::Drawn && TrendFed())
        trend->Draw(view, canvas, view.StartTime, view.EndTime + 1);
    if (levelCheckBox->isChecked() && !multigraph)
        DrawAlarmLevelLines(canvas, g.Params, g.Series(), view, fontHeight);
    // A time of 0 stands for an extreme that was not found, so both times must be set before
    // either triangle is drawn.
    if (activeOutcome == TCurveOutcome::Drawn && extremaCheck->isChecked() && g.Stats.MinTime != 0 &&
        g.Stats.MaxTime != 0) {
        // An aggregated extreme stands at the end of its interval.
        const int valueType = g.Settings.ValueType;
        auto x = [&](double t) {
            return view.TimeToX(valueType == 0 ? t : TIntervalRecords::IntervalEndOf(valueType, t));
        };
        canvas.SetSolidPen(g.Settings.Color);
        DrawTriangleMarker(true, x(g.Stats.MinTime), view.ValueToY(g.Stats.Min), canvas);
        DrawTriangleMarker(false, x(g.Stats.MaxTime), view.ValueToY(g.Stats.Max), canvas);
    }
    // Single values that are all kept from the statistics are drawn, but have no statistics to show.
    const bool noValidSingleValues = g.Settings.ValueType == 0 && g.Stats.ValidCount == 0;
    return activeOutcome == TCurveOutcome::Drawn && !noValidSingleValues;
}

// Outside the online view the whole page is painted anew. Online, the axes and header are kept in
// frame, and a reading costs a partial copy from frame to bitmap plus the content on top. This
// works only while frameValid is cleared by whatever changes the frame, as SetCurveRange does for
// the value axes.
void TGraphForm::PaintGraphBitmap()
{
    // The entries of the range now shown, loaded again only when the range goes beyond them.
    if (showInfoData && (TimeBefore(view.StartTime, infoFrom) || TimeAfter(view.EndTime, infoTo)))
        LoadInfoData(infoOfStation);
    const QSize size = paintBox->size();
    const TGraphDrawOptions options = TGraphDrawOptions::FromProgramOptions();
    // Small configured heights are raised, so 120 becomes 150. PaintOverlays applies the same
    // lower limit, which keeps the overlay texts the size of those in the bitmap.
    const int fontHeight = std::max(150, options.GraphicsFontHeight);
    // Paints on image, first made white in the box's size when fresh.
    auto paintOn = [&](QImage& image, bool fresh, auto paint) {
        // The image is allocated again only when the size has changed. Without fresh the old
        // pixels stay, which the online path needs to paint over the frame it copied.
        if (fresh) {
            if (image.size() != size)
                image = QImage(size, QImage::Format_RGB32);
            image.fill(Qt::white);
        }
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        TPainterCanvas canvas(painter, TTargetKind::Bitmap, options);
        canvas.KeepTextLayoutsIn(bitmapTexts);
        paint(canvas);
    };
    if (!IsOnline()) {
        paintOn(bitmap, true, [&](TGraphCanvas& canvas) {
            PaintGraphPage(canvas, size, fontHeight, TPageContent::Window);
        });
        // The recorded area belongs to an online painting. After a full page it no longer
        // describes what differs from frame, so the next online painting must copy the whole
        // image.
        contentArea.reset();
    } else {
        // A new reading moves only the time axis and the curves: the frame is kept, and only
        // what the last reading painted over it is taken back.
        if (!frameValid || frame.size() != size) {
            paintOn(frame, true, [&](TGraphCanvas& canvas) {
                PaintGraphFrame(canvas, size, fontHeight, TPageContent::Window);
                canvas.Flush();
            });
            frameValid = true;
            // With a new frame the bitmap is outdated everywhere, not just where content was
            // painted, so the partial copy is ruled out.
            contentArea.reset();
        }
        // Taking back only the painted area is enough because the rest of bitmap still equals
        // frame. Without a recorded area nothing is known about the bitmap, and all of it is
        // copied.
        if (contentArea)
            CopyImageRect(bitmap, frame, *contentArea);
        else
            CopyImageInto(bitmap, frame);
        paintOn(bitmap, false, [&](TPainterCanvas& canvas) {
            // Tracking starts before anything is painted, and the area is read after the flush, so
            // that it covers all the content. A stroke left out would remain on the bitmap at the
            // next reading.
            canvas.TrackPaintedArea();
            // This canvas is a new one and knows nothing of the mapping PaintGraphFrame set on the
            // frame's canvas. It takes the saved one so that curves and axes fit together.
            canvas.SetMapping(mapping);
            PaintGraphContent(canvas, fontHeight, TPageContent::Window);
            canvas.Flush();
            contentArea = canvas.PaintedArea();
        });
    }
    // Set before the steps that follow, which run once per painting and find the bitmap already
    // marked as current.
    bitmapValid = true;
    PlaceInfoMarkers();
    // The numeric table shows the statistics of what was painted now.
    RaiseTimeExtentChanged();
}

// The frame has to come first, because it sets the canvas mapping in which the content is drawn.
void TGraphForm::PaintGraphPage(TGraphCanvas& canvas, QSize size, int fontHeight, TPageContent content)
{
    PaintGraphFrame(canvas, size, fontHeight, content);
    PaintGraphContent(canvas, fontHeight, content);
}

// Paints what stays the same while only the time range moves: mapping, header or title, and value
// axes. The time axis is left to PaintGraphContent for that reason. Anything added here that
// depends on the time range would go stale in the online view.
void TGraphForm::PaintGraphFrame(TGraphCanvas& canvas, QSize size, int fontHeight, TPageContent content)
{
    SetGraphMappingForAxes(size.width(), size.height(), SensorCount(), canvas,
                           content == TPageContent::Printed, showAllAxes && SensorCount() > 1, dynamicAxes);
    // The window's mouse and overlays work in the mapping of its own bitmap only.
    if (content == TPageContent::Window)
        mapping = canvas.Mapping();
    const TGraphSensor& g = ActiveGraph();
    canvas.SetFontColor(Qt::black);
    if (SensorCount() > 1) {
        // The legend rows name every curve in its colour; a click on one makes it active.
        const TGraphDescription description = Description();
        PaintGraphHeader(&description, canvas, PlotY0, PlotY1, PlotX0, PlotX1, fontHeight);
    } else {
        // The title is a little larger than the other texts: a font height of 150 gives 195.
        DrawRotatedText(canvas, 3000, 7700, 0, int(fontHeight * 1.3), CurveName(g), taCentre);
    }
    axisStep = PaintValueAxes(canvas, fontHeight);
}

// Draws what changes with the time range or the data, in the mapping the canvas already has. The
// time axis comes before the clip is set, as its labels lie outside the plot. AxesOnly ends after
// the axis and the rulers, so it leaves statistics, corruptDay and the caption untouched.
void TGraphForm::PaintGraphContent(TGraphCanvas& canvas, int fontHeight, TPageContent content)
{
    const TGraphSensor& g = ActiveGraph();
    TTimeAxis time;
    time.Start = view.StartTime;
    time.End = view.EndTime;
    time.Grid = yRaster;
    time.FontHeight = fontHeight;
    time.TickLength = TickLength;
    time.Color = SensorCount() > 1 ? g.Settings.Color : QColor(Qt::black);
    PaintTimeAxis(canvas, time);
    if (content == TPageContent::AxesOnly) {
        if (rulersVisible)
            PaintRulers(canvas, fontHeight, TPenMode::Copy);
        canvas.Flush();
        return;
    }
    // The margin of 10 units keeps lines running along the edge of the plot from being cut in
    // half.
    canvas.SetClipRect(PlotX0 - 10, PlotY0 - 10, PlotX1 + 10, PlotY1 + 10);
    const double shownCorruptDay = corruptDay;
    // PaintCurves keeps the first non-zero day, so a day from the previous painting would never be
    // replaced. The old value is held back to update the caption only when the day really changed.
    corruptDay = 0;
    const bool printed = content == TPageContent::Printed;
    const bool statistics = PaintCurves(canvas, fontHeight, printed ? PrinterPenWidth(ProgramOptions.PenWidth) : 1);
    // The statistics and extreme texts are written outside the plot and would be clipped away
    // otherwise.
    canvas.ResetClip();
    // Printing must not change what the window remembers about its own bitmap.
    if (content == TPageContent::Window)
        statisticsShown = statistics;
    if (corruptDay != shownCorruptDay)
        UpdateCaption();
    // Has to follow PaintCurves, which brings the aggregated records up to date for the range
    // shown.
    if (AggregateMode())
        SnapRulersToRecords();
    // The total stands for the stored values: while the editor runs it is not drawn.
    const bool sumLine = sumLineMode > 0 && SensorCount() == 1 && valueType == 0 && !g.IsStatusSensor() &&
                         !editorBox->Active();
    if (sumLine) {
        // Indexed by sumLineMode - 1, so the mode must lie between 1 and 4. Mode 1 draws the sum
        // with divisor 1; modes 2, 3 and 4 draw the integral divided by 1, 60 and 3600.
        static const int divisors[] = {1, 1, 60, 3600};
        const TSumLineStyle style{ColorFromStored(ProgramOptions.Sumline_Color), fontHeight, TickLength};
        PaintSumLine(canvas, g.Series(), view, divisors[sumLineMode - 1], sumLineMode == 1 ? slmSum : slmIntegral,
                     style);
    }
    // An online view writes no figures under its plot; its overlay statistics stand in for them.
    if (statistics && !IsOnline()) {
        DrawStatisticsLine(canvas, g.Stats, {mittelCheck->isChecked(), summeCheck->isChecked()},
                           g.Params.Decimals, fontHeight);
        if (extremaCheck->isChecked() && SensorCount() == 1)
            DrawExtremeTexts(canvas, g.Stats, g.Settings.ValueType, g.Params.Decimals, fontHeight);
    }
    if (printed) {
        // On the screen the notes and entries lie over the bitmap; on paper they are part of it.
        PaintNotes(canvas, fontHeight);
        if (showInfoData)
            PaintInfoTexts(canvas, fontHeight);
    }
    canvas.Flush();
}

// Collects one axis per curve in slot order, because the layout names the active and the right
// axis by their index in this list. Returns the step PaintCurveAxes reports, or the previous
// axisStep when it reports none.
double TGraphForm::PaintValueAxes(TGraphCanvas& canvas, int fontHeight)
{
    // The active curve stands on the shown range, the others on their own.
    std::vector<TCurveAxis> axes;
    for (size_t slot = 0; slot < sensors.size(); ++slot) {
        const TGraphSensor& g = *sensors[slot];
        const bool shown = int(slot) == active;
        TCurveAxis axis = CurveAxisOf(g.Params, shown ? view.YMin : g.Settings.YMin,
                                      shown ? view.YMax : g.Settings.YMax, g.Settings.Color);
        if (g.IsStatusSensor()) {
            // Only the address is kept. It stays good for the call because the sensor outlives
            // this local list.
            axis.Status = &g.Params;
            axis.StatusBit = sensors.size() > 1 ? g.ChannelBit() : AllStatusBits;
        }
        axes.push_back(axis);
    }
    TCurveAxesLayout layout;
    layout.Active = active;
    // rightAxisSensor counts from 1 and the layout from 0, so sensor 2 goes in as index 1.
    layout.RightAxis = rightAxisSensor - 1;
    layout.AllAxes = showAllAxes;
    layout.Grid = xRaster;
    layout.FontHeight = fontHeight;
    layout.TickLength = TickLength;
    return PaintCurveAxes(canvas, axes, layout).value_or(axisStep);
}

// A snapshot for the header: texts are trimmed copies, and a station without a name appears under
// its number.
TGraphDescription TGraphForm::Description() const
{
    TGraphDescription description;
    description.SensorCount = SensorCount();
    description.ActiveSensor = ActiveSensor();
    description.RightAxisSensor = rightAxisSensor;
    description.ShowAllAxes = showAllAxes;
    description.DynamicAxes = dynamicAxes;
    description.MultiGraphName = multiGraphName;
    for (const auto& s : sensors) {
        TGraphSlotDescription slot;
        slot.StationNr = s->Settings.StationNr.trimmed();
        slot.StationName = s->StationName.isEmpty() ? slot.StationNr : s->StationName;
        slot.SensorName = s->Params.Name.trimmed();
        slot.SensorNr = s->Settings.SensorNr.trimmed();
        slot.Decimals = s->Params.Decimals;
        slot.Color = s->Settings.Color;
        description.Slots.push_back(slot);
    }
    return description;
}

// A ruler whose time lies outside the shown range stands at the nearer edge of the plot, so its
// line and handle stay within reach.
int TGraphForm::RulerX(int ruler) const
{
    return std::clamp(view.TimeToX(rulers[ruler].Time), PlotX0, PlotX1);
}

// The mode lets one method serve both targets: Copy draws plain lines into an axes-only page,
// Overlay is for the lines over the finished bitmap.
void TGraphForm::PaintRulers(TGraphCanvas& canvas, int fontHeight, TPenMode mode)
{
    canvas.SetPen(TGraphPen{Qt::black, 1, TPenStyle::Solid, mode});
    for (int r = 0; r < 2; ++r)
        canvas.Line(RulerX(r), PlotY0, RulerX(r), PlotY1);
    canvas.Flush();
    if (zoomAnchor)
        return; // the line under the time axis belongs to the zoom rectangle while it is dragged
    const TRulerLineTexts texts = RulerLineTexts(rulers[0], rulers[1], draggedRuler, ActiveGraph().Params.Decimals,
                                                 valueType, ProgramOptions.Year_MonthOffset);
    PaintTextLine(canvas, texts, fontHeight, RulerLineSides(SensorCount(), showAllAxes, dynamicAxes),
                  RulerLineColors(RulerColoring(), rulers[0], rulers[1], activeRuler));
}

// Read from the options at each call, so changed colours take effect with the next painting. The
// handles in PaintOverlays and the texts in PaintRulers share it and therefore agree.
TRulerColoring TGraphForm::RulerColoring() const
{
    TRulerColoring coloring;
    coloring.Multigraph = SensorCount() > 1;
    coloring.ActiveCurve = ActiveGraph().Settings.Color;
    coloring.ColoredTexts = ProgramOptions.Ruler_Text_Colored;
    coloring.ActiveHandle = ColorFromStored(ProgramOptions.Active_Ruler_Color);
    coloring.InactiveHandle = ColorFromStored(ProgramOptions.Inactive_Ruler_Color);
    return coloring;
}

// May be called only while zoomAnchor is set, as it is dereferenced without a test. The corners
// are held in logical units and turned into times and values through the shown range.
void TGraphForm::PaintZoomTexts(TGraphCanvas& canvas, int fontHeight)
{
    const TRulerLineTexts texts =
        ZoomLineTexts(view.XToTime(zoomAnchor->x()), view.YToValue(zoomAnchor->y()), view.XToTime(zoomCorner.x()),
                      view.YToValue(zoomCorner.y()), ActiveGraph().Params.Decimals);
    // With every curve's axis shown, three or more curves push the axes out beside the plot.
    const bool outside = SensorCount() > 2 && showAllAxes;
    PaintTextLine(canvas, texts, fontHeight,
                  outside ? TRulerLineSides{-750, 6750} : TRulerLineSides{RulerLeftTextX, RulerRightTextX}, {});
}

// The canvas supplies the text widths, so the layout fits the font really used and can choose
// positions and a height to suit. The left text grows to the right from its position and the right
// text to the left, which keeps both within the sides. The font colour is black again on return.
void TGraphForm::PaintTextLine(TGraphCanvas& canvas, const TRulerLineTexts& texts, int fontHeight,
                               TRulerLineSides sides, const TRulerLineColors& colors)
{
    // Long date formats on a narrow window would run the three texts into each other.
    const TRulerLineLayout line = LayOutRulerLine(
        [&](const QString& text, int h) { return canvas.TextExtent(text, h, TFontFace::Text).width(); }, texts, sides,
        fontHeight);
    canvas.SetFontColor(colors.Left);
    DrawRotatedText(canvas, line.LeftX, -1400, 0, line.Height, texts.Left, taStart);
    canvas.SetFontColor(Qt::black);
    DrawRotatedText(canvas, line.MiddleX, -1400, 0, line.Height, texts.Middle, taCentre);
    canvas.SetFontColor(colors.Right);
    DrawRotatedText(canvas, line.RightX, -1400, 0, line.Height, texts.Right, taEnd);
    canvas.SetFontColor(Qt::black);
}

// Logical y grows upwards, so each line lies one font height lower: from an anchor at 5000 with
// height 150 the lines stand at 5000, 4850 and 4700. Empty lines take up their space too.
void TGraphForm::PaintNotes(TGraphCanvas& canvas, int fontHeight)
{
    canvas.SetFontColor(Qt::black);
    for (const TGraphNote& note : notes) {
        int y = note.Anchor.y();
        for (const QString& line : note.Lines) {
            DrawTextForDevice(canvas, note.Anchor.x(), y, 0, fontHeight, fontHeight, line, taStart);
            y -= fontHeight;
        }
    }
}

void TGraphForm::PaintInfoTexts(TGraphCanvas& canvas, int fontHeight)
{
    // Upright along the entry's time, from just above the foot of the plot.
    const int height = int(std::lround(0.75 * fontHeight));
    canvas.SetFontColor(Qt::black);
    for (const TGraphInfoEntry& entry : infoEntries) {
        const int x = view.TimeToX(entry.Time);
        // Entries are loaded for a range that can be wider than the one shown; those outside the
        // plot are left out.
        if (x >= PlotX0 && x <= PlotX1)
            DrawTextForDevice(canvas, x, 50, 270, height, height, entry.Note, taStart);
    }
}

// Draws over the finished bitmap what moves with the mouse, so that dragging needs no new curves.
// It relies on the mapping saved when the bitmap was painted, which BoxPaint ensures by painting
// the bitmap first.
void TGraphForm::PaintOverlays(QPainter& painter)
{
    TPainterCanvas canvas(painter, TTargetKind::Screen, TGraphDrawOptions::FromProgramOptions());
    canvas.SetMapping(mapping);
    const int fontHeight = std::max(150, canvas.Options().GraphicsFontHeight);
    if (rulersVisible) {
        PaintRulers(canvas, fontHeight, TPenMode::Overlay);
        const TRulerColoring coloring = RulerColoring();
        for (int r = 0; r < 2; ++r) {
            // The handles are sized in device pixels and filled through the painter directly, so
            // only their position passes through the mapping.
            const QPoint top = ToDevice({RulerX(r), PlotY1});
            painter.fillRect(RulerHandleRect(top, ProgramOptions.Ctrl_Size, paintBox->width()), r == activeRuler ? coloring.ActiveHandle : coloring.InactiveHandle);
        }
    }
    PaintNotes(canvas, fontHeight);
    for (const TGraphNote& note : notes)
        if (!NoteSquare(note).isEmpty())
            painter.fillRect(NoteSquare(note), Qt::red);
    if (zoomAnchor) {
        canvas.SetPen(TGraphPen{Qt::black, 1, TPenStyle::Dot, TPenMode::Overlay});
        canvas.SetBrush(TGraphBrush{Qt::white, false});
        canvas.Rectangle(zoomAnchor->x(), zoomAnchor->y(), zoomCorner.x(), zoomCorner.y());
        PaintZoomTexts(canvas, fontHeight);
    }
    // The editor draws with the painter itself. Flushing first keeps anything the canvas still
    // holds from landing on top of its marks.
    canvas.Flush();
    editorBox->PaintOverlays(painter);
}

QWidget* TGraphForm::PlotWidget() const
{
    return paintBox;
}

// The bitmap stays valid, so the next paint event draws it as it is and renews only what lies over
// it.
void TGraphForm::UpdateOverlays()
{
    paintBox->update();
}

// The order is bitmap, plugin picture, overlays, each covering the one before. The costly bitmap
// is painted again only when marked invalid or when its size no longer fits the box; otherwise a
// paint event is just a copy plus overlays.
void TGraphForm::BoxPaint(QPainter& painter)
{
    if (!bitmapValid || bitmap.size() != paintBox->size())
        PaintGraphBitmap();
    painter.drawImage(0, 0, bitmap);
    if (pluginDrawing)
        painter.drawPicture(0, 0, *pluginDrawing);
    PaintOverlays(painter);
}

// The same series is switched to its original values for one painting and then switched back.
// Cache and statistics are local: the curve's own Stats are still needed after this call for the
// extremes and the statistics line.
void TGraphForm::PaintOriginalData(TGraphCanvas& canvas, int fontHeight)
{
    TGraphSensor& g = ActiveGraph();
    auto once = std::make_unique<TGraphCache>(); // the window's cache keeps the curve itself
    TRangeStats stats;
    TSingleCurveRequest request;
    request.GraphType = g.Settings.GraphType;
    request.Tolerance = ProgramOptions.Graph_Tolerance;
    request.Colors = SingleCurveColors(g, SensorCount() > 1);
    request.FontHeight = fontHeight;
    // The day blocks are read afresh whenever the switch changes.
    g.Data->ShowOriginal = true;
    g.Data->Refresh();
    PaintSingleValueCurve(canvas, *g.Data, g.Params, view, request, *once, stats);
    // The switch must be off and the blocks refreshed before returning, or the next reader of this
    // series would get original values in place of the current ones.
    g.Data->ShowOriginal = false;
    g.Data->Refresh();
    canvas.Flush();
}
