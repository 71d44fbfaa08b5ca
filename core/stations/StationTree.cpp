/*
 * Keeps workspaces, regions, stations and sensors as a four-level tree, levels 0 to 3, and offers
 * it to Qt views as an item model. Parents own their child nodes, while the object a node carries
 * is shared: a station listed in several regions has a node in each with the same object, so text
 * updates and removals look for all its carriers. Changes of structure go through TStationTree,
 * which announces them to the views. Overloads without a tree argument work on the main tree and
 * return nothing when none is set. Adding nodes and looking up numbers by name also require the
 * workspace's WorkspaceLoaded flag.
 */
#include "core/stations/StationTree.h"

#include "core/base/LangTexts.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/db/WorkspaceRows.h"

#include <QCollator>
#include <QDir>
#include <algorithm>

// Indexed by the workspace number itself, hence the one extra slot. Check ValidWorkspace before
// indexing. FreeWorkspaceNode clears both flags.
std::array<bool, MaxWorkspaces + 1> WorkspaceInTree{};
std::array<bool, MaxWorkspaces + 1> WorkspaceLoaded{};

namespace {
// Not owned; the tree's destructor sets it back to null.
TStationTree* mainTree = nullptr;

}  // namespace

TStationTree* MainStationTree()
{
    return mainTree;
}

void SetMainStationTree(TStationTree* tree)
{
    mainTree = tree;
}

// ---- TTreeNode

TTreeNode::TTreeNode(TStationTree* tree, TTreeNode* parent) : tree(tree), parent(parent) {}

TTreeNode::~TTreeNode()
{
    // Children go first, so their objects are released while this node's own object is still
    // there.
    children.clear();
    // Pairs with the increment in SetData. refCount counts the nodes showing an object, which
    // differs from the shared_ptr count, as code outside the tree may hold the object too.
    if (auto* positioned = dynamic_cast<TPositionedObject*>(data.get()))
        positioned->refCount--;
}

std::vector<std::unique_ptr<TTreeNode>>& TTreeNode::siblings() const
{
    // Top-level nodes have no parent; their siblings are the tree's own list.
    return tree->childList(parent);
}

int TTreeNode::Level() const
{
    int level = 0;
    for (const TTreeNode* node = parent; node; node = node->parent)
        level++;
    return level;
}

int TTreeNode::Index() const
{
    // The view asks for the row of every node it lays out; the remembered row keeps that from
    // scanning thousands of siblings each time, and is checked before it is trusted.
    const auto& list = siblings();
    // The range test has to come first, because the list may have become shorter since the row was
    // remembered. After an insert or a sort the pointer comparison fails and the scan below finds
    // the new row.
    if (rowHint < list.size() && list[rowHint].get() == this)
        return static_cast<int>(rowHint);
    for (size_t i = 0; i < list.size(); i++)
        if (list[i].get() == this) {
            rowHint = i;
            return static_cast<int>(i);
        }
    return -1;
}

TTreeNode* TTreeNode::Item(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return children[static_cast<size_t>(index)].get();
}

TTreeNode* TTreeNode::GetFirstChild() const
{
    return children.empty() ? nullptr : children.front().get();
}

TTreeNode* TTreeNode::GetLastChild() const
{
    return children.empty() ? nullptr : children.back().get();
}

