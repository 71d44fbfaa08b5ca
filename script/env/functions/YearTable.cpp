/*
 * Draws one year of day means on a script's canvas, either as a month-by-day table or as a
 * diagram. Both drawing functions do nothing without a canvas, round to whole logical units and
 * mirror their vertical positions when the drawing is y-up. The table fits its font heights by
 * measuring text, collects the month extremes in the same pass and only then writes the cells. The
 * diagram settles its axis range first, because every value is mapped to a y through it, and
 * builds the duration curve last, from the values gathered while drawing the day curve.
 */
#include "script/env/functions/YearTable.h"

#include "core/base/DateHelpers.h"
#include "evaluation/statistics/StatisticTypes.h"
#include "evaluation/statistics/YearStatistic.h"
#include "graph/draw/AxisRange.h"
#include "graph/draw/NumberFormat.h"
#include "script/env/ScriptDrawing.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace {

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int Round(double v)
{
    return int(std::lround(v));
}

// The value as the table writes it: the value format, and the context's decimal separator when
// asked.
QString ValueText(const TScriptFormats& formats, double value, bool contextSeparator)
{
    // A copy, so replacing the separator leaves the caller's formats as they are.
    TScriptFormats written = formats;
    if (!contextSeparator) {
        written.DecimalSeparator = QLocale::system().decimalPoint();
    }
    return FormatScriptFloat(QString(), written, value);
}

// The header's font height: shrunk until the longest month name fits a twelfth of the width.
int HeaderFontHeight(TScriptDrawing& drawing, int headerHeight, int width)
{
    // The height shrinks before the first measurement, so the result stays below the header: 20
    // tries 18, 16, 14, 12 and so on. Truncation makes every step smaller, so the loop ends at 0
    // at the latest. A header of height 0 skips the loop and returns 0.
    int f = headerHeight;
    while (headerHeight > 0) {
        f = int(f * 0.9);
        int widest = 0;
        for (int month = 1; month <= 12; ++month) {
            widest = std::max(widest, drawing.MeasureText(QLocale::system().monthName(month), f));
        }
        // Names may take 90 percent of a month column: a width of 1200 allows 90.
        if (f == 0 || widest <= Round(width * 0.9 / 12)) {
            break;
        }
    }
    // 0 means that no height was narrow enough; a tenth of the header height is used instead.
    return f == 0 ? headerHeight / 10 : f;
}

} // namespace

int YearTableRowY(int y, int dy, int headerHeight, int bodyHeight, int day, bool yUp)
{
    // Days 1 to 5 are group 0, days 6 to 10 group 1; day 31 would start a group 6 and is held in
    // group 5 with days 26 to 30.
    const int group = std::min((day - 1) / 5, 5);
    // Each group adds half a row of gap, and the body counts as 34.5 rows. With a body of 345, day
    // 5 lies at 45, day 6 at 60 and day 31 at 330, so the last row stays inside the frame.
    const double offset = bodyHeight * (group / 2.0 + day - 0.5) / 34.5;
    return yUp ? Round(y + dy - headerHeight - offset) : Round(y + headerHeight + offset);
}

