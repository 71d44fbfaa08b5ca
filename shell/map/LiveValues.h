#pragma once

// The current values the map shows on the heartbeat: one label per live-map sensor from its
// template, or one value box per station when every value is shown and the map is zoomed in.

#include "core/map/MapLayers.h"
#include "core/stations/StationTree.h"

#include <QPointF>
#include <QString>
#include <vector>

// The value with "0." and decimals zeros (at most maxDecimals).
QString FormatDecimals(double value, int decimals, int maxDecimals);

// The label template with "~" (last value), "§" (momentary value), "##" and "@@" (their date and
// time), "#" and "@" (their time) replaced; every one is "---" when the sensor never had either.
QString FormatLiveValueText(const TSensor& sensor, const QString& text);

// The extent is at most xZoom percent of the full width and yZoom percent of its height.
bool MapZoomedIn(const TMapExtent& extent, const TMapExtent& full, int xZoom, int yZoom);

struct TValueLine {
    QString Name;
    QString Value; // "---" without a last value
    int Level = 0;
};

// One station's value box: its name as header and a line per sensor in tree order.
struct TValueBox {
    TTreeNode* Station = nullptr;
    QPointF Point; // map units
    QString Header;
    std::vector<TValueLine> Lines;
};

struct TLiveLabel {
    QPointF Point; // map units, the label's top-left corner
    QString Text;
};

struct TLiveValues {
    std::vector<TValueBox> Boxes;
    std::vector<TLiveLabel> Labels;
};

struct TLiveValueSettings {
    bool DisplayAllValues = false;
    int XZoom = 10;
    int YZoom = 10;
};

// What the heartbeat's pass draws for the workspace node's all-stations region.
TLiveValues CollectLiveValues(const TTreeNode* workspaceNode, const TMapLayers& map,
                              const TMapExtent& fullExtent, const TLiveValueSettings& settings);

// The value box of a station node.
TValueBox ValueBoxOf(TTreeNode* stationNode);

constexpr int LiveLineHeight = 13; // pixels
