/*
 * Turns grid coordinates into device coordinates for three kinds of target and paints the grey
 * grid, the contour lines with labels and legend, and the gradient arrows through them. A caller
 * builds targets, then RunContours goes through the levels: it sets pen and font colour on the
 * targets, lets a tracer draw through a pen that repeats each stroke on all of them, and passes
 * each traced line to the sink before labelling it. The canvases carry the colour state between
 * these steps, so a level's colours have to be set before its lines and labels are drawn.
 */
#include "evaluation/contour/ContourDrawing.h"

#include "evaluation/contour/ContourLabels.h"
#include "graph/draw/GraphCanvas.h"
#include "graph/draw/GraphText.h"

#include <cmath>

TGridPlacement TGridPlacement::Picture(int n, int pictureSize)
{
    TGridPlacement p;
    p.kind = pkPicture;
    p.n = n;
    p.pictureSize = pictureSize;
    // The fraction is kept here and cut off later, in Map and Cell, so that the rounding error
    // does not add up across the grid.
    p.cellWidth = float(pictureSize) / float(n);
    p.cellHeight = p.cellWidth;
    return p;
}

TGridPlacement TGridPlacement::PrintedPage(int n)
{
    TGridPlacement p;
    p.kind = pkPrinter;
    p.n = n;
    p.area = QRect(0, 0, 6000, 6000);
    return p;
}

TGridPlacement TGridPlacement::ScriptArea(int n, const QRect& area)
{
    TGridPlacement p;
    p.kind = pkScript;
    p.n = n;
    p.area = area;
    return p;
}

// The two formulas place node 1 differently. With n = 100, a 500 pixel picture puts node (1, 1) at
// (5, 495), one cell in from the left and bottom; a 6000 x 6000 area puts it at (0, 0) and node
// 100 at 5940, one cell short of the far edge.
QPoint TGridPlacement::Map(float gx, float gy) const
{
    if (kind == pkPicture)
        return {int(std::trunc(cellWidth * gx)), pictureSize - int(std::trunc(cellHeight * gy))};
    const double fx = (double(gx) - 1) / n;
    const double fy = (double(gy) - 1) / n;
    return {int(std::trunc(fx * area.width() + area.left())), int(std::trunc(fy * area.height() + area.top()))};
}

int TGridPlacement::TextAngle(int gridAngle) const
{
    if (kind == pkPicture)
        return gridAngle;
    // Mirrors the angle, 90 becoming 270; the modulo keeps 0 at 0 instead of 360.
    return (360 - gridAngle) % 360;
}

QRect TGridPlacement::Cell(int c, int r) const
{
    // On a picture the node is the top right corner of its cell; on the other targets it is the
    // left, top corner. Sizes are rounded up so that truncated corners leave no gaps: 500 pixels
    // over 3 nodes start cells at 0, 166 and 333, each 167 wide.
    if (kind == pkPicture)
        return QRect(int(std::trunc((c - 1) * cellWidth)), pictureSize - int(std::trunc(r * cellHeight)),
                     int(std::ceil(cellWidth)), int(std::ceil(cellHeight)));
    const QPoint corner = Map(float(c), float(r));
    return QRect(corner.x(), corner.y(), int(std::ceil(double(area.width()) / n)),
                 int(std::ceil(double(area.height()) / n)));
}

