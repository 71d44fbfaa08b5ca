/*
 * Builds the layer stack of a workspace's map from the rows of its WS_MAP table. LoadMapLayers
 * empties the map, collects the rows, closes the table and then hands each accepted row to
 * AddShapeLayer or AddImageLayer, which check the file and pass the finished layer to PutOnTop.
 * The map, the optional layer list and the global ContourLayerIndex describe the same stack and
 * have to change together. A layer that is missing or unreadable is reported and left out, while
 * the others still load.
 */
#include "core/map/MapLayers.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/ServiceRegistry.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "platform/table/Table.h"

#include <QFile>
#include <QFileInfo>
#include <map>
#include <shapefil.h>

QString CurrentMapName;
int CurrentMapNumber = 0;
int ContourLayerIndex = -1;

namespace {

constexpr int MapHeaderLayer = 99;


// The file as stored, matched case-insensitively (workspaces come from case-insensitive file
// systems); empty when there is none.
QString ExistingFile(const QString& file)
{
    const QFileInfo info(file);
    // The exact spelling is tried first, so the folder is searched only when that fails.
    if (info.isFile()) {
        return file;
    }
    return FindFileCaseInsensitive(info.path(), info.fileName());
}

void ReportMissing(const QString& path)
{
    ShowMessage(LangText1(470, path));
}

void ReportUnreadable(const QString& path)
{
    ShowMessage(path + QStringLiteral(": ") + LangText(429));
}

bool HasContourField(const TMapLayer& layer)
{
    return layer.FieldNames.contains(QStringLiteral("ISOLEVEL"), Qt::CaseInsensitive);
}

// Puts the layer on top of the map and, with the list, on top of the list. Only then is the
// contour layer's position kept: it moves down by one, or is 0 for a new contour layer.
void PutOnTop(TMapLayers& map, TMapLayer layer, TLayerList* layerList, bool checked)
{
    // The contour test and the list item both need the layer's data, so they come before the move
    // into the map empties it.
    const bool contour = HasContourField(layer);
    TLayerListItem item{layer.Name, checked, TLayerType{static_cast<int>(layer.Kind)}};
    map.AddOnTop(std::move(layer));
    if (!layerList) {
        return;
    }
    // With the contour layer at 1, a plain layer on top moves it to 2. A new contour layer sets 0
    // instead, so of several the topmost counts.
    if (ContourLayerIndex >= 0) {
        ++ContourLayerIndex;
    }
    if (contour) {
        ContourLayerIndex = 0;
    }
    layerList->insert(layerList->begin(), std::move(item));
}

// Holds the values of one WS_MAP row, so that layers are loaded after the table is closed and in
// order of number, not of storage.
struct TLayerRow {
    QString Path;
    QString Name;
    QString Type;
    int Color = 0;
};

} // namespace

QString LayerFilePath(const QString& layerPath, const QString& layerName)
{
    if (layerPath.isEmpty() || layerPath.endsWith('/') || layerPath.endsWith('\\')) {
        return layerPath + layerName;
    }
    // A backslash is used only when the path has backslashes and no slash: "C:\maps" and "rivers"
    // give "C:\maps\rivers", while "/data/maps" gives "/data/maps/rivers".
    const QChar separator = layerPath.contains('\\') && !layerPath.contains('/') ? QChar('\\') : QChar('/');
    return layerPath + separator + layerName;
}