TTreeNode* TTreeNode::GetNextSibling() const
{
    const auto& list = siblings();
    const int i = Index();
    return i + 1 < static_cast<int>(list.size()) ? list[static_cast<size_t>(i + 1)].get() : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const
{
    const int i = Index();
    return i > 0 ? siblings()[static_cast<size_t>(i - 1)].get() : nullptr;
}

// This setter and the two image setters return early on an equal value, so views are only told
// about real changes.
void TTreeNode::SetText(const QString& value)
{
    if (text == value)
        return;
    text = value;
    tree->nodeChanged(this);
}

void TTreeNode::SetImageIndex(int value)
{
    if (imageIndex == value)
        return;
    imageIndex = value;
    tree->nodeChanged(this);
}

void TTreeNode::SetSelectedIndex(int value)
{
    if (selectedIndex == value)
        return;
    selectedIndex = value;
    tree->nodeChanged(this);
}

void TTreeNode::SetData(std::shared_ptr<TNamedObject> value)
{
    // Setting the same object again must not touch the counts. No change signal is sent, because
    // what the model shows comes from the node's text, images and level; the caller sets those
    // itself.
    if (data == value)
        return;
    if (auto* positioned = dynamic_cast<TPositionedObject*>(value.get()))
        positioned->refCount++;
    if (auto* positioned = dynamic_cast<TPositionedObject*>(data.get()))
        positioned->refCount--;
    data = std::move(value);
}

// ---- TStationTree

TStationTree::TStationTree(QObject* parent) : QAbstractItemModel(parent) {}

TStationTree::~TStationTree()
{
    // Clears the global pointer so that the main-tree overloads find null and not a destroyed
    // tree. Destroying some other tree leaves it alone.
    if (mainTree == this)
        mainTree = nullptr;
}

std::vector<std::unique_ptr<TTreeNode>>& TStationTree::childList(TTreeNode* parent)
{
    // A null parent stands for the invisible root, here and in all routines that take a parent.
    return parent ? parent->children : topNodes;
}

const std::vector<std::unique_ptr<TTreeNode>>& TStationTree::childList(const TTreeNode* parent) const
{
    return parent ? parent->children : topNodes;
}

TTreeNode* TStationTree::TopItem(int index) const
{
    if (index < 0 || index >= TopCount())
        return nullptr;
    return topNodes[static_cast<size_t>(index)].get();
}

TTreeNode* TStationTree::insertAt(TTreeNode* parent, int row, const QString& text)
{
    auto& list = childList(parent);
    // Qt wants the announcement before the list changes and the closing call after it. row may
    // range from 0 to the current size, the latter meaning append.
    beginInsertRows(IndexOf(parent), row, row);
    auto node = std::unique_ptr<TTreeNode>(new TTreeNode(this, parent));
    // Written directly and not through SetText, which would signal a change for a node that is not
    // in the list yet.
    node->text = text;
    TTreeNode* result = node.get();
    list.insert(list.begin() + row, std::move(node));
    endInsertRows();
    return result;
}

TTreeNode* TStationTree::AddChild(TTreeNode* parent, const QString& text)
{
    return insertAt(parent, static_cast<int>(childList(parent).size()), text);
}

TTreeNode* TStationTree::InsertBefore(TTreeNode* sibling, const QString& text)
{
    // sibling must not be null; the new node takes its row and pushes it one down.
    return insertAt(sibling->parent, sibling->Index(), text);
}

void TStationTree::Delete(TTreeNode* node)
{
    if (!node)
        return;
    auto& list = childList(node->parent);
    // The row is needed for the announcement and must be found while the node is still in the
    // list.
    const int row = node->Index();
    beginRemoveRows(IndexOf(node->parent), row, row);
    auto owned = std::move(list[static_cast<size_t>(row)]);
    list.erase(list.begin() + row);
    // Destroys the node with its whole subtree, so pointers to any of these nodes are invalid from
    // here on.
    owned.reset();
    endRemoveRows();
}

void TStationTree::DeleteChildren(TTreeNode* node)
{
    auto& list = childList(node);
    // Qt needs a non-empty range of rows, and for an empty list the last row would be -1. With a
    // null node this empties the top level.
    if (list.empty())
        return;
    beginRemoveRows(IndexOf(node), 0, static_cast<int>(list.size()) - 1);
    std::vector<std::unique_ptr<TTreeNode>> owned;
    // The list is emptied before the nodes are destroyed, so it never holds half-destroyed
    // children.
    owned.swap(list);
    owned.clear();
    endRemoveRows();
}

void TStationTree::Clear()
{
    // A model reset drops all indexes the views hold, so no row ranges have to be announced.
    beginResetModel();
    std::vector<std::unique_ptr<TTreeNode>> owned;
    owned.swap(topNodes);
    owned.clear();
    endResetModel();
}

void TStationTree::sortLevel(TTreeNode* parent, const TCompare& compare, bool recursive)
{
    auto& list = childList(parent);
    // Stable, so nodes that compare equal keep their order. Only the owning pointers move; the
    // nodes stay at their addresses and pointers to them remain valid.
    std::stable_sort(list.begin(), list.end(), [&](const std::unique_ptr<TTreeNode>& a,
                                                   const std::unique_ptr<TTreeNode>& b) {
        return compare(a.get(), b.get()) < 0;
    });
    if (recursive)
        for (auto& child : list)
            sortLevel(child.get(), compare, true);
}

void TStationTree::SortChildren(TTreeNode* parent, const TCompare& compare, bool recursive)
{
    emit layoutAboutToBeChanged();
    // Selections and expanded branches in views hang on persistent indexes, which contain row
    // numbers. The nodes behind them are noted before the sort and looked up again afterwards, so
    // each index follows its node to the new row.
    const QModelIndexList before = persistentIndexList();
    std::vector<TTreeNode*> nodes;
    nodes.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex& index : before)
        nodes.push_back(NodeOf(index));
    sortLevel(parent, compare, recursive);
    QModelIndexList after;
    // Entry i of the new list must belong to entry i of the old one, as Qt maps them pairwise.
    for (size_t i = 0; i < nodes.size(); i++)
        after.append(IndexOf(nodes[i]).siblingAtColumn(before[static_cast<int>(i)].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void TStationTree::ForEachNode(const std::function<void(TTreeNode*)>& visit) const
{
    std::function<void(const std::vector<std::unique_ptr<TTreeNode>>&)> walk =
        [&](const std::vector<std::unique_ptr<TTreeNode>>& list) {
            for (const auto& node : list) {
                // A parent is visited before its children. The visitor may change texts and data
                // but must not add, remove or sort nodes, as the loops run over the live lists.
                visit(node.get());
                walk(node->children);
            }
        };
    walk(topNodes);
}

void TStationTree::nodeChanged(TTreeNode* node)
{
    const QModelIndex index = IndexOf(node);
    emit dataChanged(index, index);
}

QModelIndex TStationTree::IndexOf(const TTreeNode* node) const
{
    if (!node)
        return QModelIndex();
    // The node's address travels in the index, and NodeOf takes it out again.
    return createIndex(node->Index(), 0, const_cast<TTreeNode*>(node));
}

TTreeNode* TStationTree::NodeOf(const QModelIndex& index) const
{
    // An index of another model, such as a proxy, holds a foreign pointer that must not be cast to
    // a node.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<TTreeNode*>(index.internalPointer());
}

QModelIndex TStationTree::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0)
        return QModelIndex();
    const auto& list = childList(NodeOf(parent));
    if (row < 0 || row >= static_cast<int>(list.size()))
        return QModelIndex();
    TTreeNode* node = list[static_cast<size_t>(row)].get();
    // Remembering the row here lets a following Index() call for this node answer without a scan.
    node->rowHint = static_cast<size_t>(row);
    return createIndex(row, 0, node);
}

QModelIndex TStationTree::parent(const QModelIndex& child) const
{
    const TTreeNode* node = NodeOf(child);
    return node ? IndexOf(node->parent) : QModelIndex();
}

int TStationTree::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention only column 0 has children.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return static_cast<int>(childList(NodeOf(parent)).size());
}

