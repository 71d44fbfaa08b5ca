/*
 * Puts a curve tool on the graph: it starts one on the range between the rulers, turns mouse
 * events into point edits, paints the curve and finally writes it into the edit buffer. The tool
 * pointer is the state everything hangs on: it is set by the two start methods and reset by
 * Discard, which Apply also ends in. Public methods check Running first where they may be called
 * without a tool, while Caption and the private helpers that read points rely on the caller having
 * done so. Points are kept as time and value and converted to pixels through the form's view and
 * mapping at each use.
 */
#include "graph/ui/CurveToolControl.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/series/TmpSensorData.h"
#include "graph/draw/DateTexts.h"
#include "graph/draw/NumberFormat.h"
#include "graph/editor/ValueOperations.h"
#include "graph/ui/EditorDialogs.h"
#include "graph/ui/GraphForm.h"
#include "graph/window/MultiGraphConfig.h"

#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Straight pieces drawn between two neighbouring control points of a spline.
constexpr int SplinePiecesPerSegment = 10;

} // namespace

TCurveToolControl::TCurveToolControl(TGraphForm& form) : form(form)
{
    AskAdoption = [this] {
        const auto answer = QMessageBox::question(&this->form, QString::fromLatin1(ProgramTitle), LangText(176),
                                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        return answer == QMessageBox::Yes ? 1 : answer == QMessageBox::No ? 0 : -1;
    };
    AskFillMode = [this](TCurveFillMode& mode, double& step) { return AskCurveFillMode(&this->form, mode, step); };
}

TCurveToolControl::~TCurveToolControl() = default;

QString TCurveToolControl::Caption() const
{
    // The texts taken from the language table carry an ampersand as shortcut mark, which a caption
    // would show literally, so it is removed.
    switch (tool->Kind()) {
    case ckPolygon:
        return QString(LangText(209)).remove(QLatin1Char('&'));
    case ckSpline:
        return QStringLiteral("Spline");
    case ckSlidingCorrection:
        break;
    }
    return QString(LangText(38)).remove(QLatin1Char('&'));
}

TCurveStartCheck TCurveToolControl::RulerCheck()
{
    if (form.RulersVisible())
        for (int r = 0; r < 2; ++r)
            form.MoveRuler(r, form.RulerTime(r)); // their values afresh
    // The rulers may have been dragged past each other, so the earlier one is taken as left. On
    // equal times ruler 0 is left and the range is empty.
    const int left = form.RulerTime(0) <= form.RulerTime(1) ? 0 : 1;
    const TGraphView& view = form.View();
    return {form.RulersVisible(),
            {form.Ruler(left).Time, form.Ruler(left).Value},
            {form.Ruler(1 - left).Time, form.Ruler(1 - left).Value},
            view.StartTime,
            view.EndTime,
            view.YMin,
            view.YMax};
}

// Unlike Start, this asks nothing: the observer values are the control points. The tool is created
// only after the check has passed, so a refusal leaves no tool running.
bool TCurveToolControl::StartAtObservations(const std::vector<TCurvePoint>& observations)
{
    if (Running())
        return false;
    const TCurveStartCheck check = RulerCheck();
    const TAdoptedPoints points = ObserverValuePoints(observations, check);
    if (points.Message) {
        ShowMessage(LangText(points.Message));
        return false;
    }
    tool = std::make_unique<TCurveTool>(ckSlidingCorrection, check.Left, check.Right);
    for (const TCurvePoint& p : points.Points)
        tool->AddPoint(p.Time, p.Value);
    // Without observer values the tool's points are cleared, so it runs with none.
    if (points.Points.empty())
        tool->ClearPoints();
    return true;
}

bool TCurveToolControl::Start(TCurveKind kind, TTmpSensorData& buffer)
{
    if (Running())
        return false;
    const TCurveStartCheck check = RulerCheck();
    const TCurvePoint leftPoint = check.Left;
    const TCurvePoint rightPoint = check.Right;
    const TGraphView& view = form.View();
    if (const int message = CheckCurveToolStart(check)) {
        ShowMessage(LangText(message));
        return false;
    }
    std::vector<TCurvePoint> adopted;
    // A sliding correction is never offered the existing values as points. For the other kinds
    // Cancel stops the start before a tool exists, while No goes on with no adopted points.
    if (kind != ckSlidingCorrection) {
        const int answer = AskAdoption();
        if (answer < 0)
            return false;
        if (answer > 0) {
            TAdoptedPoints found = AdoptExistingValues(buffer, leftPoint.Time, rightPoint.Time, view.YMin, view.YMax);
            // A message here does not stop the start: the points that were found are still
            // adopted.
            if (found.Message)
                ShowMessage(LangText(found.Message));
            adopted = std::move(found.Points);
        }
    }
    tool = std::make_unique<TCurveTool>(kind, leftPoint, rightPoint);
    for (const TCurvePoint& p : adopted)
        tool->AddPoint(p.Time, p.Value);
    form.UpdateOverlays();
    return true;
}

// A tool that is not ready is discarded without writing, and so is one whose mode question is
// cancelled; both answer false. After any call with a running tool, none is running.
bool TCurveToolControl::Apply(TTmpSensorData& buffer, double periodicStep)
{
    if (!Running())
        return false;
    bool written = false;
    if (tool->IsReady()) {
        TCurveFillMode mode = cfmExistingValues;
        double step = periodicStep;
        if (tool->GeneratesValues()) {
            mode = cfmPeriodic;
            // A sensor with a positive storage step gets its values on that step without a
            // question. With 0 the user chooses the mode, and the dialog may change both mode and
            // step.
            if (!(periodicStep > 0) && !AskFillMode(mode, step)) {
                Discard();
                return false;
            }
        }
        // The curve has to be prepared against the buffer before it is evaluated for writing.
        tool->Prepare(&buffer);
        WriteCurveIntoBuffer(buffer, *tool, mode, step);
        written = true;
    }
    Discard();
    return written;
}

void TCurveToolControl::Discard()
{
    tool.reset();
    // An index left from a drag would point into the next tool's points.
    dragged = -1;
    if (hint)
        hint->hide();
    form.UpdateOverlays();
}

void TCurveToolControl::DeleteSelectedPoint()
{
    if (Running() && tool->DeleteSelectedPoint())
        form.UpdateOverlays();
}

QPoint TCurveToolControl::PointCentre(const TCurvePoint& p) const
{
    return form.Mapping().ToDevice({form.View().TimeToX(p.Time), form.View().ValueToY(p.Value)});
}

int TCurveToolControl::PointAt(QPoint device) const
{
    // The box is one pixel larger on each side than the half size: with HalfCtrlSize 3, a click up
    // to 4 pixels off the centre in x and y still hits.
    const int half = ProgramOptions.HalfCtrlSize + 1;
    const auto& points = tool->Points();
    // Paint draws the points in ascending order, so searching from the end finds the one on top
    // where squares overlap.
    for (int i = int(points.size()) - 1; i >= 0; --i) {
        const QPoint c = PointCentre(points[size_t(i)]);
        if (std::abs(device.x() - c.x()) <= half && std::abs(device.y() - c.y()) <= half)
            return i;
    }
    return -1;
}

void TCurveToolControl::Paint(QPainter& painter) const
{
    if (!Running() || !tool->IsReady())
        return;
    const QColor colour = form.SensorCount() == 1 ? ColorFromStored(ProgramOptions.Modified_Color)
                                                  : form.Sensor(form.ActiveSensor()).Settings.Color;
    painter.save();
    painter.setClipRect(form.PlotRect().normalized().adjusted(0, 0, 1, 1));
    painter.setPen(QPen(colour, 1));
    const auto& points = tool->Points();
    QPolygon line;
    if (tool->Kind() == ckSpline) {
        // Prepare changes the tool and Paint is const, so a copy is prepared for drawing and the
        // running tool stays as it is.
        TCurveTool shape = *tool;
        shape.Prepare();
        for (size_t i = 0; i + 1 < points.size(); ++i)
            for (int k = 0; k < SplinePiecesPerSegment; ++k) {
                // Each segment gives its start and nine points within it; the last control point
                // is added after the loop. Three points make 2 * 10 + 1 = 21 vertices.
                const double t = points[i].Time + k * (points[i + 1].Time - points[i].Time) / SplinePiecesPerSegment;
                line << PointCentre({t, shape.CurveValue(t)});
            }
        line << PointCentre(points.back());
    } else {
        for (const TCurvePoint& p : points)
            line << PointCentre(p);
    }
    painter.drawPolyline(line);
    // The squares are drawn unclipped, so a point on the edge of the plot shows whole.
    painter.setClipping(false);
    const int size = ProgramOptions.Ctrl_Size;
    const int half = ProgramOptions.HalfCtrlSize;
    for (int i = 0; i < int(points.size()); ++i) {
        const QPoint c = PointCentre(points[size_t(i)]);
        painter.fillRect(QRect(c.x() - half, c.y() - half, size, size),
                         i == tool->Selected() ? QColor(0, 255, 0) : QColor(255, 0, 0));
    }
    painter.restore();
}

bool TCurveToolControl::MouseDown(QMouseEvent* event)
{
    if (!Running())
        return false;
    const QPoint device = event->position().toPoint();
    const int i = PointAt(device);
    if (i >= 0) {
        tool->Select(i);
        form.UpdateOverlays();
        if (event->button() == Qt::RightButton) {
            EditPointInDialog(i);
        } else if (event->button() == Qt::LeftButton) {
            dragged = i;
            // Keeping the offset from the centre stops the point from jumping under the mouse when
            // the drag begins.
            grab = device - PointCentre(tool->Points()[size_t(i)]);
            ShowHint(i);
        }
        return true;
    }
    if (event->button() != Qt::LeftButton)
        return false;
    const QPoint logical = form.Mapping().ToLogical(device);
    const TGraphView& view = form.View();
    // A click outside the plot or the tool's range adds nothing but is still used up.
    if (form.PlotRect().normalized().contains(device) && tool->InRange(view.XToTime(logical.x()))) {
        if (int(tool->Points().size()) >= TCurveTool::MaxPoints)
            ShowMessage(LangText(emNoMorePoints));
        else
            tool->AddPoint(RoundToMilliseconds(view.XToTime(logical.x())), view.YToValue(logical.y()));
        form.UpdateOverlays();
    }
    return true; // no zoom and no ruler moves while a tool shapes its range
}

bool TCurveToolControl::MouseMove(QMouseEvent* event)
{
    // Without a drag the move is still reported as used while a tool runs.
    if (!Running() || dragged < 0)
        return Running();
    if (!(event->buttons() & Qt::LeftButton))
        return true;
    const QRect plot = form.PlotRect().normalized();
    const QPoint centre = event->position().toPoint() - grab;
    // Only the height is held inside the plot here; DragPoint gets the time as it is and decides
    // whether the point moves.
    const QPoint logical =
        form.Mapping().ToLogical({centre.x(), std::clamp(centre.y(), plot.top(), plot.bottom())});
    const TGraphView& view = form.View();
    if (tool->DragPoint(dragged, RoundToMilliseconds(view.XToTime(logical.x())), view.YToValue(logical.y()))) {
        ShowHint(dragged);
        form.UpdateOverlays();
    }
    return true;
}

bool TCurveToolControl::MouseUp(QMouseEvent*)
{
    if (!Running())
        return false;
    dragged = -1;
    if (hint)
        hint->hide();
    form.UpdateOverlays();
    return true;
}

void TCurveToolControl::ShowHint(int i)
{
    if (!hint) {
        hint = new QLabel(form.PlotWidget());
        hint->setObjectName(QStringLiteral("CurvePointHint"));
        hint->setAutoFillBackground(true);
        hint->setFrameShape(QFrame::Box);
    }
    const TCurvePoint& p = tool->Points()[size_t(i)];
    const int decimals = form.Sensor(form.ActiveSensor()).Params.Decimals;
    hint->setText(FormatFloatPattern(p.Value, DecimalsPattern(decimals)) + QStringLiteral(" [")
                  + TimeOfDayText(p.Time, QStringLiteral("hh:mm:ss")) + QLatin1Char(']'));
    hint->adjustSize();
    hint->move(PointCentre(p) + QPoint(20, -30));
    hint->show();
    hint->raise();
}

// Boundary points open the dialog only if the tool lets them move. The dialog is told whether the
// point is an inner one, and EditPoint checks the result against the shown value axis, answering
// with a text id on refusal.
void TCurveToolControl::EditPointInDialog(int i)
{
    const bool inner = !tool->IsBoundary(i);
    if (!inner && !tool->BoundaryMovable())
        return;
    const TCurvePoint p = tool->Points()[size_t(i)];
    const int decimals = form.Sensor(form.ActiveSensor()).Params.Decimals;
    double t = p.Time;
    double value = 0;
    const QPoint at = form.PlotWidget()->mapToGlobal(PointCentre(p) + QPoint(10, 10));
    if (!AskTimeAndValueDialog(at, LangText(42), inner, t, FormatFloatPattern(p.Value, DecimalsPattern(decimals)),
                               value))
        return;
    if (const int message = tool->EditPoint(i, t, value, form.View().YMin, form.View().YMax))
        ShowMessage(LangText(message));
    form.UpdateOverlays();
}
