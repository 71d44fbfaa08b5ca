/*
 * Turns live readings into what an online window shows: check marks for its popup, the time range
 * and the statistics of a curve. Times count in days, so minutes are divided by 1440.
 * OverlayStatistics walks the cursor twice and leaves it moved; PaintOverlayStatistics takes its
 * result and draws nothing when a time in it is still 0.
 */
#include "graph/window/OnlineView.h"

#include "core/base/DateHelpers.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double OneSecond = 1.0 / 86400;

bool Counts(const TSensorData& data)
{
    return !(data.CurFlags & (vfNoValue | vfNotForStatistics));
}
} // namespace

QString OnlineMinutesItemName(int minutes)
{
    return QStringLiteral("OM%1").arg(minutes);
}

TMenuStates OnlinePopupStates(const TOnlinePopupInput& in)
{
    auto checked = [](bool on) {
        TMenuItemState state;
        state.Checked = on;
        return state;
    };
    TMenuStates s;
    s[QStringLiteral("OverlayStatisticsMenuItem")] = checked(in.OverlayStatistics);
    s[QStringLiteral("horizontal1")] = checked(in.XRaster);
    s[QStringLiteral("vertikal1")] = checked(in.YRaster);
    // A Minutes value outside OnlineMinuteChoices leaves all these items unchecked.
    for (int minutes : OnlineMinuteChoices)
        s[OnlineMinutesItemName(minutes)] = checked(in.Minutes == minutes);
    return s;
}

TTimeRange OnlineRange(double end, int minutes)
{
    return {end - minutes / 1440.0, end};
}

TOverlayStatistics OverlayStatistics(TSensorData& data, double start, double end)
{
    TOverlayStatistics stats;
    const TGraphView range{start, end};
    double sum = 0;
    int n = 0;
    data.Locate(start);
    for (; !data.AtEnd && data.CurTime <= range.EndLimit(); data.MoveBy(1)) {
        // Locate may land on a value at start itself, which the range leaves out.
        if (!Counts(data) || !TimeAfter(data.CurTime, start))
            continue;
        const double v = data.CurValue;
        // The first counted value sets both extremes, so the zero defaults never compete with real
        // readings.
        if (n == 0 || v < stats.Min) {
            stats.Min = v;
            stats.MinTime = data.CurTime;
        }
        if (n == 0 || v > stats.Max) {
            stats.Max = v;
            stats.MaxTime = data.CurTime;
        }
        sum += v;
        ++n;
    }
    if (n == 0)
        return stats;
    stats.Mean = sum / n;
    double squares = 0;
    int m = 0;
    // This pass needs the finished mean and keeps its own count m, since it begins a second
    // earlier than the first.
    data.Locate(start - OneSecond);
    for (; !data.AtEnd && data.CurTime <= range.EndLimit(); data.MoveBy(1))
        if (Counts(data)) {
            squares += (data.CurValue - stats.Mean) * (data.CurValue - stats.Mean);
            ++m;
        }
    // Values 1, 2 and 3 counted in both passes give squares 2 and m 3, so the result is sqrt(2 /
    // 2) = 1.
    stats.StdDev = m < 2 ? 0 : std::sqrt(squares / (m - 1));
    return stats;
}

void PaintOverlayStatistics(TGraphCanvas& canvas, const TOverlayStatistics& stats, const TGraphView& view, int k,
                            const QColor& color)
{
    if (stats.MinTime == 0 || stats.MaxTime == 0)
        return;
    // The curves' bars stand side by side: k = 4 puts one a tenth of the plot width from PlotX0.
    const int x = int(std::lround((PlotX1 - PlotX0) * k / 40.0)) + PlotX0;
    const int w = int(std::lround((PlotX1 - PlotX0) / 100.0));
    canvas.SetSolidPen(color);
    // An extreme beyond the plot edge loses its tick, and the bar ends at the edge instead.
    int yMin = view.ValueToY(stats.Min);
    if (yMin < PlotY0)
        yMin = PlotY0;
    else
        canvas.Line(x - w, yMin, x + w, yMin);
    int yMax = view.ValueToY(stats.Max);
    if (yMax > PlotY1)
        yMax = PlotY1;
    else
        canvas.Line(x - w, yMax, x + w, yMax);
    canvas.Line(x, std::max(yMin, PlotY0), x, std::min(yMax, PlotY1));
    const int yMean = view.ValueToY(stats.Mean);
    canvas.Line(x - w, yMean, x + w, yMean);
    // Half a deviation on each side: mean 10 and StdDev 4 give a box from 8 to 12.
    const int low = view.ValueToY(stats.Mean - stats.StdDev / 2);
    const int high = view.ValueToY(stats.Mean + stats.StdDev / 2);
    canvas.MoveTo(x + w, low);
    canvas.LineTo(x + w, high);
    canvas.LineTo(x - w, high);
    canvas.LineTo(x - w, low);
    canvas.Flush();
}