int TStationTree::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant TStationTree::data(const QModelIndex& index, int role) const
{
    const TTreeNode* node = NodeOf(index);
    if (!node)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return node->text;
    case ImageIndexRole:
        return node->imageIndex;
    case SelectedIndexRole:
        return node->selectedIndex;
    case LevelRole:
        return node->Level();
    default:
        return QVariant();
    }
}

// ---- Sort and text

QString BuildNodeText(const QString& name, const QString& number, bool byName)
{
    // Name Bridge and number 0000001234 give "Bridge / 0000001234" by name and "0000001234 /
    // Bridge" by number, so the sort key always stands first.
    return byName ? name + " / " + number : number + " / " + name;
}

bool TreeSortedByName()
{
    return ProgramOptions.Tree_Text_Sort;
}

namespace {
// Case-insensitive comparison in the user's locale, as the tree's custom sort compares.
int CompareKeys(const QString& a, const QString& b)
{
    // Set up once in each thread at first use, since sorting calls this very often.
    static thread_local QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    const int result = collator.compare(a, b);
    if (result != 0)
        return result;
    // Keys the collation ranks equal but that differ other than in case keep a fixed order.
    return QString::compare(a, b, Qt::CaseInsensitive);
}

const TNamedObject* ObjectOf(const TTreeNode* node)
{
    return node ? node->Data().get() : nullptr;
}

QString KeyOf(const TTreeNode* node, bool byName)
{
    const TNamedObject* object = ObjectOf(node);
    // A missing node or object gives an empty key. Lookups use this to pass a failed search
    // straight through as an empty result.
    if (!object)
        return QString();
    return byName ? object->Name : object->Number;
}

QString TextOf(const TTreeNode* node, bool byName)
{
    const TNamedObject* object = ObjectOf(node);
    // A node without an object has nothing to build a text from and keeps the one it has. The node
    // itself must not be null.
    return object ? BuildNodeText(object->Name, object->Number, byName) : node->Text();
}

TTreeNode* InsertSortedAmong(TStationTree& nodes, TTreeNode* parent, const QString& name, const QString& number,
                             bool byName)
{
    // The siblings must already be sorted by this same key, or the halving ends in a wrong place.
    const QString key = byName ? name : number;
    const QString text = BuildNodeText(name, number, byName);
    // The siblings are kept in order, so the place is found by halving: loading thousands of
    // stations stays far from comparing each with every other.
    int low = 0;
    int high = parent ? parent->Count() : nodes.TopCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const TTreeNode* sibling = parent ? parent->Item(middle) : nodes.TopItem(middle);
        // With siblings B, D, F and the new key E: the middle is D, E is greater, so low becomes
        // 2; then F is compared, high becomes 2, and E goes in before F. An equal key goes in
        // front of those already there.
        if (CompareKeys(key, KeyOf(sibling, byName)) <= 0)
            high = middle;
        else
            low = middle + 1;
    }
    const int count = parent ? parent->Count() : nodes.TopCount();
    // low equal to count means that every sibling sorts before the new one. The new node has no
    // object yet and so an empty key; the caller has to set its data before the next sorted insert
    // among these siblings.
    if (low < count)
        return nodes.InsertBefore(parent ? parent->Item(low) : nodes.TopItem(low), text);
    return nodes.AddChild(parent, text);
}

