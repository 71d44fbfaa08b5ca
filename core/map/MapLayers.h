#pragma once

// The layers of a workspace's map: a stack of shape files and georeferenced images listed in the
// workspace table WS_MAP (header row LAYER_NR 99: map name in LAYER_NAME, layer count in COLOR;
// layer rows 0..count). The map itself is a model here, the layer collection of the map widget:
// shape layers are read with shapelib (geometry, bounds and attribute field names), image layers
// keep their file for the widget to draw.

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

enum class TMapLayerKind { Shape = 0, Image = 1 };

struct TMapShape {
    int ShapeType = 0;                       // shapelib's SHPT_* of this shape
    std::vector<std::vector<QPointF>> Parts; // rings or lines; points of a point shape in one part
};

struct TMapLayer {
    TMapLayerKind Kind = TMapLayerKind::Shape;
    QString Name;     // the file name without folder and extension
    QString FileName; // shape: path without extension; image: the file
    int Color = 0;    // fill colour of a shape layer, a Windows colour value (0x00BBGGRR)
    bool Visible = true;
    // Shape layers only:
    int ShapeType = 0; // of the file
    QRectF Bounds;     // in map units (x to the right, y upward)
    QStringList FieldNames;
    std::vector<TMapShape> Shapes;
};

// Area of the map shown, in map units.
struct TMapExtent {
    double Left = 0;
    double Bottom = 0;
    double Width = 0;
    double Height = 0;
};

// The map: its layer collection (Layers[0] is the top layer, drawn last), the extent shown and
// the size of the client area it is drawn into.
struct TMapLayers {
    std::vector<TMapLayer> Layers;
    TMapExtent Extent;
    double ClientWidth = 0;
    double ClientHeight = 0;

    void Clear() { Layers.clear(); }
    // A new layer becomes the first (top) one.
    void AddOnTop(TMapLayer layer) { Layers.insert(Layers.begin(), std::move(layer)); }
};

// The layer list of the map configuration window: one checked item per layer, top layer first;
// the item's kind is 0 for a shape layer and 1 for an image layer.
struct TLayerType {
    int Kind = 0;
};
struct TLayerListItem {
    QString Name;
    bool Checked = false;
    TLayerType Type;
};
using TLayerList = std::vector<TLayerListItem>;

// The name of the map of the workspace loaded last (empty without header row or table).
extern QString CurrentMapName;
// The number of that map, kept by the map configuration.
extern int CurrentMapNumber;
// Position in the map's layer collection of the shape layer with contour lines (an attribute
// field "ISOLEVEL"); -1 when there is none.
extern int ContourLayerIndex;

// The main window's caption follows the map name; the shell registers this.
class IMainWindowCaption {
public:
    virtual ~IMainWindowCaption() = default;
    virtual void SetMainCaption(const QString& caption) = 0;
};

// Loads the layers of the workspace's WS_MAP into map (and, with layerList, rebuilds that list).
// The map number is not used: a workspace has one map. A missing WS_MAP is created empty.
void LoadMapLayers(TMapLayers& map, int workspace, int mapNumber, TLayerList* layerList);
// Adds the shape file path (without extension) on top; text 470 when it does not exist.
void AddShapeLayer(TMapLayers& map, const QString& path, int color, bool visible, TLayerList* layerList);
// Adds the image file on top; text 470 when it does not exist.
void AddImageLayer(TMapLayers& map, const QString& file, TLayerList* layerList, bool checked);
// Pixel position in the client area of a map point (double precision, not rounded).
void MapPointToPixel(const TMapLayers& map, QPointF point, double& x, double& y);

// A layer's file from LAYER_PATH and LAYER_NAME, with the path's own separator between them
// unless the path already ends in one (a drive root such as "C:\" or "/").
QString LayerFilePath(const QString& layerPath, const QString& layerName);
// Reads a shape file (path without extension) with its attribute field names; false when the
// file cannot be read as a shape file.
bool ReadShapeFile(const QString& path, TMapLayer& layer);
