#pragma once

// Changes of a workspace's map layers: the layer collection, the configuration window's list
// and the rows of WS_MAP move together; the contour layer's index follows its layer.

#include "core/map/MapLayers.h"

#include <QString>
#include <QStringList>

// The index of the last layer with an attribute field "ISOLEVEL", -1 when none.
int FindContourLayer(const TMapLayers& map);
// The contour layer's index after layer removed was taken out.
int ContourIndexAfterRemoval(int contour, int removed);

// Moves layer from to position to in the collection and in the list (its check mark with it).
void MoveMapLayer(TMapLayers& map, TLayerList& list, int from, int to);
// Takes layer index out of the collection and the list.
void RemoveMapLayer(TMapLayers& map, TLayerList& list, int index);
// The layers' names, top layer first (the order RenumberMapLayers stores).
QStringList MapLayerNames(const TMapLayers& map);

// A layer added on top of the map, as its WS_MAP row holds it.
struct TNewLayerRow {
    QString Folder;
    QString Name; // file name without extension
    QString Kind; // "SHP", "BMP" or "TIF"
    int Color = 0;
};

// In one transaction: every layer row moves one number down, the new row becomes layer 0 and
// the header row counts the layers (layersBefore 0: a header row with the map name is
// appended). False when the table could not be opened or written (the message is shown); the
// table is then left as it was.
bool StoreAddedLayer(int workspace, const TNewLayerRow& row, int layersBefore, const QString& mapName);

// Sets X_ZOOM and Y_ZOOM in the workspace folder's live_map.txt, keeping its other lines
// (creating it with the two lines when missing). Returns "" or the error.
QString SaveLiveMapZoom(const QString& workspaceFolder, int xZoom, int yZoom);