TStationTree::TCompare CurrentCompare()
{
    return TreeSortedByName() ? TStationTree::TCompare(CompareNodesByName)
                              : TStationTree::TCompare(CompareNodesByNumber);
}
}  // namespace

int CompareNodesByName(const TTreeNode* node1, const TTreeNode* node2)
{
    return CompareKeys(KeyOf(node1, true), KeyOf(node2, true));
}

int CompareNodesByNumber(const TTreeNode* node1, const TTreeNode* node2)
{
    return CompareKeys(KeyOf(node1, false), KeyOf(node2, false));
}

void SetTreeSortOrder(TStationTree& tree, bool toggle)
{
    if (toggle) {
        // The option is switched first, because both the new texts and the comparison below depend
        // on it.
        ChangeProgramOptions([](TProgramOptions& options) { options.Tree_Text_Sort = !options.Tree_Text_Sort; });
        const bool byName = TreeSortedByName();
        tree.ForEachNode([byName](TTreeNode* node) { node->SetText(TextOf(node, byName)); });
    }
    // Runs without a toggle as well, which puts the whole tree into the current order. The
    // comparison uses the objects' names and numbers, not the node texts.
    tree.SortChildren(nullptr, CurrentCompare(), true);
}

TTreeNode* InsertNodeSorted(TStationTree& nodes, TTreeNode* parent, const QString& name, bool byName,
                            const QString& number)
{
    return InsertSortedAmong(nodes, parent, name, number, byName);
}

TTreeNode* InsertTopNodeSorted(TStationTree& nodes, const QString& name, const QString& number, bool byName)
{
    return InsertSortedAmong(nodes, nullptr, name, number, byName);
}

namespace {
TTreeNode* WorkspaceNodeOf(const TTreeNode* node)
{
    if (!node)
        return nullptr;
    while (node->Parent())
        node = node->Parent();
    return const_cast<TTreeNode*>(node);
}

// Every node at the given level under the workspace node carrying object.
std::vector<TTreeNode*> NodesCarrying(TTreeNode* workspaceNode, const TNamedObject* object, int level)
{
    std::vector<TTreeNode*> result;
    if (!workspaceNode || !object)
        return result;
    // Compares object addresses, so another station that happens to have the same number is not
    // found. The walk does not go below the wanted level.
    std::function<void(TTreeNode*)> walk = [&](TTreeNode* node) {
        for (int i = 0; i < node->Count(); i++) {
            TTreeNode* child = node->Item(i);
            if (child->Level() == level) {
                if (child->Data().get() == object)
                    result.push_back(child);
            } else if (child->Level() < level) {
                walk(child);
            }
        }
    };
    walk(workspaceNode);
    return result;
}
}  // namespace

void UpdateNodeTexts(TTreeNode* node)
{
    if (!node || !node->Data())
        return;
    const bool byName = TreeSortedByName();
    // Lists in which a text changed, each held once, so that no list is sorted twice.
    std::vector<TTreeNode*> parents;
    for (TTreeNode* carrier : NodesCarrying(WorkspaceNodeOf(node), node->Data().get(), node->Level())) {
        const QString text = TextOf(carrier, byName);
        // The text contains both name and number, so an unchanged text means an unchanged sort key
        // and no need to sort.
        if (carrier->Text() != text) {
            carrier->SetText(text);
            if (std::find(parents.begin(), parents.end(), carrier->Parent()) == parents.end())
                parents.push_back(carrier->Parent());
        }
    }
    // Done after the loop, when all texts are set. The carriers' own children have not changed, so
    // one level is enough.
    for (TTreeNode* parent : parents)
        node->Tree()->SortChildren(parent, CurrentCompare(), false);
}

