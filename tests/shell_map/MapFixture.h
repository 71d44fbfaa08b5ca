/*
 * Builds a station tree and a map in memory in which one map unit equals one pixel, so tests can
 * state expected positions as plain numbers. The constructor makes the workspace, the region and
 * one empty layer; AddStation hangs a node under the region, and that node is what AddSensor needs
 * as parent.
 */
#pragma once

// A small station tree with positions for the map tests: workspace, one all-stations region,
// stations with sensors, over a map of 200 x 100 pixels showing x 0..200, y 0..100.

#include "core/map/MapLayers.h"
#include "core/stations/StationTree.h"

#include <memory>

struct TMapFixture {
    TStationTree tree;
    TTreeNode* workspace = nullptr;
    TTreeNode* region = nullptr;
    TMapLayers map;

    TMapFixture()
    {
        workspace = tree.AddChild(nullptr, "Example");
        auto ws = std::make_shared<TWS>();
        workspace->SetData(ws);
        region = tree.AddChild(workspace, "All");
        auto gebiet = std::make_shared<TGebiet>();
        gebiet->SortIndex = 999;
        region->SetData(gebiet);
        map.ClientWidth = 200;
        map.ClientHeight = 100;
        map.Extent = {0, 0, 200, 100};
        map.Layers.push_back(TMapLayer{});
    }

    TTreeNode* AddStation(const QString& name, double x, double y, int symbol = 1)
    {
        TTreeNode* node = tree.AddChild(region, name);
        auto station = std::make_shared<TMS>();
        station->Name = name;
        station->MapX[1] = static_cast<float>(x);
        station->MapY[1] = static_cast<float>(y);
        station->MapSymbol = symbol;
        node->SetData(station);
        return node;
    }

    // The parent must be a node from AddStation, since its data is taken as a TMS. The returned
    // raw pointer is owned by the node's shared data, so it is valid while the fixture lives.
    // Leaving x and y at 0 means the sensor has no position of its own.
    TSensor* AddSensor(TTreeNode* stationNode, const QString& name, double x = 0, double y = 0)
    {
        TTreeNode* node = tree.AddChild(stationNode, name);
        auto sensor = std::make_shared<TSensor>();
        sensor->Name = name;
        sensor->Station = stationNode->SharedDataAs<TMS>();
        sensor->MapX[1] = static_cast<float>(x);
        sensor->MapY[1] = static_cast<float>(y);
        sensor->MapSymbol = 1;
        sensor->RawA = 1; // displayed as stored
        sensor->ScaleA = 1;
        node->SetData(sensor);
        return sensor.get();
    }
};