bool ReadShapeFile(const QString& path, TMapLayer& layer)
{
    // shapelib drops what follows the last "." of the name, so the extension goes with it: a
    // layer named "rivers.2020" stays whole.
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    // Sends shapelib's messages to the program log; its default hook prints them to stderr.
    hooks.Error = [](const char* message) { LogProgramLine(QString::fromLocal8Bit(message)); };
    SHPHandle shapes = SHPOpenLL(QFile::encodeName(path + QStringLiteral(".shp")).constData(), "rb", &hooks);
    if (!shapes) {
        return false;
    }
    int count = 0;
    int type = 0;
    double minBound[4] = {};
    double maxBound[4] = {};
    SHPGetInfo(shapes, &count, &type, minBound, maxBound);
    layer.ShapeType = type;
    // Map y grows upward, so top() of this rectangle is the smallest y and bottom() the largest.
    layer.Bounds = QRectF(QPointF(minBound[0], minBound[1]), QPointF(maxBound[0], maxBound[1]));
    layer.Shapes.clear();
    layer.Shapes.reserve(static_cast<size_t>(qMax(count, 0)));
    for (int i = 0; i < count; ++i) {
        SHPObject* object = SHPReadObject(shapes, i);
        // A record that can't be read is skipped, so positions in Shapes may differ from the
        // record numbers in the file.
        if (!object) {
            continue;
        }
        TMapShape shape;
        shape.ShapeType = object->nSHPType;
        // Shapes without a part table, such as points, are treated as one part holding all their
        // vertices.
        const int parts = qMax(object->nParts, 1);
        for (int p = 0; p < parts; ++p) {
            const int start = object->nParts > 0 ? object->panPartStart[p] : 0;
            // A part ends where the next begins, the last one at the vertex count: starts 0 and 4
            // with 10 vertices give vertices 0-3 and 4-9.
            const int end = p + 1 < object->nParts ? object->panPartStart[p + 1] : object->nVertices;
            std::vector<QPointF> points;
            // Part starts come from the file; the limits keep k inside the coordinate arrays even
            // when a start is out of range.
            for (int k = qMax(start, 0); k < qMin(end, object->nVertices); ++k) {
                points.emplace_back(object->padfX[k], object->padfY[k]);
            }
            shape.Parts.push_back(std::move(points));
        }
        layer.Shapes.push_back(std::move(shape));
        SHPDestroyObject(object);
    }
    SHPClose(shapes);

    layer.FieldNames.clear();
    // The attribute table is optional: without it the shapes still load, but with no field names
    // the layer can't count as a contour layer.
    if (DBFHandle table =
            DBFOpenLL(QFile::encodeName(path + QStringLiteral(".dbf")).constData(), "rb", &hooks)) {
        const int fields = DBFGetFieldCount(table);
        for (int i = 0; i < fields; ++i) {
            char name[XBASE_FLDNAME_LEN_READ + 1] = {};
            int width = 0;
            int decimals = 0;
            DBFGetFieldInfo(table, i, name, &width, &decimals);
            layer.FieldNames << QString::fromLatin1(name).trimmed();
        }
        DBFClose(table);
    }
    return true;
}

void AddShapeLayer(TMapLayers& map, const QString& path, int color, bool visible, TLayerList* layerList)
{
    const QString shapeFile = ExistingFile(path + QStringLiteral(".shp"));
    if (shapeFile.isEmpty()) {
        ReportMissing(path);
        return;
    }
    TMapLayer layer;
    layer.Kind = TMapLayerKind::Shape;
    layer.FileName = path;
    // The path has no extension, so the full last component is the name; a base name would cut
    // "rivers.2020" to "rivers".
    layer.Name = QFileInfo(path).fileName();
    layer.Color = color;
    layer.Visible = visible;
    // Cuts the four characters of ".shp", because ReadShapeFile adds the extensions itself. A
    // failed read returns before the map or list is touched.
    if (!ReadShapeFile(shapeFile.left(shapeFile.size() - 4), layer)) {
        ReportUnreadable(shapeFile);
        return;
    }
    PutOnTop(map, std::move(layer), layerList, visible);
}

void AddImageLayer(TMapLayers& map, const QString& file, TLayerList* layerList, bool checked)
{
    const QString existing = ExistingFile(file);
    if (existing.isEmpty()) {
        ReportMissing(file);
        return;
    }
    TMapLayer layer;
    layer.Kind = TMapLayerKind::Image;
    layer.FileName = existing;
    // Drops only the last suffix: "area.north.tif" becomes "area.north". The image itself isn't
    // opened here.
    layer.Name = QFileInfo(file).completeBaseName();
    PutOnTop(map, std::move(layer), layerList, checked);
}