// ---- Lookups

TTreeNode* FindWorkspaceNode(const TStationTree& tree, int workspace)
{
    for (int i = 0; i < tree.TopCount(); i++) {
        TTreeNode* node = tree.TopItem(i);
        bool ok = false;
        const TNamedObject* object = ObjectOf(node);
        // Compared as a number, so " 7" or "07" is found for 7. The ok test is needed because text
        // that is no number converts to 0 and would otherwise match workspace 0.
        if (object && object->Number.trimmed().toInt(&ok) == workspace && ok)
            return node;
    }
    return nullptr;
}

namespace {
// The first child of parent whose Name (byName) or Number equals key.
TTreeNode* ChildWithKey(const TTreeNode* parent, const QString& key, bool byName,
                        Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    // Accepting null lets a lookup be chained on another that may have failed.
    if (!parent)
        return nullptr;
    for (int i = 0; i < parent->Count(); i++)
        if (KeyOf(parent->Item(i), byName).compare(key, cs) == 0)
            return parent->Item(i);
    return nullptr;
}
}  // namespace

TTreeNode* FindRegionNode(const TStationTree& tree, int workspace, const QString& region)
{
    return ChildWithKey(FindWorkspaceNode(tree, workspace), region, false);
}

TTreeNode* FindRegionNodeByName(const TStationTree& tree, int workspace, const QString& regionName)
{
    return ChildWithKey(FindWorkspaceNode(tree, workspace), regionName, true);
}

namespace {
// The top-level node whose Number is the workspace number in decimal, compared as text.
TTreeNode* WorkspaceNodeByText(const TStationTree& tree, int workspace)
{
    // Stricter than FindWorkspaceNode: a node numbered "07" is not found for 7.
    const QString number = QString::number(workspace);
    for (int i = 0; i < tree.TopCount(); i++)
        if (KeyOf(tree.TopItem(i), false) == number)
            return tree.TopItem(i);
    return nullptr;
}

TTreeNode* AllStationsNode(const TStationTree& tree, int workspace)
{
    return ChildWithKey(WorkspaceNodeByText(tree, workspace), QLatin1String(AllStationsRegionNumber), false);
}

// Every station node numbered station (exact text), regions and stations in tree order.
std::vector<TTreeNode*> StationNodesNumbered(const TTreeNode* wsNode, const QString& station)
{
    std::vector<TTreeNode*> result;
    // A null workspace node ends the loop at once and gives an empty list.
    for (int r = 0; wsNode && r < wsNode->Count(); r++) {
        const TTreeNode* region = wsNode->Item(r);
        for (int s = 0; s < region->Count(); s++)
            if (KeyOf(region->Item(s), false) == station)
                result.push_back(region->Item(s));
    }
    return result;
}

QString PadLeft(const QString& text, int width)
{
    // "12" at width 4 becomes "0012"; a text that is already longer is returned uncut.
    return text.rightJustified(width, QLatin1Char('0'));
}
}  // namespace

void RetranslateAllStationsRegions(TStationTree& tree)
{
    const bool byName = TreeSortedByName();
    for (int i = 0; i < tree.TopCount(); i++) {
        TTreeNode* workspaceNode = tree.TopItem(i);
        TTreeNode* all = ChildWithKey(workspaceNode, QLatin1String(AllStationsRegionNumber), false);
        auto* region = all ? all->DataAs<TGebiet>() : nullptr;
        // In a hidden all-stations region the name itself is the mark, so translating it would
        // lose the mark.
        if (!region || region->Name == QLatin1String(HiddenAllStationsRegionName))
            continue;
        region->Name = LangText(AllStationsRegionText);
        all->SetText(TextOf(all, byName));
        // Sorted by number the region keeps its place, as only its name has changed.
        if (byName)
            tree.SortChildren(workspaceNode, CurrentCompare(), false);
    }
}

TTreeNode* FindStationNode(const TStationTree& tree, int workspace, const QString& station)
{
    // The number must be given in full, with its leading zeros. For a station in several regions
    // this returns the first node in tree order; the others carry it too.
    const std::vector<TTreeNode*> nodes = StationNodesNumbered(WorkspaceNodeByText(tree, workspace), station);
    return nodes.empty() ? nullptr : nodes.front();
}

