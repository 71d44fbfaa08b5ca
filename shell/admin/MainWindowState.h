#pragma once

// The main window's state that the tree, the map and other windows share, and the current
// user's rights in the current workspace.

#include "shell/admin/AccessRights.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>

class TTreeNode;

extern TTreeNode* SelectedNode;          // the selected tree node or null
extern TTreeNode* CurrentWorkspaceNode;  // the level-0 node of CurrentWorkspace
extern TTreeNode* DragTreeNode;          // the station or sensor node being dragged
extern bool LiveValuesInMap;             // current values are drawn in the map
extern bool ShiftHeld;                   // Shift was held at the last tree key or map press

// The rights of the current user in CurrentWorkspace (every right until a workspace is current).
extern TAccessRights CurrentRights;

// Reads the rights of the user (CurrentUserName) on this installation in the workspace; a file
// that cannot be read gives no right at all.
void LoadAccessRights(int workspace);

// Whether the workspace's map shows current values: live_map.txt in its folder or the setting
// Display_all_values.
bool WorkspaceShowsLiveValues(int workspace);

// Places of 2, 3 or 4 windows arranged on a screen area (empty for any other count): stacked (two
// or three) or two by two (four). Where a place would be smaller than the windows can be
// (smallest, frame included), the windows are tiled in as few columns as hold them, and where no
// tiling does, cascaded (the first window, which goes to the front, lowest).
QList<QRect> ArrangedWindowPlaces(int count, const QRect& screen, const QSize& smallest = {});

// The map half of the main window, registered by the map view (TService); until then the map
// commands are disabled and the tree's selection moves no map.
class IMainMapView {
public:
    virtual ~IMainMapView() = default;
    virtual QImage MapPicture() = 0;  // the map as shown, at scale 1
    virtual QPointF MapPointToPixel(double x, double y) = 0;
    virtual void RefreshMap() = 0;
    // A workspace became current: its layers replace the map's (zoom history and hit areas go).
    virtual void LoadWorkspaceMap(int workspace) = 0;
    // The tree selected a node: centre the map on it or mark its symbol (none: the mark goes).
    virtual void ShowNode(TTreeNode* node) = 0;
    virtual void RemoveAllLayers() = 0;  // the last workspace left the tree
    virtual void ZoomBack() = 0;         // the last extent of the zoom history, else the full extent
    virtual void FullExtent() = 0;
};

// Feeds every sensor's last value of the workspace's QUICKCFG3 through the new-value road again
// (quietly), so the map's current values and alarm levels are drawn anew.
void RefreshMapValues(int workspace);
