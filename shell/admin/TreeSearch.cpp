#include "shell/admin/TreeSearch.h"

#include "core/StationNumbers.h"
#include "core/StationTree.h"

#include <vector>

namespace {

bool Matches(const TTreeNode* node, int level, const QString& text, bool byName, bool padNumbers)
{
    const TNamedObject* object = node->Data().get();
    if (!object)
        return false;
    if (byName)
        return object->Name.contains(text, Qt::CaseInsensitive);
    const int width = level == 2 ? StationNumberLength : SensorNumberLength;
    if (!padNumbers || object->Number.size() >= width)
        return object->Number.contains(text, Qt::CaseInsensitive);
    return object->Number.rightJustified(width, QLatin1Char('0')).contains(text, Qt::CaseInsensitive);
}

// Depth-first from the given top-level index on; stops at the first match.
const TTreeNode* FirstMatchBelow(const TTreeNode* node, int level, const QString& text, bool byName)
{
    if (level >= 2 && Matches(node, level, text, byName, true))
        return node;
    for (int i = 0; level < 3 && i < node->Count(); ++i)
        if (const TTreeNode* found = FirstMatchBelow(node->Item(i), level + 1, text, byName))
            return found;
    return nullptr;
}

struct TOrderedNode {
    TTreeNode* Node;
    int Level;
};

std::vector<TOrderedNode> NodesInTreeOrder(const TStationTree& tree)
{
    std::vector<TOrderedNode> nodes;
    std::vector<TOrderedNode> stack;
    for (int i = tree.TopCount() - 1; i >= 0; --i)
        stack.push_back({tree.TopItem(i), 0});
    while (!stack.empty()) {
        const TOrderedNode current = stack.back();
        stack.pop_back();
        nodes.push_back(current);
        for (int i = current.Node->Count() - 1; i >= 0; --i)
            stack.push_back({current.Node->Item(i), current.Level + 1});
    }
    return nodes;
}

}  // namespace

TTreeNode* SearchFromWorkspace(const TStationTree& tree, const TTreeNode* selected, const QString& text, bool byName)
{
    if (!selected || text.isEmpty())
        return nullptr;
    const TTreeNode* top = selected;
    while (top->Parent())
        top = top->Parent();
    bool started = false;
    for (int i = 0; i < tree.TopCount(); ++i) {
        const TTreeNode* workspace = tree.TopItem(i);
        started = started || workspace == top;
        if (!started)
            continue;
        if (const TTreeNode* found = FirstMatchBelow(workspace, 0, text, byName))
            return const_cast<TTreeNode*>(found);
    }
    return nullptr;
}

TTreeNode* SearchStep(const TStationTree& tree, const TTreeNode* selected, const QString& text, bool byName,
                      bool forward)
{
    if (!selected || text.isEmpty())
        return nullptr;
    const std::vector<TOrderedNode> nodes = NodesInTreeOrder(tree);
    const auto count = static_cast<qsizetype>(nodes.size());
    qsizetype position = -1;
    for (qsizetype i = 0; i < count && position < 0; ++i)
        if (nodes[static_cast<size_t>(i)].Node == selected)
            position = i;
    if (position < 0)
        return nullptr;
    for (qsizetype i = position + (forward ? 1 : -1); i >= 0 && i < count; i += forward ? 1 : -1) {
        const TOrderedNode& candidate = nodes[static_cast<size_t>(i)];
        if (candidate.Level >= 2 && Matches(candidate.Node, candidate.Level, text, byName, false))
            return candidate.Node;
    }
    return nullptr;
}