TStationArea StationAreaOf(int workspace, const QString& station)
{
    const TStationTree* tree = MainStationTree();
    if (!tree)
        return {};
    // Every station stands in the all-stations region too; its area is a region that lists it.
    for (const TTreeNode* node : StationNodesNumbered(WorkspaceNodeByText(*tree, workspace), station)) {
        const TTreeNode* region = node->Parent();
        // The first listing region in tree order is taken. A station that stands in the
        // all-stations region alone gets an empty area.
        if (region && region->Data() && KeyOf(region, false) != QLatin1String(AllStationsRegionNumber))
            return {region->Data()->Number.trimmed(), region->Data()->Name.trimmed()};
    }
    return {};
}

TTreeNode* FindSensorNode(const TStationTree& tree, int workspace, const QString& station, const QString& sensor)
{
    // Short numbers are filled up here: station 1234 and sensor 10 are looked up as 0000001234 and
    // 0010.
    return ChildWithKey(FindStationNode(tree, workspace, PadLeft(station, 10)), PadLeft(sensor, 4), false);
}

QString FindStationNumberByName(int workspace, const QString& name)
{
    if (!mainTree || !ValidWorkspace(workspace) || !WorkspaceLoaded[static_cast<size_t>(workspace)])
        return QString();
    // Searching the all-stations region reaches each station of the workspace without going
    // through the other regions. Upper and lower case are ignored, and an unknown name comes back
    // as an empty string.
    return KeyOf(ChildWithKey(AllStationsNode(*mainTree, workspace), name, true, Qt::CaseInsensitive), false);
}

QString FindSensorNumberByName(int workspace, const QString& station, const QString& name)
{
    if (!mainTree || !ValidWorkspace(workspace) || !WorkspaceLoaded[static_cast<size_t>(workspace)])
        return QString();
    // Unlike FindSensorNode this does not fill up the station number; it must be passed with all
    // its digits.
    return KeyOf(ChildWithKey(FindStationNode(*mainTree, workspace, station), name, true, Qt::CaseInsensitive),
                 false);
}

bool NodeHasChildNumber(const QString& number, const TTreeNode* node)
{
    return ChildWithKey(node, number, false) != nullptr;
}

bool HasVirtualSensor(const TTreeNode* stationNode)
{
    if (!stationNode)
        return false;
    for (int i = 0; i < stationNode->Count(); i++) {
        const auto* sensor = stationNode->Item(i)->DataAs<TSensor>();
        if (sensor && sensor->VirtType > 0)
            return true;
    }
    return false;
}

int GetNodeWorkspaceNumber(const TTreeNode* node)
{
    // Works from a node at any level. A null node or a number that cannot be read gives 0.
    return KeyOf(WorkspaceNodeOf(node), false).trimmed().toInt();
}

int GetNodeRegionSortIndex(const TTreeNode* node)
{
    // 999 is the answer wherever there is no region to ask: for null, for a workspace node and for
    // a region node without region data.
    if (!node || node->Level() == 0)
        return 999;
    // A station can stand in several regions, so the result depends on which of its nodes is
    // passed.
    while (node->Level() > 1)
        node = node->Parent();
    const auto* region = node->DataAs<TGebiet>();
    return region ? region->SortIndex : 999;
}

int CountWorkspaceStations(const TStationTree& tree, int workspace)
{
    // Counted in the all-stations region only, so that a station listed in further regions counts
    // once.
    TTreeNode* all = AllStationsNode(tree, workspace);
    return all ? all->Count() : 0;
}

int CountWorkspaceSensors(const TStationTree& tree, int workspace)
{
    TTreeNode* all = AllStationsNode(tree, workspace);
    int count = 0;
    // Again through the all-stations region, as the sensors are repeated under every node of their
    // station.
    if (all)
        for (int i = 0; i < all->Count(); i++)
            count += all->Item(i)->Count();
    return count;
}

int CountWorkspaceStations(int workspace)
{
    return mainTree ? CountWorkspaceStations(*mainTree, workspace) : 0;
}

int CountWorkspaceSensors(int workspace)
{
    return mainTree ? CountWorkspaceSensors(*mainTree, workspace) : 0;
}

// ---- Objects from parameter records

namespace {
// Name, number and map position, which station and sensor records hold alike.
template <class TParameter>
void FillPositionedObject(TPositionedObject& object, const TParameter& p)
{
    object.Name = p.Name;
    object.Number = p.Nr;
    object.MapX = p.MapX;
    object.MapY = p.MapY;
    object.CoordX = p.Easting;
    object.CoordY = p.Northing;
    object.MapSymbol = p.MapSymbol;
}
}  // namespace