void DrawYearTable(TScriptDrawing& drawing, const TYearStatistic& year, const QRect& area, TYearTableLabels labels,
                   const TScriptFormats& formats)
{
    if (!drawing.HasCanvas()) {
        return;
    }
    const int x = area.x(), y = area.y(), dx = area.width(), dy = area.height();
    const bool up = drawing.YUp;
    QPainter& painter = drawing.Painter();
    // Without a brush the rectangle is only an outline; the script's brush returns straight after
    // it.
    const QBrush brush = painter.brush();
    painter.setBrush(Qt::NoBrush);
    drawing.Rectangle(x, y, dx, dy);
    painter.setBrush(brush);

    // Truncated, so an area 19 high gets a header of 0; the month names are then skipped.
    const int h = int(dy * 0.05);
    const int headerLine = up ? y + dy - h : y + h;
    drawing.Line(x, headerLine, x + dx, headerLine);
    const int f = HeaderFontHeight(drawing, h, dx);
    for (int i = 1; i <= 12; ++i) {
        const double left = x + dx * (i - 1) / 12.0;
        if (h > 0) {
            drawing.Text(Round(left + dx / 24.0), up ? y + dy - h / 2 : y, 1, QLocale::system().monthName(i), f, 0);
        }
        // January's left edge is already part of the frame.
        if (i > 1) {
            drawing.Line(Round(left), y + dy, Round(left), y);
        }
    }

    // Each month's extremes over all its days, and the widest value text at a height that fits.
    const int column = Round(dx / 12.0);
    const int body = dy - h;
    // Indexed by month number 1 to 12, with slot 0 unused. The start values lie far outside
    // ordinary data, so the first day replaces both.
    std::array<double, 13> highest{}, lowest{};
    highest.fill(-9999999999.0);
    lowest.fill(9999999999.0);
    int g = int(body / 34.5);
    int widest = 0;
    // Shrinks the text by a fifth per pass until the widest value leaves more than two fifths of
    // the column free: a column of 100 accepts a width of 59 but not 60. Starting from a row
    // height of 10 the passes try 8, 6, 4, 3, 2, 1 and 0, where the loop stops in any case. Later
    // passes see the same values, so the extremes do not change.
    do {
        g = int(g * 0.8);
        widest = 0;
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= DaysInMonth(year.Year, month); ++day) {
                std::uint16_t flags = 0;
                // The flags are not looked at here: days left blank in the table still count
                // towards the extremes and the text width.
                const double value = year.GetMeanOfDay(month, day, flags);
                highest[size_t(month)] = std::max(highest[size_t(month)], value);
                lowest[size_t(month)] = std::min(lowest[size_t(month)], value);
                widest = std::max(widest, drawing.MeasureText(ValueText(formats, value, false), g));
            }
        }
    } while (g != 0 && widest + Round(2.0 * column / 5) >= column);
    const int padding = (column - widest) / 2;

    for (int month = 1; month <= 12; ++month) {
        // Both edges are computed from the whole width, so rounding errors do not add up. At a
        // width of 1000, December ends at 1000, while twelve rounded columns of 83 would end at
        // 996.
        const int left = Round(x + dx * (month - 1) / 12.0);
        const int right = Round(x + dx * month / 12.0);
        const int width = right - left;
        // The extremes are formatted exactly like the cells, because the marks are chosen by
        // comparing texts. Days that differ only beyond the shown decimals are all marked, and a
        // month whose days all read the same gets both marks.
        const QString maxText = ValueText(formats, highest[size_t(month)], true);
        const QString minText = ValueText(formats, lowest[size_t(month)], true);
        for (int day = 1; day <= DaysInMonth(year.Year, month); ++day) {
            const int row = YearTableRowY(y, dy, h, body, day, up);
            // Day numbers are written before the flag test, so a blank cell keeps its row number.
            // January and December both have 31 days, so either side numbers every row.
            if (month == 1 && labels.Left) {
                drawing.Text(x - width / 6, row, 2, QString::number(day), g, 0);
            }
            if (month == 12 && labels.Right) {
                drawing.Text(right + width / 4, row, 2, QString::number(day), g, 0);
            }
            std::uint16_t flags = 0;
            const QString text = ValueText(formats, year.GetMeanOfDay(month, day, flags), true);
            // Any flag blanks the cell, whereas the diagram leaves out only days flagged
            // sfIncomplete.
            if (flags != 0) {
                continue;
            }
            drawing.Text(right - padding, row, 2, text, g, 0);
            if (text == maxText) {
                drawing.Text(right - padding / 2, row - g / 2, 1, QStringLiteral("+"), g, 0);
            }
            if (text == minText) {
                drawing.Text(right - padding / 2, row - g / 2, 1, QStringLiteral("-"), g, 0);
            }
        }
    }
}

