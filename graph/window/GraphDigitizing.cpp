/*
 * Keeps the user's fill choice in the registry, moves a finished trace into the edit buffer and
 * paints a trace that is still being made. The fill passed to StoreDigitizedTrace decides at which
 * times the digitizer writes its values.
 */
#include "graph/window/GraphDigitizing.h"

#include "core/base/DateHelpers.h"
#include "core/series/TmpSensorData.h"
#include "graph/draw/LogicalMapping.h"
#include "graph/window/GraphView.h"
#include "platform/settings/Registry.h"

#include <QPainter>
#include <QPolygon>

namespace {

const QString DigitizeKey = QStringLiteral("Software\\Zuv-Caldrix\\Vantor3\\Digitize");

} // namespace

TKeptDigitizeFill ReadDigitizeFill()
{
    TKeptDigitizeFill kept;
    // If the key cannot be opened, the defaults are returned, with Mode empty rather than 0,
    // because 0 is a valid choice.
    TRegistry registry(TRegRoot::CurrentUser, true);
    if (!registry.OpenKey(DigitizeKey, false))
        return kept;
    kept.Mode = registry.ReadInteger(QStringLiteral("FillType"));
    kept.PeriodDays = registry.ReadFloat(QStringLiteral("FillPeriod")).value_or(0);
    return kept;
}

void WriteDigitizeFill(const TDigitizeFill& fill)
{
    TRegistry registry;
    if (!registry.OpenKey(DigitizeKey, true))
        return;
    registry.WriteInteger(QStringLiteral("FillType"), fill.Mode);
    registry.WriteFloat(QStringLiteral("FillPeriod"), fill.PeriodDays);
    registry.Flush();
}

void StoreDigitizedTrace(IGraphDigitizer& digitizer, TTmpSensorData& buffer, TSensorData* stored,
                         const TDigitizeFill& fill)
{
    // One transaction: the buffer syncs once instead of once per traced row.
    buffer.InOneTransaction([&] {
        // Deleting has to come first, or it would remove the new trace. Starting 0.1 s late spares
        // a value exactly at the range's start.
        buffer.DeleteRange(digitizer.RangeStart() + 1.0 / TenthsPerDay, digitizer.RangeEnd());
        digitizer.StoreValues(buffer, stored, fill.PeriodDays, fill.Mode);
    });
}

void PaintDigitizedTrace(QPainter& painter, const TGraphView& view, const TLogicalMapping& mapping,
                         const std::vector<TDigitizedPoint>& trace)
{
    // A line needs two points.
    if (trace.size() < 2)
        return;
    QPolygon line;
    for (const TDigitizedPoint& p : trace)
        line << mapping.ToDevice({view.TimeToX(p.Time), view.ValueToY(p.Value)});
    painter.save();
    // normalized() gives the clip a positive width and height whichever way the mapping turns the
    // corners; save and restore keep clip and pen from affecting later painting.
    painter.setClipRect(QRect(mapping.ToDevice({PlotX0, PlotY1}), mapping.ToDevice({PlotX1, PlotY0})).normalized());
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    painter.drawPolyline(line);
    painter.restore();
}
