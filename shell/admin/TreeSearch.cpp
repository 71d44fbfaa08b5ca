#include "shell/admin/TreeSearch.h"

#include "core/base/StationNumbers.h"
#include "core/stations/StationTree.h"

#include <QStringMatcher>

namespace {

// One search: the text, found ignoring case, in the keys of stations and sensors.
class TKeyMatcher {
public:
    TKeyMatcher(const QString& text, bool byName, bool padNumbers)
        : matcher(text, Qt::CaseInsensitive), byName(byName), padNumbers(padNumbers)
    {
        // The node's text holds its key, so a text without the search text is passed over
        // without reaching the node's object. A padded number may add leading zeros the text
        // lacks: the search text is then looked for without its own leading zeros.
        QString inText = text;
        if (padNumbers && !byName)
            while (inText.startsWith(QLatin1Char('0')))
                inText.remove(0, 1);
        textMatcher.setPattern(inText);
        textMatcher.setCaseSensitivity(Qt::CaseInsensitive);
    }

    bool Matches(const TTreeNode* node, int level) const
    {
        if (!textMatcher.pattern().isEmpty() && textMatcher.indexIn(node->Text()) < 0)
            return false;
        const TNamedObject* object = node->Data().get();
        if (!object)
            return false;
        if (byName)
            return matcher.indexIn(object->Name) >= 0;
        const int width = level == 2 ? StationNumberLength : SensorNumberLength;
        if (!padNumbers || object->Number.size() >= width)
            return matcher.indexIn(object->Number) >= 0;
        return matcher.indexIn(object->Number.rightJustified(width, QLatin1Char('0'))) >= 0;
    }

private:
    QStringMatcher matcher;
    QStringMatcher textMatcher;
    bool byName;
    bool padNumbers;
};

// Depth-first below node; stops at the first match.
const TTreeNode* FirstMatchBelow(const TTreeNode* node, int level, const TKeyMatcher& matcher)
{
    if (level >= 2 && matcher.Matches(node, level))
        return node;
    for (int i = 0; level < 3 && i < node->Count(); ++i)
        if (const TTreeNode* found = FirstMatchBelow(node->Item(i), level + 1, matcher))
            return found;
    return nullptr;
}

// The node after node in tree order (parents before children); level follows it.
const TTreeNode* NextInTreeOrder(const TTreeNode* node, const TStationTree& tree, int& level)
{
    if (node->HasChildren()) {
        ++level;
        return node->Item(0);
    }
    for (; node; node = node->Parent(), --level) {
        const int next = node->Index() + 1;
        const TTreeNode* parent = node->Parent();
        if (next < (parent ? parent->Count() : tree.TopCount()))
            return parent ? parent->Item(next) : tree.TopItem(next);
    }
    return nullptr;
}

// The node before node in tree order: the previous sibling's last descendant, else the parent.
const TTreeNode* PreviousInTreeOrder(const TTreeNode* node, const TStationTree& tree, int& level)
{
    const int index = node->Index();
    const TTreeNode* parent = node->Parent();
    if (index == 0) {
        --level;
        return parent;
    }
    const TTreeNode* previous = parent ? parent->Item(index - 1) : tree.TopItem(index - 1);
    while (previous->HasChildren()) {
        previous = previous->GetLastChild();
        ++level;
    }
    return previous;
}

}  // namespace

TTreeNode* SearchFromWorkspace(const TStationTree& tree, const TTreeNode* selected, const QString& text, bool byName)
{
    if (!selected || text.isEmpty())
        return nullptr;
    const TTreeNode* top = selected;
    while (top->Parent())
        top = top->Parent();
    const TKeyMatcher matcher(text, byName, true);
    for (int i = top->Index(); i >= 0 && i < tree.TopCount(); ++i)
        if (const TTreeNode* found = FirstMatchBelow(tree.TopItem(i), 0, matcher))
            return const_cast<TTreeNode*>(found);
    return nullptr;
}

TTreeNode* SearchStep(const TStationTree& tree, const TTreeNode* selected, const QString& text, bool byName,
                      bool forward)
{
    if (!selected || text.isEmpty())
        return nullptr;
    const TKeyMatcher matcher(text, byName, false);
    int level = selected->Level();
    const TTreeNode* node = selected;
    while ((node = forward ? NextInTreeOrder(node, tree, level) : PreviousInTreeOrder(node, tree, level)))
        if (level >= 2 && matcher.Matches(node, level))
            return const_cast<TTreeNode*>(node);
    return nullptr;
}
