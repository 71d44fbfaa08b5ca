#pragma once

// The station tree: the in-memory picture of the station database. Workspaces at level 0,
// regions at level 1, stations at level 2, sensors at level 3. Every node carries one data
// object. A station appears in the all-stations region and again in every region that lists it;
// all these nodes share one station object (and one object per sensor) through shared
// ownership, so an object lives as long as any node, window or worker still holds it.
//
// The model holds no widgets; the main window's tree view shows it. All tree operations run in
// the user-interface thread.

#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/stations/StationRecords.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

// Image (and selected-image) index of each level.
constexpr int WorkspaceImage = 0;
constexpr int RegionImage = 1;
constexpr int StationImage = 2;
constexpr int SensorImage = 3;

// ---- Node data objects (created zero-filled, filled by their creator)

class TNamedObject {
public:
    virtual ~TNamedObject() = default;
    QString Name;
    // Workspace: its number in decimal; region: GB_NR (12 characters); station: 10 characters;
    // sensor: 4 characters.
    QString Number;
};

class TWS : public TNamedObject {
public:
    QString Path;  // workspace folder with a trailing "/"
};

class TGebiet : public TNamedObject {
public:
    QString WorkspaceNumber;
    int SortIndex = 0;  // number of the region's membership table; 999 for the all-stations region
};

class TPositionedObject : public TNamedObject {
public:
    float CoordX = 0;
    float CoordY = 0;
    TOneBasedArray<float, 5> MapX;
    TOneBasedArray<float, 5> MapY;
    int MapSymbol = 0;
    int Reserved1 = 0;  // left unset by the database layer
    int Reserved2 = 0;
    QString ReservedText;

    // Number of tree nodes that carry the object. The tree keeps it as nodes take or drop the
    // object; ownership itself is the shared pointer.
    int RefCount() const { return refCount; }

private:
    friend class TTreeNode;
    int refCount = 0;
};

class TMS : public TPositionedObject {
public:
    QString WorkspaceNumber;
    QString PhoneNumber;  // trimmed
    int AppType = 0;      // usage kind of the station
    int StationType = 0;  // DeviceType: row of the station-type table
    int AlarmLevel = 0;   // most severe level of its sensors, 0 none
    QPointer<QObject> CurrentValueWindow;
};

class TSensor : public TPositionedObject {
public:
    std::shared_ptr<TMS> Station;
    int VirtType = 0;
    int AppType = 0;
    bool LiveMap = false;
    QString Unit;
    float LastValue = 0;
    double LastTime = 0;
    float LastMomValue = 0;
    double LastMomTime = 0;
    QString LiveMapText;
    TOneBasedArray<float, 6> Level;
    TOneBasedArray<int, 6> LevelType;  // 0 upper level, non-zero lower level
    int LevelCount = 0;
    int LevelMode = 0;
    int AlarmLevel = 0;      // 0 none, 1 most severe
    int AlarmDirection = 0;  // 0 upper, 1 lower
    int NotifyMode = 0;
    int PostDigits = 0;
    int Hide = 0;
    float RawA = 0;
    float RawB = 0;
    int RefOp = 0;
    float RefValue = 0;
    float ScaleA = 0;
    float OffsetB = 0;
};

class TTreeNode;

// One hit rectangle the map drawing records for a symbol or label.
struct TArea {
    TTreeNode* Node = nullptr;
    int Top = 0;
    int Bottom = 0;
    int Left = 0;
    int Right = 0;
};

// ---- Tree nodes and the tree model

class TStationTree;

class TTreeNode {
public:
    ~TTreeNode();
    TTreeNode(const TTreeNode&) = delete;
    TTreeNode& operator=(const TTreeNode&) = delete;

    TStationTree* Tree() const { return tree; }
    TTreeNode* Parent() const { return parent; }  // null for a top-level node
    int Level() const;
    int Index() const;  // position among its siblings
    int Count() const { return static_cast<int>(children.size()); }
    TTreeNode* Item(int index) const;
    TTreeNode* GetFirstChild() const;
    TTreeNode* GetLastChild() const;
    TTreeNode* GetNextSibling() const;
    TTreeNode* GetPrevSibling() const;
    bool HasChildren() const { return !children.empty(); }

    const QString& Text() const { return text; }
    void SetText(const QString& value);
    int ImageIndex() const { return imageIndex; }
    int SelectedIndex() const { return selectedIndex; }
    void SetImageIndex(int value);
    void SetSelectedIndex(int value);
    // Sets both image indexes to the node's level, as every node of the station tree has.
    void SetImagesByLevel() { SetImageIndex(Level()), SetSelectedIndex(Level()); }

