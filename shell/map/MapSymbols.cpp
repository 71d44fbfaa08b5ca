/*
 * Walks the tree from workspace to region to station and gives each drawn station and sensor a
 * symbol and a pixel area. TSymbolPlacer appends both together, so the same index in the two lists
 * means the same node. SymbolAtPoint goes the other way, from a pixel to a node, using these areas
 * and those of the value boxes. The type checks decide what is placed at all, so an undrawn symbol
 * cannot be hit either.
 */
#include "shell/map/MapSymbols.h"

#include "core/db/DatabaseUtils.h"
#include "platform/settings/Registry.h"
#include "shell/ProgramSettings.h"
#include "shell/admin/TypeConfig.h"
#include "shell/map/MapGeometry.h"

#include <cmath>

// Starts with empty lists, for which SymbolTypeDrawn refuses every type; they must be filled
// before anything is placed.
TMapTypeChecks MapTypeChecks;

namespace {

constexpr int AllStationsSortIndex = 999;

// Level 0, negative levels and levels past the table give 0, which is black.
int LevelColor(int level)
{
    return level >= 1 && level < static_cast<int>(AlarmLevelColors.size())
               ? AlarmLevelColors[static_cast<size_t>(level)]
               : 0;
}

// Keeps references to the map and the checks, so both must outlive it. side is the symbol size
// converted to map units, since positions are worked out there and only the areas are in pixels.
class TSymbolPlacer {
public:
    TSymbolPlacer(const TMapLayers& map, const TMapTypeChecks& checks, double symbolPixels)
        : map(map), checks(checks), side(PixelsToMapDistance(map, symbolPixels))
    {
    }

    // A station whose type is unchecked takes its sensors with it, even those with positions of
    // their own.
    void PlaceStation(TTreeNode* node)
    {
        const TMS* station = node->DataAs<TMS>();
        if (!station || !SymbolTypeDrawn(checks.Stations, station->MapSymbol))
            return;
        const QPointF stationPoint(station->MapX[1], station->MapY[1]);
        Add(node, stationPoint, QChar(StationSymbolChar), station->AlarmLevel);
        QPointF row = stationPoint;
        const double right = map.Extent.Left + map.Extent.Width;
        for (int i = 0; i < node->Count(); ++i) {
            TTreeNode* child = node->Item(i);
            const TSensor* sensor = child->DataAs<TSensor>();
            if (!sensor || !SymbolTypeDrawn(checks.Sensors, sensor->MapSymbol))
                continue;
            const QChar symbol = SensorTypes.Type(std::max(1, sensor->MapSymbol)).Symbol;
            // A zero in either coordinate means the sensor has no position of its own and joins
            // the row beside the station.
            if (sensor->MapX[1] != 0 && sensor->MapY[1] != 0) {
                Add(child, QPointF(sensor->MapX[1], sensor->MapY[1]), symbol, sensor->AlarmLevel);
                continue;
            }
            // Only sensors placed in the row move it on, so skipped ones leave no hole. With side
            // 10, the station at x = 100 and the right edge at 135, two sensors stand at 110 and
            // 120; the third would be at 130, and 140 > 135 sends it to x = 110, one side lower in
            // y.
            row.rx() += side;
            if (row.x() + side > right)
                row = QPointF(stationPoint.x() + side, row.y() - side);
            Add(child, row, symbol, sensor->AlarmLevel);
        }
    }

    TSymbolPlacement placement;

private:
    void Add(TTreeNode* node, QPointF point, QChar symbol, int level)
    {
        placement.Symbols.push_back({point, symbol, LevelColor(level), node});
        // Top comes from the smaller map y and may be the larger pixel value, which is why
        // AreaContains accepts either order.
        const QPointF a = MapToPixel(map, QPointF(point.x() - side / 2, point.y() - side / 2));
        const QPointF b = MapToPixel(map, QPointF(point.x() + side / 2, point.y() + side / 2));
        TArea area;
        area.Node = node;
        area.Left = static_cast<int>(std::lround(a.x()));
        area.Top = static_cast<int>(std::lround(a.y()));
        area.Right = static_cast<int>(std::lround(b.x()));
        area.Bottom = static_cast<int>(std::lround(b.y()));
        placement.Areas.push_back(area);
    }

