/*
 * Formats the hint of an information entry and works out where its marker stands. Both functions
 * treat an entry whose value equals NoValue as a bare note, so the hint and the marker position
 * agree on which entries have a value.
 */
#include "graph/window/InfoMarkers.h"

#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"
#include "graph/draw/LogicalMapping.h"
#include "graph/draw/NumberFormat.h"
#include "graph/window/GraphView.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float NoValue = -9999999.0f;
} // namespace

QString InfoEntryHint(const TGraphInfoEntry& entry, int decimals)
{
    QString time = DisplayDateText(entry.Time);
    // The time of day is judged in whole seconds: 0.4 s after midnight rounds to 0 and shows the
    // date alone.
    if (std::round((entry.Time - std::floor(entry.Time)) * 86400) != 0)
        time += QLatin1Char(' ') + FormatTimeUser(entry.Time);
    if (entry.Value == NoValue)
        return time + QLatin1Char('\n') + entry.Note;
    return time + QStringLiteral("\n[") + FormatFloatPattern(entry.Value, DecimalsPattern(decimals))
        + QStringLiteral("] \n") + entry.Note;
}

std::optional<QPoint> InfoMarkerTopLeft(const TGraphInfoEntry& entry, const TGraphView& view,
                                        const TLogicalMapping& mapping, QSize marker, int clientWidth)
{
    const int x = view.TimeToX(entry.Time);
    if (x < PlotX0 || x > PlotX1)
        return std::nullopt;
    const bool valued = entry.Value != NoValue;
    // A value beyond the y range is held at the plot's edge, so its marker stays visible.
    const int y = std::clamp(valued ? view.ValueToY(entry.Value) : PlotY1, PlotY0, PlotY1);
    const QPoint device = mapping.ToDevice({x, y});
    int left = device.x() - marker.width() / 2;
    // With a client width of 800 and a marker 16 wide at x 796, 804 would pass the edge, so left
    // becomes 784.
    if (clientWidth < device.x() + marker.width() / 2)
        left = clientWidth - marker.width();
    const int top = valued ? device.y() - marker.height() / 2 : device.y();
    return QPoint(left, top);
}