    const std::shared_ptr<TNamedObject>& Data() const { return data; }
    // Takes (a share of) the object; a positioned object counts one more carrying node.
    void SetData(std::shared_ptr<TNamedObject> value);
    template <class T>
    T* DataAs() const
    {
        return dynamic_cast<T*>(data.get());
    }
    template <class T>
    std::shared_ptr<T> SharedDataAs() const
    {
        return std::dynamic_pointer_cast<T>(data);
    }

private:
    friend class TStationTree;
    TTreeNode(TStationTree* tree, TTreeNode* parent);
    std::vector<std::unique_ptr<TTreeNode>>& siblings() const;

    TStationTree* tree;
    TTreeNode* parent;
    std::vector<std::unique_ptr<TTreeNode>> children;
    QString text;
    int imageIndex = -1;
    int selectedIndex = -1;
    std::shared_ptr<TNamedObject> data;
    mutable size_t rowHint = 0;  // the row Index() last found
};

class TStationTree : public QAbstractItemModel {
    Q_OBJECT
public:
    enum { ImageIndexRole = Qt::UserRole + 1, SelectedIndexRole, LevelRole };
    using TCompare = std::function<int(const TTreeNode*, const TTreeNode*)>;

    explicit TStationTree(QObject* parent = nullptr);
    ~TStationTree() override;

    int TopCount() const { return static_cast<int>(topNodes.size()); }
    TTreeNode* TopItem(int index) const;
    TTreeNode* GetFirstNode() const { return topNodes.empty() ? nullptr : topNodes.front().get(); }

    // Appends a child (parent null: a top-level node).
    TTreeNode* AddChild(TTreeNode* parent, const QString& text);
    // Inserts a node before sibling, under the same parent.
    TTreeNode* InsertBefore(TTreeNode* sibling, const QString& text);
    // Deletes the node with its subtree; every object the deleted nodes carried is released.
    void Delete(TTreeNode* node);
    void DeleteChildren(TTreeNode* node);
    void Clear();

    // Stable sort of the children of parent (null: the top-level nodes), optionally of every
    // level below too.
    void SortChildren(TTreeNode* parent, const TCompare& compare, bool recursive);

    // Visits every node in tree order (parents before children). The visitor must not delete.
    void ForEachNode(const std::function<void(TTreeNode*)>& visit) const;

    QModelIndex IndexOf(const TTreeNode* node) const;
    TTreeNode* NodeOf(const QModelIndex& index) const;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    friend class TTreeNode;
    std::vector<std::unique_ptr<TTreeNode>>& childList(TTreeNode* parent);
    const std::vector<std::unique_ptr<TTreeNode>>& childList(const TTreeNode* parent) const;
    TTreeNode* insertAt(TTreeNode* parent, int row, const QString& text);
    void nodeChanged(TTreeNode* node);
    void sortLevel(TTreeNode* parent, const TCompare& compare, bool recursive);

    std::vector<std::unique_ptr<TTreeNode>> topNodes;
};

// ---- Program-wide tree state

// The main window's tree; lookups without a tree argument use it. Null until set.
TStationTree* MainStationTree();
void SetMainStationTree(TStationTree* tree);

// Per workspace number 1..MaxWorkspaces: it has a top-level node; its content is loaded.
extern std::array<bool, MaxWorkspaces + 1> WorkspaceInTree;
extern std::array<bool, MaxWorkspaces + 1> WorkspaceLoaded;

// ---- Sort and text

// "name / number" while ordered by name, "number / name" while ordered by number.
QString BuildNodeText(const QString& name, const QString& number, bool byName);
// Whether the tree is ordered by name (the setting Tree_Text_Sort).
bool TreeSortedByName();

// Case-insensitive, locale-aware comparison of the nodes' Name or Number.
int CompareNodesByName(const TTreeNode* node1, const TTreeNode* node2);
int CompareNodesByNumber(const TTreeNode* node1, const TTreeNode* node2);
// With toggle: flips the order, rebuilds every node text and sorts the tree; without: only sorts.
void SetTreeSortOrder(TStationTree& tree, bool toggle);

// A child of parent with the text of name and number, before the first sibling whose key (Name
// by name, else Number) is not smaller; appended when none. The caller sets data and images.
TTreeNode* InsertNodeSorted(TStationTree& nodes, TTreeNode* parent, const QString& name, bool byName,
                            const QString& number);