    const TMapLayers& map;
    const TMapTypeChecks& checks;
    double side;
};

} // namespace

TMapTypeChecks ReadMapTypeChecks()
{
    const auto checks = [](const TSymbolTypeTable& table, const QString& valueName) {
        QList<bool> list;
        for (const TTypeListEntry& entry : TypeListEntries(table, ReadShowFirstType(valueName)))
            list.append(entry.Checked);
        return list;
    };
    return {checks(StationTypes, QStringLiteral("ShowStation1")),
            checks(SensorTypes, QStringLiteral("ShowSensor1"))};
}

// Writes only the registry; MapTypeChecks keeps its state. If the key cannot be opened, nothing is
// stored and the caller is not told.
void StoreShowFirstType(const QString& valueName, bool shown)
{
    TRegistry registry(TRegRoot::CurrentUser);
    if (registry.OpenKey(SettingsRootKey + QStringLiteral("\\Map"), true))
        registry.WriteBool(valueName, shown);
}

// With the list {true, false}, types 0 and 1 are drawn, 2 is not, and 3 is not because it has no
// entry.
bool SymbolTypeDrawn(const QList<bool>& checks, int type)
{
    const int t = std::max(1, type);
    return t <= checks.size() && checks[t - 1];
}

TSymbolPlacement PlaceSymbols(const TTreeNode* workspaceNode, const TMapLayers& map,
                              const TMapTypeChecks& checks, double symbolPixels)
{
    TSymbolPlacer placer(map, checks, symbolPixels);
    if (!workspaceNode || map.ClientWidth < 1 || map.ClientHeight < 1)
        return {};
    for (int r = 0; r < workspaceNode->Count(); ++r) {
        const TTreeNode* region = workspaceNode->Item(r);
        for (int s = 0; s < region->Count(); ++s)
            placer.PlaceStation(region->Item(s));
    }
    // A member is not moved implicitly on return; without std::move both vectors would be copied.
    return std::move(placer.placement);
}

// The edges are excluded, so a pixel on the border shared by two neighbours belongs to neither.
bool AreaContains(const TArea& area, int x, int y)
{
    const int low = std::min(area.Top, area.Bottom);
    const int high = std::max(area.Top, area.Bottom);
    return area.Left < x && x < area.Right && low < y && y < high;
}

TTreeNode* SymbolAtPoint(const std::vector<TArea>& symbolAreas, const std::vector<TArea>& valueBoxAreas,
                         int x, int y)
{
    for (const TArea& area : symbolAreas) {
        if (AreaContains(area, x, y))
            return area.Node;
    }
    // From the back, because the box painted last lies on top.
    for (auto it = valueBoxAreas.rbegin(); it != valueBoxAreas.rend(); ++it) {
        if (!AreaContains(*it, x, y))
            continue;
        TTreeNode* station = it->Node;
        const int lines = station->Count() + 1;
        const double lineHeight = double(std::abs(it->Bottom - it->Top)) / lines;
        const int line = static_cast<int>((y - std::min(it->Top, it->Bottom)) / lineHeight);
        return line >= 1 && line < lines ? station->Item(line - 1) : station;
    }
    return nullptr;
}

TTreeNode* AllStationsRegion(const TTreeNode* workspaceNode)
{
    if (!workspaceNode)
        return nullptr;
    for (int r = 0; r < workspaceNode->Count(); ++r) {
        TTreeNode* region = workspaceNode->Item(r);
        if (const TGebiet* g = region->DataAs<TGebiet>(); g && g->SortIndex == AllStationsSortIndex)
            return region;
    }
    return nullptr;
}

// A null node comes back as null.
TTreeNode* WorkspaceNodeOf(TTreeNode* node)
{
    while (node && node->Parent())
        node = node->Parent();
    return node;
}