void LoadMapLayers(TMapLayers& map, int workspace, int /*mapNumber*/, TLayerList* layerList)
{
    map.Clear();
    // Must be reset before layers are added, as PutOnTop would otherwise count on from the
    // previous map's position.
    ContourLayerIndex = -1;
    if (layerList) {
        layerList->clear();
    }
    // Without a workspace folder there is no table to read, and none may be made in the current
    // folder; a folder that cannot take the new table ends the load like a table that will not open.
    const QString folder = WorkspaceFolder(workspace);
    if (folder.isEmpty()) {
        CurrentMapName.clear();
        return;
    }
    if (!StoredFileExists(folder, QStringLiteral("WS_MAP.DB"))) {
        try {
            CreateMapLayerTable(folder, workspace);
        } catch (const EDatabaseError& e) {
            ShowMessage(e.Message());
            CurrentMapName.clear();
            return;
        }
    }
    bool hasHeader = false;
    int count = 0;
    std::map<int, TLayerRow, std::greater<int>> rows; // highest layer number first
    {
        auto table = OpenWorkspaceTable(folder, QStringLiteral("WS_MAP"), workspace, TOpenMode::ReadOnly);
        if (!table) {
            CurrentMapName.clear();
            return;
        }
        for (table->First(); !table->Eof(); table->Next()) {
            const int number = table->FieldByName("LAYER_NR").AsInteger();
            if (number == MapHeaderLayer) {
                // The first header row wins; further rows numbered 99 are ignored.
                if (!hasHeader) {
                    hasHeader = true;
                    CurrentMapName = table->FieldByName("LAYER_NAME").AsString();
                    count = table->FieldByName("COLOR").AsInteger();
                }
            } else if (number >= 0 && !rows.count(number)) {
                // Rows are kept whatever their number, since the header with the count may come
                // later in the table. Of rows sharing a number the first is kept.
                rows[number] = TLayerRow{
                    table->FieldByName("LAYER_PATH").AsString(), table->FieldByName("LAYER_NAME").AsString(),
                    table->FieldByName("LAYER_TYPE").AsString(), table->FieldByName("COLOR").AsInteger()};
            }
        }
    }
    if (!hasHeader) {
        CurrentMapName.clear();
    } else {
        // Layers count down to 0, each new one on top, so the lowest number ends on top. Only
        // rows that exist are visited: a huge stored count costs nothing.
        for (const auto& [number, row] : rows) {
            // The count is itself a valid layer number: with 2, the rows 2, 1 and 0 are loaded and
            // a row 3 is skipped.
            if (number > count) {
                continue;
            }
            const QString path = LayerFilePath(row.Path, row.Name);
            if (row.Type.compare(QStringLiteral("SHP"), Qt::CaseInsensitive) == 0) {
                AddShapeLayer(map, path, row.Color, true, layerList);
            } else {
                // For any type but SHP, LAYER_TYPE is the file extension: "photo" with type "TIF"
                // becomes "photo.TIF".
                AddImageLayer(map, path + '.' + row.Type, layerList, true);
            }
        }
    }
    // Also reached without a header row; the caption then ends after the dash.
    if (auto* caption = TService<IMainWindowCaption>::Get()) {
        caption->SetMainCaption(QStringLiteral("VANTOR 3 - ") + CurrentMapName);
    }
}

void MapPointToPixel(const TMapLayers& map, QPointF point, double& x, double& y)
{
    // The extent's width and height must not be zero, which they are by default. With a client
    // width of 800, Left 100 and Width 400, map x 200 falls on pixel 200.
    x = map.ClientWidth * (point.x() - map.Extent.Left) / map.Extent.Width;
    // Pixels count downward and map units upward, hence the subtraction: client height 600, Bottom
    // 0 and Height 300 put map y 100 at pixel 400.
    y = map.ClientHeight - map.ClientHeight * (point.y() - map.Extent.Bottom) / map.Extent.Height;
}