void FillStationObject(TMS& station, const TMsParameter& p, int workspace)
{
    FillPositionedObject(station, p);
    station.WorkspaceNumber = QString::number(workspace);
    station.AppType = p.UsageType;
    station.StationType = p.DeviceType;
    // The record holds the number padded with blanks to its column width.
    station.PhoneNumber = p.PhoneNumber.trimmed();
}

void FillSensorObject(TSensor& sensor, const TSsParameter& p)
{
    FillPositionedObject(sensor, p);
    sensor.VirtType = p.VirtualType;
    sensor.AppType = p.UsageType;
    // Filling an object that is already in use also drops its live map state.
    sensor.LiveMap = false;
    sensor.LiveMapText.clear();
    sensor.RawA = p.RawFactorA;
    sensor.RawB = p.RawOffsetB;
    // Writes straight into the object's fields; both become 0 when no reference is in force.
    GetActiveReference(p, sensor.RefOp, sensor.RefValue);
    // Without output calculation the object scales by 1 and shifts by 0, so later code can apply
    // both without asking.
    sensor.ScaleA = p.OutputCalc ? p.OutputFactor : 1.0f;
    sensor.OffsetB = p.OutputCalc ? p.OutputOffset : 0.0f;
    sensor.Unit = p.Unit;
    sensor.PostDigits = p.Decimals;
    sensor.Hide = p.Hidden;
    sensor.NotifyMode = p.NotifyAllLimits;
    sensor.LevelMode = p.LimitExtra;
    // Keeps a stored count within the six slots of Level and LevelType: 9 becomes 6 and -1 becomes
    // 0.
    sensor.LevelCount = std::clamp(p.LimitCount, 0, MaxLimitLevels);
    sensor.Level = p.LimitValue;
    sensor.LevelType = p.LimitKind;
}

// ---- Inserts, copies and removals

TTreeNode* CopyNodeUnder(TTreeNode* node, TTreeNode* newParent)
{
    // newParent must be neither node nor one of its descendants, or the loop below would meet the
    // copies it is adding and not come to an end.
    if (!node || !newParent)
        return nullptr;
    TStationTree& tree = *newParent->Tree();
    const TNamedObject* object = ObjectOf(node);
    TTreeNode* copy = object ? InsertNodeSorted(tree, newParent, object->Name, TreeSortedByName(), object->Number)
                             : tree.AddChild(newParent, node->Text());
    // The copy shares the object and does not duplicate it, so a later change of the object
    // concerns both nodes. It is set before the next insert because sorted inserts read the key
    // from it.
    copy->SetData(node->Data());
    copy->SetImagesByLevel();
    for (int i = 0; i < node->Count(); i++)
        CopyNodeUnder(node->Item(i), copy);
    return copy;
}

namespace {
bool Loaded(int workspace)
{
    return ValidWorkspace(workspace) && WorkspaceLoaded[static_cast<size_t>(workspace)];
}
}  // namespace

TTreeNode* AddStationNode(TStationTree& tree, int workspace, const TMsParameter& p)
{
    // A workspace that is not loaded gets no node, and the caller has to expect null.
    if (!Loaded(workspace))
        return nullptr;
    TTreeNode* all = AllStationsNode(tree, workspace);
    if (!all)
        return nullptr;
    auto station = std::make_shared<TMS>();
    FillStationObject(*station, p, workspace);
    // The node goes to the end of the region whatever its key; a later SortChildren moves it to
    // its place. Nodes in other regions are not made here.
    TTreeNode* node = tree.AddChild(all, BuildNodeText(station->Name, station->Number, TreeSortedByName()));
    node->SetData(station);
    node->SetImagesByLevel();
    return node;
}

TTreeNode* AddStationNode(int workspace, const TMsParameter& p)
{
    return mainTree ? AddStationNode(*mainTree, workspace, p) : nullptr;
}

void AddSensorToStationNodes(TStationTree& tree, int workspace, const QString& station,
                             const std::shared_ptr<TSensor>& sensor)
{
    if (!Loaded(workspace) || !sensor)
        return;
    const QString text = BuildNodeText(sensor->Name, sensor->Number, TreeSortedByName());
    // The station has a node in every region that lists it, and each gets its own sensor node for
    // the one shared object.
    for (TTreeNode* stationNode : StationNodesNumbered(WorkspaceNodeByText(tree, workspace), station)) {
        TTreeNode* node = tree.AddChild(stationNode, text);
        node->SetData(sensor);
        node->SetImagesByLevel();
        // AddChild appended the node, so the list is put in order again. stationNode stays valid,
        // as only its children move.
        tree.SortChildren(stationNode, CurrentCompare(), false);
    }
}

