/*
 * Walks the station tree and turns sensors standing at an alarm level into display rows.
 * CollectAlarmLevelRows goes from workspace to all-stations region to station to sensor, lets
 * AlarmLevelPasses decide on the level and copies names, numbers and the formatted last value into
 * the row. The rows hold no pointers into the tree, so they stay usable after it changes.
 */
#include "shell/AlarmLevels.h"

#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "core/stations/StationTree.h"

#include <algorithm>

namespace {

QString NodeName(const TTreeNode* node)
{
    // A node without a named object still gets a label, its own text; NodeNumber gives an empty
    // string in that case.
    const auto* object = node->DataAs<TNamedObject>();
    return object ? object->Name : node->Text();
}

QString NodeNumber(const TTreeNode* node)
{
    const auto* object = node->DataAs<TNamedObject>();
    return object ? object->Number : QString();
}

}  // namespace

bool AlarmLevelPasses(const TAlarmLevelFilter& filter, int level)
{
    switch (filter.Operator) {
    case TLevelOperator::Any:
        return true;
    case TLevelOperator::Equal:
        return level == filter.Level;
    case TLevelOperator::AtMost:
        return level <= filter.Level;
    case TLevelOperator::AtLeast:
        return level >= filter.Level;
    }
    // Reached only with an operator value outside the enumeration; such a filter passes nothing.
    return false;
}

QString LastValueText(float value, int decimals)
{
    // The clamp keeps odd sensor settings in range: -1 decimals counts as 0, and 9 as 7.
    return SingleToFixedText(value, std::clamp(decimals, 0, 7));
}

std::vector<TAlarmLevelRow> CollectAlarmLevelRows(const TStationTree& tree, const TAlarmLevelFilter& filter,
                                                  bool bySeverity)
{
    std::vector<TAlarmLevelRow> rows;
    for (int workspace = 1; workspace <= MaxWorkspaces; ++workspace) {
        if (!WorkspaceLoaded[static_cast<size_t>(workspace)])
            continue;
        const TTreeNode* workspaceNode = FindWorkspaceNode(tree, workspace);
        const TTreeNode* region = FindRegionNode(tree, workspace, QLatin1String(AllStationsRegionNumber));
        if (!workspaceNode || !region)
            continue;
        for (int s = 0; s < region->Count(); ++s) {
            TTreeNode* stationNode = region->Item(s);
            for (int n = 0; n < stationNode->Count(); ++n) {
                TTreeNode* sensorNode = stationNode->Item(n);
                const TSensor* sensor = sensorNode->DataAs<TSensor>();
                // Levels of 0 and below are dropped before the filter is asked, because Any and
                // AtMost would let them through.
                if (!sensor || sensor->AlarmLevel <= 0 || !AlarmLevelPasses(filter, sensor->AlarmLevel))
                    continue;
                rows.push_back({NodeName(workspaceNode), NodeName(stationNode), sensor->Name,
                                LastValueText(sensor->LastValue, sensor->PostDigits), sensor->AlarmLevel, workspace,
                                NodeNumber(stationNode), sensor->Number});
            }
        }
    }
    // Stability keeps workspace and tree order within a level: sensors A, B, C at levels 3, 1, 3
    // come out as B, A, C.
    if (bySeverity)
        std::stable_sort(rows.begin(), rows.end(),
                         [](const TAlarmLevelRow& a, const TAlarmLevelRow& b) { return a.Level < b.Level; });
    return rows;
}
