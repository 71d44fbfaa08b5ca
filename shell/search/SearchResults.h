#pragma once

// The search window's results: one entry per found station or sensor, with the names the list
// shows, gathered from a search over one or all workspaces, from a loaded list or from a drop.

#include "shell/search/SearchList.h"
#include "shell/search/StationSearch.h"

#include <QList>
#include <QString>

class TStationTree;
class TTreeNode;

struct TSearchResult {
    int Workspace = 0;
    QString WorkspaceName;
    QString Station;
    QString StationName;
    QString Sensor; // empty for a station result
    QString SensorName;
    QString Key() const { return ResultKey(Workspace, Station, Sensor); }
};

// workspace 0: every workspace with a node in the tree, in number order.
QList<TSearchResult> RunSearch(const TStationTree& tree, int workspace, TResultMode mode,
                               const TSearchCriteria& criteria);
// A station (level 2) or sensor (level 3) node of the tree as a result.
TSearchResult ResultOfNode(const TTreeNode* node);
// By workspace name, then station name, then sensor name, as exact text.
void SortResults(QList<TSearchResult>& results);
// The result's node in the tree while its workspace is loaded, else null.
TTreeNode* FindResultNode(const TStationTree& tree, const TSearchResult& result);
