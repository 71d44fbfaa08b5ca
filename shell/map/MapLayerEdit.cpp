/*
 * Edits the map's layers in memory, in the WS_MAP table and, for the zoom limits, in live_map.txt.
 * Moving and removing change the layers and the parallel list together, so an index keeps its
 * meaning in both, while a contour index has to be adjusted separately with
 * ContourIndexAfterRemoval. StoreAddedLayer renumbers the rows in one transaction to make room for
 * the new layer at 0. SaveLiveMapZoom replaces two settings and passes the other lines through.
 */
#include "shell/map/MapLayerEdit.h"

#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceRows.h"
#include "platform/table/Table.h"

#include <QFile>
#include <algorithm>

namespace {

constexpr int MapHeaderLayer = 99;

void SetZoomLine(QStringList& lines, const QString& key, int value)
{
    const QString line = key + QLatin1Char('=') + QString::number(value);
    for (QString& existing : lines) {
        // Keys are compared without case or surrounding spaces, and only the first matching line
        // is replaced.
        if (existing.section(QLatin1Char('='), 0, 0).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            existing = line;
            return;
        }
    }
    lines.append(line);
}

} // namespace

int FindContourLayer(const TMapLayers& map)
{
    // The last layer with the field wins; -1 means none has it.
    int found = -1;
    for (size_t i = 0; i < map.Layers.size(); ++i) {
        if (map.Layers[i].FieldNames.contains(QStringLiteral("ISOLEVEL"), Qt::CaseInsensitive))
            found = static_cast<int>(i);
    }
    return found;
}

int ContourIndexAfterRemoval(int contour, int removed)
{
    // With contour 4, removing 2 gives 3, removing 6 leaves 4 and removing 4 gives -1.
    if (contour == removed)
        return -1;
    return contour > removed ? contour - 1 : contour;
}

void MoveMapLayer(TMapLayers& map, TLayerList& list, int from, int to)
{
    // The target is the index after the item was taken out: moving 0 to 2 in A B C D gives B C A
    // D.
    const auto move = [from, to](auto& items) {
        auto item = std::move(items[static_cast<size_t>(from)]);
        items.erase(items.begin() + from);
        items.insert(items.begin() + to, std::move(item));
    };
    const int count = static_cast<int>(map.Layers.size());
    if (from == to || from < 0 || to < 0 || from >= count || to >= count)
        return;
    move(map.Layers);
    // A list of another length does not match the layers index by index, so it is left alone.
    if (static_cast<int>(list.size()) == count)
        move(list);
}

void RemoveMapLayer(TMapLayers& map, TLayerList& list, int index)
{
    if (index < 0 || index >= static_cast<int>(map.Layers.size()))
        return;
    map.Layers.erase(map.Layers.begin() + index);
    if (index < static_cast<int>(list.size()))
        list.erase(list.begin() + index);
}

QStringList MapLayerNames(const TMapLayers& map)
{
    QStringList names;
    for (const TMapLayer& layer : map.Layers)
        names.append(layer.Name);
    return names;
}

bool StoreAddedLayer(int workspace, const TNewLayerRow& row, int layersBefore, const QString& mapName)
{
    auto table = OpenWorkspaceTable(WorkspaceFolder(workspace), QStringLiteral("WS_MAP"), workspace,
                                    TOpenMode::Exclusive);
    if (!table)
        return false; // the opening showed why
    try {
        table->StartTransaction();
        // Highest number first, so no two rows share a number on the way.
        std::vector<int> numbers;
        // The numbers are gathered before any edit, so changing LAYER_NR cannot disturb the walk.
        // The header row keeps its 99 and is left out.
        for (table->First(); !table->Eof(); table->Next()) {
            const int number = table->FieldByName("LAYER_NR").AsInteger();
            if (number != MapHeaderLayer)
                numbers.push_back(number);
        }
        std::sort(numbers.rbegin(), numbers.rend());
        // With rows 0, 1 and 2, the 2 becomes 3 first, then 1 becomes 2 and 0 becomes 1, which
        // frees 0 for the new layer.
        for (int number : numbers) {
            if (table->Locate({"LAYER_NR"}, {number})) {
                table->Edit();
                table->FieldByName("LAYER_NR").SetAsInteger(number + 1);
                table->Post();
            }
        }
        AppendMapLayerRow(*table, 0, row.Folder, row.Name, row.Kind,
                          row.Kind == QLatin1String("SHP") ? row.Color : 0);
        // The first layer brings the header row with it; later ones only update its COLOR.
        if (layersBefore > 0) {
            if (table->Locate({"LAYER_NR"}, {MapHeaderLayer})) {
                table->Edit();
                table->FieldByName("COLOR").SetAsInteger(layersBefore); // the new count - 1
                table->Post();
            }
        } else {
            AppendMapLayerRow(*table, MapHeaderLayer, QStringLiteral("___"),
                              mapName.isEmpty() ? QStringLiteral("-") : mapName, QStringLiteral("___"), 0);
        }
        table->Commit();
    } catch (const std::exception& error) {
        table->Rollback();
        ShowMessage(QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

QString SaveLiveMapZoom(const QString& workspaceFolder, int xZoom, int yZoom)
{
    QString path = FindFileCaseInsensitive(workspaceFolder, QStringLiteral("live_map.txt"));
    QStringList lines;
    if (path.isEmpty()) {
        // The folder must end with a separator, because the name is simply appended.
        path = workspaceFolder + QStringLiteral("live_map.txt");
    } else {
        QFile file(path);
        // An existing file that cannot be read is not overwritten, as its other entries would be
        // lost.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return file.errorString();
        // Older installations wrote it in the Windows code page; the sensors' entries keep their text.
        lines = ReadSystemTextLines(file.readAll());
    }
    SetZoomLine(lines, QStringLiteral("X_ZOOM"), xZoom);
    SetZoomLine(lines, QStringLiteral("Y_ZOOM"), yZoom);
    return WriteTextLines(lines, path);
}
