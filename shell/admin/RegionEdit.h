#pragma once

// What the region dialog checks and stores: region numbers of 12 characters from a small set,
// membership tables GBM_00..GBM_99, the GB_DATEI row and the region's tree node.

#include <QString>
#include <QStringList>
#include <functional>

class TTreeNode;

constexpr int RegionNumberLength = 12;
constexpr int MaxRegionMemberTables = 100;

// The message of the region dialog's checks, empty when the entry may be stored. When several
// checks fail the last one's message is given (invalid character, empty number, empty name,
// number in use). numberInUse is asked for the padded number only when it differs from the
// region's old number.
QString CheckRegionEntry(const QString& name, const QString& number, const QString& oldNumber,
                         const std::function<bool(const QString& paddedNumber)>& numberInUse);

// The trimmed entry left-padded with "0" to 12 characters.
QString PadRegionNumber(const QString& number);

// The first of GBM_00..GBM_99 that none of the used names holds (compared ignoring case); empty
// when all are in use.
QString FirstFreeRegionMemberTable(const QStringList& usedNames);

// Stores a region of a workspace: an existing one (oldNumber set) gets its GB_DATEI row renamed;
// a new one gets its membership table first and then its row. False (with the reason shown)
// when GB_DATEI cannot be opened, all membership tables are in use or a table cannot be made.
bool StoreRegion(int workspace, const QString& oldNumber, const QString& number, const QString& name);

// The tree after a stored region: node is the region's node (edit) or its workspace node (new,
// a child with a new region object is added); the siblings are sorted in the tree's order.
// Returns the region's node.
TTreeNode* ApplyRegionToTree(TTreeNode* node, bool isNew, const QString& number, const QString& name);