QColor LevelColour(std::uint32_t colour)
{
    // Bits above the low 24 are dropped: 0x102030 gives red 0x30, green 0x20 and blue 0x10.
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

std::uint32_t LevelColourValue(const QColor& c)
{
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
}

void PaintGridCell(TGraphCanvas& canvas, const TGridPlacement& placement, int c, int r, int shade)
{
    const QColor grey(shade, shade, shade);
    canvas.SetSolidPen(grey);
    canvas.SetBrush({grey, true});
    const QRect cell = placement.Cell(c, r);
    // The far corner is left plus width because QRect::right() is one less than that, which would
    // cost each cell a column and a row.
    canvas.Rectangle(cell.left(), cell.top(), cell.left() + cell.width(), cell.top() + cell.height());
}

void PaintGridRow(TGraphCanvas& canvas, const TGridPlacement& placement, const TContourGrid& grid, int r,
                  const TSampleRange& range)
{
    for (int c = 1; c <= grid.Size(); ++c)
        PaintGridCell(canvas, placement, c, r, GridShade(grid.Value(c, r), range.Minimum, range.Range()));
}

TContourTarget ScriptAreaTarget(TGraphCanvas& canvas, int n, const QRect& area, int labelHeight)
{
    TContourTarget target;
    target.Canvas = &canvas;
    target.Placement = TGridPlacement::ScriptArea(n, area);
    // The pen colour is read now, since a run changes the canvas's pen when it starts a level.
    target.LineColour = canvas.Pen().Color;
    target.LabelHeight = labelHeight;
    // An area 400 high gives 20, so a step of 21 and a text height of 16. Below a height of 40 the
    // text height truncates to 0, which switches the legend off.
    const int legendHeight = area.height() / 20;
    target.LegendOrigin = QPoint(area.left() + area.width(), area.top() + area.height());
    target.LegendStep = 1.05 * legendHeight;
    target.LegendHeight = int(0.8 * legendHeight);
    return target;
}

TContourTarget PrintedPageTarget(TGraphCanvas& canvas, int n, int textHeight)
{
    TContourTarget target;
    target.Canvas = &canvas;
    target.Placement = TGridPlacement::PrintedPage(n);
    target.LineColour = Qt::black;
    target.LabelHeight = int(0.4 * textHeight);
    target.PrinterLabelHeight = int(0.4 * textHeight);
    target.LegendOrigin = QPoint(6500, 6000);
    target.LegendStep = 1.05 * textHeight;
    target.LegendHeight = int(0.8 * textHeight);
    target.LegendAlignment = taCentre;
    return target;
}

namespace {

// Keeps a reference to the target list, so the list must outlive the pen. Each target maps the
// grid point by itself, as one stroke lands on different device points.
class TTargetsPen : public IContourPen {
public:
    explicit TTargetsPen(const std::vector<TContourTarget>& targets) : targets(targets) {}
    void MoveTo(float gx, float gy) override
    {
        for (const TContourTarget& t : targets) {
            const QPoint p = t.Placement.Map(gx, gy);
            t.Canvas->MoveTo(p.x(), p.y());
        }
    }
    void LineTo(float gx, float gy) override
    {
        for (const TContourTarget& t : targets) {
            const QPoint p = t.Placement.Map(gx, gy);
            t.Canvas->LineTo(p.x(), p.y());
        }
    }

private:
    const std::vector<TContourTarget>& targets;
};

void DrawLabel(const TContourTarget& t, const TContourGrid& grid, const TLabelPlace& place, const QString& text)
{
    // Label places are in world units, because they are searched on the converted line, and have
    // to go back to grid units before the placement can map them.
    const QPoint p = t.Placement.Map(grid.WorldToGridX(place.X), grid.WorldToGridY(place.Y));
    const int angle = t.Placement.TextAngle(place.Angle);
    if (t.PrinterLabelHeight > 0)
        DrawTextForDevice(*t.Canvas, p.x(), p.y(), angle, t.LabelHeight, t.PrinterLabelHeight, text, taStart);
    else
        DrawRotatedText(*t.Canvas, p.x(), p.y(), angle, t.LabelHeight, text, taStart);
}

void StartLevelOnTargets(const std::vector<TContourTarget>& targets, const TContourLevel& level, int index,
                         bool multicolour)
{
    for (const TContourTarget& t : targets) {
        const QColor colour = multicolour ? LevelColour(level.Color) : t.LineColour;
        t.Canvas->SetSolidPen(colour);
        // DrawLabel sets no colour of its own; the labels of the level take the font colour set
        // here.
        t.Canvas->SetFontColor(colour);
        if (multicolour && t.LegendHeight > 0) {
            // The legend grows toward smaller y: from 400 with a step of 21, level 2 stands at
            // 358.
            const int y = int(std::trunc(t.LegendOrigin.y() - t.LegendStep * index));
            DrawTextForDevice(*t.Canvas, t.LegendOrigin.x(), y, 0, t.LegendHeight, t.LegendHeight, level.Text,
                              t.LegendAlignment);
        }
    }
}

} // namespace

void RunContours(TContourGrid& grid, const TContourLevels& levels, const TContourRunOptions& options,
                 const std::vector<TContourTarget>& targets, IContourLineSink* sink)
{
    TTargetsPen pen(targets);
    const auto& items = levels.Items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TContourLevel& level = items[i];
        const float value = LevelValue(level.Text);
        // Five levels report 0, 25, 50, 75 and 100, each before its level is traced, so 100 does
        // not mean finished. A single level reports 50, which avoids dividing by zero.
        if (options.Progress)
            options.Progress(items.size() == 1 ? 50 : int(i * 100 / (items.size() - 1)));
        StartLevelOnTargets(targets, level, int(i), options.Multicolour);
        if (sink)
            sink->BeginLevel(int(i), level, value);
        const bool labelLevel = options.Label && level.Label;
        TContourTracer tracer(grid, &pen, [&](const TContourLine& line) {
            if (!sink && !labelLevel)
                return;
            std::vector<float> x(line.Size());
            std::vector<float> y(line.Size());
            for (std::size_t k = 0; k < line.Size(); ++k) {
                x[k] = grid.GridToWorldX(line.X[k]);
                y[k] = grid.GridToWorldY(line.Y[k]);
            }
            // The sink gets the line even when the level has no labels, and its answer can veto
            // the label on the targets.
            const bool label = sink ? sink->Line(x, y) : true;
            if (!label || !labelLevel)
                return;
            if (const auto place = FindLabelPosition(x, y))
                for (const TContourTarget& t : targets)
                    DrawLabel(t, grid, *place, level.Text);
        });
        tracer.TraceLevel(value);
        if (sink)
            sink->EndLevel();
    }
}

