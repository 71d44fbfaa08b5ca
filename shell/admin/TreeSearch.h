#pragma once

// The station tree's search box: finds stations and sensors (levels 2 and 3) whose key, the name
// while the tree is ordered by name and the number otherwise, contains the search text (case
// ignored).

#include <QString>

class TStationTree;
class TTreeNode;

// Typing in the search box: the first match in tree order from the workspace of selected on,
// through the following workspaces. Numbers are compared padded with "0" to 10 (stations) and
// 4 (sensors) characters. Null when nothing matches.
TTreeNode* SearchFromWorkspace(const TStationTree& tree, const TTreeNode* selected, const QString& text, bool byName);

// The arrow buttons: the next match after (forward) or before selected in tree order, numbers
// as stored. Null when there is none.
TTreeNode* SearchStep(const TStationTree& tree, const TTreeNode* selected, const QString& text, bool byName,
                      bool forward);
