/*
 * Builds what the map shows as current values and formats the numbers and templates for it.
 * CollectLiveValues starts from the all-stations region and takes one of two ways: with
 * DisplayAllValues it fills boxes through ValueBoxOf for the stations in view, but only when
 * zoomed in; otherwise it fills labels through FormatLiveValueText. One result therefore never
 * holds both. Nothing is drawn or stored here, so the caller gets a fresh snapshot from each call.
 */
#include "shell/map/LiveValues.h"

#include "core/base/DateHelpers.h"
#include "core/series/NewValues.h"
#include "shell/map/MapGeometry.h"
#include "shell/map/MapSymbols.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int BoxDecimals = 7;
constexpr int LabelDecimals = 10;
const QString NoValue = QStringLiteral("---");

// The comparisons are strict, so a station exactly on the edge of the view gets no box.
bool InsideExtent(const TMapExtent& e, QPointF p)
{
    return p.x() > e.Left && p.x() < e.Left + e.Width && p.y() > e.Bottom && p.y() < e.Bottom + e.Height;
}

} // namespace

QString FormatDecimals(double value, int decimals, int maxDecimals)
{
    // The clamp turns a negative count into 0 and caps a large one: 9 with a maximum of 7 gives 7.
    return QString::number(value, 'f', std::clamp(decimals, 0, maxDecimals));
}

QString FormatLiveValueText(const TSensor& sensor, const QString& text)
{
    QString result = text;
    // The two-character placeholders come before their one-character forms; otherwise ## would be
    // read as two # and become the time twice.
    const QStringList placeholders = {QStringLiteral("~"),  QStringLiteral("§"), QStringLiteral("##"),
                                      QStringLiteral("@@"), QStringLiteral("#"), QStringLiteral("@")};
    if (sensor.LastTime == 0 && sensor.LastMomTime == 0) {
        for (const QString& p : placeholders)
            result.replace(p, NoValue);
        return result;
    }
    const auto dateTime = [](double t) { return FormatDateUser(t) + QLatin1Char(' ') + FormatTimeUser(t); };
    result.replace(placeholders[0], FormatDecimals(ApplySensorScaling(sensor, sensor.LastValue),
                                                   sensor.PostDigits, LabelDecimals));
    result.replace(placeholders[1], FormatDecimals(ApplySensorScaling(sensor, sensor.LastMomValue),
                                                   sensor.PostDigits, LabelDecimals));
    result.replace(placeholders[2], dateTime(sensor.LastTime));
    result.replace(placeholders[3], dateTime(sensor.LastMomTime));
    result.replace(placeholders[4], FormatTimeUser(sensor.LastTime));
    result.replace(placeholders[5], FormatTimeUser(sensor.LastMomTime));
    return result;
}

bool MapZoomedIn(const TMapExtent& extent, const TMapExtent& full, int xZoom, int yZoom)
{
    // Without a full area there is no ratio to compare, so the map counts as not zoomed in.
    if (full.Width <= 0 || full.Height <= 0)
        return false;
    // The percentage is cut, not rounded: 109 of 1000 units gives 10, which still passes a limit
    // of 10.
    const int w = static_cast<int>(std::trunc(100 * extent.Width / full.Width));
    const int h = static_cast<int>(std::trunc(100 * extent.Height / full.Height));
    return w <= xZoom && h <= yZoom;
}

TValueBox ValueBoxOf(TTreeNode* stationNode)
{
    TValueBox box;
    box.Station = stationNode;
    if (const TMS* station = stationNode->DataAs<TMS>()) {
        box.Header = station->Name;
        box.Point = QPointF(station->MapX[1], station->MapY[1]);
    }
    for (int i = 0; i < stationNode->Count(); ++i) {
        const TSensor* sensor = stationNode->Item(i)->DataAs<TSensor>();
        if (!sensor)
            continue;
        const QString value = sensor->LastTime != 0
                                  ? FormatDecimals(ApplySensorScaling(*sensor, sensor->LastValue),
                                                   sensor->PostDigits, BoxDecimals)
                                  : NoValue;
        box.Lines.push_back({sensor->Name, value, sensor->AlarmLevel});
    }
    return box;
}

TLiveValues CollectLiveValues(const TTreeNode* workspaceNode, const TMapLayers& map,
                              const TMapExtent& fullExtent, const TLiveValueSettings& settings)
{
    TLiveValues live;
    const TTreeNode* region = AllStationsRegion(workspaceNode);
    if (!region)
        return live;
    const bool zoomedIn = MapZoomedIn(map.Extent, fullExtent, settings.XZoom, settings.YZoom);
    if (settings.DisplayAllValues) {
        if (!zoomedIn)
            return live;
        for (int s = 0; s < region->Count(); ++s) {
            TTreeNode* stationNode = region->Item(s);
            const TMS* station = stationNode->DataAs<TMS>();
            if (station && InsideExtent(map.Extent, QPointF(station->MapX[1], station->MapY[1])))
                live.Boxes.push_back(ValueBoxOf(stationNode));
        }
        return live;
    }
    // The height of one text line in map units, by which labels at the same station are spaced.
    const double lineHeight = PixelsToMapDistance(map, LiveLineHeight);
    for (int s = 0; s < region->Count(); ++s) {
        const TTreeNode* stationNode = region->Item(s);
        const TMS* station = stationNode->DataAs<TMS>();
        if (!station)
            continue;
        int withoutPosition = 0;
        for (int i = 0; i < stationNode->Count(); ++i) {
            const TSensor* sensor = stationNode->Item(i)->DataAs<TSensor>();
            if (!sensor || !sensor->LiveMap)
                continue;
            const QString text =
                QLatin1Char(' ') + FormatLiveValueText(*sensor, sensor->LiveMapText) + QLatin1Char(' ');
            QPointF point(sensor->MapX[1], sensor->MapY[1]);
            if (point.x() == 0 && point.y() == 0) {
                // Sensors without a position of their own stack downwards from the station, as map
                // y grows upwards: with y 500 and a line height of 26 the labels lie at 500, 474
                // and 448.
                point = QPointF(station->MapX[1], station->MapY[1] - withoutPosition * lineHeight);
                ++withoutPosition;
            } else {
                // A coordinate of 0 means not set, so only the missing one is taken from the
                // station.
                if (point.x() == 0)
                    point.setX(station->MapX[1]);
                if (point.y() == 0)
                    point.setY(station->MapY[1]);
            }
            live.Labels.push_back({point, text});
        }
    }
    return live;
}