// Uses the pen the caller has set and leaves it black. Nodes on the border are skipped, so a grid
// smaller than 3 draws no arrows.
void DrawGradientArrows(const TContourGrid& grid, TGraphCanvas& canvas, const TGridPlacement& placement)
{
    constexpr double HeadAngle = 2.6703537555513; // 153 degrees
    const int n = grid.Size();
    for (int i = 2; i < n; ++i) {
        for (int j = 2; j < n; ++j) {
            const double dzx = double(grid.Value(i, j)) - grid.Value(i - 1, j);
            const double dzy = double(grid.Value(i, j)) - grid.Value(i, j - 1);
            // The surface normal of the two steps, scaled to length 1.
            const double nx = -dzx / n;
            const double ny = -dzy / n;
            // This term fixes the slope scale. With n = 100, a step of -0.01 in x alone gives nx =
            // nz = 0.0001, hence ax = 0.71: the arrow is 0.71 of a cell long. Steeper slopes
            // approach one cell, and level ground gives length 0.
            const double nz = 1.0 / (double(n) * n);
            const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
            const double ax = nx / length;
            const double ay = ny / length;
            const double angle = ax == 0 ? (ay > 0 ? M_PI / 2 : -M_PI / 2) : std::atan(ay / ax);
            const QPoint p0 = placement.Map(float(i), float(j));
            const QPoint p1 = placement.Map(float(i + ax), float(j + ay));
            const double arrow = std::hypot(double(p1.x() - p0.x()), double(p1.y() - p0.y()));
            canvas.Line(p0.x(), p0.y(), p1.x(), p1.y());
            // atan covers just the right half-plane, so for a negative ax the sign turns the head
            // strokes by 180 degrees. They are half as long as the shaft.
            const double sign = ax > 0 ? 1 : -1;
            for (double turn : {HeadAngle, -HeadAngle}) {
                const int hx = int(std::nearbyint(p1.x() + sign * std::cos(angle + turn) * arrow / 2));
                const int hy = int(std::nearbyint(p1.y() + sign * std::sin(angle + turn) * arrow / 2));
                canvas.Line(p1.x(), p1.y(), hx, hy);
            }
        }
    }
    canvas.SetSolidPen(Qt::black);
}
