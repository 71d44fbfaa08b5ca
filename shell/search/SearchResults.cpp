/*
 * Turns search hits and tree nodes into flat entries that hold numbers and texts instead of node
 * pointers. RunSearch lets SearchWorkspace append the hits of one or several workspaces to one
 * list and sorts it once at the end. FindResultNode goes the other way and looks the node up anew,
 * so an entry does not depend on the node it was made from.
 */
#include "shell/search/SearchResults.h"

#include "core/base/ProgramState.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"

#include <algorithm>

namespace {

void SearchWorkspace(const TStationTree& tree, int workspace, TResultMode mode,
                     const TSearchCriteria& criteria, QList<TSearchResult>& results)
{
    const QString workspaceName = WorkspaceNames[static_cast<size_t>(workspace)];
    const QList<TFoundStation> stations = CollectStations(tree, workspace, criteria);
    if (mode == TResultMode::Station) {
        for (const TFoundStation& s : stations)
            results.append({workspace, workspaceName, s.Number, s.Name, {}, {}});
        return;
    }
    // The stations are collected in sensor mode too, since region and station criteria limit whose
    // sensors are searched; a station without a matching sensor adds nothing here.
    for (const TFoundSensor& s : CollectSensors(tree, workspace, stations, criteria))
        results.append({workspace, workspaceName, s.Station, s.StationName, s.Number, s.Name});
}

} // namespace

QList<TSearchResult> RunSearch(const TStationTree& tree, int workspace, TResultMode mode,
                               const TSearchCriteria& criteria)
{
    QList<TSearchResult> results;
    if (workspace != 0)
        SearchWorkspace(tree, workspace, mode, criteria, results);
    else
        for (int ws = 1; ws <= MaxWorkspaces; ++ws)
            if (WorkspaceInTree[static_cast<size_t>(ws)])
                SearchWorkspace(tree, ws, mode, criteria, results);
    SortResults(results);
    return results;
}

TSearchResult ResultOfNode(const TTreeNode* node)
{
    TSearchResult result;
    result.Workspace = GetNodeWorkspaceNumber(node);
    result.WorkspaceName = WorkspaceNames[static_cast<size_t>(result.Workspace)];
    // A node on any level but 3 is taken as the station itself, so region nodes must not be passed
    // in.
    const TTreeNode* station = node->Level() == 3 ? node->Parent() : node;
    result.Station = station->Data()->Number;
    result.StationName = station->Data()->Name;
    if (node->Level() == 3) {
        result.Sensor = node->Data()->Number;
        result.SensorName = node->Data()->Name;
    }
    return result;
}

void SortResults(QList<TSearchResult>& results)
{
    // The sort is stable, so entries equal in all three names keep the order in which they were
    // found, across workspaces the number order of RunSearch.
    std::stable_sort(results.begin(), results.end(), [](const TSearchResult& a, const TSearchResult& b) {
        return std::tie(a.WorkspaceName, a.StationName, a.SensorName) <
               std::tie(b.WorkspaceName, b.StationName, b.SensorName);
    });
}

TTreeNode* FindResultNode(const TStationTree& tree, const TSearchResult& result)
{
    if (!ValidWorkspace(result.Workspace) || !WorkspaceLoaded[static_cast<size_t>(result.Workspace)])
        return nullptr;
    return result.Sensor.isEmpty() ? FindStationNode(tree, result.Workspace, result.Station)
                                   : FindSensorNode(tree, result.Workspace, result.Station, result.Sensor);
}
