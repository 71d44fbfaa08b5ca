#pragma once

// Where the map draws its station and sensor symbols, and which node a pixel of the map hits.
// The drawing itself is the painter's; this is the placement and the hit areas it records.

#include "core/map/MapLayers.h"
#include "core/stations/StationTree.h"

#include <QChar>
#include <QList>
#include <QPointF>
#include <vector>

// The map configuration's type check lists: entry t - 1 says whether type t is drawn.
struct TMapTypeChecks {
    QList<bool> Stations;
    QList<bool> Sensors;
};
// The check lists of the map configuration window, read by the map when it draws and centres.
extern TMapTypeChecks MapTypeChecks;

// Every type of StationTypes and SensorTypes checked, the first as the stored ShowStation1 and
// ShowSensor1 say.
TMapTypeChecks ReadMapTypeChecks();
// Stores whether the first type of a list is drawn (ShowStation1 or ShowSensor1); the other
// types are drawn again at the next start.
void StoreShowFirstType(const QString& valueName, bool shown);

// A symbol type (below 1 counts as 1) is drawn when the list has its entry and it is checked.
bool SymbolTypeDrawn(const QList<bool>& checks, int type);

// The character of the map symbol set for stations; sensors use their type's character.
constexpr char16_t StationSymbolChar = u'A';
constexpr int SymbolPixels = 16;

struct TPlacedSymbol {
    QPointF Point; // map units
    QChar Symbol;
    int Color = 0; // Windows colour value: the alarm level's, black for none
    TTreeNode* Node = nullptr;
};

struct TSymbolPlacement {
    std::vector<TPlacedSymbol> Symbols;
    std::vector<TArea> Areas; // one per symbol, in the same order
};

// The symbols of every station of every region of the workspace node (a station in several
// regions once per region), with its sensors beside it or at their own positions.
TSymbolPlacement PlaceSymbols(const TTreeNode* workspaceNode, const TMapLayers& map,
                              const TMapTypeChecks& checks, double symbolPixels = SymbolPixels);

// Left < x < Right and y strictly between Top and Bottom (either order).
bool AreaContains(const TArea& area, int x, int y);

// The node at a pixel: the first symbol area that holds it, else the last value box that holds
// it (its header line: the station, line k: the station's k-th sensor), else null.
TTreeNode* SymbolAtPoint(const std::vector<TArea>& symbolAreas, const std::vector<TArea>& valueBoxAreas,
                         int x, int y);

// The all-stations region of a workspace node (null when it has none).
TTreeNode* AllStationsRegion(const TTreeNode* workspaceNode);
// The level-0 node above a node (the node itself at level 0).
TTreeNode* WorkspaceNodeOf(TTreeNode* node);