TTreeNode* InsertTopNodeSorted(TStationTree& nodes, const QString& name, const QString& number, bool byName);
// The node's object changed name or number: rewrites every node of the workspace carrying the
// same object and re-sorts the parents whose child texts changed.
void UpdateNodeTexts(TTreeNode* node);

// ---- Lookups (exact text equality unless stated; null, 0 or empty when nothing is found)

TTreeNode* FindWorkspaceNode(const TStationTree& tree, int workspace);
TTreeNode* FindRegionNode(const TStationTree& tree, int workspace, const QString& region);
TTreeNode* FindRegionNodeByName(const TStationTree& tree, int workspace, const QString& regionName);
// After a language switch: every workspace's region of all stations takes its name in the new
// language and its place among the regions (a workspace without regions keeps its hidden one).
void RetranslateAllStationsRegions(TStationTree& tree);
// The first station node numbered station (unchanged, not padded), regions in tree order.
TTreeNode* FindStationNode(const TStationTree& tree, int workspace, const QString& station);
// The area that holds a station in the main tree: the first region in tree order that lists it,
// never the all-stations region; empty when no such region lists it or nothing is loaded.
struct TStationArea {
    QString Number;
    QString Name;
};
TStationArea StationAreaOf(int workspace, const QString& station);
// Pads station to 10 and sensor to 4 characters with leading "0".
TTreeNode* FindSensorNode(const TStationTree& tree, int workspace, const QString& station, const QString& sensor);
// In the main tree, while the workspace is loaded; names compared ignoring case.
QString FindStationNumberByName(int workspace, const QString& name);
QString FindSensorNumberByName(int workspace, const QString& station, const QString& name);
bool NodeHasChildNumber(const QString& number, const TTreeNode* node);
inline bool NodeHasChildNumber2(const QString& number, const TTreeNode* node)
{
    return NodeHasChildNumber(number, node);
}
bool HasVirtualSensor(const TTreeNode* stationNode);
int GetNodeWorkspaceNumber(const TTreeNode* node);
int GetNodeRegionSortIndex(const TTreeNode* node);
int CountWorkspaceStations(int workspace);
int CountWorkspaceSensors(int workspace);
int CountWorkspaceStations(const TStationTree& tree, int workspace);
int CountWorkspaceSensors(const TStationTree& tree, int workspace);

// ---- Objects from parameter records

// The station object fields that loading takes from a station's parameters.
void FillStationObject(TMS& station, const TMsParameter& p, int workspace);
// The sensor object fields that loading takes from a sensor's parameters (LiveMap false,
// Station unset).
void FillSensorObject(TSensor& sensor, const TSsParameter& p);

// ---- Inserts, copies and removals

// Copies node and its subtree under newParent, sorted by the current order, sharing the objects.
TTreeNode* CopyNodeUnder(TTreeNode* node, TTreeNode* newParent);
// While the workspace is loaded (main tree): appends a station node with a new station object
// under the all-stations region. Returns the node or null.
TTreeNode* AddStationNode(int workspace, const TMsParameter& p);
TTreeNode* AddStationNode(TStationTree& tree, int workspace, const TMsParameter& p);
// While loaded: a new sensor object filled from p under every node of the station.
std::shared_ptr<TSensor> AddSensorNode(int workspace, const QString& station, const TSsParameter& p);
std::shared_ptr<TSensor> AddSensorNode(TStationTree& tree, int workspace, const QString& station,
                                       const TSsParameter& p);
// While loaded: a child carrying sensor under every node of the station, in every region.
void AddSensorToStationNodes(int workspace, const QString& station, const std::shared_ptr<TSensor>& sensor);
void AddSensorToStationNodes(TStationTree& tree, int workspace, const QString& station,
                             const std::shared_ptr<TSensor>& sensor);
// Deletes the sensor's node under every node of its station, in every region of the workspace.
void RemoveSensorNodes(TTreeNode* sensorNode);
// Level-2 nodes only: deletes the station's node (with its sensors) in every region.
void RemoveStationNodes(TTreeNode* stationNode);
// Deletes the stations and sensors under a region; the region node stays.
void ClearRegionNode(TTreeNode* regionNode);
// Deletes the workspace's node and subtree (deleteRow: also its WS_DATEI row) and clears
// WorkspaceInTree and WorkspaceLoaded of its number.
void FreeWorkspaceNode(TTreeNode* node, bool deleteRow);
void FreeAllWorkspaces(TStationTree& tree);