// Needs at least one day: with none, the start values would remain and the minimum would lie above
// the maximum. DrawYearDiagram turns such a year away before calling.
TYearDiagramRange YearDiagramRange(const TYearStatistic& year)
{
    double lowest = 1e11;
    double highest = -1e11;
    for (int day = 1; day <= year.DaysInYear; ++day) {
        std::uint16_t flags = 0;
        const double value = year.GetMeanOfDayNumber(day, flags);
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    TYearDiagramRange range{float(lowest), float(highest), 0};
    RoundAxisRange(range.Min, range.Max, 10, 0, -1e13f, 1e13f);
    // Taken from the rounded ends, so the rounding has to come first.
    range.Step = CalcAxisTickStep(range.Min, range.Max);
    return range;
}

namespace {

// The diagram's lines change the pen's width and style; its colour stays as the script set it.
void SetDiagramPen(TScriptDrawing& drawing, int width, Qt::PenStyle style)
{
    QPen pen = drawing.Painter().pen();
    pen.setWidth(width);
    pen.setStyle(style);
    drawing.Painter().setPen(pen);
}

// The value axis on the left edge: the maximum's tick and label, then those of min, min + step, ...
// with a dotted grid line at the inner ticks when asked.
void DrawDiagramValueAxis(TScriptDrawing& drawing, const QRect& area, const TYearDiagramRange& range,
                          const std::function<int(double)>& valueY, bool grid, int textHeight)
{
    const int x = area.x(), dx = area.width();
    const auto tick = [&](double value, bool gridLine) {
        const int at = valueY(value);
        SetDiagramPen(drawing, 1, Qt::SolidLine);
        drawing.Line(x - dx / 100, at, x + dx / 100, at);
        if (gridLine) {
            SetDiagramPen(drawing, 1, Qt::DotLine);
            drawing.LineTo(x + dx, at);
            SetDiagramPen(drawing, 1, Qt::SolidLine);
        }
        // Moves the label's anchor half a text height up the canvas, whichever way y runs.
        const int labelY = drawing.YUp ? at + textHeight / 2 : at - textHeight / 2;
        drawing.Text(x - dx / 80, labelY, 2, FormatFloatPattern(value, QStringLiteral("0.00")), textHeight, 0);
    };
    // Drawn on its own because the steps need not land on the maximum: 0 to 10 in steps of 3 gives
    // ticks at 10, then 0, 3, 6 and 9.
    tick(range.Max, false);
    if (range.Step <= 0) {
        return;
    }
    // Accumulated in single precision, as the tick values are; a step below the precision of
    // large values would never reach the maximum.
    for (float t = range.Min; t <= range.Max - 1e-8;) {
        tick(t, grid && std::abs(t - range.Max) > 1e-8 && std::abs(t - range.Min) > 1e-8);
        const float next = t + range.Step;
        // Near 100000000 neighbouring floats are 8 apart, so adding a step of 1 returns the same
        // number and the loop would not end.
        if (next <= t) {
            break;
        }
        t = next;
    }
}

} // namespace

std::optional<TYearDiagramRange> DrawYearDiagram(TScriptDrawing& drawing, const TYearStatistic& year,
                                                 const QRect& area, const TYearDiagramStyle& style)
{
    // The day count divides the horizontal positions below, so a year without days cannot be
    // drawn.
    if (!drawing.HasCanvas() || year.DaysInYear <= 0) {
        return std::nullopt;
    }
    const int x = area.x(), y = area.y(), dx = area.width(), dy = area.height();
    const bool up = drawing.YUp;
    const int s = drawing.FontHeight != 0 ? drawing.FontHeight : dy / 20;
    QPainter& painter = drawing.Painter();
    const QBrush brush = painter.brush();
    painter.setBrush(Qt::NoBrush);
    SetDiagramPen(drawing, 1, painter.pen().style());

    const TYearDiagramRange range = YearDiagramRange(year);
    drawing.MoveTo(x, y);
    drawing.LineTo(x + dx, y);
    drawing.LineTo(x + dx, y + dy);
    drawing.LineTo(x, y + dy);
    drawing.LineTo(x, y);
    const double span = range.Max - range.Min;
    // Maps the range's minimum to the bottom edge and its maximum to the top. With a range of 0 to
    // 10 and a height of 200, 2.5 lies 50 above the bottom: y + 50 with y-up, otherwise y + 150.
    const auto valueY = [&](double v) {
        const int offset = Round((v - range.Min) / span * dy);
        return up ? y + offset : y + dy - offset;
    };
    DrawDiagramValueAxis(drawing, area, range, valueY, style.HorizontalGrid, s);

    // The day curve, with a boundary, month name and day count at the first day of every month.
    const int n = year.DaysInYear;
    const int curveWidth = style.CurveWidth > 1 ? style.CurveWidth : 2;
    SetDiagramPen(drawing, 2, Qt::SolidLine);
    std::vector<double> durations;
    durations.reserve(size_t(n));
    // Matches no month, so day 1 counts as a boundary; that pass also sets the pen to the curve's
    // width.
    int lastMonth = 0;
    int previousBoundary = x;
    std::uint16_t previousFlags = 0;
    // One pass more than there are days: the last one draws no value but closes the final month at
    // the right edge.
    for (int i = 1; i <= n + 1; ++i) {
        const int xi = x + Round((i - 1) * double(dx) / n);
        std::uint16_t flags = 0;
        const double v = i <= n ? year.GetMeanOfDayNumber(i, flags) : 0;
        if (i == 1) {
            drawing.MoveTo(x, valueY(v));
        }
        const int month = MonthPartOf(year.FirstDay + i - 1);
        if (month != lastMonth) {
            // The grid line and the labels are drawn in the middle of the curve. Its position is
            // saved here and set again below, so the next segment starts at the last curve point.
            const QPoint resume = drawing.PenPosition();
            SetDiagramPen(drawing, 1, Qt::DotLine);
            if (style.VerticalGrid) {
                drawing.Line(xi, y, xi, y + dy);
            }
            // A month is named when it ends, midway between its two boundaries. On 1 February the
            // number is 2 and names month 1; the extra pass uses 13 to name December. Day 1 gives
            // 1 and writes no name, as no month has ended yet.
            const int boundaryMonth = i == n + 1 ? 13 : month;
            if (boundaryMonth >= 2) {
                const QString name = QLocale::system().monthName(boundaryMonth - 1, QLocale::ShortFormat);
                drawing.Text((previousBoundary + xi) / 2, up ? y - s / 2 : y + dy + s / 2, 1, name,
                             Round(s * 1.2), 0);
            }
            drawing.Text(xi, up ? y + dy + s / 2 : y - s - s / 2, 1, QString::number(i - 1), s, 0);
            drawing.MoveTo(resume.x(), resume.y());
            SetDiagramPen(drawing, curveWidth, Qt::SolidLine);
            previousBoundary = xi;
            lastMonth = month;
        }
        if (i <= n && (flags & sfIncomplete) == 0) {
            // After a gap the curve starts afresh at this day, so no line bridges the incomplete
            // days.
            if (i > 1 && (previousFlags & sfIncomplete) != 0) {
                drawing.MoveTo(xi, valueY(v));
            }
            drawing.LineTo(xi, valueY(v));
            durations.push_back(v);
        }
        previousFlags = flags;
    }

    // The duration curve: the drawn days' values from the largest down.
    SetDiagramPen(drawing, 3, Qt::SolidLine);
    // In descending order, the value at place u is reached or exceeded on at least u days.
    std::sort(durations.begin(), durations.end(), std::greater<>());
    for (size_t u = 1; u <= durations.size(); ++u) {
        // Scaled by the whole year, not by the days drawn: with 300 complete days of 365 and a
        // width of 730 the curve ends at 600.
        const int xu = x + Round(double(u) * dx / n);
        if (u == 1) {
            drawing.MoveTo(xu, valueY(durations[0]));
        } else {
            drawing.LineTo(xu, valueY(durations[u - 1]));
        }
    }
    SetDiagramPen(drawing, 1, painter.pen().style());
    painter.setBrush(brush);
    return range;
}