void AddSensorToStationNodes(int workspace, const QString& station, const std::shared_ptr<TSensor>& sensor)
{
    if (mainTree)
        AddSensorToStationNodes(*mainTree, workspace, station, sensor);
}

std::shared_ptr<TSensor> AddSensorNode(TStationTree& tree, int workspace, const QString& station,
                                       const TSsParameter& p)
{
    if (!Loaded(workspace))
        return nullptr;
    auto sensor = std::make_shared<TSensor>();
    FillSensorObject(*sensor, p);
    TTreeNode* all = AllStationsNode(tree, workspace);
    if (all)
        for (int i = 0; i < all->Count(); i++)
            if (KeyOf(all->Item(i), false) == station) {
                // The sensor's link to its station is set before the nodes are added. If the
                // station is not in the tree the link stays as constructed, no node is made, and
                // the object is returned all the same.
                sensor->Station = all->Item(i)->SharedDataAs<TMS>();
                break;
            }
    AddSensorToStationNodes(tree, workspace, station, sensor);
    return sensor;
}

std::shared_ptr<TSensor> AddSensorNode(int workspace, const QString& station, const TSsParameter& p)
{
    return mainTree ? AddSensorNode(*mainTree, workspace, station, p) : nullptr;
}

void RemoveSensorNodes(TTreeNode* sensorNode)
{
    // Only sensor nodes stand at level 3; for any other node nothing is removed.
    if (!sensorNode || sensorNode->Level() != 3)
        return;
    // Keep the object until every node carrying it is gone.
    const std::shared_ptr<TNamedObject> sensor = sensorNode->Data();
    // Station number and tree are read now, because sensorNode itself is among the nodes deleted
    // below.
    const QString station = KeyOf(sensorNode->Parent(), false);
    TStationTree* tree = sensorNode->Tree();
    // Counting down keeps the rows still to be checked in place when one is deleted. The
    // comparison is by object, so another sensor with the same number stays.
    for (TTreeNode* stationNode : StationNodesNumbered(WorkspaceNodeOf(sensorNode), station))
        for (int i = stationNode->Count() - 1; i >= 0; i--)
            if (stationNode->Item(i)->Data() == sensor)
                tree->Delete(stationNode->Item(i));
}

void RemoveStationNodes(TTreeNode* stationNode)
{
    if (!stationNode || stationNode->Level() != 2)
        return;
    const std::shared_ptr<TNamedObject> station = stationNode->Data();
    TStationTree* tree = stationNode->Tree();
    // The carriers are collected before the first is deleted. Stations do not stand below one
    // another, so deleting one leaves the other pointers valid. The station pointer held above
    // keeps the object alive until the last node is gone.
    for (TTreeNode* node : NodesCarrying(WorkspaceNodeOf(stationNode), station.get(), 2))
        tree->Delete(node);
}

void ClearRegionNode(TTreeNode* regionNode)
{
    // Only the stations below this region go. Their nodes in other regions stay, and the region
    // node remains as an empty one.
    if (regionNode)
        regionNode->Tree()->DeleteChildren(regionNode);
}

void FreeWorkspaceNode(TTreeNode* node, bool deleteRow)
{
    TTreeNode* wsNode = WorkspaceNodeOf(node);
    if (!wsNode)
        return;
    // Read before the deletion, since the number comes from the node's object.
    const int workspace = GetNodeWorkspaceNumber(wsNode);
    wsNode->Tree()->Delete(wsNode);
    // With deleteRow false only the tree forgets the workspace; its stored row remains.
    if (deleteRow && ValidWorkspace(workspace))
        DeleteWorkspaceRow(workspace);
    // The number may be 0 or out of range when the node's text was no usable number, so it is
    // tested before it serves as an index.
    if (ValidWorkspace(workspace)) {
        WorkspaceInTree[static_cast<size_t>(workspace)] = false;
        WorkspaceLoaded[static_cast<size_t>(workspace)] = false;
    }
}

void FreeAllWorkspaces(TStationTree& tree)
{
    // Each pass deletes the first top-level node, so the loop ends when the tree is empty. The
    // stored workspace rows are kept.
    while (TTreeNode* node = tree.GetFirstNode())
        FreeWorkspaceNode(node, false);
}
